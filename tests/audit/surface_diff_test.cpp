// One surface in two worlds: its class from what each side decodes to, and the PSNR of
// its images.
#include "quillfen/audit/surface_diff.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillfen::audit {
namespace {

// Builds a width x height image whose every byte, alpha included, is fill; the width is widened to
// size_t before multiplying, so 2 x 1 gives 8 bytes.
dat::RgbaImage image(std::uint32_t width, std::uint32_t height, std::uint8_t fill) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, fill)};
}

// PSNR is 10 log10(255^2 / MSE), with MSE averaged over every byte of every channel: here 10^2 / 8
// = 12.5, about 37.16 dB. A gap of 0 to 255 everywhere gives an MSE of 255^2, so 0 dB.
TEST(ImagePsnrTest, OverAllFourChannelsWithPeak255) {
  dat::RgbaImage after = image(2, 1, 100);
  after.pixels[0] = 110;  // one byte of eight off by 10: MSE 100 / 8
  // Asserted first so that the dereference on the next line never meets an empty result.
  ASSERT_TRUE(image_psnr(image(2, 1, 100), after).has_value());
  EXPECT_NEAR(*image_psnr(image(2, 1, 100), after), 10.0 * std::log10(255.0 * 255.0 / 12.5), 1e-4);
  // The largest difference there is: every byte from 0 to 255.
  EXPECT_NEAR(*image_psnr(image(3, 3, 0), image(3, 3, 255)), 0.0, 1e-6);
}

// No value where PSNR has no meaning: an MSE of zero, and differing widths or heights even at an
// equal pixel count (2 x 8 against 4 x 4). Also a buffer of 10 bytes where 4 x 4 needs 64, and
// images with no pixels.
TEST(ImagePsnrTest, AbsentWhereItMeansNothing) {
  EXPECT_FALSE(image_psnr(image(4, 4, 7), image(4, 4, 7)).has_value());  // identical
  EXPECT_FALSE(image_psnr(image(4, 4, 7), image(4, 2, 7)).has_value());  // other sizes
  EXPECT_FALSE(image_psnr(image(2, 8, 7), image(4, 4, 8)).has_value());  // same pixel count, other shape
  dat::RgbaImage short_pixels = image(4, 4, 7);
  short_pixels.pixels.resize(10);
  EXPECT_FALSE(image_psnr(image(4, 4, 9), short_pixels).has_value());
  EXPECT_FALSE(image_psnr(image(0, 0, 0), image(0, 0, 0)).has_value());
}

// A side that decodes: a square audit of the given side and category, with an empty failure text.
SurfaceOutcome decodes(SurfaceCategory category, std::uint32_t width = 8) {
  SurfaceAudit audit;
  audit.category = category;
  audit.width = width;
  audit.height = width;
  return {audit, ""};
}

// A side that fails: no audit, only the reason text that failing sides are compared by.
SurfaceOutcome fails(const char* reason) { return {std::nullopt, reason}; }

// One row of the table: both outcomes, the two flags classify_surface also takes, and the name
// that becomes the test's suffix.
struct ClassCase {
  const char* name;
  SurfaceOutcome old_side;
  SurfaceOutcome new_side;
  bool same_image;
  bool chain_changed;
  SurfaceClass expected;
};

class ClassifySurfaceTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifySurfaceTest, PutsTheSurfaceInItsClass) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(classify_surface(c.old_side, c.new_side, c.same_image, c.chain_changed), c.expected);
}

using C = SurfaceCategory;
using S = SurfaceClass;

// The same record and the same image split on chain_changed into Unchanged or Repacked, and any
// other record or image is Changed. A side that now fails is NowFailing, and the reverse is Fixed.
// Two failures with one reason split like a match, and two failures with different reasons are
// Changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifySurfaceTest,
    ::testing::Values(
        ClassCase{"SameRecordAndImage", decodes(C::Stone), decodes(C::Stone), true, false, S::Unchanged},
        ClassCase{"SameRecordAndImageOtherBytes", decodes(C::Stone), decodes(C::Stone), true, true, S::Repacked},
        ClassCase{"OtherCategory", decodes(C::Stone), decodes(C::Wood), false, true, S::Changed},
        ClassCase{"OtherSize", decodes(C::Stone, 8), decodes(C::Stone, 16), false, true, S::Changed},
        ClassCase{"SameRecordOtherImage", decodes(C::Stone), decodes(C::Stone), false, true, S::Changed},
        ClassCase{"NowFailing", decodes(C::Stone), fails("Texture 0x06000001: cut short"), false, true, S::NowFailing},
        ClassCase{"Fixed", fails("Texture 0x06000001: missing"), decodes(C::Stone), false, true, S::Fixed},
        ClassCase{"FailsBothForAnotherReason", fails("a"), fails("b"), false, true, S::Changed},
        ClassCase{"FailsBothTheSameWayOtherBytes", fails("a"), fails("a"), false, true, S::Repacked},
        ClassCase{"FailsBothTheSameWay", fails("a"), fails("a"), false, false, S::Unchanged}),
    [](const ::testing::TestParamInfo<ClassCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quillfen::audit
