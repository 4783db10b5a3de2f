// A landblock's diff from its two surface sets, both ascending: one walk through their
// union counts each side's categories and notes whether anything differs; a second walk
// builds the lists, only for a landblock that turns out to be listed. The landblocks of
// a world walk millions of surfaces, so neither walk allocates.
#include "quillfen/audit/landblock_diff.hpp"

#include <algorithm>

namespace quillfen::audit {
namespace {

// Calls visit(index, in_old, in_new) for each index of the union of the two ascending
// sets, in ascending order.
template <class Visit>
void for_each_in_union(std::span<const std::uint32_t> old_set, std::span<const std::uint32_t> new_set, Visit visit) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_set.size() || j < new_set.size()) {
    // Takes the old element when the new set is spent or the old one is smaller; with old {2,5}
    // and new {5,7}, the visits are 2 (old only), 5 (both), then 7 (new only).
    if (j == new_set.size() || (i < old_set.size() && old_set[i] < new_set[j])) {
      visit(old_set[i++], true, false);
    } else if (i == old_set.size() || new_set[j] < old_set[i]) {
      visit(new_set[j++], false, true);
    } else {
      // An index in both sets moves both cursors, so it is visited once, as present on both sides.
      visit(old_set[i++], true, true);
      ++j;
    }
  }
}

}  // namespace

// One brief per surface, in the same order, so an index into `surfaces` is also an index into the
// briefs that diff_landblock reads.
std::vector<SurfaceBrief> brief_surfaces(std::span<const SurfaceDiff> surfaces) {
  const auto category_of = [](const std::optional<SurfaceOutcome>& side) {
    // A side that is absent or has no audit gets kNoCategory, which diff_landblock leaves out of
    // its counts.
    return side && side->audit ? static_cast<std::uint8_t>(side->audit->category) : SurfaceBrief::kNoCategory;
  };
  std::vector<SurfaceBrief> briefs;
  briefs.reserve(surfaces.size());
  for (const SurfaceDiff& surface : surfaces) {
    briefs.push_back({surface.id, surface.change, category_of(surface.old_side), category_of(surface.new_side)});
  }
  return briefs;
}

LandblockDiff diff_landblock(std::uint16_t key, std::optional<std::span<const std::uint32_t>> old_set,
                             std::optional<std::span<const std::uint32_t>> new_set,
                             std::span<const SurfaceBrief> surfaces) {
  LandblockDiff diff;
  diff.key = key;
  // Neither side has the landblock, so the diff holds only its key, with no dominant categories
  // and the change class LandblockDiff starts with.
  if (!old_set && !new_set) return diff;
  // An absent side walks as an empty set, so each index of the other side counts as gained or
  // lost.
  const std::span<const std::uint32_t> old_list = old_set.value_or(std::span<const std::uint32_t>{});
  const std::span<const std::uint32_t> new_list = new_set.value_or(std::span<const std::uint32_t>{});

  CategoryCounts old_counts;
  CategoryCounts new_counts;
  std::size_t gained = 0;
  std::size_t lost = 0;
  std::array<std::size_t, kSurfaceClassCount> kept{};
  for_each_in_union(old_list, new_list, [&](std::uint32_t index, bool in_old, bool in_new) {
    // Each set entry is an index into `surfaces`, which must cover all of them.
    const SurfaceBrief& surface = surfaces[index];
    if (in_old && surface.old_category != SurfaceBrief::kNoCategory) {
      old_counts.add(static_cast<SurfaceCategory>(surface.old_category));
    }
    if (in_new && surface.new_category != SurfaceBrief::kNoCategory) {
      new_counts.add(static_cast<SurfaceCategory>(surface.new_category));
    }
    gained += in_new && !in_old;
    lost += in_old && !in_new;
    // Only an index on both sides adds 1, in the slot of its surface's change class.
    kept[static_cast<std::size_t>(surface.change)] += in_old && in_new;
  });
  const bool set_changed = gained + lost > 0;
  // The last class is left out, and the static_assert holds it to Unchanged, so this is true only
  // when some surface on both sides changed.
  const bool surface_changed = std::any_of(kept.begin(), kept.end() - 1, [](std::size_t n) { return n > 0; });
  static_assert(kSurfaceClasses.back() == SurfaceClass::Unchanged);
  // A dominant category is set only for a side that is present.
  if (old_set) diff.old_dominant = old_counts.dominant();
  if (new_set) diff.new_dominant = new_counts.dominant();

  if (!old_set) {
    diff.change = ChangeClass::Added;
  } else if (!new_set) {
    diff.change = ChangeClass::Removed;
  } else if (set_changed || surface_changed || diff.old_dominant != diff.new_dominant) {
    diff.change = ChangeClass::Changed;
  } else {
    // Present on both sides with nothing differing, the landblock is not listed, and the second
    // walk is skipped.
    return diff;
  }
  diff.gained.reserve(gained);
  diff.lost.reserve(lost);
  // Sizes come from the first walk's counts; the Unchanged slot reserves nothing, as the second
  // walk never fills it.
  for (std::size_t c = 0; c < kSurfaceClassCount; ++c) diff.surfaces[c].reserve(c + 1 < kSurfaceClassCount ? kept[c] : 0);
  for_each_in_union(old_list, new_list, [&](std::uint32_t index, bool in_old, bool in_new) {
    const SurfaceBrief& surface = surfaces[index];
    if (in_old && !in_new) {
      diff.lost.push_back(surface.id);
    } else if (in_new && !in_old) {
      diff.gained.push_back(surface.id);
    } else if (surface.change != SurfaceClass::Unchanged) {
      diff.surfaces[static_cast<std::size_t>(surface.change)].push_back(surface.id);
    }
  });
  return diff;
}

}  // namespace quillfen::audit
