// Measuring is the library's; the Texture formats are read here, as only the report's
// treemap needs them.
#include "world-audit/world_costs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "quillfen/audit/costs_document.hpp"
#include "quillfen/audit/file_types.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::world {
namespace {

namespace ft = dat::file_type;

// Returns "unreadable" when the record cannot be read or does not unpack as a Texture. A raw
// format that texture_format_from_raw does not know becomes "format " followed by its raw number,
// so unknown formats still get rows of their own.
std::string format_of(const dat::DatDatabase& portal, std::uint32_t id) {
  const auto bytes = portal.get_file(id);
  if (!bytes) return "unreadable";
  const auto texture = ft::Texture::unpack(*bytes);
  if (!texture) return "unreadable";
  if (const auto format = ft::texture_format_from_raw(texture->format_raw)) return std::string(ft::format_name(*format));
  return fmt::format("format {}", texture->format_raw);
}

}  // namespace

// Collects the portal entries whose type slot is Texture's. If no slot is named "Texture", nothing
// is collected and the result is empty. Formats are read in parallel, and the tally is made
// serially. For example, two Textures of one format stored in 100 and 50 bytes plus one unreadable
// Texture of 20 bytes give two rows, {that format, 2, 150} and {"unreadable", 1, 20}, ordered by
// name through the std::map.
std::vector<TextureFormatBytes> texture_bytes_by_format(const dat::DatDatabase& portal, audit::Executor& executor) {
  const auto texture_slot = audit::type_slot_of_name("Texture");
  std::vector<dat::DatFileEntry> textures;
  for (const dat::DatFileEntry& entry : portal.files()) {
    if (texture_slot && audit::type_slot(dat::DatKind::Portal, entry.id) == *texture_slot) textures.push_back(entry);
  }
  std::vector<std::string> formats(textures.size());
  // Each task writes only its own element formats[t], so the parallel reads share no written
  // state.
  executor.for_each(textures.size(), [&](std::size_t t) { formats[t] = format_of(portal, textures[t].id); });
  std::map<std::string, TextureFormatBytes> by_name;
  for (std::size_t t = 0; t < textures.size(); ++t) {
    TextureFormatBytes& row = by_name[formats[t]];
    row.format = formats[t];
    ++row.files;
    // The stored size from the DAT's file entry is used, not the size of the decoded texture.
    row.bytes += textures[t].size;
  }
  std::vector<TextureFormatBytes> rows;
  for (auto& [name, row] : by_name) rows.push_back(std::move(row));
  return rows;
}

std::expected<WorldCosts, RunError> measure_costs(const audit::WorldAudit& audited, dat::DatDatabase& portal,
                                                  dat::DatDatabase& cell, std::span<const std::uint16_t> keys,
                                                  audit::Executor& executor, tool::Console& console) {
  portal.restart_work_budget();
  cell.restart_work_budget();
  console.line("Measuring the costs of {} landblocks...", keys.size());
  auto costs = audit::landblock_costs(audited, portal, cell, keys, executor);
  // The library's message says which limit was reached; the hint names the option that gets round
  // it.
  if (!costs) {
    return std::unexpected(
        RunError{fmt::format("{}; measure fewer landblocks at a time with --landblocks", costs.error().message), {}});
  }
  // The format tally reads the portal after landblock_costs without restarting its budget, so both
  // count against the one budget restarted above.
  WorldCosts measured{std::move(*costs), texture_bytes_by_format(portal, executor)};
  console.line("  texture memory {} bytes in {} textures ({} failed)", measured.costs.totals.texture_memory,
               measured.costs.totals.textures, measured.costs.totals.failed_textures);
  return measured;
}

std::expected<void, RunError> write_costs_output(const std::filesystem::path& out_dir, const audit::WorldCosts& costs,
                                                 const AuditedPaths& paths) {
  return tool::write_streamed_output(out_dir / kCostsDoc, [&](const audit::TextSink& sink) {
    return audit::write_costs_doc(costs, paths, sink);
  });
}

}  // namespace quillfen::world
