// The decode half of a world audit.
#pragma once

#include <cstdint>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

// Decodes every surface of `world` once, filling in its audit or its failure. When the
// pixel budget runs out, the surfaces it refuses are those that refusing in ascending id
// order gives, as in the single-landblock audit, whatever the thread count.
void decode_world(WorldAudit& world, const dat::DatDatabase& portal, std::uint64_t pixel_budget,
                  const OnImage& on_image, Executor& executor, AuditCounters& counters);

}  // namespace quillfen::audit
