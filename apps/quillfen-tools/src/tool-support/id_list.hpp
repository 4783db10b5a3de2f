// Lists of file ids on the command line: hexadecimal ids and inclusive ranges, separated
// by commas, in the manner of the --landblocks list.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillfen::tool {

// A number of 1 to `max_digits` (at most 8) hexadecimal digits, with or without a
// "0x"/"0X" prefix, and nothing else.
std::optional<std::uint32_t> parse_hex(std::string_view text, std::size_t max_digits);

// One item of a list: a single id (first == last) or an inclusive range.
struct IdRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool single() const { return first == last; }
  bool contains(std::uint32_t id) const { return id >= first && id <= last; }
  bool operator==(const IdRange&) const = default;
};

// "08000123,0x08000100-0x080001FF": each item an id of 1 to 8 hexadecimal digits, with
// or without a "0x"/"0X" prefix, or two ids joined by '-' with the first not above the
// second. Returns the items in the order given, or the text of a usage error that names
// `option` and the first bad item.
std::expected<std::vector<IdRange>, std::string> parse_id_list(std::string_view option, std::string_view text);

// The ranges merged: ascending, neither overlapping nor adjacent.
std::vector<IdRange> merge_id_ranges(std::span<const IdRange> ranges);

}  // namespace quillfen::tool
