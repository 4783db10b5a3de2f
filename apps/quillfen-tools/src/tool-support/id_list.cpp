// Parsing of id lists. Ids are strict, as landblock keys in --landblocks are: a list is
// typed to select files, so a stray character is far more likely a typo than an id.
#include "tool-support/id_list.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace quillfen::tool {
std::optional<std::uint32_t> parse_hex(std::string_view text, std::size_t max_digits) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > max_digits || max_digits > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::expected<std::vector<IdRange>, std::string> parse_id_list(std::string_view option, std::string_view text) {
  std::vector<IdRange> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t dash = item.find('-');
    const auto first = parse_hex(item.substr(0, dash), 8);
    const auto last = dash == std::string_view::npos ? first : parse_hex(item.substr(dash + 1), 8);
    if (!first || !last) {
      return std::unexpected(fmt::format(
          "{}: invalid item '{}': expected an id of 1 to 8 hexadecimal digits (0x08000123) or an inclusive range "
          "(08000100-080001FF)",
          option, item));
    }
    if (*first > *last) return std::unexpected(fmt::format("{}: invalid item '{}': the range ends before it starts", option, item));
    items.push_back(IdRange{*first, *last});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

std::vector<IdRange> merge_id_ranges(std::span<const IdRange> ranges) {
  std::vector<IdRange> sorted(ranges.begin(), ranges.end());
  std::ranges::sort(sorted, [](const IdRange& a, const IdRange& b) { return a.first < b.first; });
  std::vector<IdRange> merged;
  for (const IdRange& range : sorted) {
    // Adjacent ranges join too; `last + 1` cannot wrap unless last is the largest id,
    // which every later range then lies within.
    if (!merged.empty() && (merged.back().last == UINT32_MAX || range.first <= merged.back().last + 1)) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

}  // namespace quillfen::tool
