// The report's full-size images: their names, the writer as the decode workers use it
// (many threads, a surface written again, failures reported in id order), and what an
// earlier run left, with the DATs never written or removed.
#include "world-audit/report/surface_images.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <set>
#include <string>

#include "support/temp_dir.hpp"
#include "world-audit/report/png_read.hpp"

namespace quillfen::world {
namespace {

namespace fs = std::filesystem;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

TEST(SurfaceImageNames, AreTheIdAsTheDocumentsWriteIt) {
  EXPECT_EQ(surface_image_path(0x08000123), "images/0x08000123.png");
  EXPECT_EQ(surface_image_path(0), "images/0x00000000.png");
  EXPECT_EQ(surface_image_id("0x08000123.png"), 0x08000123u);
  EXPECT_EQ(surface_image_id("0xFFFFFFFF.png"), 0xFFFFFFFFu);
  for (const char* name : {"0x0800012.png", "0x080001234.png", "0x0800012a.png", "0X08000123.png", "0x08000123.PNG",
                           "0x08000123.png.tmp", "08000123.png", "0x0800012G.png", "0x+8000123.png", "atlas-000.png",
                           ""}) {
    EXPECT_EQ(surface_image_id(name), std::nullopt) << name;
  }
}

audit::SurfaceImage checker(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
  audit::SurfaceImage surface;
  surface.image.width = width;
  surface.image.height = height;
  surface.image.pixels.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < surface.image.pixels.size(); ++i) {
    surface.image.pixels[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  surface.texture_id = 0x06000000u + seed;
  return surface;
}

audit::SurfaceAudit record(std::uint32_t id) {
  audit::SurfaceAudit audit;
  audit.id = id;
  audit.category = SurfaceCategory::Wood;
  return audit;
}

// Surface n of the writer tests: its id and an image of its own size and pixels.
std::uint32_t id_of(std::size_t n) { return 0x08000000 + static_cast<std::uint32_t>(n); }
audit::SurfaceImage image_of(std::size_t n) {
  const auto small = static_cast<std::uint32_t>(n % 45);
  return checker(1 + small % 9, 1 + small % 5, static_cast<std::uint8_t>(n));
}

// A world of `count` surfaces 0x08000000.., each decoded unless `failed` says not.
WorldAudit world_of(std::size_t count, const std::set<std::size_t>& failed = {}) {
  WorldAudit world;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t id = id_of(i);
    AuditedSurface surface{id, std::nullopt, std::nullopt, "", {}};
    if (failed.contains(i)) {
      surface.failure = "broken";
    } else {
      surface.audit = record(id);
    }
    world.surfaces.push_back(surface);
  }
  return world;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(SurfaceImageWriter, WritesEachSurfaceFromManyThreadsAsDecodedWithItsRecords) {
  TempDir dir;
  fs::create_directories(dir / "report/images");
  constexpr std::size_t kSurfaces = 300;
  SurfaceImageWriter writer(dir / "report", {"portal.dat", "cell.dat"}, kSurfaces);
  const OnImage hook = writer.writer();
  tbb::parallel_for(std::size_t{0}, kSurfaces, [&](std::size_t n) { hook(n, record(id_of(n)), image_of(n)); });
  EXPECT_TRUE(writer.result(world_of(kSurfaces)));
  EXPECT_EQ(names_in(dir / "report/images").size(), kSurfaces) << "no temporary file is left";
  for (std::size_t n = 0; n < kSurfaces; n += 37) {
    const audit::SurfaceImage expected = image_of(n);
    testing::ReadPng png = testing::read_png(dir / "report" / surface_image_path(id_of(n)));
    EXPECT_EQ(png.width, expected.image.width);
    EXPECT_EQ(png.height, expected.image.height);
    EXPECT_EQ(png.rgba, expected.image.pixels) << n;
    EXPECT_EQ(png.text["Surface"], fmt::format("0x{:08X}", id_of(n)));
    EXPECT_EQ(png.text["Category"], "Wood");
    EXPECT_EQ(png.text["Texture"], fmt::format("0x{:08X}", 0x06000000 + (n & 0xFF)));
    EXPECT_EQ(png.text["Palette"], "none");
  }
}

TEST(SurfaceImageWriter, ASurfaceWrittenAgainKeepsItsLastImage) {
  TempDir dir;
  fs::create_directories(dir / "report/images");
  SurfaceImageWriter writer(dir / "report", {"portal.dat", "cell.dat"}, 2);
  writer.write(1, record(0x08000001), checker(4, 4, 1));
  writer.write(1, record(0x08000001), checker(2, 3, 9));
  const testing::ReadPng png = testing::read_png(dir / "report/images/0x08000001.png");
  EXPECT_EQ(png.rgba, checker(2, 3, 9).image.pixels);
}

TEST(SurfaceImageWriter, ReportsTheFirstFailureInIdOrderAmongTheDecodedSurfaces) {
  TempDir dir;
  // No images/ folder: every write fails.
  SurfaceImageWriter writer(dir / "report", {"portal.dat", "cell.dat"}, 4);
  for (const std::size_t n : {3, 2, 0}) writer.write(n, record(id_of(n)), checker(2, 2, 0));
  // Surface 0 failed to write but the budget's replay refused it afterwards: its file is
  // stale whatever happened, so the error is surface 2's.
  const auto result = writer.result(world_of(4, {0}));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("0x08000002.png"), std::string::npos) << result.error().message;
  EXPECT_TRUE(writer.result(world_of(4, {0, 2, 3})));
}

TEST(SurfaceImageWriter, NeverWritesOverADat) {
  TempDir dir;
  fs::create_directories(dir / "report/images");
  const std::vector<std::uint8_t> dat{'D', 'A', 'T'};
  write_file_bytes(dir / "report/images/0x08000001.png", dat);
  SurfaceImageWriter writer(dir / "report", {"portal.dat", dir / "report/images/0x08000001.png"}, 2);
  writer.write(1, record(0x08000001), checker(2, 2, 0));
  const auto result = writer.result(world_of(2));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("refusing to write"), std::string::npos) << result.error().message;
  EXPECT_EQ(read_file_bytes(dir / "report/images/0x08000001.png"), dat);
}

TEST(StaleImages, GoUnlessTheyAreOfASurfaceThisRunDecodedAndNothingElseGoes) {
  TempDir dir;
  const fs::path images = dir / "report/images";
  fs::create_directories(images);
  const std::vector<std::uint8_t> byte{1};
  for (const char* name : {"0x08000000.png", "0x08000001.png", "0x08000002.png", "0x08FFFFFF.png", "0x0800000a.png",
                           "notes.txt", "0x08000003.png.tmp"}) {
    write_file_bytes(images / name, byte);
  }
  fs::create_directories(images / "0x08000009.png");  // a folder with an image's name stays
  // A DAT with the name of an image of an earlier run is read, never removed.
  write_file_bytes(images / "0x08AAAAAA.png", byte);
  const tool::DatPaths dats{images / "0x08AAAAAA.png", "cell.dat"};

  remove_stale_images(dir / "report", world_of(2, {1}), true, dats);
  EXPECT_EQ(names_in(images), (std::set<std::string>{"0x08000000.png", "0x0800000a.png", "notes.txt",
                                                     "0x08000003.png.tmp", "0x08000009.png", "0x08AAAAAA.png"}));

  // Without --images every image goes, and the folder stays only for what else it holds.
  remove_stale_images(dir / "report", world_of(2), false, dats);
  EXPECT_EQ(names_in(images), (std::set<std::string>{"0x0800000a.png", "notes.txt", "0x08000003.png.tmp",
                                                     "0x08000009.png", "0x08AAAAAA.png"}));
  const fs::path other = dir / "other/report/images";
  fs::create_directories(other);
  write_file_bytes(other / "0x08000000.png", byte);
  remove_stale_images(dir / "other/report", world_of(1), false, dats);
  EXPECT_FALSE(fs::exists(other)) << "a folder of images only goes with them";
  remove_stale_images(dir / "none/report", world_of(1), false, dats);  // no folder: nothing to do
}

}  // namespace
}  // namespace quillfen::world
