// `quillfen check` on a spent work budget: the findings do not depend on the threads. Its
// runs on the crafted DAT pairs are in crafted_files_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "robustness/crafted_worlds.hpp"
#include "robustness/program_runs.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
using namespace check_run;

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
