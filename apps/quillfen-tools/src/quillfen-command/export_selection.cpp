// Choosing the surfaces and textures to export.
#include "quillfen-command/export_selection.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::cmd {
namespace {

// Wraps each id as an item with no refusal, in the order given; the header promises ascending ids
// for reached_items, so that order must already be ascending.
std::vector<ExportItem> as_items(const std::vector<std::uint32_t>& ids) {
  std::vector<ExportItem> items;
  items.reserve(ids.size());
  for (const std::uint32_t id : ids) items.push_back({id, std::nullopt});
  return items;
}

}  // namespace

std::vector<ExportItem> listed_items(std::span<const tool::IdRange> listed, const dat::FileIndex& portal,
                                     dat::RecordKind wanted) {
  std::vector<ExportItem> items;
  for (const tool::IdRange& range : listed) {
    // A single id is always kept, whether or not the DAT holds it, and its kind comes only from
    // the id conventions, not from the index.
    if (range.single()) {
      const dat::RecordKind kind = dat::record_kind(dat::DatKind::Portal, range.first);
      if (kind == wanted) {
        items.push_back({range.first, std::nullopt});
      } else {
        // The "n" is added only for the Unknown kind, so the message reads "is an" before that
        // type's name instead of "is a".
        items.push_back({range.first, fmt::format("0x{:08X} is a{} {}, not a {}", range.first,
                                                  kind == dat::RecordKind::Unknown ? "n" : "",
                                                  dat::record_type_name(dat::DatKind::Portal, range.first),
                                                  dat::record_kind_name(wanted))});
      }
      continue;
    }
    // A range yields only ids present in the portal index, and it drops files of other kinds
    // without refusing them.
    for (const dat::DatFileEntry& entry : portal.range(range.first, range.last)) {
      if (dat::record_kind(dat::DatKind::Portal, entry.id) == wanted) items.push_back({entry.id, std::nullopt});
    }
  }
  // Ascending and without repeats; a repeat is the same id with the same verdict.
  std::ranges::sort(items, [](const ExportItem& a, const ExportItem& b) { return a.id < b.id; });
  // std::ranges::unique keeps the first of each run of equal ids, and sort is not stable. That is
  // harmless because a repeated id always carries the same verdict; for example, "0x08000100"
  // listed alone and again inside a range leaves one item.
  const auto repeats = std::ranges::unique(items, [](const ExportItem& a, const ExportItem& b) { return a.id == b.id; });
  items.erase(repeats.begin(), repeats.end());
  return items;
}

// Items come out in the order portal.entries() yields them, and none is ever refused.
std::vector<ExportItem> every_item(const dat::FileIndex& portal, dat::RecordKind wanted) {
  std::vector<ExportItem> items;
  for (const dat::DatFileEntry& entry : portal.entries()) {
    if (dat::record_kind(dat::DatKind::Portal, entry.id) == wanted) items.push_back({entry.id, std::nullopt});
  }
  return items;
}

std::expected<std::vector<ExportItem>, tool::RunError> reached_items(std::span<const std::uint16_t> keys,
                                                                     dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                                     audit::Executor& executor) {
  auto found = audit::reached_surfaces(portal, cell, keys, executor);
  // The audit's own message is kept, with a hint added to narrow --landblocks.
  if (!found) {
    return std::unexpected(
        tool::RunError{fmt::format("{}; export fewer landblocks at a time with --landblocks", found.error().message), {}});
  }
  return as_items(found->surface_ids);
}

}  // namespace quillfen::cmd
