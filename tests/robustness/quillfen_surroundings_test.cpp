// The `quillfen` command on the small world, with a console that cannot be written and on
// a spent work budget, each run of the real binary capped at 20 s and 2 GB. Its runs on
// damaged and crafted DAT pairs are in crafted_files_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "robustness/crafted_worlds.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/program_runs.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
using namespace quillfen_run;

// The undamaged world works: the damage above is measured against runs that succeed.
TEST(QuillfenOnTheSmallWorld, EverySubcommandSucceeds) {
  TempDir dir;
  write_images(dir.path(), small_world());
  EXPECT_EQ(run_quillfen(dir, {"ls"}).exit_status, 0);
  EXPECT_EQ(run_quillfen(dir, {"show", "0x08000001", "--resolve"}).exit_status, 0);
  const ProcessResult exported = run_quillfen(dir, {"export", "--out-dir", (dir / "out").string()});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  EXPECT_EQ(nlohmann::json::parse(read_text(dir / "out" / "index.json"))["surfaces"].size(), 4u);
}

class QuillfenWithUnwritableStandardError : public ::testing::TestWithParam<StreamTarget> {};

// The console is only the run's log: an export whose standard error cannot be written
// completes with the same files.
TEST_P(QuillfenWithUnwritableStandardError, ExportCompletesWithTheSameIndex) {
  TempDir dir;
  write_images(dir.path(), small_world());
  const std::vector<std::string> export_args{"export", "--out-dir", (dir / "out").string(), "--textures", "all"};
  const ProcessResult reference = run_quillfen(dir, export_args);
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const std::string index = read_text(dir / "out" / "index.json");
  fs::remove_all(dir / "out");
  ToolRunOptions options;
  options.stderr_target = GetParam();
  std::vector<std::string> all{"export", "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                               (dir / "cell.dat").string()};
  all.insert(all.end(), export_args.begin() + 1, export_args.end());
  const ProcessResult result = run_process(QUILLFEN_COMMAND, all, capped_process_options(options));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_text(dir / "out" / "index.json"), index);
}

INSTANTIATE_TEST_SUITE_P(Streams, QuillfenWithUnwritableStandardError,
                         ::testing::Values(StreamTarget::Closed, StreamTarget::DevFull, StreamTarget::BrokenPipe),
                         [](const auto& test) {
                           switch (test.param) {
                             case StreamTarget::Closed: return std::string("Closed");
                             case StreamTarget::DevFull: return std::string("Full");
                             default: return std::string("ReaderGone");
                           }
                         });

// A spent work budget refuses lookups in an order that depends on the threads; the files
// written must not.
TEST(QuillfenOnSpentBudget, ExportIsTheSameWhateverTheJobs) {
  std::vector<std::string> listings;
  for (const int jobs : {1, 3}) {
    TempDir dir;
    write_surfaces_sharing_one_chain(dir.path());
    const ProcessResult result =
        run_quillfen(dir, {"export", "--out-dir", (dir / "out").string(), "--jobs", std::to_string(jobs)});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    listings.push_back(read_text(dir / "out" / "index.json"));
  }
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_NE(listings[0].find("work budget"), std::string::npos);
}

}  // namespace
}  // namespace quillfen::testing
