// The real `quillfen` binary on the sample world: `quillfen check` finds its broken
// surfaces exactly as the rules predict, all reached from the town, and gates on them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillfen {
namespace {

using testing::TempDir;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real binary on the sample world: its broken surfaces are exactly the findings the
// rules predict, all reached from the town.
TEST(CheckSampleWorld, TheKnownFailuresAreFound) {
  TempDir dir;
  const std::string world = QUILLFEN_SAMPLE_WORLD_DIR;
  const auto result = testing::run_process(
      QUILLFEN_COMMAND, {"check", "--portal-dat", world + "/client_portal.dat", "--cell-dat",
                         world + "/client_cell_1.dat", "--out", (dir / "check.json").native()});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  const auto doc = nlohmann::json::parse(read_text(dir / "check.json"));
  std::vector<std::string> found;
  std::vector<std::string> duplicate_files;
  std::size_t duplicate_images = 0;
  for (const auto& f : doc["findings"]) {
    // The duplicates, apart: the images the sample world stores under several Texture ids,
    // and the palette it stores twice on purpose.
    if (f["rule"] == "duplicate-image") {
      ++duplicate_images;
      EXPECT_EQ(f["severity"], "warning");
      EXPECT_EQ(f["ids"][0], f["id"]);
      EXPECT_GE(f["ids"].size(), 2u);
      EXPECT_GT(f["wasted_bytes"].get<std::uint64_t>(), 0u);
      continue;
    }
    if (f["rule"] == "duplicate-file") {
      duplicate_files.push_back(f["severity"].get<std::string>() + " " + f["type"].get<std::string>() + " " +
                                f["ids"].dump());
      continue;
    }
    if (f["rule"] == "unreached") {
      EXPECT_EQ(f["id"], "0x04FFFFFD");  // the palette's copy: nothing names it
      continue;
    }
    std::string line = f["rule"].get<std::string>() + " " + f["severity"].get<std::string>() + " " +
                       f["type"].get<std::string>() + " " + f["id"].get<std::string>();
    if (f.contains("field")) line += " " + f["field"].get<std::string>() + " " + f["target"].get<std::string>();
    if (f.contains("message")) line += ": " + f["message"].get<std::string>();
    line += " " + f["landblocks"].dump();
    found.push_back(line);
  }
  const std::vector<std::string> expected{
      // faded-banner: its texture list is empty
      R"(empty-texture-list warning SurfaceTexture 0x05000181 ["0xA9B4"])",
      // old-tapestry: its P8 texture names a palette no file holds, and so does its surface
      R"(missing-reference error Texture 0x06000608 default_palette_id 0x04FFFFFE ["0xA9B4"])",
      R"(missing-reference warning Surface 0x08000182 orig_palette_id 0x04000608 ["0xA9B4"])",
      // weathered-sign: R5G6B5
      R"(unconvertible-texture error Texture 0x06000600: unsupported texture format R5G6B5 (code 23) ["0xA9B4"])",
      // cracked-tile: the file ends halfway through its pixels
      "unreadable-record error Texture 0x0600060C: not enough bytes in reader (While parsing field 'source_data' in "
      R"(Texture) ["0xA9B4"])",
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(duplicate_images, 41u);
  EXPECT_EQ(doc["counts"]["duplicate-image"], 41);
  EXPECT_EQ(duplicate_files.size(), 1u);
  EXPECT_EQ(doc["counts"]["duplicate-file"], 1);
  if (!duplicate_files.empty()) {
    EXPECT_EQ(duplicate_files[0].rfind("info Palette [\"0x04", 0), 0u) << duplicate_files[0];
    EXPECT_NE(duplicate_files[0].find("\"0x04FFFFFD\"]"), std::string::npos) << duplicate_files[0];
  }
  EXPECT_EQ(doc["counts"]["unreached"], 1);
  EXPECT_EQ(doc["landblock_count"], 121);
}

TEST(CheckSampleWorld, QuietWithFailOnWarningShowsTheErrorsOnly) {
  const std::string world = QUILLFEN_SAMPLE_WORLD_DIR;
  const std::vector<std::string> args{"check", "--portal-dat", world + "/client_portal.dat",
                                      "--cell-dat", world + "/client_cell_1.dat", "--fail-on", "warning", "--quiet"};
  const auto result = testing::run_process(QUILLFEN_COMMAND, args);
  EXPECT_EQ(result.exit_status, 1);
  // Only the errors, each once.
  EXPECT_EQ(result.err,
            "missing-reference:\n"
            "  error: Texture 0x06000608 default_palette_id names 0x04FFFFFE, which the portal DAT does not hold "
            "(landblock 0xA9B4)\n"
            "unconvertible-texture:\n"
            "  error: Texture 0x06000600 cannot be converted: unsupported texture format R5G6B5 (code 23) "
            "(landblock 0xA9B4)\n"
            "unreadable-record:\n"
            "  error: Texture 0x0600060C cannot be read: not enough bytes in reader (While parsing field "
            "'source_data' in Texture) (landblock 0xA9B4)\n");
}

}  // namespace
}  // namespace quillfen
