// quillfen diff on damaged copies of the small world against the original, each run
// capped at 20 s and 2 GB: it must end by itself, status 0 or 1 with both documents
// complete, or 2 with an "Error:" report and no document left half written; the DATs
// untouched and no temporary file behind. Its runs on the crafted pairs are in
// crafted_files_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "robustness/crafted_worlds.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/program_runs.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
using namespace diff_run;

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
