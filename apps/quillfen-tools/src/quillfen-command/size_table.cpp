// The table's rows as cells first, then joined: aligned under the header or with tabs.
#include "quillfen-command/size_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "quillfen/audit/audit_document.hpp"

namespace quillfen::cmd {
namespace {

// Each row, the header included, has exactly these 11 cells, which lets the joining loops below
// index every row the same way.
constexpr std::size_t kColumns = 11;
using Row = std::array<std::string, kColumns>;

const Row kHeader = {"LANDBLOCK", "TEX%",         "TEXTURE MEM", "EXCLUSIVE", "PORTAL FILES",
                     "PORTAL",    "CELL FILES",   "CELL",        "MODELS",    "PLACEMENTS",
                     "TRIANGLES"};

// Of the world's texture memory, as bloaty shows a share: one decimal and a percent sign.
std::string share_text(std::uint64_t part, std::uint64_t whole) {
  // An empty world has no texture memory; this returns "0.0%" rather than dividing by zero.
  if (whole == 0) return "0.0%";
  // Example: part 1 and whole 3 give 33.333…, printed as "33.3%".
  return fmt::format("{:.1f}%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

Row landblock_row(const audit::LandblockCost& cost, std::uint64_t world_memory) {
  return {audit::key_text(cost.landblock),
          share_text(cost.texture_memory, world_memory),
          size_text(cost.texture_memory),
          size_text(cost.exclusive_texture_memory),
          std::to_string(cost.portal_files),
          size_text(cost.portal_bytes),
          std::to_string(cost.cell_files),
          size_text(cost.cell_bytes),
          std::to_string(cost.models),
          std::to_string(cost.placements),
          std::to_string(cost.triangles)};
}

// The share is taken of the total itself, so it reads "100.0%" when there is any texture memory
// and "0.0%" when there is none. The EXCLUSIVE cell is left blank.
Row totals_row(const audit::CostTotals& totals) {
  return {"TOTAL",
          share_text(totals.texture_memory, totals.texture_memory),
          size_text(totals.texture_memory),
          "",
          std::to_string(totals.portal_files),
          size_text(totals.portal_bytes),
          std::to_string(totals.cell_files),
          size_text(totals.cell_bytes),
          std::to_string(totals.models),
          std::to_string(totals.placements),
          std::to_string(totals.triangles)};
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  constexpr std::array<std::string_view, 3> kUnits = {"KiB", "MiB", "GiB"};
  // Values below 1024 are printed as exact bytes with no decimal. Anything larger is divided by
  // 1024 until it falls under 1024 or reaches GiB.
  if (bytes < 1024) return fmt::format("{} B", bytes);
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // GiB is the largest unit, so larger sizes keep growing in GiB. For example, 5 × 2^40 bytes
  // divides down to 5120 and prints "5120.0 GiB"; 1536 bytes prints "1.5 KiB".
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string size_table(const audit::WorldCosts& costs, std::size_t top, bool columns) {
  std::vector<Row> rows = {kHeader};
  // by_texture_memory returns indices into costs.landblocks. At most `top` of them are shown, so a
  // --top of 0 leaves only the header and the TOTAL line.
  const std::vector<std::size_t> order = audit::by_texture_memory(costs);
  for (std::size_t i = 0; i < std::min(top, order.size()); ++i) {
    rows.push_back(landblock_row(costs.landblocks[order[i]], costs.totals.texture_memory));
  }
  // The TOTAL line comes from costs.totals, so it covers every measured landblock, not just the
  // rows shown.
  rows.push_back(totals_row(costs.totals));

  std::string text;
  if (!columns) {
    for (const Row& row : rows) {
      // In tab mode, cells are joined without padding; the last cell ends the line.
      for (std::size_t c = 0; c < kColumns; ++c) text += row[c] + (c + 1 < kColumns ? '\t' : '\n');
    }
    return text;
  }
  // Each width is the longest cell in that column across the header, the landblock rows and TOTAL.
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const Row& row : rows) {
    // The landblock key is left-aligned; every other column is right-aligned and separated by two
    // spaces.
    std::string line = fmt::format("{:<{}}", row[0], widths[0]);
    for (std::size_t c = 1; c < kColumns; ++c) line += fmt::format("  {:>{}}", row[c], widths[c]);
    text += line + '\n';
  }
  return text;
}

}  // namespace quillfen::cmd
