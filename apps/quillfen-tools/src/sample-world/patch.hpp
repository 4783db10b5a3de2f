// The sample world's patch: a fixed, known set of edits that `quillfen-sample-world
// --patch` makes to the world it writes, so that comparing the world with its patched
// copy has a known answer. The same seed and scale give the same world before the edits.
//
// In the town:
//   - planks, market sand and road dirt recoloured (red and blue swapped, green
//     inverted): their category changes;
//   - bark, lamp iron and fence rails re-encoded in another pixel format with the same
//     pixels (A8R8G8B8, or R8G8B8 from A8R8G8B8): their records change, their images do
//     not (repacked);
//   - wall stone and hedge stored LRS-compressed: the same contents, no change at all;
//   - the carpet's surface removed with its records; the carpet shows the wall hanging;
//   - the snowy house replaced by a second stone house;
//   - the oak door's texture cut short in its pixel data: it no longer decodes.
// In the filler:
//   - one landblock moved: the corner landblock of the grid is removed, and the same
//     records are written one column beyond the grid's east edge;
//   - of every 200 filler surfaces, number 17's texture is recoloured and number 117's
//     re-encoded as above (a solid colour has no texture and stays as it is): about 1% of
//     the textures at --scale full.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "quillfen/dat/image.hpp"
#include "quillfen/dat/write/texture_encode.hpp"

namespace quillfen::sample {

struct Town;
struct ScaleDesign;

// What the patch does to a surface's texture (the last one its SurfaceTexture lists).
enum class TextureEdit : std::uint8_t {
  None,
  Recolour,        // red and blue swapped, green inverted
  Reencode,        // the same pixels in another format
  StoreCompressed, // the same record, stored LRS-compressed
  Truncate,        // the record ends halfway through its pixel data
};

// The edit of town surface `number`.
TextureEdit town_texture_edit(std::uint16_t number);
// The edit of filler surface `index` (its number is 0x1000 + index), if it has a texture.
TextureEdit filler_texture_edit(std::uint32_t index);

// The town surfaces the patch touches, in ascending number.
std::span<const std::uint16_t> patched_town_surfaces();

// The surface the patch removes, with its records, and the one its model shows instead.
std::uint16_t removed_surface();
std::uint16_t removed_surface_replacement();

// Applies the town's edits of models and placements: the carpet's surface list, the
// snowy house's building.
void patch_town(Town& town);

// The landblock the patch moves, and where it moves it to: absent when the grid reaches
// the map's edge and leaves no column beyond it.
struct LandblockMove {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
};
std::optional<LandblockMove> moved_landblock(const ScaleDesign& design);

// The image recoloured: red and blue swapped, green inverted. Every pixel changes, grey
// ones too.
dat::RgbaImage recolour(const dat::RgbaImage& image);

// `encoded` (a texture as the world stores it) edited as `edit` says: Recolour and
// Reencode give a new encoding, the others the same one. `image` is what `encoded` was
// made from; Recolour keeps the format where it can carry the new colours without a
// palette of its own (the colour formats but P8 and Index16), and otherwise uses A8R8G8B8.
std::expected<dat::write::EncodedTexture, std::string> edit_texture(const dat::write::EncodedTexture& encoded,
                                                                    const dat::RgbaImage& image, TextureEdit edit);

}  // namespace quillfen::sample
