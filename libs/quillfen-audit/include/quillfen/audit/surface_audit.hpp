// One surface's audit record: what its decoded image measures and the category it falls in.
#pragma once

#include <array>
#include <cstdint>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/dat/image.hpp"
#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit {

using dat::RgbaImage;

// A surface's entry in the audit documents: the decoded surface without its image.
struct SurfaceAudit {
  std::uint32_t id = 0;
  SurfaceCategory category = SurfaceCategory::Generic;
  std::uint32_t surface_type = 0;
  std::array<float, 3> mean_rgb{};
  std::array<float, 3> std_dev{};
  float luminance = 0.0f;
  float variance = 0.0f;
  float dominant_hue = 0.0f;
  float saturation = 0.0f;
  std::uint32_t width = 0;   // 1 for a solid colour
  std::uint32_t height = 0;  // 1 for a solid colour
  bool solid = false;

  bool operator==(const SurfaceAudit&) const = default;
};

// The record of surface `surface_id` from its decoded image and that image's measure.
SurfaceAudit surface_audit(std::uint32_t surface_id, const audit::SurfaceImage& surface,
                           const audit::SurfaceMeasure& measure);

// A decoded surface with its image, for callers that keep images.
struct Decoded {
  SurfaceAudit audit;
  RgbaImage image;
};

}  // namespace quillfen::audit
