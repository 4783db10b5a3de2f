// One landblock in two worlds: present in one or both, the surfaces it gained and lost,
// the classes of its surfaces and its dominant category on each side.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/diff_classes.hpp"
#include "quillfen/audit/surface_diff.hpp"

namespace quillfen::audit {

struct LandblockDiff {
  std::uint16_t key = 0;
  ChangeClass change = ChangeClass::Unchanged;
  // The lists are filled for a landblock that is not unchanged; all hold surface ids,
  // ascending, and name each of its surfaces at most once. What the new world's
  // landblock reaches and the old one's does not, and the reverse (all of its surfaces
  // for a landblock added or removed):
  std::vector<std::uint32_t> gained;
  std::vector<std::uint32_t> lost;
  // The surfaces it reaches in both worlds, in each class but unchanged (indexed by
  // SurfaceClass); the class of one it gained or lost is the diff's for that surface.
  std::array<std::vector<std::uint32_t>, kSurfaceClassCount> surfaces;
  // The category with most decoded surfaces on each side, as world.json states it; absent
  // where nothing decodes or the landblock is not present.
  std::optional<SurfaceCategory> old_dominant;
  std::optional<SurfaceCategory> new_dominant;

  bool operator==(const LandblockDiff&) const = default;
};

// What a landblock's diff needs of a surface, in 8 bytes: the landblocks of a world make
// millions of lookups into the surfaces, which stay in cache this way.
struct SurfaceBrief {
  std::uint32_t id = 0;
  SurfaceClass change = SurfaceClass::Unchanged;
  // The category each side decodes it to; kNoCategory where it fails or is not reached.
  std::uint8_t old_category = kNoCategory;
  std::uint8_t new_category = kNoCategory;

  static constexpr std::uint8_t kNoCategory = 0xFF;
};
static_assert(sizeof(SurfaceBrief) == 8);

std::vector<SurfaceBrief> brief_surfaces(std::span<const SurfaceDiff> surfaces);

// The landblock `key` whose surfaces are `old_set` in the old world and `new_set` in the
// new (indices into `surfaces`, ascending; absent where the landblock is not present).
// It is added or removed when present on one side only; changed when it gained or lost
// surfaces, when any of its surfaces is not unchanged, or when its dominant category
// changed; otherwise unchanged.
LandblockDiff diff_landblock(std::uint16_t key, std::optional<std::span<const std::uint32_t>> old_set,
                             std::optional<std::span<const std::uint32_t>> new_set,
                             std::span<const SurfaceBrief> surfaces);

}  // namespace quillfen::audit
