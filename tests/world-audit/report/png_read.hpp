// PNG files of the report read back with libspng: size, 8-bit RGBA pixels and text chunks.
#pragma once

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace quillfen::testing {

// What read_png returns: the size from the header, the pixels as 8-bit RGBA row by row, and the
// text chunks by keyword.
struct ReadPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::map<std::string, std::string> text;
};

// Failures are reported through EXPECT_EQ with the path, not thrown, so a bad file gives a failed
// test with zero sizes or empty pixels rather than an exception.
inline ReadPng read_png(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  // The context is freed with spng_ctx_free on every return path.
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
  spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  spng_ihdr header{};
  EXPECT_EQ(spng_get_ihdr(context.get(), &header), 0) << path;
  ReadPng png{header.width, header.height, {}, {}};
  std::size_t size = 0;
  // The decoded size is asked for first so the buffer can be sized before decoding into it.
  EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size), 0) << path;
  png.rgba.resize(size);
  EXPECT_EQ(spng_decode_image(context.get(), png.rgba.data(), size, SPNG_FMT_RGBA8, 0), 0) << path;
  std::uint32_t count = 0;
  // The first call, given no array, only counts the chunks; the second fills them. A keyword seen
  // twice keeps the text of its later chunk.
  if (spng_get_text(context.get(), nullptr, &count) == 0 && count > 0) {
    std::vector<spng_text> chunks(count);
    EXPECT_EQ(spng_get_text(context.get(), chunks.data(), &count), 0) << path;
    for (const spng_text& chunk : chunks) png.text[chunk.keyword] = std::string(chunk.text, chunk.length);
  }
  return png;
}

}  // namespace quillfen::testing
