// The category colours, chosen to be told apart at a glance on a map.
#include "tool-support/category_palette.hpp"

namespace quillfen::tool {

// Maps each category to its colour through a switch with one case for every enumerator.
Rgb category_colour(audit::SurfaceCategory category) {
  using audit::SurfaceCategory;
  switch (category) {
    case SurfaceCategory::Stone: return {140, 140, 140};
    case SurfaceCategory::Wood: return {166, 104, 42};
    case SurfaceCategory::Metal: return {112, 160, 196};
    case SurfaceCategory::Sand: return {232, 208, 140};
    case SurfaceCategory::Lava: return {232, 64, 16};
    case SurfaceCategory::Water: return {32, 96, 208};
    case SurfaceCategory::Foliage: return {56, 150, 64};
    case SurfaceCategory::Cloth: return {168, 72, 200};
    case SurfaceCategory::Dirt: return {100, 72, 48};
    case SurfaceCategory::Snow: return {244, 246, 250};
    case SurfaceCategory::Brick: return {168, 56, 48};
    case SurfaceCategory::Tile: return {200, 152, 112};
    case SurfaceCategory::Generic: return {224, 120, 168};
  }
  // Reached only by a value that matches no case, such as an integer cast to the enum; it falls
  // back to the Generic colour.
  return {224, 120, 168};
}

}  // namespace quillfen::tool
