// decode_surface: each way a surface can fail names the record to look at and why; the
// successes give the image the statistics are taken from; the pixel budget is shared.
#include "quillfen/audit/surface_decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "audit/surface_world.hpp"

namespace quillfen::audit {
namespace {

using testing::SurfaceWorldTest;
namespace ft = dat::file_type;
namespace sc = surface_classify;
namespace surface_flags = dat::surface_flags;

// The world's surfaces, each reaching a different end.
using SurfaceDecodeTest = SurfaceWorldTest;

// A solid colour decodes to a 1 x 1 image whose four bytes are R, G, B, A, and it takes nothing
// from the pixel budget.
TEST_F(SurfaceDecodeTest, ASolidColourIsOnePixelInRgbaOrder) {
  PixelBudget budget;
  const auto surface = decode_surface(0x08000001, *portal_, budget);
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->solid);
  EXPECT_EQ(surface->surface_type, surface_flags::kLava);
  EXPECT_EQ(surface->image, (RgbaImage{1, 1, {255, 0, 0, 128}}));
  EXPECT_FALSE(surface->texture_format);
  EXPECT_EQ(budget.left(), kMaxDecodedPixels);  // colours cost no budget
}

// The 8 x 8 A8 texture becomes RGBA at 4 bytes per pixel and costs width times height, 64, from
// the budget. Its measure must match what compute_stats and classify give for that image with the
// kTextured flag.
TEST_F(SurfaceDecodeTest, ATextureIsTheLastListedAndItsMeasureIsTheClassifiers) {
  PixelBudget budget;
  const auto surface = decode_surface(0x08000002, *portal_, budget);
  ASSERT_TRUE(surface);
  EXPECT_FALSE(surface->solid);
  EXPECT_EQ(surface->image.width, 8u);
  EXPECT_EQ(surface->image.pixels.size(), 8u * 8u * 4u);
  EXPECT_EQ(surface->texture_format, static_cast<std::uint32_t>(ft::TextureFormat::A8));
  EXPECT_EQ(budget.left(), kMaxDecodedPixels - 64);

  const SurfaceMeasure measure = measure_surface(*surface);
  const sc::ImageStats stats = sc::compute_stats(surface->image.pixels, 8, 8);
  EXPECT_EQ(measure.stats, stats);
  EXPECT_EQ(measure.category, sc::classify(stats, surface_flags::kTextured));
  // Mean channels are fractions of 255, not byte values.
  EXPECT_FLOAT_EQ(measure.stats.mean_rgb[0], 40.0f / 255.0f);
}

// One budget serves all three decodes. A colour names no further records, an unpaletted texture
// names its SurfaceTexture and Texture, and a paletted one also names its Palette.
TEST_F(SurfaceDecodeTest, SaysWhichRecordsTheImageCameFrom) {
  PixelBudget budget;
  const auto colour = decode_surface(0x08000001, *portal_, budget);
  ASSERT_TRUE(colour);
  EXPECT_EQ(std::tie(colour->surface_texture_id, colour->texture_id, colour->palette_id),
            std::tie(std::nullopt, std::nullopt, std::nullopt));
  const auto unpaletted = decode_surface(0x08000002, *portal_, budget);
  ASSERT_TRUE(unpaletted);
  EXPECT_EQ(unpaletted->surface_texture_id, 0x05000002u);
  EXPECT_EQ(unpaletted->texture_id, 0x06000002u);
  EXPECT_FALSE(unpaletted->palette_id);
  const auto paletted = decode_surface(0x08000009, *portal_, budget);
  ASSERT_TRUE(paletted);
  EXPECT_EQ(paletted->surface_texture_id, 0x05000009u);
  EXPECT_EQ(paletted->texture_id, 0x06000019u);
  EXPECT_EQ(paletted->palette_id, 0x04000009u);
  // The 2 x 2 paletted texture decodes to four identical RGBA pixels of (0, 255, 0, 255).
  EXPECT_EQ(paletted->image, (RgbaImage{2, 2, {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}}));
}

// name becomes the test-name suffix; reason must match the error text in full.
struct FailureCase {
  const char* name;
  std::uint32_t surface_id;
  std::string reason;
};

class SurfaceFailureTest : public SurfaceDecodeTest, public ::testing::WithParamInterface<FailureCase> {};

// Each expected reason begins with the kind and id of the record where decoding stopped.
TEST_P(SurfaceFailureTest, NamesTheRecordAndTheCause) {
  PixelBudget budget;
  const auto surface = decode_surface(GetParam().surface_id, *portal_, budget);
  ASSERT_FALSE(surface);
  EXPECT_EQ(surface.error().reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceFailureTest,
    ::testing::Values(
        FailureCase{"MissingSurface", 0x080000FF, "Surface 0x080000FF: File ID 080000FF not found in provider"},
        FailureCase{"ShortSurface", 0x08000003,
                    "Surface 0x08000003: failed to fill whole buffer (While parsing field 'surface_type' in "
                    "Surface)"},
        FailureCase{"EmptyTextureList", 0x08000004, "SurfaceTexture 0x05000004: lists no textures"},
        FailureCase{"MissingSurfaceTexture", 0x08000005,
                    "SurfaceTexture 0x05000005: File ID 05000005 not found in provider"},
        FailureCase{"UnsupportedFormat", 0x08000006,
                    "Texture 0x06000006: unsupported texture format R5G6B5 (code 23)"},
        FailureCase{"MissingPalette", 0x08000007,
                    "Texture 0x06000007: palette lookup failed: 0x04FFFFFE: File ID 04FFFFFE not found in "
                    "provider"},
        FailureCase{"MissingTexture", 0x08000008, "Texture 0x06000008: File ID 06000008 not found in provider"}),
    [](const ::testing::TestParamInfo<FailureCase>& c) { return std::string(c.param.name); });

// 63 is one short of the texture's 64 pixels. The take is all or nothing, so the budget stays at
// 63, and the error reports the 64 pixels that were needed along with over_budget.
TEST_F(SurfaceDecodeTest, ATextureBeyondTheBudgetFailsAndSaysSo) {
  PixelBudget budget(63);
  const auto surface = decode_surface(0x08000002, *portal_, budget);
  ASSERT_FALSE(surface);
  EXPECT_EQ(surface.error().reason,
            "Texture 0x06000002: 8 x 8 pixels exceed what is left of the run's budget of decoded pixels");
  EXPECT_TRUE(surface.error().over_budget);
  EXPECT_EQ(surface.error().texture_pixels, 64u);
  EXPECT_EQ(budget.left(), 63u);
}

// A texture that fails after the budget took its pixels says how many it took, so a
// caller can replay the budget; one that fails before says none.
TEST_F(SurfaceDecodeTest, AFailureSaysWhatTheBudgetGaveIt) {
  PixelBudget budget;
  const auto converted = decode_surface(0x08000006, *portal_, budget);  // R5G6B5, 2 x 2
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().texture_pixels, 4u);
  EXPECT_FALSE(converted.error().over_budget);
  const auto listed = decode_surface(0x08000004, *portal_, budget);  // empty texture list
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().texture_pixels, 0u);
}

// The two halves give exactly what decode_surface gives, for every end of the chain; the
// reads, the budget and the palette all belong to the first half.
TEST_F(SurfaceDecodeTest, ReadingThenConvertingIsDecoding) {
  // Each id gets two fresh budgets so their remaining amounts can be compared; ids 0x08000001 to
  // 0x08000009 cover every success and failure in the world except the missing 0x080000FF.
  for (std::uint32_t id = 0x08000001; id <= 0x08000009; ++id) {
    PixelBudget whole;
    PixelBudget halves;
    const auto decoded = decode_surface(id, *portal_, whole);
    const auto source = read_surface_source(id, *portal_, halves);
    const std::expected<SurfaceImage, SurfaceError> converted =
        source ? convert_surface(*source) : std::unexpected(source.error());
    EXPECT_EQ(halves.left(), whole.left()) << std::hex << id;
    ASSERT_EQ(converted.has_value(), decoded.has_value()) << std::hex << id;
    if (!decoded) {
      EXPECT_EQ(converted.error(), decoded.error());
      continue;
    }
    EXPECT_EQ(converted->image, decoded->image);
    EXPECT_EQ(converted->palette_id, decoded->palette_id);
    EXPECT_EQ(converted->texture_id, decoded->texture_id);
  }
}

// The palette is fetched at read time, together with its id and the 2 x 2 = 4 pixel count, so
// convert_texture needs no database.
TEST_F(SurfaceDecodeTest, APalettedTextureIsReadWithItsPalette) {
  PixelBudget budget;
  const auto source = read_texture_source(0x06000019, *portal_, budget);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->palette_id, 0x04000009u);
  ASSERT_TRUE(source->palette);
  EXPECT_EQ(source->palette->colors.size(), 2u);
  EXPECT_EQ(source->pixels, 4u);
  const auto image = convert_texture(*source);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
}

// With 127: 64 fits, leaving 63; the next 64 is refused and takes nothing; 63 empties the budget
// exactly; then 1 is refused. A take of 0 succeeds even on an empty budget.
TEST(PixelBudgetTest, TakesWhatFitsAndNothingElse) {
  PixelBudget budget(64 + 63);
  EXPECT_TRUE(budget.take(64));
  EXPECT_FALSE(budget.take(64));
  EXPECT_TRUE(budget.take(63));  // exactly used up
  EXPECT_FALSE(budget.take(1));
  EXPECT_TRUE(budget.take(0));
}

// 64 takes of kMaxTexturePixels succeed and one more pixel fails, so the default is exactly 64
// times the largest texture.
TEST(PixelBudgetTest, TheDefaultAdmitsSixtyFourTexturesOfTheLargestSize) {
  PixelBudget budget;
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(budget.take(ft::kMaxTexturePixels)) << i;
  EXPECT_FALSE(budget.take(1));
}

// Threads that share a budget never take more than it holds between them.
TEST(PixelBudgetTest, SharedByThreadsItIsNeverOverdrawn) {
  constexpr std::uint64_t kBudget = 100'000;
  PixelBudget budget(kBudget);
  std::vector<std::uint64_t> taken(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < taken.size(); ++t) {
    threads.emplace_back([&budget, &taken, t] {
      for (int i = 0; i < 20'000; ++i) {
        if (budget.take(3)) taken[t] += 3;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::uint64_t total = 0;
  for (const std::uint64_t t : taken) total += t;
  // 100,000 % 3 is 1: the threads take 99,999 between them and 1 pixel remains, which shows
  // nothing was overdrawn and nothing was lost.
  EXPECT_EQ(total, kBudget - kBudget % 3);
  EXPECT_EQ(budget.left(), kBudget % 3);
}

}  // namespace
}  // namespace quillfen::audit
