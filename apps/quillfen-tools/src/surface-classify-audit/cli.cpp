// Command-line parsing with CLI11. Numeric values are taken as text and parsed by
// tool::parse_decimal_u32, and usage errors have the tool's own exit status.
#include "surface-classify-audit/cli.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <vector>

#include "tool-support/default_paths.hpp"

namespace quillfen::classify_audit {
namespace {

// Every usage error in this file carries this line, both for CLI11 parse failures and for bad
// --tile or --cols values.
constexpr const char* kUsageLine = "Usage: quillfen-tools [OPTIONS] --out OUT";

CliExit usage_error(std::string_view message) { return tool::usage_error(message, kUsageLine); }

}  // namespace

std::variant<Cli, CliExit> parse_cli(std::span<const std::string> args) {
  // The second argument is the program name that CLI11 shows in the help text.
  CLI::App app{"Finds every surface of one landblock, decodes and classifies it, and writes a JSON audit.",
               "quillfen-tools"};
  // Sets the width of the option-name column in the help output.
  app.get_formatter()->column_width(34);

  // Defaults are set before parsing, so capture_default_str can show them in the help.
  std::string portal = tool::default_portal_dat().string();
  std::string cell = tool::default_cell_dat().string();
  // The landblock stays as text here; run_audit parses it with parse_landblock_key before any
  // work.
  std::string landblock = "0xA9B4";
  std::string out;
  std::string contact_sheet;
  // --tile and --cols are read as text, so a bad value gets this tool's message below instead of
  // CLI11's.
  std::string tile = "64";
  std::string cols = "10";

  app.add_option("--portal-dat", portal, "Path to the portal DAT")->type_name("PORTAL_DAT")->capture_default_str();
  app.add_option("--cell-dat", cell, "Path to the cell DAT (used to read LandblockInfo + EnvCells)")
      ->type_name("CELL_DAT")
      ->capture_default_str();
  app.add_option("--landblock", landblock, "Landblock packed key (e.g. 0xA9B4 = Dunmere)")
      ->type_name("LANDBLOCK")
      ->capture_default_str();
  app.add_option("--out", out, "Output JSON path")->type_name("OUT")->required();
  // The option pointer is kept so count() can tell whether --contact-sheet was given at all, since
  // it has no default.
  auto* sheet_option =
      app.add_option("--contact-sheet", contact_sheet,
                     "Optional PPM contact sheet output path. Each tile is 64×64; tile label baked in stats JSON. PPM "
                     "is uncompressed but universally viewable; convert with `convert sheet.ppm sheet.png` for sharing")
          ->type_name("CONTACT_SHEET");
  app.add_option("--tile", tile, "Tile size for the contact sheet (default 64)")->type_name("TILE")->capture_default_str();
  app.add_option("--cols", cols, "Tiles per row in the contact sheet (default 10)")->type_name("COLS")->capture_default_str();

  // CLI11 wants the arguments in reverse order when given as a vector.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // --help is not an error: it exits with status 0 and the help text.
    return CliExit{0, app.help(), ""};
  } catch (const CLI::ParseError& e) {
    // Unknown options, missing values and a missing required --out all end here.
    return usage_error(e.what());
  }

  Cli cli;
  cli.portal_dat = portal;
  cli.cell_dat = cell;
  cli.landblock = landblock;
  cli.out = out;
  if (sheet_option->count() > 0) cli.contact_sheet = contact_sheet;
  const auto tile_value = tool::parse_decimal_u32(tile);
  // Any whole number is accepted, including 0; plan_contact_sheet later treats --cols 0 as one
  // tile per row.
  if (!tile_value) return usage_error(fmt::format("--tile: invalid value '{}': expected a whole number from 0 to 4294967295", tile));
  const auto cols_value = tool::parse_decimal_u32(cols);
  if (!cols_value) return usage_error(fmt::format("--cols: invalid value '{}': expected a whole number from 0 to 4294967295", cols));
  cli.tile = *tile_value;
  cli.cols = *cols_value;
  return cli;
}

}  // namespace quillfen::classify_audit
