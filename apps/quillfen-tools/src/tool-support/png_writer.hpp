// PNG encoding through libspng: 8-bit RGB or RGBA pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tool-support/run_error.hpp"

namespace quillfen::tool {

enum class PngChannels : std::uint8_t { Rgb = 3, Rgba = 4 };

// How hard the encoder works at making the file small.
enum class PngEffort : std::uint8_t {
  Default,  // libspng's own choice: zlib level 6, each row with the best of all filters
  Fast,     // zlib level 3 and the Paeth filter: about a third of the time, a tenth larger
  Quick,    // zlib level 1, no filter: about half of Fast's time; on decoded DXT textures no larger
  Stored,   // no compression and no filter: the pixels as they are, for data a page decodes at once
};

// A tEXt chunk: a keyword of 1 to 79 Latin-1 characters and its text.
struct PngText {
  std::string keyword;
  std::string text;
};

// The PNG file's bytes, or libspng's description of why it could not encode. `pixels`
// must hold exactly width * height * channels bytes; `text` goes into tEXt chunks in order.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                                 PngChannels channels,
                                                                 std::span<const std::uint8_t> pixels,
                                                                 PngEffort effort = PngEffort::Default,
                                                                 std::span<const PngText> text = {});

// Encodes the pixels and writes them to `path` as one output: "encode {path}" with
// libspng's reason, or the write's error.
std::expected<void, RunError> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                                        PngChannels channels, std::span<const std::uint8_t> pixels,
                                        PngEffort effort = PngEffort::Default, std::span<const PngText> text = {});

}  // namespace quillfen::tool
