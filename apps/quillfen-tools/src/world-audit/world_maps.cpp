// Both maps are filled cell by cell from the per-landblock summary.
#include "world-audit/world_maps.hpp"

#include <cmath>
#include <functional>
#include <optional>

namespace quillfen::world {
namespace {

// Maps a 0..1 channel to a byte with rounding, for example 0.5 gives lround(127.5) = 128. Zero,
// negative values and NaN give 0, because every comparison with NaN is false. Values of 1 or more
// give 255.
std::uint8_t to_byte(float unit) {
  if (!(unit > 0.0f)) return 0;  // also NaN
  if (unit >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(unit * 255.0f));
}

// Starts from a square of background colour, kMapCells × scale pixels per side. Landblocks with no
// surfaces found stay background. Every other landblock fills its scale-sized square with the
// colour from colour_of, or with kMapNothingDecoded when colour_of gives none.
MapImage draw(const WorldSummary& summary, std::uint32_t scale,
              const std::function<std::optional<Rgb>(const LandblockSummary&)>& colour_of) {
  MapImage map = MapImage::filled(kMapCells * scale, kMapCells * scale, kMapBackground);
  for (const LandblockSummary& landblock : summary.landblocks) {
    if (landblock.found == 0) continue;
    const Rgb colour = colour_of(landblock).value_or(kMapNothingDecoded);
    map.fill_square(map_x(landblock.key) * scale, map_y(landblock.key) * scale, scale, colour);
  }
  return map;
}

}  // namespace

MapImage material_map(const WorldSummary& summary, std::uint32_t scale) {
  // A landblock without a dominant category shows as nothing decoded.
  return draw(summary, scale, [](const LandblockSummary& landblock) -> std::optional<Rgb> {
    if (!landblock.dominant) return std::nullopt;
    return category_colour(*landblock.dominant);
  });
}

MapImage colour_map(const WorldSummary& summary, std::uint32_t scale) {
  return draw(summary, scale, [](const LandblockSummary& landblock) -> std::optional<Rgb> {
    // mean_rgb holds channels as fractions of one; each is turned into a byte by to_byte.
    if (!landblock.mean_rgb) return std::nullopt;
    const auto& m = *landblock.mean_rgb;
    return Rgb{to_byte(m[0]), to_byte(m[1]), to_byte(m[2])};
  });
}

}  // namespace quillfen::world
