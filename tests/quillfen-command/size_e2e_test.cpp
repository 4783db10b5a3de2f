// The real `quillfen size` on the sample world: the town's costs, the document on
// standard output and in --out alike whatever --jobs says, and the exit statuses.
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

// Reads the whole file in binary mode, so the text can be compared byte for byte with what the
// command wrote to standard output.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The subcommand and the two sample-world DAT paths come first, then the caller's options in their
// given order.
std::vector<std::string> world_args(std::vector<std::string> rest) {
  const std::string world = QUILLFEN_SAMPLE_WORLD_DIR;
  std::vector<std::string> args{"size", "--portal-dat", world + "/client_portal.dat", "--cell-dat",
                                world + "/client_cell_1.dat"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

TEST(SizeSampleWorld, TheDocumentIsTheSameOnAnyNumberOfThreads) {
  TempDir dir;
  // The one-thread run prints the JSON on standard output. The two-thread run writes it to a file
  // under a "sub" directory that does not exist yet, so the command has to create it. That file
  // must match the first run's output exactly.
  const auto one = testing::run_process(QUILLFEN_COMMAND, world_args({"--json", "--jobs", "1"}));
  ASSERT_EQ(one.exit_status, 0) << one.err;
  const auto two = testing::run_process(QUILLFEN_COMMAND,
                                        world_args({"--jobs", "2", "--out", (dir / "sub" / "size.json").native()}));
  ASSERT_EQ(two.exit_status, 0) << two.err;
  EXPECT_EQ(read_text(dir / "sub" / "size.json"), one.out);
  // Writing to --out is reported on standard error, not on standard output.
  EXPECT_NE(two.err.find("Wrote sizes: "), std::string::npos) << two.err;

  const auto doc = nlohmann::json::parse(one.out);
  const auto& landblocks = doc["landblocks"];
  ASSERT_EQ(landblocks.size(), 121u);
  EXPECT_EQ(doc["totals"]["landblocks"], 121);
  // These accumulate each row's counts so they can be checked against the document's totals.
  std::uint64_t cell_bytes = 0;
  std::uint64_t placements = 0;
  std::uint64_t triangles = 0;
  for (const auto& row : landblocks) {
    triangles += row["triangles"].get<std::uint64_t>();
    cell_bytes += row["cell_bytes"].get<std::uint64_t>();
    placements += row["placements"].get<std::uint64_t>();
    // The exclusive texture memory of a row fits within its texture memory, which fits within the
    // world's total.
    EXPECT_LE(row["exclusive_texture_memory"], row["texture_memory"]);
    EXPECT_LE(row["texture_memory"], doc["totals"]["texture_memory"]);
  }
  EXPECT_EQ(doc["totals"]["cell_bytes"], cell_bytes);
  EXPECT_EQ(doc["totals"]["placements"], placements);
  EXPECT_EQ(doc["totals"]["triangles"], triangles);
  // There are 121 LandblockInfo files, one for each landblock row.
  EXPECT_EQ(doc["by_type"]["cell"]["types"]["LandblockInfo"]["files"], 121);

  // The town is the one landblock with textures of its own, and its three broken ones.
  const auto town = std::find_if(landblocks.begin(), landblocks.end(),
                                 [](const nlohmann::json& row) { return row["landblock"] == "0xA9B4"; });
  ASSERT_NE(town, landblocks.end());
  EXPECT_GT((*town)["exclusive_texture_memory"].get<std::uint64_t>(), 0u);
  std::vector<std::string> failed;
  // The ids are collected in document order, so the comparison also checks that the document lists
  // them in ascending order.
  for (const auto& texture : (*town)["failed_textures"]) failed.push_back(texture["id"]);
  EXPECT_EQ(failed, (std::vector<std::string>{"0x06000600", "0x06000608", "0x0600060C"}));
  // The world's count of failed textures equals the town's own three.
  EXPECT_EQ(doc["totals"]["failed_textures"], 3);
}

TEST(SizeSampleWorld, TheTableShowsTheTopLandblocksThenTheTotal) {
  // --top 3 asks for more rows than the two selected landblocks, so the table holds only those
  // two.
  const auto result = testing::run_process(QUILLFEN_COMMAND, world_args({"--top", "3", "--landblocks", "A9B4,A9B5"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << result.out;  // header, two landblocks, total
  // rfind(prefix, 0) returns 0 only when the line starts with the prefix.
  EXPECT_EQ(lines[0].rfind("LANDBLOCK\tTEX%\tTEXTURE MEM\t", 0), 0u) << lines[0];
  // The town, with its own textures, comes before 0xA9B4's neighbour.
  EXPECT_EQ(lines[1].rfind("0xA9B4\t", 0), 0u) << lines[1];
  // The percentages are measured against the selected landblocks, so the TOTAL row shows 100.0%.
  EXPECT_EQ(lines[3].rfind("TOTAL\t100.0%\t", 0), 0u) << lines[3];
}

TEST(SizeSampleWorld, ExitStatusesSayWhatWentWrong) {
  // A --top that is not a number is a usage error, which gives status 2.
  EXPECT_EQ(testing::run_process(QUILLFEN_COMMAND, world_args({"--top", "x"})).exit_status, 2);
  // DAT files that cannot be opened give status 1, and the error names the portal path.
  const auto missing = testing::run_process(QUILLFEN_COMMAND, {"size", "--portal-dat", "/nonexistent/portal.dat",
                                                               "--cell-dat", "/nonexistent/cell.dat"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_NE(missing.err.find("/nonexistent/portal.dat"), std::string::npos) << missing.err;
  const std::string world = QUILLFEN_SAMPLE_WORLD_DIR;
  // An --out that names the cell DAT itself is refused with status 1.
  const auto onto_dat = testing::run_process(QUILLFEN_COMMAND, world_args({"--out", world + "/client_cell_1.dat"}));
  EXPECT_EQ(onto_dat.exit_status, 1);
}

}  // namespace
}  // namespace quillfen
