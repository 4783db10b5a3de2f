// One landblock's audit: discovery, then each surface decoded in ascending id order with
// one pixel budget for the landblock.
#include "quillfen/audit/landblock_audit.hpp"

#include "quillfen/audit/discovery.hpp"

namespace quillfen::audit {

// Every decode draws on one pixel budget, in the order of surface_ids. Failed ids stay in
// surface_ids but go only to failures, not to surfaces or the category counts.
LandblockAudit audit_surfaces(const dat::DatDatabase& portal, std::uint16_t key,
                              std::span<const std::uint32_t> surface_ids, const LandblockAuditOptions& options) {
  LandblockAudit audit;
  audit.key = key;
  audit.surface_ids.assign(surface_ids.begin(), surface_ids.end());
  audit.surfaces.reserve(surface_ids.size());
  PixelBudget budget(options.pixel_budget);
  for (const std::uint32_t id : surface_ids) {
    auto decoded = audit::decode_surface(id, portal, budget);
    if (!decoded) {
      audit.failures.push_back(SurfaceFailure{id, std::move(decoded.error().reason)});
      continue;
    }
    SurfaceAudit surface = surface_audit(id, *decoded, audit::measure_surface(*decoded));
    audit.category_counts.add(surface.category);
    // The callback sees the decoded image only during the call, because the image is dropped after
    // this iteration.
    if (options.on_image) options.on_image(surface, *decoded);
    audit.surfaces.push_back(surface);
  }
  return audit;
}

LandblockAudit audit_landblock(const dat::DatDatabase& portal, const dat::DatDatabase& cell, std::uint16_t key,
                               const LandblockAuditOptions& options) {
  const std::vector<std::uint32_t> surface_ids = audit::discover_surfaces(key, portal, cell);
  // Called with the full id list before any surface is decoded.
  if (options.on_discovered) options.on_discovered(surface_ids);
  return audit_surfaces(portal, key, surface_ids, options);
}

}  // namespace quillfen::audit
