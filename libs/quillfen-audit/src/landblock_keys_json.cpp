// Keys built by hand: a large world writes millions of them.
#include "landblock_keys_json.hpp"

#include <array>

namespace quillfen::audit {
namespace {

// "0xA9B4" with its quotes.
std::array<char, 8> quoted_key(std::uint16_t key) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  return {'"', '0', 'x', kHex[key >> 12], kHex[(key >> 8) & 0xF], kHex[(key >> 4) & 0xF], kHex[key & 0xF], '"'};
}

}  // namespace

void write_landblock_keys(JsonWriter& json, std::string_view name, std::span<const std::uint16_t> keys) {
  json.key(name);
  json.begin_inline_array();
  for (const std::uint16_t key : keys) {
    const auto text = quoted_key(key);
    json.raw_value(std::string_view(text.data(), text.size()));
  }
  json.end_array();
}

}  // namespace quillfen::audit
