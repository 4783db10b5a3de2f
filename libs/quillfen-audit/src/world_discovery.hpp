// The discovery half of a world audit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "quillfen/audit/discovery.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

struct DiscoveredWorld {
  std::vector<std::uint16_t> keys;         // the landblocks audited, ascending
  std::vector<std::uint32_t> surface_ids;  // every surface they reach, ascending, without 0
  // Per landblock, its surfaces as indices into `surface_ids`, ascending.
  std::vector<std::vector<std::uint32_t>> landblock_surfaces;
  // The records discovery could not read, ascending by id, then DAT and how each was read.
  std::vector<SkippedRecord> skipped;
  // Per landblock, whether it reaches a model the watch names (see ModelWatch); empty
  // without a watch.
  std::vector<std::uint8_t> reaches_watched;
  // Per landblock, when discovery keeps them: the models it reaches and the model of each
  // placement; empty otherwise.
  std::vector<LandblockModels> landblock_models;
};

// Models to look out for on the way: a landblock reaches one when it places it or a
// SetupModel it places lists it as a part. A diff watches the models whose records
// differ between two worlds, to know which landblocks it must discover again.
struct ModelWatch {
  std::span<const std::uint32_t> model_ids;  // ascending
  // Which landblocks (by index into the keys) to look at; absent: all of them.
  std::function<bool(std::size_t landblock)> applies;
};

// Discovers the surfaces of every landblock of `keys` (ascending, distinct), each model
// decoded once; what the single-landblock discovery finds, landblock by landblock. With
// `keep_models`, also each landblock's models and placements. Fails, saying which limit,
// when the landblocks need more than `limits` allow.
std::expected<DiscoveredWorld, WorldAuditError> discover_world(std::span<const std::uint16_t> keys,
                                                               const dat::DatDatabase& portal,
                                                               const dat::DatDatabase& cell, Executor& executor,
                                                               AuditCounters& counters,
                                                               const DiscoveryLimits& limits = {},
                                                               const ModelWatch* watch = nullptr,
                                                               bool keep_models = false);

// The audit's skeleton: each surface with its users, each landblock with its surfaces;
// nothing decoded yet.
WorldAudit index_world(DiscoveredWorld found);

}  // namespace quillfen::audit
