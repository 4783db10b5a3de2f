// The conversion's pixels are dropped as soon as it returns: the check keeps only whether
// it worked.
#include "check_texture.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "quillfen/dat/file_type/palette.hpp"

namespace quillfen::audit::check_detail {

namespace ft = dat::file_type;

TextureConversion convert_texture(const ft::Texture& texture, const dat::DatDatabase& portal, PixelBudget& budget) {
  TextureConversion result;
  if (texture.width >= 0 && texture.height >= 0) {
    result.pixels = static_cast<std::uint64_t>(texture.width) * static_cast<std::uint64_t>(texture.height);
    if (!budget.take(result.pixels)) {
      result.over_budget = true;
      result.failure = fmt::format("{} x {} pixels exceed what is left of the run's budget of decoded pixels",
                                   texture.width, texture.height);
      return result;
    }
  }
  const ft::PaletteLookup lookup = [&portal](std::uint32_t id) -> std::expected<ft::Palette, std::string> {
    const auto bytes = portal.get_file(id);
    if (!bytes) return std::unexpected(bytes.error().message());
    auto palette = ft::Palette::unpack(*bytes);
    if (!palette) return std::unexpected(palette.error().message());
    return std::move(*palette);
  };
  const auto pixels = ft::to_rgba8(texture, lookup);
  if (!pixels && !std::holds_alternative<ft::texture_error::PaletteLookup>(pixels.error())) {
    result.failure = ft::describe(pixels.error());
  }
  return result;
}

}  // namespace quillfen::audit::check_detail
