// A list of landblock keys as the documents write it: on one line, each "0xA9B4", as a
// common record has thousands of users.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "quillfen/audit/json_writer.hpp"

namespace quillfen::audit {

// The member `name` with `keys` as an inline array, into the object `json` has open.
void write_landblock_keys(JsonWriter& json, std::string_view name, std::span<const std::uint16_t> keys);

}  // namespace quillfen::audit
