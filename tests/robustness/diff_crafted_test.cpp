// quillfen diff on hostile pairs: each crafted DAT pair of the suite against the small
// world and against itself, and damaged copies of the small world against the original,
// each run capped at 20 s and 2 GB. It must end by itself: status 0 or 1 with both
// documents complete, or 2 with an "Error:" report and no document left half written;
// the DATs untouched and no temporary file behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "robustness/crafted_worlds.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrevious = "previous";

void write_world(const fs::path& dir, const DatImages& images) {
  fs::create_directories(dir);
  write_file_bytes(dir / "portal.dat", images.portal);
  write_file_bytes(dir / "cell.dat", images.cell);
}

ProcessResult run_diff(const TempDir& dir, const fs::path& old_dir, const fs::path& new_dir) {
  fs::create_directories(dir / "out");
  for (const char* name : {"diff.json", "diff.md"}) {
    write_file_bytes(dir / "out" / name,
                     std::span(reinterpret_cast<const std::uint8_t*>(kPrevious.data()), kPrevious.size()));
  }
  const std::vector<std::string> args = {"diff",
                                         "--old-portal", (old_dir / "portal.dat").string(),
                                         "--old-cell", (old_dir / "cell.dat").string(),
                                         "--new-portal", (new_dir / "portal.dat").string(),
                                         "--new-cell", (new_dir / "cell.dat").string(),
                                         "--out-dir", (dir / "out").string(),
                                         "--jobs", "2", "--html"};
  return run_process(QUILLFEN_COMMAND, args, capped_process_options({}));
}

void expect_clean_end(const TempDir& dir, const ProcessResult& result) {
  ASSERT_FALSE(result.timed_out) << result.err.substr(0, 2000);
  ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1 || result.exit_status == 2)
      << "status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  const std::string json = read_text(dir / "out" / "diff.json");
  const std::string notes = read_text(dir / "out" / "diff.md");
  if (result.exit_status == 2) {
    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
    EXPECT_TRUE(json == kPrevious || nlohmann::json::accept(json));
  } else {
    ASSERT_TRUE(nlohmann::json::accept(json)) << json.substr(0, 200);
    EXPECT_TRUE(notes.starts_with("# Patch notes\n")) << notes.substr(0, 200);
    // Status 1 exactly when some level lists something.
    const auto doc = nlohmann::json::parse(json);
    bool listed = !doc["surfaces"].empty() || !doc["landblocks"].empty();
    for (const char* dat : {"portal", "cell"}) {
      for (const char* change : {"added", "removed", "changed"}) listed = listed || !doc["files"][dat][change].empty();
    }
    EXPECT_EQ(listed, result.exit_status == 1) << result.err;
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".") || name.find(".tmp") != std::string::npos) << entry.path();
  }
}

struct CraftedCase {
  const char* name;
  std::function<void(const fs::path&)> write_dats;
  bool needs_address_space_cap = false;  // see crafted_files_test.cpp
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

class DiffOnCraftedPairs : public ::testing::TestWithParam<CraftedCase> {
 protected:
  void SetUp() override {
#ifdef QUILLFEN_SANITIZED
    if (GetParam().needs_address_space_cap) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
#endif
    write_world(dir_ / "small", small_world());
    fs::create_directories(dir_ / "crafted");
    GetParam().write_dats(dir_ / "crafted");
  }
  TempDir dir_;
};

TEST_P(DiffOnCraftedPairs, AgainstTheSmallWorldEndsCleanly) {
  expect_clean_end(dir_, run_diff(dir_, dir_ / "small", dir_ / "crafted"));
}

TEST_P(DiffOnCraftedPairs, TheSmallWorldAgainstItEndsCleanly) {
  expect_clean_end(dir_, run_diff(dir_, dir_ / "crafted", dir_ / "small"));
}

TEST_P(DiffOnCraftedPairs, AgainstItselfEndsCleanly) {
  const ProcessResult result = run_diff(dir_, dir_ / "crafted", dir_ / "crafted");
  expect_clean_end(dir_, result);
  // Whatever a file gives on one side, error or bytes, it gives on the other.
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiffOnCraftedPairs,
    ::testing::Values(CraftedCase{"LandblockInfoOfTwoGiB", write_landblock_info_of_two_gib, true},
                      CraftedCase{"CompressedSurfaceDeclaringFourGiB", write_surface_declaring_four_gib, true},
                      CraftedCase{"SurfacesSharingOneExpandingChain", write_surfaces_sharing_one_chain},
                      CraftedCase{"LoopingChainsOfFourByteBlocks", write_looping_four_byte_blocks}),
    [](const auto& test) { return std::string(test.param.name); });

// The small world with bits flipped, against the original: whatever the damage hits.
TEST(DiffOnDamagedWorlds, EveryFlippedCopyEndsCleanly) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 6; ++round) {
    TempDir dir;
    write_world(dir / "small", small_world());
    DatImages damaged = small_world();
    flip_bits(round % 2 == 0 ? damaged.portal : damaged.cell, rng, 40);
    write_world(dir / "damaged", damaged);
    expect_clean_end(dir, run_diff(dir, dir / "small", dir / "damaged"));
  }
}

}  // namespace
}  // namespace quillfen::testing
