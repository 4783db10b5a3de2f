// The world as a picture, one cell a landblock: column = key >> 8, row = 255 - (key &
// 0xFF), so north is up. The world audit's maps and the diff's map share it, and the
// pages that show them turn a point back into a key the same way.
#pragma once

#include <cstdint>

namespace quillfen::tool {

inline constexpr std::uint32_t kMapCells = 256;  // landblocks per side

constexpr std::uint32_t map_x(std::uint16_t key) { return key >> 8; }
constexpr std::uint32_t map_y(std::uint16_t key) { return 255u - (key & 0xFFu); }

}  // namespace quillfen::tool
