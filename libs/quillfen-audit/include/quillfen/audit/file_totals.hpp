// The files and their stored bytes per DAT and type, as `quillfen ls --summary` lists
// them and a world's costs count them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "quillfen/audit/file_types.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::audit {

struct FileTotals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  void add(std::uint64_t size) {
    ++files;
    bytes += size;
  }
};

struct DatTotals {
  dat::DatKind dat = dat::DatKind::Portal;
  std::array<FileTotals, kTypeSlots> types{};
  FileTotals all;

  // Counts file `entry` under its type.
  void add(const dat::DatFileEntry& entry);
};

// Every file of `index`, counted by type.
DatTotals dat_totals(dat::DatKind dat, const dat::FileIndex& index);

// {"portal": {"files", "bytes", "types": {"GfxObj": {"files", "bytes"}, ...}}, "cell": ...}
// as one value of `json`; a DAT not listed is not a member, a type without files neither.
void write_dat_totals(JsonWriter& json, std::span<const DatTotals> dats);

}  // namespace quillfen::audit
