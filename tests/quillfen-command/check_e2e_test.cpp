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
  for (const auto& f : doc["findings"]) {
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
  EXPECT_EQ(doc["counts"]["unreached"], 0);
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
