// quillfen-world-audit --costs as a separate process on the small sample world: its
// costs.json is byte for byte what `quillfen size --out` writes, on any number of
// threads, and without --costs every output is what it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::world {
namespace {

using testing::ProcessResult;
using testing::read_file_bytes;
using testing::run_process;
using testing::TempDir;

// The tool, the command and the sample world's directory come from preprocessor definitions made
// when the tests are built.
const std::string kWorldAudit = QUILLFEN_WORLD_AUDIT_TOOL;
const std::string kCommand = QUILLFEN_COMMAND;
const std::filesystem::path kWorld = QUILLFEN_SAMPLE_WORLD_DIR;
const std::string kPortal = (kWorld / "client_portal.dat").string();
const std::string kCell = (kWorld / "client_cell_1.dat").string();

// Runs the world-audit tool on the sample portal and cell DATs, writing into `out` with --quiet,
// and appends the caller's options after the fixed ones.
ProcessResult world_audit(const std::filesystem::path& out, std::vector<std::string> args) {
  std::vector<std::string> all{"--portal-dat", kPortal, "--cell-dat", kCell, "--out-dir", out.string(), "--quiet"};
  all.insert(all.end(), args.begin(), args.end());
  return run_process(kWorldAudit, all);
}

std::string text_of(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A run with the costs and one without, both with the report and the check.
class WorldCostsE2eTest : public ::testing::Test {
 protected:
  // Both runs happen once for the whole suite, and every test reads their outputs. They use two
  // threads, so the one-thread run below compares different thread counts.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    with_ = world_audit(with(), {"--html", "--check", "--costs", "--jobs", "2"});
    without_ = world_audit(without(), {"--html", "--check", "--jobs", "2"});
  }
  // Resetting the pointer deletes the TempDir, and the directory holding both runs' outputs goes
  // with it.
  static void TearDownTestSuite() { dir_.reset(); }
  static std::filesystem::path with() { return dir_->path() / "with"; }
  static std::filesystem::path without() { return dir_->path() / "without"; }

  // static inline lets the suite-level setup keep state without definitions outside the class.
  static inline std::unique_ptr<TempDir> dir_;
  static inline ProcessResult with_;
  static inline ProcessResult without_;
};

// costs.json must equal, byte for byte, what the separate `size` command writes for the same DATs.
// The costs script must also be more than the null placeholder.
TEST_F(WorldCostsE2eTest, CostsJsonIsTheSizeDocument) {
  ASSERT_EQ(with_.exit_status, 0) << with_.err;
  // The size document goes beside the two runs, inside the suite's temporary directory, so it is
  // removed with them.
  const auto size_out = dir_->path() / "size.json";
  const ProcessResult size =
      run_process(kCommand, {"size", "--portal-dat", kPortal, "--cell-dat", kCell, "--out", size_out.string()});
  ASSERT_EQ(size.exit_status, 0) << size.err;
  EXPECT_EQ(read_file_bytes(with() / "costs.json"), read_file_bytes(size_out));
  EXPECT_NE(text_of(with() / "report" / "report-costs.js"), "window.quillfenCosts = null;\n");
}

// A third run, on one thread and without --check, must still write the same costs.json as the
// two-thread run.
TEST_F(WorldCostsE2eTest, OneThreadWritesTheSameCosts) {
  const auto one = dir_->path() / "one-thread";
  const ProcessResult run = world_audit(one, {"--html", "--costs", "--jobs", "1"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(read_file_bytes(one / "costs.json"), read_file_bytes(with() / "costs.json"));
}

// The run without --costs writes no costs.json, and its report-costs.js holds null. Every listed
// output must still match the --costs run byte for byte.
TEST_F(WorldCostsE2eTest, WithoutCostsEveryOtherOutputIsTheSame) {
  ASSERT_EQ(with_.exit_status, 0) << with_.err;
  ASSERT_EQ(without_.exit_status, 0) << without_.err;
  EXPECT_FALSE(std::filesystem::exists(without() / "costs.json"));
  EXPECT_EQ(text_of(without() / "report" / "report-costs.js"), "window.quillfenCosts = null;\n");
  for (const char* name : {"world.json", "surfaces.json", "warnings.json", "material-map.png", "colour-map.png",
                           "check.json", "report/report-data.js", "report/report-uses.js", "report/report-check.js",
                           "report/index.html"}) {
    EXPECT_EQ(read_file_bytes(with() / name), read_file_bytes(without() / name)) << name;
  }
}

}  // namespace
}  // namespace quillfen::world
