// The conversion's pixels are dropped as soon as it returns: the check keeps only whether
// it worked and their hash.
#include "check_texture.hpp"

#include <fmt/format.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <type_traits>
#include <variant>

#include "quillfen/dat/file_type/palette.hpp"

namespace quillfen::audit::check_detail {

namespace ft = dat::file_type;

// For a 64 x 32 image the seed is (64 << 32) | 32, so the same bytes as a 32 x 64 image hash
// apart.
std::uint64_t image_hash(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  // The size seeds the hash: the same bytes in another shape are another image.
  return XXH3_64bits_withSeed(rgba.data(), rgba.size(), (std::uint64_t{width} << 32) | height);
}

// Unseeded, over the raw file bytes, so only identical bytes share a hash.
std::uint64_t file_hash(std::span<const std::uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

TextureConversion convert_texture(const ft::Texture& texture, const dat::DatDatabase& portal, PixelBudget& budget) {
  TextureConversion result;
  // The budget is charged before converting, so a refused texture is never converted and gets no
  // image_hash.
  if (texture.width >= 0 && texture.height >= 0) {
    result.pixels = static_cast<std::uint64_t>(texture.width) * static_cast<std::uint64_t>(texture.height);
    if (!budget.take(result.pixels)) {
      result.over_budget = true;
      result.failure = fmt::format("{} x {} pixels exceed what is left of the run's budget of decoded pixels",
                                   texture.width, texture.height);
      return result;
    }
  }
  // A palette that cannot be read or unpacked comes back as its error's message, which to_rgba8
  // reports as a palette-lookup error.
  const ft::PaletteLookup lookup = [&portal](std::uint32_t id) -> std::expected<ft::Palette, std::string> {
    const auto bytes = portal.get_file(id);
    if (!bytes) return std::unexpected(bytes.error().message());
    auto palette = ft::Palette::unpack(*bytes);
    if (!palette) return std::unexpected(palette.error().message());
    return std::move(*palette);
  };
  const auto pixels = ft::to_rgba8(texture, lookup);
  if (pixels) {
    result.image_hash = image_hash(pixels->width, pixels->height, pixels->pixels);
  } else if (!std::holds_alternative<ft::texture_error::PaletteLookup>(pixels.error())) {
    result.failure = ft::describe(pixels.error());
  }
  return result;
}

}  // namespace quillfen::audit::check_detail
