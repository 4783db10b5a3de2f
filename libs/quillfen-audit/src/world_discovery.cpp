// Discovery over many landblocks: each landblock's references, then every model any of
// them places (decoded once for the whole run), then what each landblock reaches as
// indices into the sorted list of every surface the world reaches. Each parallel step
// writes only its own slot; whatever depends on order runs afterwards in index order.
#include "world_discovery.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "quillfen/audit/discovery.hpp"
#include "quillfen/dat/ids.hpp"
#include "allowance.hpp"
#include "id_set.hpp"
#include "marked_set.hpp"

namespace quillfen::audit {
namespace {

using dat::ids::RecordType;

void sort_unique(std::vector<std::uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

std::size_t position_of(const std::vector<std::uint32_t>& sorted, std::uint32_t id) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), id) - sorted.begin());
}

// The id 0 names no surface; it maps to an index no list keeps.
constexpr std::uint32_t kNoIndex = UINT32_MAX;

// Marks a surface's index; kNoIndex (the id 0, or one of no surface) marks nothing.
void mark_known(MarkedSet& set, std::uint32_t index) {
  if (index != kNoIndex) set.mark(index);
}

// Surface id to its position in the sorted list of every surface the world reaches. Ids
// with the surface type byte and a 16-bit number, which are nearly all of them, go
// through a table; any other id is searched for.
class SurfaceIndexer {
 public:
  explicit SurfaceIndexer(const std::vector<std::uint32_t>& unique) : unique_(unique), numbered_(0x10000, kNoIndex) {
    for (std::size_t i = 0; i < unique.size(); ++i) {
      if ((unique[i] & 0xFFFF0000u) == dat::ids::kSurfaceIdBase) numbered_[unique[i] & 0xFFFFu] = static_cast<std::uint32_t>(i);
    }
  }
  // Every id given must be in the list, or 0.
  std::uint32_t operator()(std::uint32_t id) const {
    if (id == 0) return kNoIndex;
    if ((id & 0xFFFF0000u) == dat::ids::kSurfaceIdBase) return numbered_[id & 0xFFFFu];
    return static_cast<std::uint32_t>(position_of(unique_, id));
  }

 private:
  const std::vector<std::uint32_t>& unique_;
  std::vector<std::uint32_t> numbered_;
};

// Every surface id the world reaches, ascending and without 0: the surfaces of every
// GfxObj reached and of every cell. Numbered surface ids are collected in a table of
// 64 Ki flags rather than sorted, as there are millions of cell entries naming them.
std::vector<std::uint32_t> union_of_surfaces(const std::vector<std::uint32_t>& all_gfx,
                                             const audit::ModelSurfaceCache& cache,
                                             const std::vector<audit::LandblockRefs>& refs) {
  std::vector<bool> numbered(0x10000, false);
  std::vector<std::uint32_t> others;
  const auto add = [&](std::uint32_t id) {
    if ((id & 0xFFFF0000u) == dat::ids::kSurfaceIdBase) {
      numbered[id & 0xFFFFu] = true;
    } else if (id != 0) {
      others.push_back(id);
    }
  };
  for (const std::uint32_t gfx : all_gfx) {
    for (const std::uint32_t id : cache.gfx_obj_surfaces(gfx)) add(id);
  }
  for (const auto& r : refs) {
    for (const std::uint32_t id : r.cell_surfaces) add(id);
  }
  for (std::uint32_t number = 0; number < numbered.size(); ++number) {
    if (numbered[number]) others.push_back(dat::ids::kSurfaceIdBase | number);
  }
  sort_unique(others);
  return others;
}

WorldAuditError too_much_work(const DiscoveryLimits& limits) {
  return {WorldAuditError::Kind::TooManySteps,
          fmt::format("discovering the surfaces of these landblocks takes more than {} steps, the most one run does",
                      limits.max_steps)};
}

// A model a landblock places, or a part of one, that could not be read.
struct SkippedModel {
  std::uint32_t id = 0;
  dat::RecordKind read_as = dat::RecordKind::GfxObj;
  auto operator<=>(const SkippedModel&) const = default;
};

// The models of one landblock that could not be read: the SetupModels it places and the
// GfxObjs it reaches, placed or as parts.
std::vector<SkippedModel> models_skipped(const std::vector<std::uint32_t>& placed, const std::vector<std::uint32_t>& gfx_objs,
                                         const audit::ModelSurfaceCache& cache) {
  std::vector<SkippedModel> models;
  for (const std::uint32_t id : placed) {
    if (dat::ids::has_type(id, RecordType::SetupModel) && cache.setup_model_failure(id) != nullptr) {
      models.push_back({id, dat::RecordKind::SetupModel});
    }
  }
  // A part whose id is 0 is read like any other, but 0 names no record: nothing was skipped.
  for (const std::uint32_t id : gfx_objs) {
    if (id != 0 && cache.gfx_obj_failure(id) != nullptr) models.push_back({id, dat::RecordKind::GfxObj});
  }
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  return models;
}

// Each skipped model once, with the landblocks (ascending, as `keys` are) that reach it.
void add_skipped_models(const std::vector<std::vector<SkippedModel>>& per_landblock,
                        std::span<const std::uint16_t> keys, const audit::ModelSurfaceCache& cache,
                        std::vector<SkippedRecord>& skipped) {
  std::map<SkippedModel, std::vector<std::uint16_t>> users;
  for (std::size_t i = 0; i < per_landblock.size(); ++i) {
    for (const SkippedModel& model : per_landblock[i]) users[model].push_back(keys[i]);
  }
  for (auto& [model, landblocks] : users) {
    const std::string* reason = model.read_as == dat::RecordKind::SetupModel ? cache.setup_model_failure(model.id)
                                                                             : cache.gfx_obj_failure(model.id);
    skipped.push_back(SkippedRecord{dat::DatKind::Portal, model.id, model.read_as, *reason, std::move(landblocks)});
  }
}

// Whether a landblock reaches a watched model: a GfxObj among those it reaches (ascending),
// or a SetupModel it places itself, whose parts are among those GfxObjs. Placed ids of
// other types lead to nothing, so a change of their files changes nothing either.
bool reaches_watched_model(std::span<const std::uint32_t> placed, std::span<const std::uint32_t> gfx_objs,
                           std::span<const std::uint32_t> watched) {
  if (watched.empty()) return false;
  // Both ascending: one walk through the two.
  for (std::size_t g = 0, w = 0; g < gfx_objs.size() && w < watched.size();) {
    if (gfx_objs[g] == watched[w]) return true;
    if (gfx_objs[g] < watched[w]) {
      ++g;
    } else {
      ++w;
    }
  }
  for (const std::uint32_t id : placed) {
    if (dat::ids::has_type(id, RecordType::SetupModel) && std::binary_search(watched.begin(), watched.end(), id)) {
      return true;
    }
  }
  return false;
}

// The distinct models of a landblock: the GfxObjs it reaches (ascending) and the
// SetupModels it places, ascending and without 0.
std::vector<std::uint32_t> models_reached(std::span<const std::uint32_t> placed,
                                          std::span<const std::uint32_t> gfx_objs) {
  std::vector<std::uint32_t> models(gfx_objs.begin(), gfx_objs.end());
  for (const std::uint32_t id : placed) {
    if (dat::ids::has_type(id, RecordType::SetupModel)) models.push_back(id);
  }
  sort_unique(models);
  if (!models.empty() && models.front() == 0) models.erase(models.begin());
  models.shrink_to_fit();
  return models;
}

// Landblocks are marked into sets in contiguous runs, one set a run, so each run's work
// is its own whatever the threads; a few runs a thread even out their costs.
constexpr std::size_t kRunsPerThread = 8;

}  // namespace

std::expected<DiscoveredWorld, WorldAuditError> discover_world(std::span<const std::uint16_t> keys,
                                                               const dat::DatDatabase& portal,
                                                               const dat::DatDatabase& cell, Executor& executor,
                                                               AuditCounters& counters, const DiscoveryLimits& limits,
                                                               const ModelWatch* watch, bool keep_models) {
  counters.landblocks_total.store(keys.size());
  std::vector<audit::LandblockRefs> refs(keys.size());
  executor.for_each(keys.size(), [&](std::size_t i) {
    refs[i] = audit::read_landblock_refs(keys[i], cell, keep_models);
    sort_unique(refs[i].cell_surfaces);
    counters.landblocks_done.fetch_add(1, std::memory_order_relaxed);
  });
  std::vector<SkippedRecord> skipped;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (SkippedRecord& record : refs[i].skipped) {
      record.landblocks = {keys[i]};
      skipped.push_back(std::move(record));
    }
    refs[i].skipped = {};
  }

  std::vector<std::uint32_t> models;
  {
    IdSet placed(RecordType::GfxObj, RecordType::SetupModel);
    for (const auto& r : refs) {
      for (const std::uint32_t id : r.model_ids) placed.add(id);
    }
    models = placed.finish();
  }
  audit::ModelSurfaceCache cache(portal);
  cache.prefetch(models, [&executor](std::size_t count, const std::function<void(std::size_t)>& job) {
    executor.for_each(count, job);
  });
  models = {};

  // Every step below costs what it is about to go through, before it does, so that a
  // forged world whose landblocks each reach everything stops at the limit instead of
  // doing work that grows with landblocks times models.
  Allowance steps(limits.max_steps);
  Allowance pairs(limits.max_pairs);
  std::vector<std::vector<std::uint32_t>> gfx_objs(keys.size());
  std::vector<std::vector<SkippedModel>> skipped_models(cache.has_failures() ? keys.size() : 0);
  std::vector<std::uint8_t> reaches_watched(watch != nullptr ? keys.size() : 0, 0);
  std::vector<LandblockModels> landblock_models(keep_models ? keys.size() : 0);
  executor.for_each(keys.size(), [&](std::size_t i) {
    std::uint64_t cost = refs[i].model_ids.size();
    for (const std::uint32_t id : refs[i].model_ids) cost += cache.setup_model_parts(id).size();
    if (!steps.take(cost)) return;
    gfx_objs[i] = audit::reached_gfx_objs(refs[i], cache);
    if (!skipped_models.empty()) skipped_models[i] = models_skipped(refs[i].model_ids, gfx_objs[i], cache);
    if (watch != nullptr && (!watch->applies || watch->applies(i))) {
      reaches_watched[i] = reaches_watched_model(refs[i].model_ids, gfx_objs[i], watch->model_ids);
    }
    if (keep_models) landblock_models[i].models = models_reached(refs[i].model_ids, gfx_objs[i]);
    refs[i].model_ids = {};
  });
  if (steps.exhausted()) return std::unexpected(too_much_work(limits));
  add_skipped_models(skipped_models, keys, cache, skipped);

  // Every GfxObj reached anywhere, and every surface the world reaches.
  IdSet gfx_set(RecordType::GfxObj, RecordType::GfxObj);
  for (const auto& list : gfx_objs) {
    for (const std::uint32_t id : list) gfx_set.add(id);
  }
  const std::vector<std::uint32_t> all_gfx = gfx_set.finish();
  DiscoveredWorld found;
  found.keys.assign(keys.begin(), keys.end());
  found.reaches_watched = std::move(reaches_watched);
  found.landblock_models = std::move(landblock_models);
  found.surface_ids = union_of_surfaces(all_gfx, cache, refs);
  // Each GfxObj's surfaces as indices, once, in one flat array (GfxObj g owns the
  // entries from offsets[g] to offsets[g + 1]); then each landblock's surfaces are the
  // union of its GfxObjs' and its own cells'.
  const SurfaceIndexer indexer(found.surface_ids);
  std::vector<std::size_t> offsets(all_gfx.size() + 1, 0);
  for (std::size_t g = 0; g < all_gfx.size(); ++g) offsets[g + 1] = offsets[g] + cache.gfx_obj_surfaces(all_gfx[g]).size();
  std::vector<std::uint32_t> gfx_indices(offsets.back());
  executor.for_each(all_gfx.size(), [&](std::size_t g) {
    std::size_t at = offsets[g];
    for (const std::uint32_t id : cache.gfx_obj_surfaces(all_gfx[g])) gfx_indices[at++] = indexer(id);
  });
  found.landblock_surfaces.resize(keys.size());
  const std::size_t runs = std::min(keys.size(), std::max<std::size_t>(1, executor.concurrency() * kRunsPerThread));
  executor.for_each(runs, [&](std::size_t run) {
    MarkedSet set;
    for (std::size_t i = keys.size() * run / runs; i < keys.size() * (run + 1) / runs; ++i) {
      std::uint64_t cost = refs[i].cell_surfaces.size();
      for (const std::uint32_t gfx : gfx_objs[i]) {
        const std::size_t g = gfx_set.index_of(gfx);
        cost += offsets[g + 1] - offsets[g];
      }
      if (pairs.exhausted() || !steps.take(cost)) return;
      for (const std::uint32_t gfx : gfx_objs[i]) {
        const std::size_t g = gfx_set.index_of(gfx);
        for (std::size_t at = offsets[g]; at < offsets[g + 1]; ++at) mark_known(set, gfx_indices[at]);
      }
      for (const std::uint32_t id : refs[i].cell_surfaces) mark_known(set, indexer(id));
      found.landblock_surfaces[i] = set.take();
      if (!pairs.take(found.landblock_surfaces[i].size())) found.landblock_surfaces[i] = {};
      if (keep_models) {
        LandblockModels& kept = found.landblock_models[i];
        kept.placed = std::move(refs[i].placed);
        if (!pairs.take(kept.models.size() + kept.placed.size())) kept = {};
      }
      refs[i] = {};
      gfx_objs[i] = {};
    }
  });
  if (steps.exhausted()) return std::unexpected(too_much_work(limits));
  if (pairs.exhausted()) {
    return std::unexpected(WorldAuditError{
        WorldAuditError::Kind::TooManyPairs,
        fmt::format("the landblocks reach more than {} {} counted once per landblock, the most one run holds",
                    limits.max_pairs, keep_models ? "surfaces, models and placements" : "surfaces")});
  }
  std::sort(skipped.begin(), skipped.end(), [](const SkippedRecord& a, const SkippedRecord& b) {
    return std::tie(a.id, a.dat, a.read_as) < std::tie(b.id, b.dat, b.read_as);
  });
  found.skipped = std::move(skipped);
  return found;
}

WorldAudit index_world(DiscoveredWorld found) {
  WorldAudit world;
  world.skipped = std::move(found.skipped);
  world.landblock_models = std::move(found.landblock_models);
  world.surfaces.resize(found.surface_ids.size());
  for (std::size_t i = 0; i < found.surface_ids.size(); ++i) world.surfaces[i].id = found.surface_ids[i];
  // Each surface's users, counted first so every list is allocated once; keys are
  // ascending, so each list is too.
  std::vector<std::uint32_t> users(found.surface_ids.size(), 0);
  for (const auto& indices : found.landblock_surfaces) {
    for (const std::uint32_t index : indices) ++users[index];
  }
  for (std::size_t i = 0; i < users.size(); ++i) world.surfaces[i].landblocks.reserve(users[i]);
  world.landblocks.resize(found.keys.size());
  for (std::size_t b = 0; b < found.keys.size(); ++b) {
    const std::uint16_t key = found.keys[b];
    world.landblocks[b].key = key;
    for (const std::uint32_t index : found.landblock_surfaces[b]) world.surfaces[index].landblocks.push_back(key);
    world.landblocks[b].surfaces = std::move(found.landblock_surfaces[b]);
  }
  return world;
}

}  // namespace quillfen::audit
