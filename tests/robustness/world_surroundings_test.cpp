// The whole-world audit in the hostile surroundings of the single tool's suite and on a
// spent work budget, each run capped at 20 s of processor time (more for sanitizer
// builds) and 2 GB: it must end by itself with status 0 or 1, an "Error:" report on 1, and
// each of its outputs either complete or the one an earlier run left, with no temporary
// file behind. Its runs on crafted DATs are in crafted_files_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/utils.hpp"
#include "quillfen/dat/work_budget.hpp"
#include "robustness/crafted_dat.hpp"
#include "robustness/crafted_worlds.hpp"
#include "robustness/program_runs.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
using namespace world_run;

void write_small_world(const TempDir& dir) {
  write_file_bytes(dir / "portal.dat", small_world().portal);
  write_file_bytes(dir / "cell.dat", small_world().cell);
}

// The outputs of the small world's audit with a working console, to compare against.
std::vector<std::string> outputs_of(const TempDir& dir) {
  std::vector<std::string> texts;
  for (const std::string_view name : kOutputs) {
    std::string text = read_text(dir / "out" / name);
    for (std::size_t at = 0; (at = text.find(dir.path().string(), at)) != std::string::npos;) {
      text.replace(at, dir.path().string().size(), "DIR");
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// Which lookups a spent budget refuses depends on how the threads meet; the outputs must not.
TEST(WorldOnSpentBudget, OutputsAreTheSameWhateverTheJobs) {
  TempDir one;
  write_surfaces_sharing_one_chain(one.path());
  const ProcessResult single = run_world(one, {}, 1);
  ASSERT_EQ(single.exit_status, 0) << single.err << "after " << single.cpu_seconds << " s of processor time";
  TempDir three;
  write_surfaces_sharing_one_chain(three.path());
  const ProcessResult result = run_world(three, {}, 3);
  ASSERT_EQ(result.exit_status, 0) << result.err << "after " << result.cpu_seconds << " s of processor time";
  EXPECT_EQ(outputs_of(three), outputs_of(one));
}

struct StreamCase {
  const char* name;
  StreamTarget target;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class WorldWithUnwritableStandardError : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WorldWithUnwritableStandardError, CompletesWithTheSameOutputs) {
  TempDir reference;
  write_small_world(reference);
  ASSERT_EQ(run_world(reference).exit_status, 0);

  TempDir dir;
  write_small_world(dir);
  place_previous_outputs(dir);
  ToolRunOptions options;
  options.stderr_target = GetParam().target;
  const ProcessResult result = run_world(dir, options);
  expect_clean_end(dir, result);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(outputs_of(dir), outputs_of(reference));
}

INSTANTIATE_TEST_SUITE_P(Streams, WorldWithUnwritableStandardError,
                         ::testing::Values(StreamCase{"Closed", StreamTarget::Closed},
                                           StreamCase{"Full", StreamTarget::DevFull},
                                           StreamCase{"ReaderGone", StreamTarget::BrokenPipe}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file size limit stands in for a full disk: whichever outputs pass it are replaced
// whole, the others keep what an earlier run left.
TEST(WorldOutputs, DiskFullLeavesEachOutputWholeOrAsItWas) {
  TempDir dir;
  write_small_world(dir);
  place_previous_outputs(dir);
  ToolRunOptions options;
  options.file_size_bytes = 512;
  const ProcessResult result = run_world(dir, options);
  expect_clean_end(dir, result);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace quillfen::testing
