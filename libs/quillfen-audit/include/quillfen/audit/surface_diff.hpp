// One surface in two worlds: what each makes of it (its audit record, or why it fails),
// the class that puts it in, and how far its new image is from its old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillfen/audit/diff_classes.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/dat/image.hpp"

namespace quillfen::audit {

// What one world makes of a surface that it reaches.
struct SurfaceOutcome {
  std::optional<SurfaceAudit> audit;  // present when it decoded
  std::string failure;                // the reason when it did not

  bool operator==(const SurfaceOutcome&) const = default;
};

struct SurfaceDiff {
  std::uint32_t id = 0;
  SurfaceClass change = SurfaceClass::Unchanged;
  // Absent on the side whose world does not reach the surface.
  std::optional<SurfaceOutcome> old_side;
  std::optional<SurfaceOutcome> new_side;
  // The new image against the old (image_psnr), when both decode.
  std::optional<float> psnr;

  bool operator==(const SurfaceDiff&) const = default;
};

// The peak signal-to-noise ratio of `after` against `before` in decibels: 10 log10(255^2 /
// MSE), the mean squared difference taken over all four channels of every pixel. Absent
// when the images are identical (the ratio is infinite) or of different sizes (or pixel
// buffers that do not hold their sizes), where it means nothing.
std::optional<float> image_psnr(const dat::RgbaImage& before, const dat::RgbaImage& after);

// The class of a surface that both worlds reach. `same_image` says whether both decoded
// to the same pixels; `chain_changed` whether a file of its decode chain has other bytes.
//   decodes in one only: now-failing or fixed;
//   decodes in both: changed when the records or the images differ;
//   fails in both: changed when the reasons differ;
//   otherwise repacked when the chain changed, else unchanged.
SurfaceClass classify_surface(const SurfaceOutcome& old_side, const SurfaceOutcome& new_side, bool same_image,
                              bool chain_changed);

}  // namespace quillfen::audit
