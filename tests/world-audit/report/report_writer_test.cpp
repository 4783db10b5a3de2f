// Writing the report's folder: the page's files exactly as in the source tree, the
// atlases, the data last, what an earlier run left, and the DATs never written.
#include "world-audit/report/report_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.hpp"
#include "world-audit/report/report_assets.hpp"
#include "world-audit/report/report_data.hpp"
#include "tool-support/thumbnail_atlas.hpp"
#include "quillfen/audit/world_summary.hpp"

namespace quillfen::world {
namespace {

namespace fs = std::filesystem;
using testing::read_file_bytes;
using testing::TempDir;

// Runs write_report into a temporary folder and checks what lands under its report subfolder. It
// covers the embedded page files against QUILLFEN_REPORT_SOURCE_DIR byte for byte, the page's
// script tags, and thumbnail atlases and their PNG size. It also covers the removal of stale atlas
// and image files and the refusal to touch any file named as a DAT. Fixture builds a one-landblock
// world and its summary, and inputs() bundles them with a version string and the full-size images
// flag. text_of reads a written file as text for substring checks.
std::string text_of(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// `count` decoded surfaces used by one landblock, each with its thumbnail sampled.
struct Fixture {
  WorldAudit world;
  WorldSummary summary;
  // These names are placeholders; some tests point them at files inside the report folder to check
  // they are never removed or overwritten.
  AuditedPaths paths{"portal.dat", "cell.dat"};
  tool::ThumbnailStore thumbnails;

  // Surface i has id 0x08000000 + i and a 4x4 RGBA image of 64 bytes, each equal to i cast to a
  // byte.
  explicit Fixture(std::size_t count) : thumbnails(count) {
    AuditedLandblock landblock{0xA9B4, {}};
    for (std::uint32_t i = 0; i < count; ++i) {
      audit::SurfaceAudit audit;
      audit.id = 0x08000000 + i;
      audit.category = SurfaceCategory::Stone;
      audit.width = audit.height = 4;
      world.surfaces.push_back({0x08000000 + i, audit, std::nullopt, "", {0xA9B4}});
      landblock.surfaces.push_back(i);
      audit::SurfaceImage image;
      image.image = {4, 4, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(i))};
      thumbnails.sample(i, image);
    }
    world.landblocks.push_back(landblock);
    // The summary is computed only after every surface and the landblock are in place.
    summary = summarize(world);
  }

  // The last argument is the full-size images flag; it defaults to off.
  ReportInputs inputs(bool images = false) { return {world, summary, paths, thumbnails, "0.0.1", images}; }
};

TEST(ReportWriter, WritesEveryPageFileAsItIsInTheSourceTree) {
  TempDir dir;
  Fixture fixture(3);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  const fs::path source = QUILLFEN_REPORT_SOURCE_DIR;
  std::set<std::string> in_source;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (entry.is_regular_file()) in_source.insert(fs::relative(entry.path(), source).generic_string());
  }
  std::set<std::string> embedded;
  for (const EmbeddedFile& asset : report_assets()) {
    embedded.insert(std::string(asset.path));
    EXPECT_EQ(read_file_bytes(dir / "report" / asset.path), read_file_bytes(source / asset.path)) << asset.path;
  }
  // Set equality fails both when a source file is not embedded and when an embedded asset has no
  // source file.
  EXPECT_EQ(embedded, in_source) << "every file of the report's source folder is built into the program";
}

TEST(ReportWriter, ThePageLoadsEveryScriptItIsGivenAndTheData) {
  TempDir dir;
  Fixture fixture(1);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  const std::string page = text_of(dir / "report" / "index.html");
  EXPECT_NE(page.find("<script src=\"report-data.js\"></script>"), std::string::npos);
  for (const EmbeddedFile& asset : report_assets()) {
    if (asset.path.ends_with(".js")) {
      EXPECT_NE(page.find(fmt::format("<script src=\"{}\"></script>", asset.path)), std::string::npos) << asset.path;
    }
  }
  // report-check.js is checked by name as well as through the asset loop.
  EXPECT_NE(page.find("<script src=\"report-check.js\"></script>"), std::string::npos);
  for (const char* name : {"report-data.js", "report-uses.js", "report-check.js", "material-map.png", "colour-map.png",
                           "thumbs/atlas-000.png"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / "report" / name)) << name;
  }
}

TEST(ReportWriter, WritesOneAtlasPer1024ThumbnailsAndReleasesThem) {
  TempDir dir;
  // One thumbnail more than an atlas holds forces a second atlas that contains a single thumbnail.
  Fixture fixture(tool::kThumbnailsPerAtlas + 1);
  ASSERT_EQ(fixture.thumbnails.size(), tool::kThumbnailsPerAtlas + 1);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  EXPECT_TRUE(fs::is_regular_file(dir / "report/thumbs/atlas-000.png"));
  EXPECT_TRUE(fs::is_regular_file(dir / "report/thumbs/atlas-001.png"));
  EXPECT_FALSE(fs::exists(dir / "report/thumbs/atlas-002.png"));
  // The store is empty after writing, so its thumbnails are not kept once the atlases are on disk.
  EXPECT_EQ(fixture.thumbnails.size(), 0u);
  const auto png = read_file_bytes(dir / "report/thumbs/atlas-001.png");
  ASSERT_GE(png.size(), 24u);
  // The header's width and height, big-endian at bytes 16 and 20: one row of cells.
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  // Even with one thumbnail, the second atlas is the full column count wide.
  EXPECT_EQ(be32(16), tool::kAtlasColumns * tool::kAtlasCell);
  EXPECT_EQ(be32(20), tool::kAtlasCell);
}

TEST(ReportWriter, AWorldWithNothingDecodedHasNoAtlas) {
  TempDir dir;
  Fixture fixture(0);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  EXPECT_TRUE(fs::is_regular_file(dir / "report/report-data.js"));
  // The thumbs folder is still created, but with no decoded surfaces it stays empty.
  EXPECT_TRUE(fs::is_empty(dir / "report/thumbs"));
  EXPECT_NE(text_of(dir / "report/report-data.js").find("\"atlases\": []"), std::string::npos);
}

TEST(ReportWriter, RemovesOnlyTheAtlasesAnEarlierLargerRunLeft) {
  TempDir dir;
  fs::create_directories(dir / "report/thumbs");
  // Only names of the form atlas-<digits>.png are stale candidates; the others must survive.
  for (const char* name : {"atlas-000.png", "atlas-001.png", "atlas-017.png", "atlas-1234.png", "atlas-x.png",
                           "atlas-002.png.bak", "notes.txt"}) {
    testing::write_file_bytes(dir / "report/thumbs" / name, std::vector<std::uint8_t>{1});
  }
  Fixture fixture(2);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "report/thumbs")) left.insert(entry.path().filename().string());
  // atlas-000.png remains because this two-thumbnail run writes it; atlas-001, atlas-017 and
  // atlas-1234 are removed.
  EXPECT_EQ(left, (std::set<std::string>{"atlas-000.png", "atlas-x.png", "atlas-002.png.bak", "notes.txt"}));
}

TEST(ReportWriter, NeverRemovesADatThatLooksLikeWhatAnEarlierRunLeft) {
  TempDir dir;
  const std::vector<std::uint8_t> dat_bytes{'D', 'A', 'T'};
  // Both names match what the cleanup would otherwise remove: this one-surface run writes only
  // atlas-000, and it has no surface 0x08FFFFFF.
  for (const char* name : {"report/thumbs/atlas-007.png", "report/images/0x08FFFFFF.png"}) {
    fs::create_directories((dir / name).parent_path());
    testing::write_file_bytes(dir / name, dat_bytes);
  }
  Fixture fixture(1);
  fixture.paths.portal_dat = dir / "report/thumbs/atlas-007.png";
  fixture.paths.cell_dat = dir / "report/images/0x08FFFFFF.png";
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  EXPECT_EQ(read_file_bytes(dir / "report/thumbs/atlas-007.png"), dat_bytes);
  EXPECT_EQ(read_file_bytes(dir / "report/images/0x08FFFFFF.png"), dat_bytes);
}

TEST(ReportWriter, TheDataSaysWhetherTheSurfacesAreThereAtFullSize) {
  TempDir dir;
  Fixture fixture(1);
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs()));
  // Without the images flag the data records no full-size folder.
  EXPECT_NE(text_of(dir / "report/report-data.js").find("\"images\": null,"), std::string::npos);
  fs::create_directories(dir / "report/images");
  testing::write_file_bytes(dir / "report/images/0x08000000.png", std::vector<std::uint8_t>{1});
  // The fixture's only surface is 0x08000000, so 0x08000009.png is a leftover.
  testing::write_file_bytes(dir / "report/images/0x08000009.png", std::vector<std::uint8_t>{1});
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs(true)));
  EXPECT_NE(text_of(dir / "report/report-data.js").find("\"images\": \"images\","), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "report/images/0x08000000.png"));
  EXPECT_FALSE(fs::exists(dir / "report/images/0x08000009.png")) << "not a surface of this world";
  ASSERT_TRUE(write_report(dir.path(), fixture.inputs(false)));
  // Turning the flag back off removes the whole images folder.
  EXPECT_FALSE(fs::exists(dir / "report/images")) << "a run without --images leaves none behind";
}

TEST(ReportWriter, NeverWritesOverADat) {
  TempDir dir;
  fs::create_directories(dir / "report");
  const std::vector<std::uint8_t> dat_bytes{'D', 'A', 'T'};
  testing::write_file_bytes(dir / "report/report-data.js", dat_bytes);
  Fixture fixture(1);
  // The cell DAT is the very file the writer would produce for the data.
  fixture.paths.cell_dat = dir / "report/report-data.js";
  const auto written = write_report(dir.path(), fixture.inputs());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("refusing to write"), std::string::npos) << written.error().message;
  EXPECT_EQ(read_file_bytes(dir / "report/report-data.js"), dat_bytes);
  // The clash is detected before any output, so even the page is missing.
  EXPECT_FALSE(fs::exists(dir / "report/index.html")) << "refused before anything is written";
}

TEST(ReportWriter, AFolderThatCannotBeMadeIsAnError) {
  TempDir dir;
  // A regular file named report blocks creating the report folder.
  testing::write_file_bytes(dir / "report", std::vector<std::uint8_t>{1});
  Fixture fixture(1);
  const auto written = write_report(dir.path(), fixture.inputs());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("create directory"), std::string::npos) << written.error().message;
}

}  // namespace
}  // namespace quillfen::world
