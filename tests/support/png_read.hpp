// PNG files read back with libspng, for tests of what the programs write: the header, the
// pixels as 8-bit RGBA, and the text chunks. Tests that include it link libspng.
#pragma once

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillfen::testing {

struct ReadPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::vector<std::uint8_t> rgba;
  std::map<std::string, std::string> text;
};

inline ReadPng read_png(const std::vector<std::uint8_t>& png) {
  ReadPng out;
  spng_ctx* context = spng_ctx_new(0);
  spng_set_png_buffer(context, png.data(), png.size());
  spng_ihdr header{};
  EXPECT_EQ(spng_get_ihdr(context, &header), 0);
  out.width = header.width;
  out.height = header.height;
  out.bit_depth = header.bit_depth;
  out.colour_type = header.color_type;
  std::size_t size = 0;
  EXPECT_EQ(spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size), 0);
  out.rgba.resize(size);
  EXPECT_EQ(spng_decode_image(context, out.rgba.data(), out.rgba.size(), SPNG_FMT_RGBA8, 0), 0);
  std::uint32_t count = 0;
  if (spng_get_text(context, nullptr, &count) == 0 && count > 0) {
    std::vector<spng_text> chunks(count);
    EXPECT_EQ(spng_get_text(context, chunks.data(), &count), 0);
    for (const spng_text& chunk : chunks) out.text[chunk.keyword] = std::string(chunk.text, chunk.length);
  }
  spng_ctx_free(context);
  return out;
}

}  // namespace quillfen::testing
