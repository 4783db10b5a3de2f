// An RGB picture as the programs draw and write them (maps, thumbnail atlases): 3 bytes a
// pixel, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen::tool {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  bool operator==(const Rgb&) const = default;
};

// The colour as a page's style sheets and scripts write it: "#rrggbb".
std::string css_colour(Rgb colour);

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

  // An image of `width` x `height` pixels, all of `colour`.
  static RgbImage filled(std::uint32_t width, std::uint32_t height, Rgb colour);

  // Paints the square of `size` pixels a side whose top left corner is (x0, y0); the
  // square must lie inside the image.
  void fill_square(std::uint32_t x0, std::uint32_t y0, std::uint32_t size, Rgb colour);
};

}  // namespace quillfen::tool
