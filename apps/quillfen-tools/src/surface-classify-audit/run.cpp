// The run: parse the landblock, open both DATs, audit the landblock, write the document
// and the sheet. The audit is the library's; this file prints its lines and writes files.
#include "surface-classify-audit/run.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "surface-classify-audit/tile_collector.hpp"
#include "tool-support/console.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/file_output.hpp"
#include "tool-support/histogram.hpp"
#include "tool-support/landblock_key.hpp"
#include "tool-support/output_guard.hpp"

namespace quillfen::classify_audit {
namespace {

tool::DatPaths dat_paths(const Cli& cli) { return {cli.portal_dat, cli.cell_dat}; }

// Both outputs at one file would leave only the sheet there, after a run that reported the
// document written: refused before any work. Paths that are not regular files (devices,
// FIFOs) take both, as they always have.
std::expected<void, RunError> refuse_shared_output(const Cli& cli) {
  if (!cli.contact_sheet) return {};
  const std::filesystem::path& sheet = *cli.contact_sheet;
  std::error_code error;
  const auto status = std::filesystem::status(sheet, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return {};
  std::error_code out_error;
  std::error_code sheet_error;
  const bool same = std::filesystem::equivalent(cli.out, sheet, error) ||
                    (std::filesystem::weakly_canonical(cli.out, out_error) ==
                         std::filesystem::weakly_canonical(sheet, sheet_error) &&
                     !out_error && !sheet_error);
  if (!same) return {};
  return std::unexpected(RunError{fmt::format("refusing to write the contact sheet to {}: it is the --out path {}",
                                              sheet.native(), cli.out.native()),
                                  {}});
}

std::expected<void, RunError> write_report(const Cli& cli, const audit::LandblockAudit& landblock,
                                           tool::Console& console) {
  if (auto refused = tool::refuse_dat_as_output(dat_paths(cli), cli.out); !refused) return refused;
  tool::create_parent_directories(cli.out);
  const std::string text = audit::serialize_audit_doc(audit::build_audit_doc(landblock, cli.portal_dat, cli.cell_dat));
  if (auto written = tool::write_whole_file(cli.out, text); !written) {
    return std::unexpected(RunError{fmt::format("write {}", cli.out.native()), {written.error().message()}});
  }
  console.line("Wrote audit: {}", cli.out.native());
  for (const std::string& line : tool::histogram_lines(landblock.category_counts)) console.line("{}", line);
  return {};
}

std::expected<void, RunError> write_sheet(const Cli& cli, const std::filesystem::path& path,
                                          const TileCollector& tiles, tool::Console& console) {
  if (auto refused = tool::refuse_dat_as_output(dat_paths(cli), path); !refused) return refused;
  tool::create_parent_directories(path);
  if (auto written = tiles.write_ppm(path); !written) return written;
  console.line("Wrote contact sheet: {}", path.native());
  return {};
}

}  // namespace

std::expected<void, RunError> run_audit(const Cli& cli, std::FILE* log) {
  tool::Console console(log, false);
  const auto landblock = tool::parse_landblock_key(cli.landblock);
  if (!landblock) return std::unexpected(landblock.error());
  if (auto refused = refuse_shared_output(cli); !refused) return refused;

  auto dats = tool::open_dats(dat_paths(cli), console);
  if (!dats) return std::unexpected(dats.error());

  // The sheet needs only each image's tile, so each surface keeps the smaller of its image
  // and its tile as it is decoded.
  std::optional<TileCollector> tiles;
  if (cli.contact_sheet) tiles.emplace(cli.tile, cli.cols);
  audit::LandblockAuditOptions options;
  options.on_discovered = [&console](std::span<const std::uint32_t> found) {
    console.line("  found {} unique surface DIDs", found.size());
  };
  if (tiles) options.on_image = [&tiles](const audit::SurfaceAudit&, const audit::SurfaceImage& surface) {
    tiles->add(surface.image);
  };
  console.line("Discovering surfaces for landblock 0x{:04X}...", *landblock);
  const audit::LandblockAudit result = audit::audit_landblock(dats->portal, dats->cell, *landblock, options);
  // The single tool names each surface that failed; its reason is the world audit's.
  for (const audit::SurfaceFailure& failure : result.failures) {
    console.line("  warn: surface 0x{:08X} failed to decode", failure.id);
  }

  if (auto reported = write_report(cli, result, console); !reported) return reported;
  if (cli.contact_sheet) return write_sheet(cli, *cli.contact_sheet, *tiles, console);
  return {};
}

int run_tool(const Cli& cli, std::FILE* log) {
  const auto result = run_audit(cli, log);
  if (result) return tool::kExitSuccess;
  tool::console_write(log, tool::format_error_report(result.error()));
  return tool::kExitRunError;
}

}  // namespace quillfen::classify_audit
