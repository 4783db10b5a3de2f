// The world as two pictures, one pixel a landblock scaled up: the material map (each
// landblock in its dominant category's colour) and the colour map (each landblock in the
// mean colour of its decoded surfaces). Column = key >> 8, row = 255 - (key & 0xFF), so
// north is up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quillfen/audit/world_summary.hpp"
#include "tool-support/category_palette.hpp"
#include "tool-support/map_grid.hpp"
#include "tool-support/rgb_image.hpp"
#include "world-audit/audit_names.hpp"

namespace quillfen::world {

using tool::kMapCells;
using tool::map_x;
using tool::map_y;
using tool::Rgb;
using MapImage = tool::RgbImage;

inline constexpr std::uint32_t kMapScale = 4;  // pixels per landblock per side

// Landblocks that were not audited, or that have no surface at all.
inline constexpr Rgb kMapBackground{16, 16, 24};
// Landblocks whose surfaces all failed to decode.
inline constexpr Rgb kMapNothingDecoded{72, 72, 72};

// The fixed colour of each category on the material map: the one palette of the maps,
// the report and the painted scenes.
using tool::category_colour;

MapImage material_map(const WorldSummary& summary, std::uint32_t scale = kMapScale);
MapImage colour_map(const WorldSummary& summary, std::uint32_t scale = kMapScale);

}  // namespace quillfen::world
