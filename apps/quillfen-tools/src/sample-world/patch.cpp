// The patch's edits, each named once here; the world's writers ask what to do with each
// surface and landblock as they write it.
#include "sample-world/patch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillfen/dat/file_type/palette.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/surface_numbers.hpp"
#include "sample-world/town.hpp"
#include "sample-world/world.hpp"

namespace quillfen::sample {
namespace {

using dat::file_type::TextureFormat;
using dat::write::EncodedTexture;

// Decides, surface by surface and landblock by landblock, what the patch changes, and produces the
// changed textures. Town surfaces look up their edit in a fixed table sorted by number, and filler
// surfaces get theirs from their index modulo a period. patch_town rewrites the town's models and
// placements before they are written, and moved_landblock names the one landblock to drop and the
// key where it reappears. edit_texture turns an encoded texture and the image it came from into
// the edited encoding, either recolouring the image through recolour or decoding and re-encoding
// through the private helpers decoded and encoded_as.
struct TownEdit {
  std::uint16_t number;
  TextureEdit edit;
};

// Ascending by number.
constexpr std::array kTownEdits = {
    TownEdit{sn::kWallStone, TextureEdit::StoreCompressed}, TownEdit{sn::kPlanks, TextureEdit::Recolour},
    TownEdit{sn::kOakDoor, TextureEdit::Truncate},          TownEdit{sn::kFenceRails, TextureEdit::Reencode},
    TownEdit{sn::kBark, TextureEdit::Reencode},             TownEdit{sn::kLampIron, TextureEdit::Reencode},
    TownEdit{sn::kMarketSand, TextureEdit::Recolour},       TownEdit{sn::kHedge, TextureEdit::StoreCompressed},
    TownEdit{sn::kRoadDirt, TextureEdit::Recolour},
};

// Copies just the numbers out of kTownEdits at compile time, so patched_town_surfaces can hand
// them out as a span and the static_assert below can check their order.
constexpr std::array<std::uint16_t, kTownEdits.size()> town_numbers() {
  std::array<std::uint16_t, kTownEdits.size()> numbers{};
  for (std::size_t i = 0; i < kTownEdits.size(); ++i) numbers[i] = kTownEdits[i].number;
  return numbers;
}
constexpr auto kTownNumbers = town_numbers();
// Fails the build if a new entry breaks the ascending order that patched_town_surfaces promises
// its callers.
static_assert(std::is_sorted(kTownNumbers.begin(), kTownNumbers.end()));

// Of each run of this many filler surfaces, which one is recoloured and which re-encoded.
constexpr std::uint32_t kFillerEditPeriod = 200;
// Both offsets are below the period, so one index is never both recoloured and re-encoded.
constexpr std::uint32_t kFillerRecoloured = 17;
constexpr std::uint32_t kFillerReencoded = 117;

// True for the formats whose pixels carry their own colour: the three DXT forms and the three RGB
// forms. Every other format falls to default and returns false, which makes Recolour switch to
// A8R8G8B8. That includes P8, Index16, A8, CustomLuminance and R5G6B5.
bool takes_colour_without_palette(TextureFormat format) {
  switch (format) {
    case TextureFormat::Dxt1:
    case TextureFormat::Dxt3:
    case TextureFormat::Dxt5:
    case TextureFormat::R8G8B8:
    case TextureFormat::A8R8G8B8:
    case TextureFormat::CustomRgb:
      return true;
    default:
      return false;
  }
}

// The pixels the decoder makes of `encoded`, its palette looked up from itself.
std::expected<dat::RgbaImage, std::string> decoded(const EncodedTexture& encoded) {
  // Both records are built with id 0, and the lookup callback returns that one palette whatever id
  // the texture asks for. The decode therefore needs no record stored in any DAT.
  const auto texture = dat::write::texture_record(encoded, 0, 0);
  const auto palette = dat::write::palette_record(encoded, 0);
  auto pixels = dat::file_type::to_rgba8(
      texture, [&palette](std::uint32_t) -> std::expected<dat::file_type::Palette, std::string> { return palette; });
  // The decoder's error is turned into text with describe, so every failure of edit_texture is a
  // plain string.
  if (!pixels) return std::unexpected(dat::file_type::describe(pixels.error()));
  return std::move(*pixels);
}

std::expected<EncodedTexture, std::string> encoded_as(const dat::RgbaImage& image, TextureFormat format) {
  auto encoded = dat::write::encode_texture(image, format);
  if (!encoded) return std::unexpected(encoded.error().message);
  return std::move(*encoded);
}

}  // namespace

// Linear scan of the nine entries. Any number not in the table gets None, including the carpet,
// which is removed rather than edited.
TextureEdit town_texture_edit(std::uint16_t number) {
  for (const TownEdit& edit : kTownEdits) {
    if (edit.number == number) return edit.edit;
  }
  return TextureEdit::None;
}

// For example, index 417 gives 417 % 200 = 17, which is Recolour. Index 117 gives Reencode, and
// index 0 gives None.
TextureEdit filler_texture_edit(std::uint32_t index) {
  switch (index % kFillerEditPeriod) {
    case kFillerRecoloured: return TextureEdit::Recolour;
    case kFillerReencoded: return TextureEdit::Reencode;
    default: return TextureEdit::None;
  }
}

// The span views a static array, so it stays valid for the life of the program.
std::span<const std::uint16_t> patched_town_surfaces() { return kTownNumbers; }

std::uint16_t removed_surface() { return sn::kCarpet; }
std::uint16_t removed_surface_replacement() { return sn::kWallHanging; }

// generate_world calls this after the neighbours are built and before the portal is written, so
// the written models carry these edits. The carpet's graphics object is pointed at the wall
// hanging's surface because the carpet's own surface is not written under the patch.
void patch_town(Town& town) {
  town.models.set_gfx_surfaces(town.furniture.carpet, surface_ids({removed_surface_replacement()}));
  for (auto& building : town.plan.info.buildings) {
    if (building.model_id == town.buildings.snowy_house) building.model_id = town.buildings.stone_house;
  }
}

std::optional<LandblockMove> moved_landblock(const ScaleDesign& design) {
  // The corner of the grid is filler in any grid of three or more.
  if (design.grid < 3) return std::nullopt;
  // The grid covers offsets first to first + grid - 1 around the town. For grid 11, first is -5,
  // so columns and rows run from -5 to 5.
  const std::int32_t first = -static_cast<std::int32_t>(design.grid / 2);
  const std::int32_t cx = ids::kTown >> 8;
  const std::int32_t cy = ids::kTown & 0xFF;
  const std::int32_t from_x = cx + first;
  const std::int32_t from_y = cy + first;
  // This is one column past the east edge. With grid 11, to_x is cx + 6 while the grid's last
  // column is cx + 5, and the moved landblock stays in the town's row cy.
  const std::int32_t to_x = cx + first + static_cast<std::int32_t>(design.grid);
  // A corner or target outside 0..255 has no landblock key, so there is no move; generate_world
  // then refuses to patch.
  if (from_x < 0 || from_y < 0 || to_x > 0xFF) return std::nullopt;
  return LandblockMove{ids::landblock_key(static_cast<std::uint32_t>(from_x), static_cast<std::uint32_t>(from_y)),
                       ids::landblock_key(static_cast<std::uint32_t>(to_x), static_cast<std::uint32_t>(cy))};
}

// Works on RGBA bytes four at a time: bytes 0 and 2 are swapped and byte 1 is inverted. For
// example, (10, 20, 30, 255) becomes (30, 235, 10, 255), and alpha is left as it was.
dat::RgbaImage recolour(const dat::RgbaImage& image) {
  dat::RgbaImage out = image;
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    std::swap(out.pixels[i], out.pixels[i + 2]);
    out.pixels[i + 1] = static_cast<std::uint8_t>(255 - out.pixels[i + 1]);
  }
  return out;
}

std::expected<EncodedTexture, std::string> edit_texture(const EncodedTexture& encoded, const dat::RgbaImage& image,
                                                        TextureEdit edit) {
  switch (edit) {
    case TextureEdit::Recolour:
      // Recolour starts from `image`, the source `encoded` was made from, not from a decode of
      // `encoded`.
      return encoded_as(recolour(image),
                        takes_colour_without_palette(encoded.format) ? encoded.format : TextureFormat::A8R8G8B8);
    case TextureEdit::Reencode: {
      // Every image of the world is opaque, so both formats keep every pixel.
      auto pixels = decoded(encoded);
      if (!pixels) return std::unexpected(pixels.error());
      return encoded_as(*pixels, encoded.format == TextureFormat::A8R8G8B8 ? TextureFormat::R8G8B8
                                                                           : TextureFormat::A8R8G8B8);
    }
    // None, StoreCompressed and Truncate return the encoding unchanged. write_texture carries out
    // the last two when it stores the record.
    default:
      return encoded;
  }
}

}  // namespace quillfen::sample
