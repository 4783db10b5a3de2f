// Classing one surface, and the distance between its two images.
#include "quillfen/audit/surface_diff.hpp"

#include <cmath>

namespace quillfen::audit {

// PSNR in decibels over every RGBA byte, alpha included. Returns nullopt when sizes differ, a
// buffer is not width*height*4 bytes, the image is empty, or the images are identical.
std::optional<float> image_psnr(const dat::RgbaImage& before, const dat::RgbaImage& after) {
  if (before.width != after.width || before.height != after.height) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{before.width} * before.height * 4;
  if (before.pixels.size() != bytes || after.pixels.size() != bytes || bytes == 0) return std::nullopt;
  // Whole sums in 64 bits: 255^2 a byte leaves room for images far beyond any texture.
  std::uint64_t squares = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i) {
    const int d = int{after.pixels[i]} - int{before.pixels[i]};
    squares += static_cast<std::uint64_t>(d * d);
  }
  // Identical images would divide by zero below, so they give nullopt rather than infinity.
  if (squares == 0) return std::nullopt;
  const double mse = static_cast<double>(squares) / static_cast<double>(bytes);
  // Example: 16 bytes each off by 1 give squares 16 and mse 1, so 10*log10(65025) is about 48.13
  // dB.
  return static_cast<float>(10.0 * std::log10(255.0 * 255.0 / mse));
}

// Decode success is judged first, giving NowFailing or Fixed. When both sides decode, a different
// record or different pixels gives Changed; when both fail, different failure texts do. Otherwise
// chain_changed picks Repacked over Unchanged.
SurfaceClass classify_surface(const SurfaceOutcome& old_side, const SurfaceOutcome& new_side, bool same_image,
                              bool chain_changed) {
  const bool old_decodes = old_side.audit.has_value();
  const bool new_decodes = new_side.audit.has_value();
  if (old_decodes && !new_decodes) return SurfaceClass::NowFailing;
  if (!old_decodes && new_decodes) return SurfaceClass::Fixed;
  const bool differs = old_decodes ? (*old_side.audit != *new_side.audit || !same_image)
                                   : old_side.failure != new_side.failure;
  if (differs) return SurfaceClass::Changed;
  return chain_changed ? SurfaceClass::Repacked : SurfaceClass::Unchanged;
}

}  // namespace quillfen::audit
