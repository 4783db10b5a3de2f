// The page writer: a file that would land on a DAT refuses the whole page before anything
// is written; otherwise every file is written, the atlases free their thumbnails, an
// earlier run's extra atlases go, and the data scripts come after the cleanups.
#include "tool-support/page_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "tool-support/thumbnail_atlas.hpp"

namespace quillfen::tool {
namespace {

namespace fs = std::filesystem;
using quillfen::testing::read_file_bytes;
using quillfen::testing::TempDir;
using quillfen::testing::write_file_bytes;

constexpr std::array<std::uint8_t, 3> kStyle{'a', '{', '}'};
const std::array<EmbeddedFile, 2> kAssets{EmbeddedFile{"index.html", kStyle}, EmbeddedFile{"js/app.js", kStyle}};

std::string text_of(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(PageWriterTest, WritesEveryFileThenCleansThenTheDataScripts) {
  TempDir dir;
  const fs::path page_dir = dir / "page";
  fs::create_directories(page_dir / "thumbs");
  // An earlier, larger run's atlas, which this run's single atlas leaves stale.
  write_file_bytes(page_dir / atlas_path(1), std::vector<std::uint8_t>{1});
  const Thumbnail thumbnail{};
  std::vector<const Thumbnail*> thumbnails{&thumbnail, nullptr, &thumbnail};
  std::vector<std::size_t> released;
  bool cleaned = false;

  PageWriter page(page_dir, {DatPaths{dir / "portal.dat", dir / "cell.dat"}});
  page.add_assets(kAssets);
  page.add_png("map.png", [] { return RgbImage::filled(2, 2, Rgb{1, 2, 3}); });
  page.add_atlases(thumbnails, [&](std::size_t n) { released.push_back(n); });
  page.add_cleanup([&] {
    cleaned = true;
    EXPECT_TRUE(fs::exists(page_dir / "map.png"));
    EXPECT_FALSE(fs::exists(page_dir / "data.js"));
  });
  page.add_data_script("data.js", [&] { return std::string(cleaned ? "after" : "before"); });
  page.add_streamed_data_script("more.js", [](const audit::TextSink& sink) {
    return sink(std::string("one ")) && sink(std::string("two"));
  });
  ASSERT_TRUE(page.write());

  EXPECT_EQ(text_of(page_dir / "index.html"), "a{}");
  EXPECT_EQ(text_of(page_dir / "js" / "app.js"), "a{}");
  EXPECT_TRUE(fs::exists(page_dir / atlas_path(0)));
  EXPECT_FALSE(fs::exists(page_dir / atlas_path(1)));
  EXPECT_EQ(released, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(thumbnails, (std::vector<const Thumbnail*>{nullptr, nullptr, nullptr}));
  EXPECT_EQ(text_of(page_dir / "data.js"), "after");
  EXPECT_EQ(text_of(page_dir / "more.js"), "one two");
}

TEST(PageWriterTest, AFileOnADatOfAnyWorldRefusesThePageBeforeWriting) {
  TempDir dir;
  const fs::path page_dir = dir / "page";
  fs::create_directories(page_dir);
  // The second world's portal DAT is where the page would put its data script.
  write_file_bytes(page_dir / "data.js", std::vector<std::uint8_t>{'D', 'A', 'T'});
  PageWriter page(page_dir, {DatPaths{dir / "p1", dir / "c1"}, DatPaths{page_dir / "data.js", dir / "c2"}});
  page.add_assets(kAssets);
  page.add_data_script("data.js", [] { return std::string("overwritten"); });
  const auto written = page.write();
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("it is the DAT file"), std::string::npos);
  EXPECT_EQ(text_of(page_dir / "data.js"), "DAT");
  EXPECT_FALSE(fs::exists(page_dir / "index.html"));
}

}  // namespace
}  // namespace quillfen::tool
