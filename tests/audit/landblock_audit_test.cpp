// The landblock audit's decode pass: records from the library's decoder in id order, the
// image of each handed to the sink, and every failure kept with its reason.
#include "quillfen/audit/landblock_audit.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;

// A portal DAT with textured surfaces 0x08000001.. of 8 x 8 grey A8 textures.
dat::DatDatabase portal_with_textures(const testing::TempDir& dir, std::uint32_t count) {
  // Each i adds three linked portal records: Surface 0x08000000+i names SurfaceTexture
  // 0x05000000+i, which lists Texture 0x06000000+i.
  testing::DatPair world;
  for (std::uint32_t i = 1; i <= count; ++i) {
    ft::Surface surface;
    surface.surface_type = 0x02;
    surface.texture_refs = ft::TextureRefs{0x05000000 + i, 0};
    world.portal(0x08000000 + i, surface);
    ft::SurfaceTexture st;
    st.textures = {0x06000000 + i};
    world.portal(0x05000000 + i, st);
    ft::Texture texture;
    texture.width = 8;
    texture.height = 8;
    texture.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8);
    // 64 bytes, one per texel of the 8 x 8 A8 texture, all equal to 40*i; the uint8_t conversion
    // is taken modulo 256, so every i from 7 on wraps to another grey.
    texture.source_data.assign(64, static_cast<std::uint8_t>(40 * i));
    world.portal(0x06000000 + i, texture);
  }
  world.write(dir / "portal.dat", dir / "cell.dat");
  return std::move(*dat::DatDatabase::open(dir / "portal.dat"));
}

TEST(AuditSurfacesTest, TexturedSurfaceGivesItsImageAndStatistics) {
  testing::TempDir dir;
  const auto portal = portal_with_textures(dir, 1);
  std::size_t pixel_bytes = 0;
  LandblockAuditOptions options;
  // Called for each decoded surface; 8 x 8 x 4 bytes means the image is four bytes per pixel.
  options.on_image = [&pixel_bytes](const SurfaceAudit&, const audit::SurfaceImage& surface) {
    pixel_bytes = surface.image.pixels.size();
  };
  const std::vector<std::uint32_t> ids{0x08000001};
  const LandblockAudit audit = audit_surfaces(portal, 0xA9B4, ids, options);
  ASSERT_EQ(audit.surfaces.size(), 1u);
  const SurfaceAudit& surface = audit.surfaces[0];
  EXPECT_EQ(surface.id, 0x08000001u);
  EXPECT_EQ(surface.width, 8u);
  EXPECT_FALSE(surface.solid);
  EXPECT_EQ(pixel_bytes, 8u * 8u * 4u);
  // All texels hold 40, so the mean red channel is 40 on a 0..1 scale.
  EXPECT_FLOAT_EQ(surface.mean_rgb[0], 40.0f / 255.0f);
  EXPECT_EQ(audit.category_counts.count(surface.category), 1u);
}

// Surfaces 0x080000AA and 0x080000AB are not in the DAT. The successes keep their request order in
// `surfaces` and in the on_image calls, the failures keep theirs, and `surface_ids` still lists
// all four requested ids.
TEST(AuditSurfacesTest, KeepsEachFailureWithItsReasonAndCountsTheRest) {
  testing::TempDir dir;
  const auto portal = portal_with_textures(dir, 2);
  const std::vector<std::uint32_t> ids{0x08000001, 0x08000002, 0x080000AA, 0x080000AB};
  std::vector<std::uint32_t> images;
  LandblockAuditOptions options;
  options.on_image = [&images](const SurfaceAudit& audit, const audit::SurfaceImage&) { images.push_back(audit.id); };
  const LandblockAudit audit = audit_surfaces(portal, 0xA9B4, ids, options);
  EXPECT_EQ(audit.key, 0xA9B4u);
  EXPECT_EQ(audit.surface_ids, ids);
  ASSERT_EQ(audit.surfaces.size(), 2u);
  EXPECT_EQ(audit.surfaces[1].id, 0x08000002u);
  EXPECT_EQ(images, (std::vector<std::uint32_t>{0x08000001, 0x08000002}));
  // The category counts cover only the two decoded surfaces, not the failures.
  EXPECT_EQ(audit.category_counts.total(), 2u);
  ASSERT_EQ(audit.failures.size(), 2u);
  EXPECT_EQ(audit.failures[0].id, 0x080000AAu);
  EXPECT_EQ(audit.failures[1].id, 0x080000ABu);
  // The reason names the record that is missing, as the world audit's warnings do.
  EXPECT_NE(audit.failures[0].reason.find("0x080000AA"), std::string::npos) << audit.failures[0].reason;
}

TEST(AuditSurfacesTest, APixelBudgetTooSmallForATextureFailsItAndTheNextFits) {
  testing::TempDir dir;
  const auto portal = portal_with_textures(dir, 2);
  const std::vector<std::uint32_t> ids{0x08000001, 0x08000002};
  LandblockAuditOptions options;
  // The first texture uses all 64 pixels, so the second, which needs 64 more, fails while the
  // first is kept.
  options.pixel_budget = 64;  // one 8 x 8 texture
  const LandblockAudit audit = audit_surfaces(portal, 1, ids, options);
  ASSERT_EQ(audit.surfaces.size(), 1u);
  EXPECT_EQ(audit.surfaces[0].id, 0x08000001u);
  ASSERT_EQ(audit.failures.size(), 1u);
  EXPECT_EQ(audit.failures[0].id, 0x08000002u);
}

}  // namespace
}  // namespace quillfen::audit
