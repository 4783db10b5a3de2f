// The discovery half of a world audit.
#pragma once

#include <cstdint>
#include <expected>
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
};

// Discovers the surfaces of every landblock of `keys` (ascending, distinct), each model
// decoded once; what the single-landblock discovery finds, landblock by landblock. Fails,
// saying which limit, when the landblocks need more than `limits` allow.
std::expected<DiscoveredWorld, WorldAuditError> discover_world(std::span<const std::uint16_t> keys,
                                                               const dat::DatDatabase& portal,
                                                               const dat::DatDatabase& cell, Executor& executor,
                                                               AuditCounters& counters,
                                                               const DiscoveryLimits& limits = {});

// The audit's skeleton: each surface with its users, each landblock with its surfaces;
// nothing decoded yet.
WorldAudit index_world(DiscoveredWorld found);

}  // namespace quillfen::audit
