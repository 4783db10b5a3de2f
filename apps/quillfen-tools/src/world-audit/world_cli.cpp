// Command-line parsing with CLI11, in the single tool's manner: values are taken as text
// and checked here, and usage errors end with status 2.
#include "world-audit/world_cli.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "tool-support/cli_options.hpp"
#include "tool-support/landblock_list.hpp"
#include "tool-support/default_paths.hpp"
#include "tool-support/version.hpp"

namespace quillfen::world {
namespace {

// The synopsis passed with every usage error's message, so each parse or validation failure below
// ends with the same usage line.
constexpr const char* kUsageLine = "Usage: quillfen-world-audit [OPTIONS] --out-dir DIR";

// Every failure found after CLI11 has parsed, as well as CLI11's own parse errors, goes through
// this one wrapper.
CliExit usage_error(std::string_view message) { return tool::usage_error(message, kUsageLine); }

}  // namespace

// CLI11 only fills the local text and flag variables. The WorldCli is then built from them, with
// the implied flags derived and the remaining values validated. The order matters: --help and
// --version return before --out-dir is required, so either works alone.
std::variant<WorldCli, CliExit> parse_world_cli(std::span<const std::string> args) {
  CLI::App app{"Audits the surfaces of every landblock of a world in one run: each surface decoded once, on all "
               "cores.",
               "quillfen-world-audit"};
  // Sets the width of the option column in the help text.
  app.get_formatter()->column_width(34);

  std::string out_dir;
  // Both DAT paths start at the tool's defaults. capture_default_str below shows those defaults in
  // --help.
  std::string portal = tool::default_portal_dat().string();
  std::string cell = tool::default_cell_dat().string();
  // The landblock and job options keep their text until value() is called after parsing, where a
  // bad value becomes a usage error.
  tool::LandblocksOption landblocks;
  tool::JobsOption jobs;
  bool per_landblock = false;
  bool html = false;
  bool images = false;
  bool check = false;
  bool costs = false;
  std::string scenes;
  bool list = false;
  bool quiet = false;
  bool version = false;

  app.add_option("--out-dir", out_dir, "Directory for world.json, surfaces.json, warnings.json and the maps")
      ->type_name("DIR");
  app.add_option("--portal-dat", portal, "Path to the portal DAT")->type_name("PORTAL_DAT")->capture_default_str();
  app.add_option("--cell-dat", cell, "Path to the cell DAT")->type_name("CELL_DAT")->capture_default_str();
  landblocks.add_to(app,
                    "Landblocks to audit: hexadecimal keys and inclusive ranges, e.g. A9B4,A000-A0FF (default: "
                    "every landblock the cell DAT holds)");
  jobs.add_to(app);
  app.add_flag("--per-landblock", per_landblock,
               "Also write DIR/landblocks/XXXX.json, each the document surface-classify-audit writes");
  app.add_flag("--html", html,
               "Also write DIR/report/index.html: the world to explore in a browser, offline");
  app.add_flag("--images", images,
               "With the report, every decoded surface as a PNG in DIR/report/images, to see at full size "
               "(implies --html)");
  // expected(0, 1) allows a bare --scenes as well as --scenes LIST. A bare one leaves `scenes`
  // empty, so count() tells whether the option was given and the string tells whether a list came
  // with it.
  auto* scenes_option =
      app.add_option("--scenes", scenes,
                     "With the report, the scenes of these landblocks to see in 3D (default: every audited "
                     "landblock; implies --html)")
          ->expected(0, 1)
          ->type_name("[LIST]");
  app.add_flag("--check", check,
               "Also check every record of both DATs, every reference and what the landblocks reach: "
               "DIR/check.json, as quillfen check writes it");
  app.add_flag("--costs", costs,
               "Also measure what each landblock costs (files, bytes, texture memory): DIR/costs.json, as "
               "quillfen size --out writes it, and the report's Costs view");
  app.add_flag("--list", list, "Print the landblocks the cell DAT holds and exit");
  app.add_flag("--quiet", quiet, "Print errors only");
  app.add_flag("--version", version, "Print the version and exit");

  // CLI11's vector overload of parse takes the arguments in reverse order, last first, so the span
  // is reversed before it is passed.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CliExit{0, app.help(), ""};
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  }
  // Checked before any validation, so --version needs no --out-dir.
  if (version) return CliExit{0, fmt::format("quillfen-world-audit {}\n", tool::project_version()), ""};

  WorldCli cli;
  cli.portal_dat = portal;
  cli.cell_dat = cell;
  cli.out_dir = out_dir;
  cli.per_landblock = per_landblock;
  cli.scenes = scenes_option->count() > 0;
  // --images and --scenes each imply the report. For example, `--images` alone gives html = true
  // and images = true.
  cli.html = html || images || cli.scenes;
  cli.images = images;
  cli.check = check;
  cli.costs = costs;
  cli.list = list;
  cli.quiet = quiet;
  // --out-dir is not marked required in CLI11, so that --list can run without it; the check is
  // made here instead.
  if (!list && out_dir.empty()) return usage_error("--out-dir is required");
  const auto jobs_value = jobs.value();
  if (!jobs_value) return usage_error(jobs_value.error());
  cli.jobs = *jobs_value;
  auto keys = landblocks.value();
  if (!keys) return usage_error(keys.error());
  cli.landblocks = std::move(*keys);
  // Only a --scenes given with a non-empty list fills scene_landblocks. A bare --scenes leaves it
  // absent, which means every audited landblock.
  if (cli.scenes && !scenes.empty()) {
    auto scene_keys = tool::parse_landblock_list(scenes);
    if (!scene_keys) return usage_error(scene_keys.error());
    cli.scene_landblocks = std::move(*scene_keys);
  }
  return cli;
}

}  // namespace quillfen::world
