// Counting a DAT's files by type, and the totals as JSON.
#include "quillfen/audit/file_totals.hpp"

namespace quillfen::audit {

// The same size goes to the entry's type slot, chosen from this DAT's kind and the entry id, and
// to `all`, so `all` counts every entry once.
void DatTotals::add(const dat::DatFileEntry& entry) {
  types[type_slot(dat, entry.id)].add(entry.size);
  all.add(entry.size);
}

DatTotals dat_totals(dat::DatKind dat, const dat::FileIndex& index) {
  DatTotals totals;
  // Set before any add, since each add picks its slot by `dat`.
  totals.dat = dat;
  for (const dat::DatFileEntry& entry : index) totals.add(entry);
  return totals;
}

void write_dat_totals(JsonWriter& json, std::span<const DatTotals> dats) {
  const auto totals_members = [&json](const FileTotals& totals) {
    json.key("files");
    json.uint_value(totals.files);
    json.key("bytes");
    json.uint_value(totals.bytes);
  };
  json.begin_object();
  for (const DatTotals& totals : dats) {
    json.key(dat::dat_name(totals.dat));
    json.begin_object();
    totals_members(totals.all);
    json.key("types");
    json.begin_object();
    for (std::size_t slot = 0; slot < kTypeSlots; ++slot) {
      // Empty slots are left out, so a DAT with no entries writes "types": {}.
      if (totals.types[slot].files == 0) continue;
      json.key(type_slot_name(slot));
      json.begin_object();
      totals_members(totals.types[slot]);
      json.end_object();
    }
    json.end_object();
    json.end_object();
  }
  json.end_object();
}

}  // namespace quillfen::audit
