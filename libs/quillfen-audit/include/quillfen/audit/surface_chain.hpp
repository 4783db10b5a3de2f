// A surface's decode chain without its pixels: the records decode_surface reads for it.
// The Surface, then for a textured surface its SurfaceTexture, the last Texture that lists
// and that texture's palette. Tools that show where an image comes from, or ask whether
// any of its records changed, read the chain this way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

struct SurfaceChain {
  std::uint32_t surface_id = 0;
  // Absent for a solid colour, and from the first record that cannot be read on.
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<std::uint32_t> texture_id;
  std::optional<std::uint32_t> palette_id;  // only for the paletted formats
  // Why the chain stops short, in decode_surface's words; empty when it is whole.
  std::string broken;

  bool operator==(const SurfaceChain&) const = default;
};

// Follows the chain of `surface_id` as far as its records can be read and decoded. Without
// `read_texture` it stops at the Texture's id, unread (no palette, nothing broken past the
// SurfaceTexture): for a caller that reads the Texture anyway, once.
SurfaceChain surface_chain(std::uint32_t surface_id, const dat::DatDatabase& portal, bool read_texture = true);

}  // namespace quillfen::audit
