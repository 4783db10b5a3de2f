// The lines of `quillfen ls`: one file each, as a JSON object (JSON Lines), as
// tab-separated fields, or in aligned columns for a terminal. The fields are the DAT, the
// id, the type name, the stored size, "compressed" when the entry's bit 0 is set, the
// version and the timestamp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::cmd {

enum class LineStyle : std::uint8_t { Json, Tabs, Columns };

// Widths of the aligned columns, wide enough for every line to come.
struct ColumnWidths {
  std::size_t type = 4;  // "TYPE"
  std::size_t size = 4;  // "SIZE"
  std::size_t version = 7;
  std::size_t timestamp = 9;

  // Widens the columns for one more line.
  void fit(std::string_view type_name, const dat::DatFileEntry& entry);
};

// {"dat":"portal","id":"0x08000100","type":"Surface","size":24,"compressed":false,"version":0,"timestamp":0}
void append_json_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry, std::string_view type_name);
// portal<TAB>0x08000100<TAB>Surface<TAB>24<TAB><TAB>0<TAB>0 (the fifth field "compressed" or empty)
void append_tab_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry, std::string_view type_name);
// The same fields padded to `widths`, numbers to the right, two spaces between columns.
void append_column_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry,
                        std::string_view type_name, const ColumnWidths& widths);
// The header line of the aligned columns.
void append_column_header(std::string& out, const ColumnWidths& widths);

}  // namespace quillfen::cmd
