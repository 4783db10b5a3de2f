// Numbers in groups of 5 bits, one character each.
#include "tool-support/compact_numbers.hpp"

namespace quillfen::tool {

void append_compact_number(std::string& out, std::uint32_t value) {
  do {
    const std::uint32_t group = value & 31u;
    value >>= 5;
    // Positions from 32 up mark that more groups follow: 40 gives group 8 with 1 left, so 'o'
    // (index 40), then 'B' (index 1).
    out += kCompactDigits[group + (value != 0 ? 32u : 0u)];
  } while (value != 0);
}

std::size_t compact_number_length(std::uint32_t value) {
  std::size_t length = 1;
  while (value >= 32) {
    value >>= 5;
    ++length;
  }
  return length;
}

void append_compact_ascending(std::string& out, std::span<const std::uint32_t> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The first value is written whole, the rest as gaps: [3, 4, 9] gives 3, 0, 4.
    append_compact_number(out, i == 0 ? values[0] : values[i] - values[i - 1] - 1);
  }
}

}  // namespace quillfen::tool
