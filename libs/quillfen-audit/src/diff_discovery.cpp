// Shared discovery: the old world is discovered whole, watching for the models whose
// records differ; the new world only where its records differ. Both results are then put
// on one list of surfaces, the union of what either world reaches.
#include "diff_discovery.hpp"

#include <algorithm>

#include "world_discovery.hpp"
#include "quillfen/dat/ids.hpp"

namespace quillfen::audit {
namespace {

namespace ids = dat::ids;

bool contains(std::span<const std::uint16_t> sorted, std::uint16_t key) {
  return std::binary_search(sorted.begin(), sorted.end(), key);
}

// Whether any record discovery reads for landblock `key` differs: its interior cells and
// its LandblockInfo (the terrain is never read).
bool cell_records_differ(const FileDiff& cell_files, std::uint16_t key) {
  return cell_files.differs_in(ids::cell_id(key, ids::kFirstInteriorCell), ids::landblock_info_id(key));
}

// Each world's surface positions to positions in the union of both lists; the lists are
// ascending, so the maps are too.
struct UnionOfSurfaces {
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> from_old;
  std::vector<std::uint32_t> from_new;
};

UnionOfSurfaces union_of(const std::vector<std::uint32_t>& old_ids, const std::vector<std::uint32_t>& new_ids) {
  UnionOfSurfaces u;
  u.ids.reserve(std::max(old_ids.size(), new_ids.size()));
  u.from_old.resize(old_ids.size());
  u.from_new.resize(new_ids.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_ids.size() || j < new_ids.size()) {
    const auto at = static_cast<std::uint32_t>(u.ids.size());
    if (j == new_ids.size() || (i < old_ids.size() && old_ids[i] < new_ids[j])) {
      u.from_old[i] = at;
      u.ids.push_back(old_ids[i++]);
    } else if (i == old_ids.size() || new_ids[j] < old_ids[i]) {
      u.from_new[j] = at;
      u.ids.push_back(new_ids[j++]);
    } else {
      u.from_old[i++] = at;
      u.from_new[j++] = at;
      u.ids.push_back(old_ids[i - 1]);
    }
  }
  return u;
}

void remap(std::vector<std::uint32_t>& indices, const std::vector<std::uint32_t>& to_union) {
  for (std::uint32_t& index : indices) index = to_union[index];
}

}  // namespace

std::expected<DiffReach, WorldAuditError> discover_both(const DiffWorld& old_world, const DiffWorld& new_world,
                                                        std::span<const std::uint16_t> old_keys,
                                                        std::span<const std::uint16_t> new_keys,
                                                        const FileDiff& portal_files, const FileDiff& cell_files,
                                                        Executor& executor, AuditCounters& counters,
                                                        const DiscoveryLimits& limits) {
  // Any file read as a model may be one whose record differs; most are not models at all,
  // which the watch passes over.
  std::vector<std::uint32_t> differing;
  differing.reserve(portal_files.listed.size());
  for (const FileChange& change : portal_files.listed) differing.push_back(change.id);
  const auto may_share = [&](std::uint16_t key) {
    return contains(new_keys, key) && !cell_records_differ(cell_files, key);
  };
  const ModelWatch watch{differing, [&](std::size_t i) { return may_share(old_keys[i]); }};
  auto old_found = discover_world(old_keys, old_world.portal, old_world.cell, executor, counters, limits, &watch);
  if (!old_found) return std::unexpected(std::move(old_found).error());

  std::vector<std::uint8_t> shared(old_keys.size(), 0);
  for (std::size_t i = 0; i < old_keys.size(); ++i) {
    shared[i] = may_share(old_keys[i]) && old_found->reaches_watched[i] == 0;
  }
  std::vector<std::uint16_t> rediscover;
  for (const std::uint16_t key : new_keys) {
    const auto at = std::lower_bound(old_keys.begin(), old_keys.end(), key);
    if (at == old_keys.end() || *at != key || shared[static_cast<std::size_t>(at - old_keys.begin())] == 0) {
      rediscover.push_back(key);
    }
  }
  auto new_found = discover_world(rediscover, new_world.portal, new_world.cell, executor, counters, limits);
  if (!new_found) return std::unexpected(std::move(new_found).error());

  UnionOfSurfaces all = union_of(old_found->surface_ids, new_found->surface_ids);
  DiffReach reach;
  reach.rediscovered = rediscover.size();
  reach.reached.assign(all.ids.size(), 0);
  for (const std::uint32_t at : all.from_old) reach.reached[at] |= kReachedOld;
  for (const std::uint32_t at : all.from_new) reach.reached[at] |= kReachedNew;

  // Every landblock of either world, in key order, with its sets on the union's list.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_keys.size() || j < rediscover.size()) {
    LandblockReach landblock;
    const bool from_old = i < old_keys.size() && (j == rediscover.size() || old_keys[i] <= rediscover[j]);
    const bool from_new = j < rediscover.size() && (i == old_keys.size() || rediscover[j] <= old_keys[i]);
    landblock.key = from_old ? old_keys[i] : rediscover[j];
    if (from_old) {
      landblock.in_old = true;
      landblock.old_surfaces = std::move(old_found->landblock_surfaces[i]);
      remap(landblock.old_surfaces, all.from_old);
      if (shared[i] != 0) {
        landblock.in_new = true;
        landblock.shared = true;
        for (const std::uint32_t at : landblock.old_surfaces) reach.reached[at] |= kReachedNew;
      }
      ++i;
    }
    if (from_new) {
      landblock.in_new = true;
      landblock.new_surfaces = std::move(new_found->landblock_surfaces[j]);
      remap(landblock.new_surfaces, all.from_new);
      ++j;
    }
    reach.landblocks.push_back(std::move(landblock));
  }
  reach.surface_ids = std::move(all.ids);
  return reach;
}

}  // namespace quillfen::audit
