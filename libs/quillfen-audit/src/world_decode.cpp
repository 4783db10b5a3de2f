// The decode pass of a world run: each surface the world reaches decoded once, in
// parallel, with a pixel budget whose outcome does not depend on the thread count.
#include "world_decode.hpp"

#include <algorithm>

#include "budget_replay.hpp"
#include "quillfen/audit/surface_audit.hpp"

namespace quillfen::audit {
namespace {

PixelFate decode_one(AuditedSurface& surface, std::size_t index, const dat::DatDatabase& portal,
                     audit::PixelBudget& budget, const OnImage& on_image) {
  auto decoded = audit::decode_surface(surface.id, portal, budget);
  if (!decoded) {
    surface.audit.reset();
    surface.texture_format.reset();
    surface.failure = decoded.error().reason;
    return pixel_fate(decoded);
  }
  surface.audit = surface_audit(surface.id, *decoded, audit::measure_surface(*decoded));
  surface.texture_format = decoded->texture_format;
  surface.failure.clear();
  if (on_image) on_image(index, *surface.audit, *decoded);
  return pixel_fate(decoded);
}

}  // namespace

std::uint64_t world_pixel_budget(std::uint64_t portal_file_bytes) {
  // Real textures hold at least half a byte a pixel (DXT1), so 16 pixels a byte of the
  // file is far more than any real world converts, even with textures shared by surfaces.
  constexpr std::uint64_t kPixelsPerPortalByte = 16;
  const std::uint64_t by_size =
      portal_file_bytes > UINT64_MAX / kPixelsPerPortalByte ? UINT64_MAX : portal_file_bytes * kPixelsPerPortalByte;
  return std::max(audit::kMaxDecodedPixels, by_size);
}

void decode_world(WorldAudit& world, const dat::DatDatabase& portal, std::uint64_t pixel_budget,
                  const OnImage& on_image, Executor& executor, AuditCounters& counters) {
  counters.surfaces_total.store(world.surfaces.size());
  audit::PixelBudget budget(pixel_budget);
  std::vector<PixelFate> fates(world.surfaces.size());
  // One surface a task: their costs differ by orders of magnitude.
  executor.for_each(world.surfaces.size(), [&](std::size_t i) {
    fates[i] = decode_one(world.surfaces[i], i, portal, budget, on_image);
    counters.surfaces_done.fetch_add(1, std::memory_order_relaxed);
  });
  // A run that never reached the budget is what the id order gives; otherwise every
  // surface whose fate differs from the id order's is decoded again (budget_replay.hpp).
  std::vector<const PixelFate*> claims(fates.size());
  for (std::size_t i = 0; i < fates.size(); ++i) claims[i] = &fates[i];
  if (!any_over_budget(claims)) return;
  const BudgetReplay replay(claims, pixel_budget);
  const std::vector<std::size_t> redo = replay.differing();
  executor.for_each(redo.size(), [&](std::size_t r) {
    const std::size_t i = redo[r];
    audit::PixelBudget exact(replay.exact_budget(i));
    decode_one(world.surfaces[i], i, portal, exact, on_image);
  });
}

}  // namespace quillfen::audit
