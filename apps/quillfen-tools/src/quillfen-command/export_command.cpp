// The command line of `quillfen export` and its run.
#include "quillfen-command/export_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "quillfen-command/export_index.hpp"
#include "quillfen-command/export_pass.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/cli_options.hpp"
#include "tool-support/console.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/progress_line.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

// The subcommand's name, used in its usage errors and in its Command entry.
constexpr std::string_view kName = "export";
constexpr std::string_view kUsageArgs =
    "--out-dir DIR [--surfaces LIST | --landblocks LIST | --all] [--models LIST|reached|all] [--scenes] [OPTIONS]";

// Every usage error of `quillfen export` carries the same usage text.
CliExit usage(std::string_view message) { return subcommand_usage_error(kName, kUsageArgs, message); }

// Prints the loading line first, and prints the file count only once the DAT has opened. An open
// failure is converted to a RunError.
std::expected<dat::DatDatabase, tool::RunError> open_dat(const std::filesystem::path& path, dat::DatKind kind,
                                                         tool::Console& console) {
  console.line("Loading {} dat: {}", dat::dat_name(kind), path.native());
  auto opened = dat::DatDatabase::open(path);
  if (!opened) return std::unexpected(tool::to_run_error(opened.error()));
  console.line("  {} files: {}", dat::dat_name(kind), opened->files().size());
  return std::move(*opened);
}

// The cell DAT is opened only when the surfaces come from landblocks (every present one, or listed
// keys) or the scenes need it. Listed, All and None surfaces need only the portal DAT.
bool needs_cell_dat(const ExportOptions& options) {
  const SurfaceChoice& choice = options.surfaces;
  return choice.kind == SurfaceChoice::Kind::Reached || choice.kind == SurfaceChoice::Kind::Landblocks ||
         options.scenes.needs_cell();
}

std::expected<std::vector<ExportItem>, tool::RunError> choose_surfaces(const ExportOptions& options,
                                                                       dat::DatDatabase& portal,
                                                                       std::optional<dat::DatDatabase>& cell,
                                                                       audit::Executor& executor,
                                                                       tool::Console& console) {
  // Listed, All and None are answered from the portal index alone. Reached and Landblocks fall
  // through to the discovery below.
  switch (options.surfaces.kind) {
    case SurfaceChoice::Kind::Listed: return listed_items(options.surfaces.listed, portal.files(), dat::RecordKind::Surface);
    case SurfaceChoice::Kind::All: return every_item(portal.files(), dat::RecordKind::Surface);
    case SurfaceChoice::Kind::None: return std::vector<ExportItem>{};
    case SurfaceChoice::Kind::Reached:
    case SurfaceChoice::Kind::Landblocks: break;
  }
  // Reached takes every landblock key present in the cell DAT; Landblocks takes the given keys.
  // Dereferencing `cell` relies on needs_cell_dat being true for both kinds, so run_export has
  // already opened it.
  const std::vector<std::uint16_t> keys = options.surfaces.kind == SurfaceChoice::Kind::Reached
                                               ? audit::present_keys(cell->files())
                                               : options.surfaces.landblocks;
  console.line("Discovering surfaces of {} landblocks on {} threads...", keys.size(), executor.concurrency());
  // The found count is printed only on success. A failure is passed back as is.
  auto reached = reached_items(keys, portal, *cell, executor);
  if (reached) console.line("  found {} unique surface DIDs", reached->size());
  return reached;
}

std::vector<ExportItem> choose_textures(const TextureChoice& choice, const dat::FileIndex& portal) {
  switch (choice.kind) {
    case TextureChoice::Kind::None: return {};
    case TextureChoice::Kind::Listed: return listed_items(choice.listed, portal, dat::RecordKind::Texture);
    case TextureChoice::Kind::All: return every_item(portal, dat::RecordKind::Texture);
  }
  // Reached only for a value outside the three kinds; it exports no textures.
  return {};
}

// The rate is done divided by elapsed seconds, and "left" is the remaining count divided by that
// rate. For example, 300 of 1000 after 10 s gives 30/s and about 23 s left. While the rate is
// still 0, "left" shows "?". The relaxed loads read counters that the workers update, so the text
// is an approximate snapshot.
std::string progress_text(const ExportCounters& counters, std::chrono::steady_clock::time_point start,
                          std::string_view what = "images") {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto done = counters.done.load(std::memory_order_relaxed);
  const auto total = counters.total.load(std::memory_order_relaxed);
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  const std::string left = rate > 0 ? tool::clock_text(static_cast<double>(total - done) / rate) : "?";
  return fmt::format("  {} {}/{}  {:.0f}/s  elapsed {}  left {}", what, done, total, rate,
                     tool::clock_text(seconds), left);
}

// The totals printed after an export, for surfaces or textures.
struct Tally {
  std::size_t written = 0;
  std::size_t failed = 0;  // did not decode, or refused
};

// The two counts are independent. An image that decoded but was not written counts in neither, and
// one that failed to decode counts as failed.
Tally tally(const std::vector<ExportedImage>& images) {
  Tally counts;
  for (const ExportedImage& image : images) {
    if (image.written) ++counts.written;
    if (!image.decoded) ++counts.failed;
  }
  return counts;
}

}  // namespace

// Parses the options and then checks the combinations. Every bad value or mix returns a usage exit
// rather than options.
std::variant<ExportOptions, CliExit> parse_export(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Writes each chosen surface's decoded image, the exact RGBA image the audit measures, as "
      "DIR/surfaces/0xXXXXXXXX.png (8-bit RGBA, with the surface, its category and its records in text chunks), "
      "Texture records on request as DIR/textures/0xXXXXXXXX.png, and DIR/index.json. By default every surface "
      "that the cell DAT's landblocks reach.");
  DatOptions dat_options;
  dat_options.add_to(*app);
  std::string out_dir;
  std::string surfaces;
  tool::LandblocksOption landblocks;
  std::string textures;
  tool::JobsOption jobs;
  bool all = false;
  ExportOptions options;
  app->add_option("--out-dir", out_dir, "Directory for the images and index.json (created if missing)")
      ->type_name("DIR")
      ->required();
  auto* surfaces_option = app->add_option("--surfaces", surfaces,
                                          "Surfaces to export: hexadecimal ids and inclusive ranges, e.g. "
                                          "08000100,08000200-080002FF")
                              ->type_name("LIST");
  landblocks.add_to(*app, "Export every surface these landblocks reach: keys and ranges, e.g. A9B4,A000-A0FF");
  auto* all_option = app->add_flag("--all", all, "Export every Surface record of the portal DAT, reached or not");
  auto* textures_option =
      app->add_option("--textures", textures,
                      "Also write Texture records directly: ids and ranges, or 'all' for every Texture record")
          ->type_name("LIST|all");
  std::string models;
  std::string format = "glb";
  std::string paint = "texture";
  auto* models_option =
      app->add_option("--models", models,
                      "Write models as glTF files DIR/models/0xXXXXXXXX.glb: GfxObj and SetupModel ids and ranges, "
                      "'reached' (every model the chosen landblocks place, and the parts of those SetupModels) or "
                      "'all'")
          ->type_name("LIST|reached|all");
  auto* scenes_option = app->add_flag(
      "--scenes", options.scenes.scenes,
      "Write each landblock (those of --landblocks, else every present one) as DIR/scenes/XXXX.glb");
  auto* format_option =
      app->add_option("--format", format,
                      "The form of the model and scene files: 'glb' (self-contained) or 'gltf' (.gltf files that share "
                      "each mesh's buffer once in DIR/meshes and each surface image once in DIR/images)")
          ->type_name("glb|gltf")
          ->capture_default_str();
  auto* paint_option = app->add_option("--paint", paint,
                                       "Paint the surfaces of models and scenes with their images ('texture') or "
                                       "their audit categories' colours ('category')")
                           ->type_name("texture|category")
                           ->capture_default_str();
  jobs.add_to(*app);
  app->add_flag("--quiet", options.quiet, "Print errors only");
  // Returns the exit that parse_subcommand gives for --help or a parse error.
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  // --models or --scenes puts the run in scene mode, which changes what --landblocks means.
  const bool with_scenes = models_option->count() + scenes_option->count() > 0;
  // In scene mode, --landblocks may join --surfaces or --all because it chooses the scenes. Only
  // --surfaces and --all conflict with each other.
  if (with_scenes) {
    // --landblocks then chooses the scenes and the reached models; surface PNGs are
    // written only when --surfaces or --all asks for them.
    if (surfaces_option->count() + all_option->count() > 1) {
      return usage("--surfaces and --all choose the surfaces in different ways: give one");
    }
  } else {
    // Without models or scenes, --landblocks chooses surfaces, so at most one of the three may be
    // given. --format and --paint are refused because nothing would use them.
    const std::size_t choices = surfaces_option->count() + (landblocks.given() ? 1 : 0) + all_option->count();
    if (choices > 1) return usage("--surfaces, --landblocks and --all choose the surfaces in different ways: give one");
    if (format_option->count() + paint_option->count() > 0) {
      return usage("--format and --paint apply to the files of --models and --scenes");
    }
  }
  // Checked even when the option was not given. The default "glb" then passes.
  if (format == "glb") {
    options.scenes.form = tool::GltfForm::Glb;
  } else if (format == "gltf") {
    options.scenes.form = tool::GltfForm::Gltf;
  } else {
    return usage(fmt::format("--format: '{}' is neither 'glb' nor 'gltf'", format));
  }
  if (paint == "texture") {
    options.scenes.paint = ScenePaint::Texture;
  } else if (paint == "category") {
    options.scenes.paint = ScenePaint::Category;
  } else {
    return usage(fmt::format("--paint: '{}' is neither 'texture' nor 'category'", paint));
  }
  // "reached" and "all" are keywords. Any other text must parse as a list of hexadecimal ids and
  // ranges.
  if (models_option->count() > 0) {
    if (models == "reached") {
      options.scenes.models.kind = ModelChoice::Kind::Reached;
    } else if (models == "all") {
      options.scenes.models.kind = ModelChoice::Kind::All;
    } else {
      auto listed = tool::parse_id_list("--models", models);
      if (!listed) return usage(listed.error());
      options.scenes.models = {ModelChoice::Kind::Listed, std::move(*listed)};
    }
  }
  options.paths = dat_options.paths();
  options.out_dir = out_dir;
  const auto jobs_value = jobs.value();
  if (!jobs_value) return usage(jobs_value.error());
  options.jobs = *jobs_value;
  // The surface choice is taken in this order: --surfaces, then --landblocks (only outside scene
  // mode), then --all, then None in scene mode. When none of these applies, the ExportOptions
  // default stays.
  if (surfaces_option->count() > 0) {
    auto listed = tool::parse_id_list("--surfaces", surfaces);
    if (!listed) return usage(listed.error());
    options.surfaces = {SurfaceChoice::Kind::Listed, {}, std::move(*listed)};
  } else if (landblocks.given() && !with_scenes) {
    auto keys = landblocks.value();
    if (!keys) return usage(keys.error());
    options.surfaces = {SurfaceChoice::Kind::Landblocks, std::move(**keys), {}};
  } else if (all) {
    options.surfaces.kind = SurfaceChoice::Kind::All;
  } else if (with_scenes) {
    options.surfaces.kind = SurfaceChoice::Kind::None;
  }
  // In scene mode, the landblock keys choose the scenes and reached models instead of the
  // surfaces.
  if (with_scenes && landblocks.given()) {
    auto keys = landblocks.value();
    if (!keys) return usage(keys.error());
    options.scenes.landblocks = std::move(**keys);
  }
  // "all" takes every Texture record; anything else must be an id list.
  if (textures_option->count() > 0) {
    if (textures == "all") {
      options.textures.kind = TextureChoice::Kind::All;
    } else {
      auto listed = tool::parse_id_list("--textures", textures);
      if (!listed) return usage(listed.error());
      options.textures = {TextureChoice::Kind::Listed, std::move(*listed)};
    }
  }
  return options;
}

// The order matters. It opens the DATs, checks the outputs against the DAT paths, chooses the
// items, makes the directories, exports the images and then the scenes, and writes the index last.
// Any failure returns at once.
std::expected<void, tool::RunError> run_export(const ExportOptions& options, tool::Console& console) {
  const auto start = std::chrono::steady_clock::now();
  tool::TbbExecutor executor(options.jobs);
  auto portal = open_dat(options.paths.portal_dat, dat::DatKind::Portal, console);
  if (!portal) return std::unexpected(portal.error());
  std::optional<dat::DatDatabase> cell;
  if (needs_cell_dat(options)) {
    auto opened = open_dat(options.paths.cell_dat, dat::DatKind::Cell, console);
    if (!opened) return std::unexpected(opened.error());
    cell.emplace(std::move(*opened));
  }
  // The index path is checked against the DAT paths before any directory is made or file is
  // written.
  const std::filesystem::path index_path = options.out_dir / kIndexDoc;
  if (auto refused = tool::refuse_dat_as_output(options.paths, index_path); !refused) return refused;

  ExportPlan plan;
  plan.out_dir = options.out_dir;
  plan.effort = options.effort;
  // Two per job, so --jobs 8 gives 16.
  plan.tokens = 2 * std::size_t{options.jobs};
  auto surfaces = choose_surfaces(options, *portal, cell, executor, console);
  if (!surfaces) return std::unexpected(surfaces.error());
  plan.surfaces = std::move(*surfaces);
  plan.textures = choose_textures(options.textures, portal->files());

  // The output directory is always made. A subfolder is made only for a list that has items.
  if (auto made = tool::make_directory(options.out_dir); !made) return made;
  for (const auto& [items, folder] : {std::pair{&plan.surfaces, kSurfacesDir}, std::pair{&plan.textures, kTexturesDir}}) {
    if (items->empty()) continue;
    if (auto made = tool::make_directory(options.out_dir / folder); !made) return made;
  }

  const bool with_scenes = options.scenes.wanted();
  // The headline is left out when only scenes were asked for and there are no surfaces or
  // textures.
  if (!with_scenes || !plan.surfaces.empty() || !plan.textures.empty()) {
    console.line("Exporting {} surfaces and {} textures on {} threads...", plan.surfaces.size(), plan.textures.size(),
                 options.jobs);
  }
  // The run's pixel budget is the world audit's, so every surface decodes as it does there.
  audit::PixelBudget budget(audit::world_pixel_budget(portal->file_length()));
  // The same guard is handed to both the image export and the scene export.
  const tool::DatOutputGuard guard(options.paths);
  ExportCounters counters;
  std::expected<ExportResult, tool::RunError> exported;
  {
    // The braces limit the progress line's life to the export call. It is drawn only when the
    // console is not quiet and is a terminal.
    const tool::ProgressLine progress(console.stream(), !console.quiet() && tool::is_terminal(console.stream()),
                                      [&] { return progress_text(counters, start); });
    exported = export_images(*portal, plan, budget, guard, counters);
  }
  if (!exported) return std::unexpected(exported.error());
  std::optional<SceneExportResult> scenes;
  if (with_scenes) {
    ScenePlan scene_plan;
    scene_plan.options = options.scenes;
    scene_plan.out_dir = options.out_dir;
    scene_plan.tokens = plan.tokens;
    std::expected<SceneExportResult, tool::RunError> written;
    {
      const tool::ProgressLine progress(console.stream(), !console.quiet() && tool::is_terminal(console.stream()),
                                        [&] { return progress_text(counters, start, "surfaces and files"); });
      // Without a cell DAT the scene export gets a null pointer.
      written = export_scenes(*portal, cell ? &*cell : nullptr, scene_plan, guard, executor, counters, console);
    }
    if (!written) return std::unexpected(written.error());
    scenes = std::move(*written);
  }
  // The index covers both the images and the scenes, passing null when no scenes were exported. It
  // is written only after both steps succeed.
  if (auto written = tool::write_output(index_path, serialize_export_index(*exported, scenes ? &*scenes : nullptr));
      !written) {
    return written;
  }

  const Tally surface_tally = tally(exported->surfaces);
  const Tally texture_tally = tally(exported->textures);
  // The surface line is printed unless the run asked only for scenes and chose no surfaces.
  if (!with_scenes || !plan.surfaces.empty()) {
    console.line("  surfaces: {} written, {} failed", surface_tally.written, surface_tally.failed);
  }
  if (!plan.textures.empty()) console.line("  textures: {} written, {} failed", texture_tally.written, texture_tally.failed);
  std::size_t scene_failures = 0;
  if (scenes) {
    // An entry counts as written when it holds a file. Failures are counted for models only, not
    // for scenes.
    const auto count_written = [](const std::vector<ExportedScene>& files) {
      return static_cast<std::size_t>(std::ranges::count_if(files, [](const ExportedScene& f) { return f.file.has_value(); }));
    };
    const std::size_t models_written = count_written(scenes->models);
    scene_failures = scenes->models.size() - models_written;
    if (scenes->has_models) console.line("  models: {} written, {} failed", models_written, scene_failures);
    if (scenes->has_scenes) console.line("  scenes: {} written", count_written(scenes->scenes));
  }
  // Points to the index only when something failed.
  if (surface_tally.failed + texture_tally.failed + scene_failures > 0) console.line("  the reasons are in {}", kIndexDoc);
  console.line("Wrote {}", index_path.native());
  return {};
}

int run_export_tool(const ExportOptions& options) {
  // The console is stderr itself, as the world audit's: the progress line asks whether it
  // is a terminal, and stdio reports a failed write rather than throwing it.
  tool::Console console(stderr, options.quiet);
  std::expected<void, tool::RunError> result;
  // The run executes inside run_with_threads, which is given the job count.
  tool::run_with_threads(options.jobs, [&] { result = run_export(options, console); });
  return exit_status(result);
}

// Parses the arguments, then either runs the export and returns its status or returns the parser's
// exit.
Command export_command() {
  return Command{kName, "Write surfaces and textures as PNG images", [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
                   return tool::run_or_exit(parse_export(args),
                                            [](const ExportOptions& options) { return run_export_tool(options); });
                 }};
}

}  // namespace quillfen::cmd
