// A surface's audit record from the decoder's image and measure.
#include "quillfen/audit/surface_audit.hpp"

namespace quillfen::audit {

// Fills one SurfaceAudit from its two inputs: category and colour statistics come from `measure`,
// while surface type, width, height and the solid flag come from the image. Nothing is recomputed,
// so the statistics describe this image only when `measure` was taken from it.
SurfaceAudit surface_audit(std::uint32_t surface_id, const audit::SurfaceImage& surface,
                           const audit::SurfaceMeasure& measure) {
  SurfaceAudit audit;
  audit.id = surface_id;
  audit.category = measure.category;
  audit.surface_type = surface.surface_type;
  audit.mean_rgb = measure.stats.mean_rgb;
  audit.std_dev = measure.stats.std_dev;
  audit.luminance = measure.stats.luminance;
  audit.variance = measure.stats.variance;
  audit.dominant_hue = measure.stats.dominant_hue;
  audit.saturation = measure.stats.saturation;
  audit.width = surface.image.width;
  audit.height = surface.image.height;
  audit.solid = surface.solid;
  return audit;
}

}  // namespace quillfen::audit
