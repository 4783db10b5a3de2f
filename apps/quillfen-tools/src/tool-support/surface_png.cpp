// Surface PNGs: RGBA pixels as decoded, the provenance in text chunks.
#include "tool-support/surface_png.hpp"

#include <fmt/format.h>

#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::tool {
namespace {

// An absent id reads "none"; 255 reads "0x000000FF", eight uppercase hex digits.
std::string id_or_none(const std::optional<std::uint32_t>& id) {
  return id ? fmt::format("0x{:08X}", *id) : std::string("none");
}

}  // namespace

std::vector<PngText> surface_png_text(const SurfacePngInfo& info) {
  // The order of this list is the order of the tEXt chunks in the file.
  return {
      {"Surface", fmt::format("0x{:08X}", info.surface_id)},
      {"Category", std::string(dat::surface_classify::display_name(info.category))},
      {"SurfaceTexture", id_or_none(info.surface_texture_id)},
      {"Texture", id_or_none(info.texture_id)},
      {"Palette", id_or_none(info.palette_id)},
  };
}

std::expected<void, RunError> write_surface_png(const std::filesystem::path& path, const dat::RgbaImage& image,
                                                const SurfacePngInfo& info, PngEffort effort) {
  // The chunks libspng reads point into these strings, so `text` is kept alive until write_png has
  // returned.
  const std::vector<PngText> text = surface_png_text(info);
  // Always four channels: the surface's alpha is written as decoded.
  return write_png(path, image.width, image.height, PngChannels::Rgba, image.pixels, effort, text);
}

}  // namespace quillfen::tool
