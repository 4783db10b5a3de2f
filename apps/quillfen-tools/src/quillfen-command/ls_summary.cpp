// The summary's two forms.
#include "quillfen-command/ls_summary.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "quillfen/audit/file_types.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::cmd {
namespace {

using audit::kTypeSlots;
using audit::type_slot_name;

// One output line of the summary; dat and type are string_views over the names that dat_name and
// type_slot_name return, or over the literal "total", so no text is copied into the row.
struct SummaryRow {
  std::string_view dat;
  std::string_view type;
  FileTotals totals;
};

// Keeps the order of `dats`. Each DAT gets one row per type slot holding at least one file, in
// ascending slot order, then its "total" row. For example, a DAT with files only in slots 2 and 5
// yields three rows: slot 2, slot 5, total. A DAT with no files still gets its total row.
std::vector<SummaryRow> rows_of(std::span<const DatTotals> dats) {
  std::vector<SummaryRow> rows;
  for (const DatTotals& totals : dats) {
    for (std::size_t slot = 0; slot < kTypeSlots; ++slot) {
      if (totals.types[slot].files > 0) rows.push_back({dat::dat_name(totals.dat), type_slot_name(slot), totals.types[slot]});
    }
    rows.push_back({dat::dat_name(totals.dat), "total", totals.all});
  }
  return rows;
}

}  // namespace

std::string summary_text(std::span<const DatTotals> dats, bool columns) {
  const std::vector<SummaryRow> rows = rows_of(dats);
  std::string text;
  if (!columns) {
    for (const SummaryRow& row : rows) text += fmt::format("{}\t{}\t{}\t{}\n", row.dat, row.type, row.totals.files, row.totals.bytes);
    return text;
  }
  // The starting widths are the lengths of the header words "TYPE" (4), "FILES" (5) and "BYTES"
  // (5), so no column is narrower than its heading.
  std::size_t type = 4;
  std::size_t files = 5;
  std::size_t bytes = 5;
  for (const SummaryRow& row : rows) {
    type = std::max(type, row.type.size());
    files = std::max(files, fmt::formatted_size("{}", row.totals.files));
    bytes = std::max(bytes, fmt::formatted_size("{}", row.totals.bytes));
  }
  // The DAT column has a fixed width of 6 and is left-aligned; TYPE is left-aligned, and the two
  // numeric columns are right-aligned to the widths measured above.
  text += fmt::format("{:<6}  {:<{}}  {:>{}}  {:>{}}\n", "DAT", "TYPE", type, "FILES", files, "BYTES", bytes);
  for (const SummaryRow& row : rows) {
    text += fmt::format("{:<6}  {:<{}}  {:>{}}  {:>{}}\n", row.dat, row.type, type, row.totals.files, files,
                        row.totals.bytes, bytes);
  }
  return text;
}

std::string summary_json(std::span<const DatTotals> dats) {
  audit::JsonWriter json;
  audit::write_dat_totals(json, dats);
  // The writer's text has no trailing newline, so one is added to end the output line.
  std::string text = json.take();
  text += '\n';
  return text;
}

}  // namespace quillfen::cmd
