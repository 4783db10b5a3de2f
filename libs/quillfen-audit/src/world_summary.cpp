// Each landblock's counting is sequential and in index order, so sums of floats come out
// the same on every run; landblocks are summarised in parallel, each into its own row.
#include "quillfen/audit/world_summary.hpp"

namespace quillfen::audit {
namespace {

LandblockSummary summarize_landblock(const WorldAudit& world, const AuditedLandblock& landblock) {
  LandblockSummary summary;
  summary.key = landblock.key;
  summary.found = landblock.surfaces.size();
  std::array<float, 3> sum{};
  for (const std::uint32_t index : landblock.surfaces) {
    const auto& audit = world.surfaces[index].audit;
    if (!audit) continue;
    ++summary.decoded;
    summary.category_counts.add(audit->category);
    for (std::size_t c = 0; c < 3; ++c) sum[c] += audit->mean_rgb[c];
  }
  summary.failed = summary.found - summary.decoded;
  summary.dominant = summary.category_counts.dominant();
  if (summary.decoded > 0) {
    const auto n = static_cast<float>(summary.decoded);
    summary.mean_rgb = std::array<float, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
  }
  return summary;
}

}  // namespace

WorldSummary summarize(const WorldAudit& world, Executor& executor) {
  WorldSummary summary;
  summary.unique_surfaces = world.surfaces.size();
  for (const AuditedSurface& surface : world.surfaces) {
    if (!surface.audit) continue;
    ++summary.decoded;
    summary.category_counts.add(surface.audit->category);
  }
  summary.failed = summary.unique_surfaces - summary.decoded;
  summary.landblocks.resize(world.landblocks.size());
  executor.for_each(world.landblocks.size(), [&](std::size_t b) {
    summary.landblocks[b] = summarize_landblock(world, world.landblocks[b]);
  });
  return summary;
}

WorldSummary summarize(const WorldAudit& world) {
  SerialExecutor serial;
  return summarize(world, serial);
}

}  // namespace quillfen::audit
