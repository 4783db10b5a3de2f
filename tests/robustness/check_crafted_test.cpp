// `quillfen check` on the crafted DAT pairs of the regression suite and on one made for
// it, each run capped at 20 s and 2 GB: it must end by itself, with status 0 or 1 and a
// complete check.json, or with status 2 and an "Error:" report, leaving the check.json of
// an earlier run as it was and no temporary file behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "robustness/crafted_worlds.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrevious = "previous";

ProcessResult run_check(const TempDir& dir, int jobs = 2) {
  const std::vector<std::string> args = {"check", "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                                         (dir / "cell.dat").string(), "--out", (dir / "out" / "check.json").string(),
                                         "--jobs", std::to_string(jobs)};
  return run_process(QUILLFEN_COMMAND, args, capped_process_options({}));
}

void expect_clean_end(const TempDir& dir, const ProcessResult& result) {
  ASSERT_FALSE(result.timed_out) << result.err.substr(0, 2000);
  ASSERT_TRUE(result.exit_status >= 0 && result.exit_status <= 2)
      << "status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  const std::string text = read_text(dir / "out" / "check.json");
  if (result.exit_status == 2) {
    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
    EXPECT_EQ(text, kPrevious);
  } else {
    EXPECT_TRUE(nlohmann::json::accept(text)) << text.substr(0, 2000);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"check.json"});
}

nlohmann::json check_json(const TempDir& dir) { return nlohmann::json::parse(read_text(dir / "out" / "check.json")); }

struct CraftedCase {
  const char* name;
  std::function<void(const fs::path&)> write_dats;
  bool needs_address_space_cap = false;  // see crafted_files_test.cpp
  std::function<void(const TempDir&, const ProcessResult&)> expect;
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

class CheckOnCraftedDats : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CheckOnCraftedDats, RunEndsCleanlyWithinTheCaps) {
#ifdef QUILLFEN_SANITIZED
  if (GetParam().needs_address_space_cap) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
#endif
  TempDir dir;
  GetParam().write_dats(dir.path());
  fs::create_directories(dir / "out");
  write_file_bytes(dir / "out" / "check.json",
                   std::span(reinterpret_cast<const std::uint8_t*>(kPrevious.data()), kPrevious.size()));
  const ProcessResult result = run_check(dir);
  expect_clean_end(dir, result);
  GetParam().expect(dir, result);
}

// A file whose bytes cannot be had is a finding like any record that does not read.
void expect_unreadable(const TempDir& dir, const ProcessResult& result, std::string_view id) {
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const nlohmann::json doc = check_json(dir);
  bool found = false;
  for (const auto& finding : doc["findings"]) {
    found = found || (finding["rule"] == "unreadable-record" && finding["id"] == id);
  }
  EXPECT_TRUE(found) << id << "\n" << doc.dump(2).substr(0, 3000);
}

// Every surface shares one expanding chain: the work budget pays for some, the check is
// redone on one thread once it is spent, and the rest are findings that name it.
void expect_budget_spent(const TempDir& dir, const ProcessResult& result) {
  ASSERT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("checking again on one thread"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("warn: the portal DAT's files cost more to read and expand than its work budget"),
            std::string::npos)
      << result.err;
  std::size_t refused = 0;
  const nlohmann::json doc = check_json(dir);
  for (const auto& finding : doc["findings"]) {
    if (finding["rule"] == "unreadable-record") ++refused;
  }
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, kSharedSurfaces);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckOnCraftedDats,
    ::testing::Values(
        CraftedCase{"LandblockInfoOfTwoGiB", write_landblock_info_of_two_gib, true,
                    [](const TempDir& dir, const ProcessResult& result) {
                      expect_unreadable(dir, result, "0xA9B4FFFE");
                    }},
        CraftedCase{"CompressedSurfaceDeclaringFourGiB", write_surface_declaring_four_gib, true,
                    [](const TempDir& dir, const ProcessResult& result) {
                      expect_unreadable(dir, result, "0x08000002");
                    }},
        CraftedCase{"SurfacesSharingOneExpandingChain", write_surfaces_sharing_one_chain, false, expect_budget_spent},
        CraftedCase{"LoopingChainsOfFourByteBlocks", write_looping_four_byte_blocks, false,
                    [](const TempDir& dir, const ProcessResult& result) {
                      for (const char* id : {"0x08000001", "0x08000002", "0x08000003"}) {
                        expect_unreadable(dir, result, id);
                      }
                    }},
        CraftedCase{"EveryLandblockReachingEveryBrokenSurface", write_landblocks_all_reaching_broken_surfaces, false,
                    [](const TempDir&, const ProcessResult& result) {
                      EXPECT_EQ(result.exit_status, 2);
                      EXPECT_NE(result.err.find("Error: the findings name more than 67108864 landblocks and "
                                                "surfaces in all, the most one run holds; check fewer landblocks at "
                                                "a time with --landblocks"),
                                std::string::npos)
                          << result.err;
                    }}),
    [](const auto& test) { return std::string(test.param.name); });

// Which lookups a spent budget refuses depends on how the threads meet; the findings must
// not.
TEST(CheckOnSpentBudget, TheDocumentIsTheSameWhateverTheJobs) {
  TempDir one;
  write_surfaces_sharing_one_chain(one.path());
  ASSERT_EQ(run_check(one, 1).exit_status, 1);
  TempDir three;
  write_surfaces_sharing_one_chain(three.path());
  const ProcessResult result = run_check(three, 3);
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const auto strip_paths = [](nlohmann::json doc) {
    doc.erase("portal_dat");
    doc.erase("cell_dat");
    return doc;
  };
  EXPECT_EQ(strip_paths(check_json(three)), strip_paths(check_json(one)));
}

}  // namespace
}  // namespace quillfen::testing
