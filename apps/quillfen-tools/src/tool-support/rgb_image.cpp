/*
 * Builds and paints RGB images in place: filled sizes the byte vector and sets every pixel, and
 * fill_square overwrites one square of an existing image.
 */
#include "tool-support/rgb_image.hpp"

#include <fmt/format.h>

namespace quillfen::tool {

// Two lowercase hex digits a channel: {255, 128, 0} gives "#ff8000".
std::string css_colour(Rgb colour) { return fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b); }

RgbImage RgbImage::filled(std::uint32_t width, std::uint32_t height, Rgb colour) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = colour.r;
    image.rgb[i + 1] = colour.g;
    image.rgb[i + 2] = colour.b;
  }
  return image;
}

void RgbImage::fill_square(std::uint32_t x0, std::uint32_t y0, std::uint32_t size, Rgb colour) {
  for (std::uint32_t y = y0; y < y0 + size; ++y) {
    for (std::uint32_t x = x0; x < x0 + size; ++x) {
      // Pixel (2, 1) of a 4-wide image starts at byte (1 * 4 + 2) * 3 = 18.
      const std::size_t at = (std::size_t{y} * width + x) * 3;
      rgb[at] = colour.r;
      rgb[at + 1] = colour.g;
      rgb[at + 2] = colour.b;
    }
  }
}

}  // namespace quillfen::tool
