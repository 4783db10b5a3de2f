// The audit's per-surface records as the module shows them: a surface's audit entry (the
// members of its "surfaces" entry in the documents) and a failure with its reason.
#pragma once

#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "record_fields.hpp"

namespace quillfen::python {

template <>
struct Record<audit::SurfaceAudit> {
  using S = audit::SurfaceAudit;
  static constexpr const char* name = "SurfaceAudit";
  static constexpr auto fields = std::make_tuple(
      member("id", &S::id, Style::Hex), member("category", &S::category),
      member("surface_type", &S::surface_type, Style::Hex), member("mean_rgb", &S::mean_rgb),
      member("std_dev", &S::std_dev), member("luminance", &S::luminance), member("variance", &S::variance),
      member("dominant_hue", &S::dominant_hue), member("saturation", &S::saturation), member("width", &S::width),
      member("height", &S::height), member("solid", &S::solid));
};

template <>
struct Record<audit::SurfaceFailure> {
  using F = audit::SurfaceFailure;
  static constexpr const char* name = "SurfaceFailure";
  static constexpr auto fields = std::make_tuple(member("id", &F::id, Style::Hex), member("reason", &F::reason));
};

// The statistics an audit entry holds.
inline dat::surface_classify::ImageStats stats_of(const audit::SurfaceAudit& surface) {
  return {surface.mean_rgb, surface.std_dev, surface.luminance, surface.variance, surface.dominant_hue,
          surface.saturation};
}

}  // namespace quillfen::python
