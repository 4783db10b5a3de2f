// The run: open both DATs (at once), choose the landblocks, audit them with the library's
// audit_world, write the outputs and summarise. Every console line goes through Console,
// so --quiet leaves only errors; the phase lines and the progress line are the run's
// observer of the audit.
#include "world-audit/world_run.hpp"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/histogram.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/progress_line.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/thumbnail_store.hpp"
#include "tool-support/version.hpp"
#include "tool-support/write_output.hpp"
#include "world-audit/progress.hpp"
#include "world-audit/report/report_writer.hpp"
#include "world-audit/report/report_world.hpp"
#include "world-audit/report/scene_outputs.hpp"
#include "world-audit/report/surface_images.hpp"
#include "world-audit/world_check.hpp"
#include "world-audit/world_costs.hpp"
#include "world-audit/world_maps.hpp"
#include "world-audit/world_outputs.hpp"

namespace quillfen::world {
namespace {

using audit::WorldAudit;
using audit::WorldSummary;

tool::DatPaths dat_paths(const WorldCli& cli) { return {cli.portal_dat, cli.cell_dat}; }

// The list is the run's whole result, so unlike a console line a failure to write it is
// an error.
std::expected<void, RunError> print_list(const dat::DatDatabase& cell, std::FILE* out) {
  std::string text;
  for (const audit::LandblockPresence& landblock : audit::present_landblocks(cell.files())) {
    text += fmt::format("0x{:04X} cells={} info={}\n", landblock.key, landblock.interior_cells,
                        landblock.has_info ? "yes" : "no");
  }
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    return std::unexpected(RunError{"write the landblock list to standard output", {std::strerror(errno)}});
  }
  return {};
}

std::vector<std::uint16_t> keys_to_audit(const WorldCli& cli, const dat::DatDatabase& cell) {
  if (cli.landblocks) return *cli.landblocks;
  return audit::present_keys(cell.files());
}

// A directory whose outputs would land on one of the DATs is refused before anything is
// written. With --images the report's images/ folder is made first, as the surfaces'
// PNGs are written while they decode.
std::expected<void, RunError> prepare_out_dir(const WorldCli& cli) {
  if (auto made = tool::make_directory(cli.images ? cli.out_dir / kReportDir / kImagesDir : cli.out_dir); !made) {
    return made;
  }
  if (cli.scenes) {
    if (auto made = tool::make_directory(cli.out_dir / kReportDir / kScenesDir / "surfaces"); !made) return made;
  }
  for (const std::string_view name :
       {audit::kWorldDoc, audit::kSurfacesDoc, audit::kWarningsDoc, kMaterialMap, kColourMap, audit::kCheckDoc,
        kCostsDoc}) {
    if (name == audit::kCheckDoc && !cli.check) continue;
    if (name == kCostsDoc && !cli.costs) continue;
    if (auto refused = tool::refuse_dat_as_output(dat_paths(cli), cli.out_dir / name); !refused) return refused;
  }
  return {};
}

// The audit's phases on the console: a line as each begins and ends, and the live
// progress line between them on a terminal. With --html it also keeps the thumbnail store
// the report samples the decoded images into, and with --images the writer of the
// surfaces' PNGs; a rerun starts both afresh.
class ConsoleObserver final : public audit::WorldAuditObserver {
 public:
  ConsoleObserver(tool::Console& console, const WorldCli& cli)
      : console_(console),
        cli_(cli),
        draw_progress_(!console.quiet() && tool::is_terminal(console.stream())),
        started_(std::chrono::steady_clock::now()) {}

  void discovery_started(std::size_t landblocks, std::size_t threads, const audit::AuditCounters& counters) override {
    console_.line("Discovering surfaces of {} landblocks on {} threads...", landblocks, threads);
    progress_.emplace(console_.stream(), counters, draw_progress_, started_);
  }
  void discovery_finished(std::size_t surfaces) override {
    progress_.reset();
    console_.line("  found {} unique surface DIDs", surfaces);
    thumbnails_ = std::make_unique<tool::ThumbnailStore>(cli_.html ? surfaces : 0);
    if (cli_.images) images_ = std::make_unique<SurfaceImageWriter>(cli_.out_dir / kReportDir, dat_paths(cli_), surfaces);
    if (cli_.scenes) {
      surface_scripts_ =
          std::make_unique<SurfaceScriptWriter>(cli_.out_dir / kReportDir, dat_paths(cli_), surfaces, scene_surfaces_);
    }
  }
  void decoding_started(std::size_t surfaces, const audit::AuditCounters& counters) override {
    console_.line("Decoding {} surfaces...", surfaces);
    progress_.emplace(console_.stream(), counters, draw_progress_, started_);
  }
  void decoding_finished() override { progress_.reset(); }
  // audit_world has returned, and its counters with it; a pass that failed leaves the
  // progress line of its phase drawing, which must stop reading them now.
  void audit_returned() { progress_.reset(); }
  void rerun_on_one_thread(std::string_view reason) override {
    console_.line("  {}: auditing again on one thread, so that what it refuses does not depend on timing", reason);
  }

  // The hook that samples each decoded image into the current store and writes it out.
  audit::OnImage report_hook() {
    return [this](std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface) {
      thumbnails_->sample(surface_index, surface);
      if (images_) images_->write(surface_index, record, surface);
      if (surface_scripts_) surface_scripts_->write(surface_index, record, surface);
    };
  }
  tool::ThumbnailStore& thumbnails() { return *thumbnails_; }
  // With --scenes LIST, the surfaces of the listed scenes: the only image scripts written.
  void set_scene_surfaces(std::vector<std::uint32_t> surfaces) { scene_surfaces_ = std::move(surfaces); }
  std::vector<std::uint32_t> surface_scripts_written(const WorldAudit& world) const {
    return surface_scripts_ ? surface_scripts_->written(world) : std::vector<std::uint32_t>{};
  }
  std::expected<void, RunError> images_written(const WorldAudit& world) const {
    if (images_) {
      if (auto written = images_->result(world); !written) return written;
    }
    return surface_scripts_ ? surface_scripts_->result(world) : std::expected<void, RunError>{};
  }

 private:
  tool::Console& console_;
  const WorldCli& cli_;
  bool draw_progress_;
  std::chrono::steady_clock::time_point started_;
  std::optional<ProgressLine> progress_;
  std::unique_ptr<tool::ThumbnailStore> thumbnails_ = std::make_unique<tool::ThumbnailStore>(0);
  std::unique_ptr<SurfaceImageWriter> images_;
  std::unique_ptr<SurfaceScriptWriter> surface_scripts_;
  std::optional<std::vector<std::uint32_t>> scene_surfaces_;
};

// The library's errors say which limit was reached; the way out is an option of ours.
RunError audit_error(const audit::WorldAuditError& error) {
  return RunError{fmt::format("{}; audit fewer landblocks at a time with --landblocks", error.message), {}};
}

// `images`: the surfaces' PNGs written, the unreached ones the check decoded among them.
void print_summary(tool::Console& console, const WorldCli& cli, const WorldSummary& summary, std::size_t images) {
  console.line("Summary:");
  console.line("  landblocks:      {}", summary.landblocks.size());
  console.line("  unique surfaces: {}", summary.unique_surfaces);
  console.line("  decoded:         {}", summary.decoded);
  console.line("  failed:          {}", summary.failed);
  for (const std::string& line : tool::histogram_lines(summary.category_counts)) console.line("{}", line);
  const std::string per_landblock =
      cli.per_landblock ? fmt::format(", {}/ ({} documents)", audit::kLandblockDocsDir, summary.landblocks.size()) : "";
  std::string report = cli.html ? fmt::format(", {}", kReportPage) : "";
  if (cli.images) report += fmt::format(", {}/{}/ ({} PNGs)", kReportDir, kImagesDir, images);
  std::string check = cli.check ? fmt::format(", {}", audit::kCheckDoc) : "";
  if (cli.costs) check += fmt::format(", {}", kCostsDoc);
  console.line("Wrote {}: {}, {}, {}, {}, {}{}{}{}", cli.out_dir.native(), audit::kWorldDoc, audit::kSurfacesDoc,
               audit::kWarningsDoc, kMaterialMap, kColourMap, check, per_landblock, report);
}

}  // namespace

std::expected<void, RunError> run_world_audit(const WorldCli& cli, tool::Console& console, std::FILE* out) {
  tool::TbbExecutor executor(cli.jobs);
  auto dats = tool::open_dats(dat_paths(cli), console, executor);
  if (!dats) return std::unexpected(dats.error());
  if (cli.list) return print_list(dats->cell, out);
  if (auto prepared = prepare_out_dir(cli); !prepared) return prepared;

  const std::vector<std::uint16_t> keys = keys_to_audit(cli, dats->cell);
  ConsoleObserver observer(console, cli);
  // The scenes' meshes, read once for the surfaces of listed scenes and again for their files.
  audit::MeshCache meshes(dats->portal);
  if (cli.scenes && cli.scene_landblocks) {
    std::vector<std::uint16_t> audited = keys;
    std::sort(audited.begin(), audited.end());
    std::vector<std::uint16_t> listed;
    for (const std::uint16_t key : *cli.scene_landblocks) {
      if (std::binary_search(audited.begin(), audited.end(), key)) listed.push_back(key);
    }
    observer.set_scene_surfaces(scene_surfaces(dats->portal, dats->cell, listed, meshes));
    // The audit's reads are budgeted as in a run without scenes.
    dats->portal.restart_work_budget();
    dats->cell.restart_work_budget();
  }
  audit::WorldAuditOptions options;
  // The report's thumbnails and images are made as the surfaces decode: no image is kept.
  if (cli.html) options.on_image = observer.report_hook();
  // The costs take the audit's discovery rather than discovering again.
  options.keep_models = cli.costs;
  auto audited = audit::audit_world(dats->portal, dats->cell, keys, options, executor, &observer);
  observer.audit_returned();
  if (!audited) return std::unexpected(audit_error(audited.error()));
  const WorldAudit& world = *audited;
  const WorldSummary summary = audit::summarize(world, executor);
  console.line("  decoded {}, failed {}", summary.decoded, summary.failed);
  if (summary.failed > 0) {
    console.line("  warn: {} surfaces failed to decode (reasons in {})", summary.failed, audit::kWarningsDoc);
  }
  if (world.budget_refusal) console.line("  warn: {}; the files it refused were skipped", *world.budget_refusal);
  if (!world.skipped.empty()) {
    console.line("  warn: {} records could not be read and were skipped (listed in {})", world.skipped.size(),
                 audit::kWarningsDoc);
  }

  std::optional<WorldCheck> check;
  if (cli.check) {
    auto checked = check_beside_audit(dats->portal, dats->cell, keys, cli, executor, console);
    if (!checked) return std::unexpected(checked.error());
    check = std::move(*checked);
  }

  std::optional<WorldCosts> costs;
  if (cli.costs) {
    auto measured = measure_costs(world, dats->portal, dats->cell, keys, executor, console);
    if (!measured) return std::unexpected(measured.error());
    costs = std::move(*measured);
  }

  // The scenes come before the report, whose index of them names only files that are there.
  std::optional<WrittenScenes> scenes;
  if (cli.scenes) {
    console.line("Writing the scenes...");
    auto written = write_scene_scripts(cli.out_dir / kReportDir, dats->portal, dats->cell, world,
                                       cli.scene_landblocks ? *cli.scene_landblocks : keys, dat_paths(cli), meshes);
    if (!written) return std::unexpected(written.error());
    scenes = std::move(*written);
    scenes->surfaces = observer.surface_scripts_written(world);
  }

  console.line("Writing outputs to {}...", cli.out_dir.native());
  const audit::AuditedPaths paths{cli.portal_dat, cli.cell_dat};
  // The report shows the unreached surfaces the check decoded beside the audit's own.
  std::optional<ReportWorld> shown;
  if (cli.html && check) {
    shown.emplace(world, observer.thumbnails(), check->unreached, *check->thumbnails);
  } else if (cli.html) {
    shown.emplace(world, observer.thumbnails());
  }
  // Which surfaces draw the Textures of the check's duplicate groups, for their thumbnails.
  std::vector<std::uint32_t> textures_of_surfaces;
  if (shown && check) {
    dats->portal.restart_work_budget();
    textures_of_surfaces = surface_textures(shown->world(), dats->portal, executor);
  }
  // The report is written beside the documents: it keeps the cores busy while the long
  // surfaces.json is written. Errors are reported in a fixed order all the same.
  // A report whose images could not all be written is not written: it would show holes.
  std::expected<void, RunError> images = observer.images_written(world);
  if (images && check) images = check->images_written();
  std::expected<void, RunError> outputs;
  std::expected<void, RunError> report;
  tbb::parallel_invoke([&] { outputs = write_world_outputs(cli.out_dir, world, summary, paths, executor); },
                       [&] {
                         if (!shown || !images) return;
                         const ReportInputs inputs{shown->world(),         summary,    paths,
                                                   shown->thumbnails(),    tool::project_version(),
                                                   cli.images,             check ? &check->report : nullptr,
                                                   shown->unreached(),     scenes ? &*scenes : nullptr,
                                                   costs ? &*costs : nullptr, textures_of_surfaces};
                         report = write_report(cli.out_dir, inputs);
                       });
  if (!outputs) return outputs;
  if (check) {
    const audit::ToolName tool{"quillfen-world-audit", tool::project_version()};
    auto written = tool::write_streamed_output(cli.out_dir / audit::kCheckDoc, [&](const audit::TextSink& sink) {
      return audit::write_check_doc(check->report, paths, tool, sink);
    });
    if (!written) return written;
  }
  if (costs) {
    if (auto written = write_costs_output(cli.out_dir, costs->costs, paths); !written) return written;
  }
  if (cli.per_landblock) {
    if (auto written = write_landblock_docs(cli.out_dir, world, paths); !written) return written;
  }
  if (!images) return images;
  if (!report) return report;
  std::size_t images_written = summary.decoded;
  if (check) {
    images_written += static_cast<std::size_t>(std::count_if(check->unreached.surfaces.begin(), check->unreached.surfaces.end(),
                                                             [](const AuditedSurface& s) { return s.audit.has_value(); }));
  }
  print_summary(console, cli, summary, images_written);
  return {};
}

int run_world_tool(const WorldCli& cli, std::FILE* out, std::FILE* err) {
  tool::Console console(err, cli.quiet);
  std::expected<void, RunError> result;
  tool::run_with_threads(cli.jobs, [&] { result = run_world_audit(cli, console, out); });
  if (result) return tool::kExitSuccess;
  console.error(tool::format_error_report(result.error()));
  return tool::kExitRunError;
}

}  // namespace quillfen::world
