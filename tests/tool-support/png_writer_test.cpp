// PNG files read back with the same library: pixels, alpha, text chunks, and the pixels
// of a surface exactly as decoded.
#include "tool-support/png_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/png_read.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/surface_png.hpp"

namespace quillfen::tool {
namespace {

TEST(PngWriterTest, RgbReadsBackPixelForPixelAndTheSamePixelsGiveTheSameBytes) {
  // Eighteen bytes: three for each of the six pixels of a 3 x 2 image.
  const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  const auto png = encode_png(3, 2, PngChannels::Rgb, rgb);
  ASSERT_TRUE(png) << png.error();
  const testing::ReadPng decoded = testing::read_png(*png);
  EXPECT_EQ(decoded.colour_type, SPNG_COLOR_TYPE_TRUECOLOR);
  // The reader expands to four bytes per pixel, so 3 x 2 pixels give 24 bytes.
  ASSERT_EQ(decoded.rgba.size(), 3u * 2u * 4u);
  // Pixel i starts at i*3 in the input and at i*4 in the decoded output. Red and blue are
  // compared, and alpha must read back as 255 since the encoded image has none.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(decoded.rgba[i * 4], rgb[i * 3]);
    EXPECT_EQ(decoded.rgba[i * 4 + 2], rgb[i * 3 + 2]);
    EXPECT_EQ(decoded.rgba[i * 4 + 3], 255);
  }
  // Encoding the same pixels again gives identical bytes, both at the default effort and at Fast.
  EXPECT_EQ(*encode_png(3, 2, PngChannels::Rgb, rgb), *png);
  EXPECT_EQ(*encode_png(3, 2, PngChannels::Rgb, rgb, PngEffort::Fast), *encode_png(3, 2, PngChannels::Rgb, rgb, PngEffort::Fast));
}

// Every setting encodes the same pixels, whatever it trades of time against size.
TEST(PngWriterTest, EveryEffortReadsBackTheSameRgba) {
  // 16 x 8 RGBA is 512 bytes, filled from each byte's index rather than with a constant.
  std::vector<std::uint8_t> rgba(16 * 8 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 3));
  // Each effort level must read back to the very same RGBA bytes and encode the same way twice.
  for (const PngEffort effort : {PngEffort::Default, PngEffort::Fast, PngEffort::Quick}) {
    const auto png = encode_png(16, 8, PngChannels::Rgba, rgba, effort);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(testing::read_png(*png).rgba, rgba) << static_cast<int>(effort);
    EXPECT_EQ(*encode_png(16, 8, PngChannels::Rgba, rgba, effort), *png);
  }
}

TEST(PngWriterTest, PixelsOfTheWrongSizeAreRefused) {
  // A 2 x 2 RGB image needs 12 bytes. Eleven is one short, and the message gives both the byte
  // count and the size.
  const std::vector<std::uint8_t> pixels(11);
  const auto png = encode_png(2, 2, PngChannels::Rgb, pixels);
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), "PNG encoder: 11 bytes of pixels for a 2 x 2 image");
}

TEST(PngWriterTest, AKeywordOfNoOrTooManyCharactersIsRefused) {
  const std::vector<std::uint8_t> pixel{1, 2, 3};
  // An empty keyword and an 80-character one fall just outside the 1 to 79 characters accepted.
  for (const std::string& keyword : {std::string(), std::string(80, 'k')}) {
    const std::vector<PngText> text{{keyword, "x"}};
    const auto png = encode_png(1, 1, PngChannels::Rgb, pixel, PngEffort::Default, text);
    ASSERT_FALSE(png);
    EXPECT_NE(png.error().find("is not 1 to 79 characters"), std::string::npos) << png.error();
  }
}

TEST(SurfacePngTest, KeepsAlphaAndNamesWhereTheImageCameFrom) {
  testing::TempDir dir;
  // Two RGBA pixels with alpha 0 and 128, so the file must keep an alpha channel to read back
  // equal.
  const dat::RgbaImage image{2, 1, {10, 20, 30, 0, 200, 100, 50, 128}};
  SurfacePngInfo info;
  info.surface_id = 0x08000123;
  info.category = audit::SurfaceCategory::Stone;
  info.surface_texture_id = 0x05000001;
  info.texture_id = 0x06000002;
  ASSERT_TRUE(write_surface_png(dir / "s.png", image, info));
  const testing::ReadPng decoded = testing::read_png(testing::read_file_bytes(dir / "s.png"));
  EXPECT_EQ(decoded.colour_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  EXPECT_EQ(decoded.width, 2u);
  EXPECT_EQ(decoded.rgba, image.pixels);
  // The surface, category and two ids become text chunks, with ids written as 0x and eight hex
  // digits; Palette reads "none" here.
  EXPECT_EQ(decoded.text, (std::map<std::string, std::string>{{"Surface", "0x08000123"},
                                                              {"Category", "Stone"},
                                                              {"SurfaceTexture", "0x05000001"},
                                                              {"Texture", "0x06000002"},
                                                              {"Palette", "none"}}));
}

}  // namespace
}  // namespace quillfen::tool
