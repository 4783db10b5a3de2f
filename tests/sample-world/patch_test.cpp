// The sample world's patch: each edit does what its name says, whatever the format of the
// texture it edits, and the moved landblock stays inside the map.
#include "sample-world/patch.hpp"

#include <gtest/gtest.h>

#include "quillfen/dat/file_type/palette.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/materials.hpp"
#include "sample-world/surface_numbers.hpp"
#include "sample-world/surfaces.hpp"
#include "sample-world/town.hpp"
#include "sample-world/world.hpp"

namespace quillfen::sample {
namespace {

using dat::file_type::TextureFormat;

// The pixels the decoder makes of an encoded texture.
dat::RgbaImage decode(const dat::write::EncodedTexture& encoded) {
  // The ids given to the texture and palette records are 0. The palette lookup ignores the id it
  // is asked for and always returns this one palette.
  const auto texture = dat::write::texture_record(encoded, 0, 0);
  const auto palette = dat::write::palette_record(encoded, 0);
  auto pixels = dat::file_type::to_rgba8(
      texture, [&palette](std::uint32_t) -> std::expected<dat::file_type::Palette, std::string> { return palette; });
  // A failed decode fails the test and gives an empty image, so the pixel comparisons that follow
  // fail too.
  EXPECT_TRUE(pixels.has_value());
  return pixels.value_or(dat::RgbaImage{});
}

class PatchFormatTest : public ::testing::TestWithParam<TextureFormat> {};

TEST_P(PatchFormatTest, ReencodingKeepsEveryPixelInAnotherFormat) {
  // The two single-channel formats get a different material from the colour formats.
  const Material material = GetParam() == TextureFormat::A8 || GetParam() == TextureFormat::CustomLuminance
                                ? Material::Stone
                                : Material::Wood;
  const auto image = make_material(material, 32, 7);
  ASSERT_TRUE(image.has_value());
  const auto encoded = dat::write::encode_texture(*image, GetParam());
  ASSERT_TRUE(encoded.has_value());
  // Reencoding must pick a different format and still decode to exactly the same pixels.
  const auto edited = edit_texture(*encoded, *image, TextureEdit::Reencode);
  ASSERT_TRUE(edited.has_value()) << edited.error();
  EXPECT_NE(edited->format, encoded->format);
  EXPECT_EQ(decode(*edited).pixels, decode(*encoded).pixels);
}

// For a format that can hold the new colours, recolouring keeps the format. Either way the RGB of
// every pixel must change.
TEST_P(PatchFormatTest, RecolouringChangesEveryPixel) {
  const Material material = GetParam() == TextureFormat::A8 || GetParam() == TextureFormat::CustomLuminance
                                ? Material::Snow
                                : Material::Sand;
  const auto image = make_material(material, 32, 9);
  ASSERT_TRUE(image.has_value());
  const auto encoded = dat::write::encode_texture(*image, GetParam());
  ASSERT_TRUE(encoded.has_value());
  const auto edited = edit_texture(*encoded, *image, TextureEdit::Recolour);
  ASSERT_TRUE(edited.has_value()) << edited.error();
  const auto before = decode(*encoded).pixels;
  const auto after = decode(*edited).pixels;
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); i += 4) {
    // A failure reports the pixel index, which is the byte offset divided by 4.
    EXPECT_FALSE(before[i] == after[i] && before[i + 1] == after[i + 1] && before[i + 2] == after[i + 2]) << i / 4;
  }
  // A paletted or grey texture cannot carry the new colours in its own format.
  const bool kept = GetParam() != TextureFormat::P8 && GetParam() != TextureFormat::Index16 &&
                    GetParam() != TextureFormat::A8 && GetParam() != TextureFormat::CustomLuminance;
  // Formats that cannot hold the new colours fall back to A8R8G8B8.
  EXPECT_EQ(edited->format, kept ? GetParam() : TextureFormat::A8R8G8B8);
}

INSTANTIATE_TEST_SUITE_P(Formats, PatchFormatTest,
                         ::testing::Values(TextureFormat::Dxt1, TextureFormat::Dxt3, TextureFormat::Dxt5,
                                           TextureFormat::P8, TextureFormat::Index16, TextureFormat::R8G8B8,
                                           TextureFormat::A8R8G8B8, TextureFormat::CustomRgb, TextureFormat::A8,
                                           TextureFormat::CustomLuminance));

// These three edits hand back the encoding unchanged, so whatever they do is applied outside the
// texture bytes.
TEST(PatchTest, OtherEditsLeaveTheEncodingAsItIs) {
  const auto image = make_material(Material::Metal, 16, 3);
  const auto encoded = dat::write::encode_texture(*image, TextureFormat::Dxt1);
  for (const TextureEdit edit : {TextureEdit::None, TextureEdit::StoreCompressed, TextureEdit::Truncate}) {
    EXPECT_EQ(edit_texture(*encoded, *image, edit), *encoded);
  }
}

// Named town surfaces map to one edit each. Every surface the patch touches must be edited and
// must exist. Filler surfaces are edited one in a hundred.
TEST(PatchTest, EditsNamedSurfacesAndOneInAHundredOfTheFiller) {
  EXPECT_EQ(town_texture_edit(sn::kPlanks), TextureEdit::Recolour);
  EXPECT_EQ(town_texture_edit(sn::kBark), TextureEdit::Reencode);
  EXPECT_EQ(town_texture_edit(sn::kWallStone), TextureEdit::StoreCompressed);
  EXPECT_EQ(town_texture_edit(sn::kOakDoor), TextureEdit::Truncate);
  EXPECT_EQ(town_texture_edit(sn::kTowerStone), TextureEdit::None);
  for (const std::uint16_t number : patched_town_surfaces()) {
    EXPECT_NE(town_texture_edit(number), TextureEdit::None);
    EXPECT_NE(find_surface(number), nullptr);
  }
  const auto full = scale_design(WorldScale::Full);
  std::uint32_t edited = 0;
  for (std::uint32_t i = 0; i < full.filler.surfaces; ++i) edited += filler_texture_edit(i) != TextureEdit::None;
  // The count is compared using integer division, so 250 filler surfaces would expect 2 edits.
  EXPECT_EQ(edited, full.filler.surfaces / 100);
  // The removed surface must differ from its replacement, or the swap would change nothing.
  EXPECT_NE(removed_surface(), removed_surface_replacement());
}

TEST(PatchTest, TheTownsCarpetAndSnowyHouseAreReplaced) {
  // The snowy house's id is saved before patching, because patch_town replaces that building.
  Town town = build_town(1);
  const std::uint32_t snowy = town.buildings.snowy_house;
  patch_town(town);
  // The carpet's whole surface list becomes the single replacement surface id.
  EXPECT_EQ(town.models.find_gfx(town.furniture.carpet)->surfaces,
            std::vector<std::uint32_t>{ids::surface(removed_surface_replacement())});
  for (const auto& building : town.plan.info.buildings) EXPECT_NE(building.model_id, snowy);
}

TEST(PatchTest, TheMovedLandblockLeavesTheGridForAColumnBeyondIt) {
  const auto small = moved_landblock(scale_design(WorldScale::Small));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->from, 0xA4AF);  // the grid's south-west corner
  EXPECT_EQ(small->to, 0xAFB4);    // beside the grid's east edge, level with the town
  const auto full = moved_landblock(scale_design(WorldScale::Full));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->to, 0xF4B4);
  // A grid of 1 would move the town itself, and a grid of 200 has no free column beyond the map.
  // In both cases there is no move.
  EXPECT_FALSE(moved_landblock(ScaleDesign{.grid = 1}).has_value());  // it would move the town
  EXPECT_FALSE(moved_landblock(ScaleDesign{.grid = 200}).has_value());  // no column beyond the map
}

}  // namespace
}  // namespace quillfen::sample
