// Surface to image. Every step names the record it read in its failure, so a warning
// says which file to look at: the Surface, its SurfaceTexture, the Texture or the Palette.
// The reads and the budget come first and the conversion after, as two steps that callers
// may also take apart (see read_surface_source).
#include "quillfen/audit/surface_decode.hpp"

#include <fmt/format.h>

#include <string_view>

#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"

namespace quillfen::audit {

namespace file_type = dat::file_type;
namespace {

namespace ft = file_type;

std::unexpected<SurfaceError> failure(std::string_view record, std::uint32_t id, std::string_view what) {
  SurfaceError error;
  error.reason = fmt::format("{} 0x{:08X}: {}", record, id, what);
  // A Texture that fails is on the chain it was listed by.
  if (record == "Texture") error.texture_id = id;
  return std::unexpected(std::move(error));
}

RgbaImage solid_colour(std::uint32_t argb) {
  return RgbaImage{1, 1,
                   {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                    static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)}};
}

// A palette read and decoded for to_rgba8; its texts end up in the texture's failure.
std::expected<ft::Palette, std::string> read_palette(const DatDatabase& portal, std::uint32_t id) {
  const auto bytes = portal.get_file(id);
  if (!bytes) return std::unexpected(fmt::format("0x{:08X}: {}", id, bytes.error().message()));
  auto palette = ft::Palette::unpack(*bytes);
  if (!palette) return std::unexpected(fmt::format("Palette::unpack 0x{:08X}: {}", id, palette.error().message()));
  return std::move(*palette);
}

}  // namespace

ft::PaletteLookup portal_palette_lookup(const DatDatabase& portal, std::optional<std::uint32_t>& looked_up) {
  return [&portal, &looked_up](std::uint32_t id) -> std::expected<ft::Palette, std::string> {
    looked_up = id;
    return read_palette(portal, id);
  };
}


std::expected<TextureSource, SurfaceError> read_texture_source(std::uint32_t texture_id, const DatDatabase& portal,
                                                               PixelBudget& budget) {
  const auto bytes = portal.get_file(texture_id);
  if (!bytes) return failure("Texture", texture_id, bytes.error().message());
  auto texture = ft::Texture::unpack(*bytes);
  if (!texture) return failure("Texture", texture_id, texture.error().message());
  TextureSource source;
  source.texture_id = texture_id;
  // Negative sizes are left to the converter, which rejects them.
  if (texture->width >= 0 && texture->height >= 0) {
    source.pixels = static_cast<std::uint64_t>(texture->width) * static_cast<std::uint64_t>(texture->height);
    if (!budget.take(source.pixels)) {
      auto refused = failure("Texture", texture_id,
                             fmt::format("{} x {} pixels exceed what is left of the run's budget of decoded pixels",
                                         texture->width, texture->height));
      refused.error().texture_pixels = source.pixels;
      refused.error().over_budget = true;
      refused.error().palette_id = texture->default_palette_id;
      return refused;
    }
  }
  source.palette_id = ft::palette_to_look_up(*texture);
  if (source.palette_id) source.palette = read_palette(portal, *source.palette_id);
  source.texture = std::move(*texture);
  return source;
}

std::expected<RgbaImage, SurfaceError> convert_texture(const TextureSource& source) {
  // The palette was read ahead for exactly the id the conversion asks for.
  const ft::PaletteLookup lookup = [&source](std::uint32_t id) -> std::expected<ft::Palette, std::string> {
    if (id != source.palette_id) return std::unexpected(fmt::format("0x{:08X}: palette not read", id));
    return source.palette;
  };
  auto pixels = ft::to_rgba8(source.texture, lookup);
  if (!pixels) {
    auto failed = failure("Texture", source.texture_id, ft::describe(pixels.error()));
    failed.error().texture_pixels = source.pixels;
    failed.error().palette_id = source.texture.default_palette_id;
    return failed;
  }
  return std::move(*pixels);
}

std::expected<SurfaceSource, SurfaceError> read_surface_source(std::uint32_t surface_id, const DatDatabase& portal,
                                                               PixelBudget& budget) {
  const auto bytes = portal.get_file(surface_id);
  if (!bytes) return failure("Surface", surface_id, bytes.error().message());
  const auto surface = ft::Surface::unpack(*bytes);
  if (!surface) return failure("Surface", surface_id, surface.error().message());
  SurfaceSource source{surface_id, surface->surface_type, surface->color_value, std::nullopt, std::nullopt};
  if (surface->color_value) return source;
  // The decoder sets one of the two; this only guards a record built by hand.
  if (!surface->texture_refs) return failure("Surface", surface_id, "has neither a colour nor a texture");

  const std::uint32_t st_id = surface->texture_refs->orig_texture_id;
  // Every failure from here on names the chain as far as it was followed.
  const auto fail = [st_id](std::string_view what) {
    auto failed = failure("SurfaceTexture", st_id, what);
    failed.error().surface_texture_id = st_id;
    return failed;
  };
  const auto st_bytes = portal.get_file(st_id);
  if (!st_bytes) return fail(st_bytes.error().message());
  const auto surface_texture = ft::SurfaceTexture::unpack(*st_bytes);
  if (!surface_texture) return fail(surface_texture.error().message());
  if (surface_texture->textures.empty()) return fail("lists no textures");
  source.surface_texture_id = st_id;

  auto texture = read_texture_source(surface_texture->textures.back(), portal, budget);
  if (!texture) {
    texture.error().surface_texture_id = st_id;
    return std::unexpected(std::move(texture).error());
  }
  source.texture = std::move(*texture);
  return source;
}

std::expected<SurfaceImage, SurfaceError> convert_surface(const SurfaceSource& source) {
  if (source.color_value) {
    return SurfaceImage{source.surface_type, true, solid_colour(*source.color_value), std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt};
  }
  if (!source.texture) return failure("Surface", source.surface_id, "has neither a colour nor a texture");
  auto image = convert_texture(*source.texture);
  if (!image) {
    image.error().surface_texture_id = source.surface_texture_id;
    return std::unexpected(std::move(image).error());
  }
  const TextureSource& texture = *source.texture;
  return SurfaceImage{source.surface_type, false,         std::move(*image), texture.texture.format_raw,
                      source.surface_texture_id, texture.texture_id, texture.palette_id};
}

std::expected<SurfaceImage, SurfaceError> decode_surface(std::uint32_t surface_id, const DatDatabase& portal,
                                                         PixelBudget& budget) {
  const auto source = read_surface_source(surface_id, portal, budget);
  if (!source) return std::unexpected(source.error());
  return convert_surface(*source);
}

SurfaceMeasure measure_surface(const SurfaceImage& surface) {
  const auto stats = surface_classify::compute_stats(surface.image.pixels, surface.image.width, surface.image.height);
  return SurfaceMeasure{stats, surface_classify::classify(stats, surface.surface_type)};
}

}  // namespace quillfen::audit
