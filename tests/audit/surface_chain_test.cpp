// surface_chain: the records decode_surface reads, as far as they can be read, with the
// words of its failure where the chain stops.
#include "quillfen/audit/surface_chain.hpp"

#include <gtest/gtest.h>

#include <string>

#include "audit/surface_world.hpp"
#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit {
namespace {

struct ChainCase {
  const char* name;
  SurfaceChain chain;
};

class SurfaceChainTest : public testing::SurfaceWorldTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(SurfaceChainTest, FollowsTheRecordsTheDecodeReads) {
  const SurfaceChain& expected = GetParam().chain;
  EXPECT_EQ(surface_chain(expected.surface_id, *portal_), expected);
}

// Where the chain breaks, the reason is the decode's own; a chain that is whole may still
// fail to decode (a format, a palette), which the chain does not look at. Either way a
// failed decode names the records it followed.
TEST_P(SurfaceChainTest, BreaksWhereTheDecodeFailsForTheSameReason) {
  const SurfaceChain chain = surface_chain(GetParam().chain.surface_id, *portal_);
  PixelBudget budget;
  const auto decoded = decode_surface(GetParam().chain.surface_id, *portal_, budget);
  if (!decoded) {
    // A failed decode names the chain as far as it followed it, the same records.
    EXPECT_EQ(decoded.error().surface_texture_id, chain.surface_texture_id);
    EXPECT_EQ(decoded.error().texture_id, chain.texture_id);
    EXPECT_EQ(decoded.error().palette_id, chain.palette_id);
  }
  if (!chain.broken.empty()) {
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().reason, chain.broken);
  } else if (decoded) {
    EXPECT_EQ(decoded->surface_texture_id, chain.surface_texture_id);
    EXPECT_EQ(decoded->texture_id, chain.texture_id);
    EXPECT_EQ(decoded->palette_id, chain.palette_id);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceChainTest,
    ::testing::Values(
        ChainCase{"SolidColour", {0x08000001, std::nullopt, std::nullopt, std::nullopt, ""}},
        ChainCase{"LastTextureListed", {0x08000002, 0x05000002, 0x06000002, std::nullopt, ""}},
        ChainCase{"Paletted", {0x08000009, 0x05000009, 0x06000019, 0x04000009, ""}},
        // A palette that is missing is still the chain's: the texture names it.
        ChainCase{"MissingPalette", {0x08000007, 0x05000007, 0x06000007, 0x04FFFFFE, ""}},
        ChainCase{"UnsupportedFormat", {0x08000006, 0x05000006, 0x06000006, std::nullopt, ""}},
        ChainCase{"MissingSurface",
                  {0x080000FF, std::nullopt, std::nullopt, std::nullopt,
                   "Surface 0x080000FF: File ID 080000FF not found in provider"}},
        ChainCase{"ShortSurface",
                  {0x08000003, std::nullopt, std::nullopt, std::nullopt,
                   "Surface 0x08000003: failed to fill whole buffer (While parsing field 'surface_type' in Surface)"}},
        ChainCase{"EmptyTextureList",
                  {0x08000004, 0x05000004, std::nullopt, std::nullopt, "SurfaceTexture 0x05000004: lists no textures"}},
        ChainCase{"MissingSurfaceTexture",
                  {0x08000005, 0x05000005, std::nullopt, std::nullopt,
                   "SurfaceTexture 0x05000005: File ID 05000005 not found in provider"}},
        ChainCase{"MissingTexture",
                  {0x08000008, 0x05000008, 0x06000008, std::nullopt,
                   "Texture 0x06000008: File ID 06000008 not found in provider"}}),
    [](const ::testing::TestParamInfo<ChainCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quillfen::audit
