// What the world's documents and maps say about each landblock and the whole: counts,
// category histograms, each landblock's dominant category and mean colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/world_audit.hpp"

namespace quillfen::audit {

struct LandblockSummary {
  std::uint16_t key = 0;
  std::uint64_t found = 0;  // surfaces discovery found
  std::uint64_t decoded = 0;
  std::uint64_t failed = 0;
  CategoryCounts category_counts;
  // The category with the most decoded surfaces, the first name in byte order among
  // equals; absent when nothing decoded.
  std::optional<SurfaceCategory> dominant;
  // The mean of the decoded surfaces' mean colours, each channel 0..1, in id order;
  // absent when nothing decoded.
  std::optional<std::array<float, 3>> mean_rgb;
};

struct WorldSummary {
  std::uint64_t unique_surfaces = 0;
  std::uint64_t decoded = 0;
  std::uint64_t failed = 0;
  CategoryCounts category_counts;            // over unique decoded surfaces
  std::vector<LandblockSummary> landblocks;  // as in the audit, ascending by key
};

// Landblocks are summarised on `executor`, each on its own, so the sums do not depend on it.
WorldSummary summarize(const WorldAudit& world, Executor& executor);
WorldSummary summarize(const WorldAudit& world);

}  // namespace quillfen::audit
