// `quillfen ls --summary`: the files and their stored bytes per DAT and type.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "quillfen/dat/record_kind.hpp"
#include "quillfen/audit/file_totals.hpp"

namespace quillfen::cmd {

using audit::DatTotals;
using audit::FileTotals;

// One line per DAT and type with files, in slot order, then the DAT's "total" line: as
// tab-separated fields, or aligned under a header line.
std::string summary_text(std::span<const DatTotals> dats, bool columns);

// {"portal": {"files", "bytes", "types": {"GfxObj": {"files", "bytes"}, ...}}, "cell": ...}
// with a final newline; a DAT not listed is not a member.
std::string summary_json(std::span<const DatTotals> dats);

}  // namespace quillfen::cmd
