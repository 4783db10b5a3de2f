// The encoder writes into its own buffer, which is copied out and freed: the caller then
// writes the file atomically like every other output.
#include "tool-support/png_writer.hpp"
#include "tool-support/write_output.hpp"

#include <fmt/format.h>
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace quillfen::tool {
namespace {

// Lets unique_ptr free the libspng context on every return path of encode_png, the early error
// returns included.
struct ContextDeleter {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// Puts the failing step in front of libspng's text for `error`, so a caller can tell the header,
// text, image and buffer stages apart.
std::string spng_failure(std::string_view step, int error) {
  return fmt::format("PNG encoder: {}: {}", step, spng_strerror(error));
}

}  // namespace

// Checks the pixel count, sets the effort options, the header and any text chunks, encodes the
// whole image into libspng's memory buffer and copies that buffer into the returned vector.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                                 PngChannels channels,
                                                                 std::span<const std::uint8_t> pixels,
                                                                 PngEffort effort, std::span<const PngText> text) {
  const auto channel_count = static_cast<std::uint64_t>(channels);
  // The product is taken in 64 bits so a large image cannot wrap around: a 2 x 3 RGBA image needs
  // exactly 2 * 3 * 4 = 24 bytes, and 23 or 25 are refused.
  if (std::uint64_t{width} * height * channel_count != pixels.size()) {
    return std::unexpected(fmt::format("PNG encoder: {} bytes of pixels for a {} x {} image", pixels.size(), width, height));
  }
  const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return std::unexpected(std::string("PNG encoder: out of memory"));
  // Output collects in a buffer inside the context, which spng_get_png_buffer hands over below.
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Default sets neither option, leaving libspng's own level and filter choice.
  if (effort == PngEffort::Fast) {
    spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_PAETH);
  } else if (effort == PngEffort::Quick) {
    spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  } else if (effort == PngEffort::Stored) {
    spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 0);
    spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  }

  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = 8;
  // Rgb maps to truecolour; the only other value, Rgba, maps to truecolour with alpha.
  header.color_type = static_cast<std::uint8_t>(channels == PngChannels::Rgb ? SPNG_COLOR_TYPE_TRUECOLOR
                                                                            : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  if (const int error = spng_set_ihdr(context.get(), &header); error != 0) return std::unexpected(spng_failure("header", error));
  // The chunks and the texts they point to outlive the encoding below; libspng only reads them.
  std::vector<spng_text> chunks(text.size());
  // With no text, spng_set_text is not called and the file has no tEXt chunk.
  if (!text.empty()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // sizeof counts the terminating zero, so the longest keyword is one byte shorter than the
      // array; the value-initialized chunk keeps that zero, since copy writes none.
      if (text[i].keyword.empty() || text[i].keyword.size() >= sizeof(chunks[i].keyword)) {
        return std::unexpected(fmt::format("PNG encoder: the text keyword '{}' is not 1 to 79 characters", text[i].keyword));
      }
      text[i].keyword.copy(chunks[i].keyword, text[i].keyword.size());
      chunks[i].type = SPNG_TEXT;
      chunks[i].length = text[i].text.size();
      // spng_text takes a non-const pointer; it points into the caller's string, which lives until
      // this function returns.
      chunks[i].text = const_cast<char*>(text[i].text.c_str());
    }
    if (const int error = spng_set_text(context.get(), chunks.data(), static_cast<std::uint32_t>(chunks.size()));
        error != 0) {
      return std::unexpected(spng_failure("text", error));
    }
  }
  // SPNG_ENCODE_FINALIZE encodes every row and ends the file in this one call.
  if (const int error = spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
      error != 0) {
    return std::unexpected(spng_failure("image", error));
  }
  std::size_t size = 0;
  int error = 0;
  // The buffer becomes the caller's to release with free; unique_ptr does so once it has been
  // copied.
  const std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(context.get(), &size, &error), &std::free);
  if (!buffer) return std::unexpected(spng_failure("buffer", error));
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::expected<void, RunError> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                                        PngChannels channels, std::span<const std::uint8_t> pixels,
                                        PngEffort effort, std::span<const PngText> text) {
  auto png = encode_png(width, height, channels, pixels, effort, text);
  // An encoding failure becomes "encode {path}" with libspng's text as its one cause; a failure
  // from write_output is returned as it is.
  if (!png) return std::unexpected(RunError{fmt::format("encode {}", path.native()), {png.error()}});
  return write_output(path, *png);
}

}  // namespace quillfen::tool
