// The decode chain read record by record, stopping at the first that cannot be read, with
// the same words decode_surface uses for it.
#include "quillfen/audit/surface_chain.hpp"

#include <fmt/format.h>

#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;

// The record of type T with that id, or why not.
template <class T>
std::expected<T, std::string> read_record(const dat::DatDatabase& portal, std::string_view type, std::uint32_t id) {
  // A file that cannot be fetched and one that does not unpack are reported in the same form: type
  // name, the id as eight hex digits, then the error's message.
  const auto bytes = portal.get_file(id);
  if (!bytes) return std::unexpected(fmt::format("{} 0x{:08X}: {}", type, id, bytes.error().message()));
  auto record = T::unpack(*bytes);
  if (!record) return std::unexpected(fmt::format("{} 0x{:08X}: {}", type, id, record.error().message()));
  return std::move(*record);
}

}  // namespace

// Follows Surface, then SurfaceTexture, then Texture, recording each id it reaches. `broken` holds
// the first failure's text and stays empty when the chain was read as far as asked.
SurfaceChain surface_chain(std::uint32_t surface_id, const dat::DatDatabase& portal, bool read_texture) {
  SurfaceChain chain{surface_id, std::nullopt, std::nullopt, std::nullopt, ""};
  const auto surface = read_record<ft::Surface>(portal, "Surface", surface_id);
  if (!surface) {
    chain.broken = surface.error();
    return chain;
  }
  // A colour surface, or one without texture references, ends the chain here with nothing broken
  // and only the surface id set.
  if (surface->color_value || !surface->texture_refs) return chain;

  chain.surface_texture_id = surface->texture_refs->orig_texture_id;
  const auto listing = read_record<ft::SurfaceTexture>(portal, "SurfaceTexture", *chain.surface_texture_id);
  if (!listing) {
    chain.broken = listing.error();
    return chain;
  }
  if (listing->textures.empty()) {
    chain.broken = fmt::format("SurfaceTexture 0x{:08X}: lists no textures", *chain.surface_texture_id);
    return chain;
  }

  // The last texture listed is the one followed, as read_surface_source follows it.
  chain.texture_id = listing->textures.back();
  // With read_texture false the Texture file is never read, so palette_id stays unset.
  if (!read_texture) return chain;
  const auto texture = read_record<ft::Texture>(portal, "Texture", *chain.texture_id);
  if (!texture) {
    chain.broken = texture.error();
    return chain;
  }
  // This is the texture's default palette, not the one palette_to_look_up would choose for
  // conversion.
  chain.palette_id = texture->default_palette_id;
  return chain;
}

}  // namespace quillfen::audit
