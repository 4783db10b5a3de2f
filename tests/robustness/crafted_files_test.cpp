// Every program on the crafted DAT pairs, from one table: DATs built to cost as much as
// possible for their size (crafted_worlds.hpp) and damaged copies of the small world. A
// row writes its pair and says, program by program, whether the program runs on it and
// what it must make of it beyond a clean end (program_runs.hpp). Each run of the real
// binary is capped at 20 s of processor time (more for sanitizer builds) and 2 GB.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/utils.hpp"
#include "quillfen/dat/work_budget.hpp"
#include "robustness/crafted_dat.hpp"
#include "robustness/crafted_worlds.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/program_runs.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;

using ClassifyCheck = std::function<void(const TempDir&, const ToolRun&)>;
using RunCheck = std::function<void(const TempDir&, const ProcessResult&)>;

// A pair, and each program's column: absent, the program is not run on it; present, the
// run must end cleanly and then pass the check (an empty one asks for nothing more).
struct CraftedFile {
  std::string name;
  std::function<void(const fs::path&)> write_dats;
  // Shown only where an allocation can fail: sanitizer builds cap resident memory, not
  // address space, and their allocator ends the process instead of failing.
  bool needs_address_space_cap = false;
  std::optional<ClassifyCheck> classify = std::nullopt;  // surface-classify-audit
  std::optional<RunCheck> world = std::nullopt;          // quillfen-world-audit
  std::optional<RunCheck> check = std::nullopt;          // quillfen check
  bool diff = false;                      // quillfen diff against the small world and itself
  bool quillfen = false;                  // quillfen ls, show and export
};

void PrintTo(const CraftedFile& c, std::ostream* os) { *os << c.name; }

bool skipped_under_sanitizers([[maybe_unused]] const CraftedFile& file) {
#ifdef QUILLFEN_SANITIZED
  return file.needs_address_space_cap;
#else
  return false;
#endif
}

// ---- surface-classify-audit ----

// Exactly as many surfaces decode as the default budget pays for: the GfxObj is read
// once, then each surface costs its stored stream and its declared output.
void classify_shared_chain(const TempDir& dir, const ToolRun& run) {
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const std::uint64_t gfx_bytes = gfx_obj_listing(shared_surface_ids()).size();
  const Bytes stream = zeros_stream(kSharedOutput);
  const std::uint64_t per_surface = stream.size() + dat::utils::lrs_output_limit(stream);
  const std::uint64_t budget = dat::default_work_budget(fs::file_size(dir / "portal.dat"));
  ASSERT_EQ(budget, dat::kMinWorkBudget);
  const std::uint64_t affordable = (budget - gfx_bytes) / per_surface;
  const auto doc = classify_run::audit_json(dir);
  EXPECT_EQ(doc["total_surfaces"], affordable);
  // The discovery of the EnvCell's own surface ids adds none: they are among the 1000.
  std::size_t warnings = 0;
  for (std::size_t at = 0; (at = run.result.err.find("  warn: surface", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, kSharedSurfaces - affordable);
}

// Each looping chain is given up within a few of its blocks, not after the quarter of a
// billion that the 1 GiB file could hold.
void classify_only_the_solid_surface(const TempDir& dir, const ToolRun& run) {
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  EXPECT_EQ(classify_run::audit_json(dir)["total_surfaces"], 1);
  EXPECT_LT(run.result.cpu_seconds, kQuickRunCpuSeconds);
}

// ---- quillfen-world-audit ----

// Each unique surface is decoded once, but all of them share the chain: the portal's work
// budget pays for as many as the single tool decodes. Once it is spent the run is redone
// on one thread, so exactly those decode, whatever the number of workers.
void world_shared_chain(const TempDir& dir, const ProcessResult& result) {
  const std::uint64_t gfx_bytes = gfx_obj_listing(shared_surface_ids()).size();
  const Bytes stream = zeros_stream(kSharedOutput);
  const std::uint64_t per_surface = stream.size() + dat::utils::lrs_output_limit(stream);
  const std::uint64_t affordable = (dat::default_work_budget(fs::file_size(dir / "portal.dat")) - gfx_bytes) / per_surface;
  const auto doc = world_run::world_json(dir);
  EXPECT_EQ(doc["decoded"].get<std::uint64_t>(), affordable);
  EXPECT_EQ(doc["decoded"].get<std::uint64_t>() + doc["failed"].get<std::uint64_t>(), kSharedSurfaces);
  EXPECT_NE(result.err.find("auditing again on one thread"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("warn: the portal DAT's files cost more to read and expand than its work budget"),
            std::string::npos)
      << result.err;
}

// ---- quillfen check ----

// A file whose bytes cannot be had is a finding like any record that does not read.
void expect_unreadable(const TempDir& dir, const ProcessResult& result, std::string_view id) {
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const nlohmann::json doc = check_run::check_json(dir);
  bool found = false;
  for (const auto& finding : doc["findings"]) {
    found = found || (finding["rule"] == "unreadable-record" && finding["id"] == id);
  }
  EXPECT_TRUE(found) << id << "\n" << doc.dump(2).substr(0, 3000);
}

RunCheck unreadable(std::vector<std::string> ids) {
  return [wanted = std::move(ids)](const TempDir& dir, const ProcessResult& result) {
    for (const std::string& id : wanted) expect_unreadable(dir, result, id);
  };
}

// Every surface shares one expanding chain: the work budget pays for some, the check is
// redone on one thread once it is spent, and the rest are findings that name it.
void check_budget_spent(const TempDir& dir, const ProcessResult& result) {
  ASSERT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("checking again on one thread"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("warn: the portal DAT's files cost more to read and expand than its work budget"),
            std::string::npos)
      << result.err;
  std::size_t refused = 0;
  const nlohmann::json doc = check_run::check_json(dir);
  for (const auto& finding : doc["findings"]) {
    if (finding["rule"] == "unreadable-record") ++refused;
  }
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, kSharedSurfaces);
}

void check_refuses_too_many_findings(const TempDir&, const ProcessResult& result) {
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find("Error: the findings name more than 67108864 landblocks and surfaces in all, the most "
                            "one run holds; check fewer landblocks at a time with --landblocks"),
            std::string::npos)
      << result.err;
}

// ---- the table ----

// A record of the small world with a count or a size at its largest.
CraftedFile patched(std::string name, std::uint32_t id, std::size_t offset, std::uint32_t value) {
  return {.name = std::move(name),
          .write_dats =
              [=](const fs::path& dir) {
                quillfen_run::write_images(dir, build_world([&](std::uint32_t at, Bytes& bytes) {
                                             if (at == id) put_u32(bytes, offset, value);
                                           }));
              },
          .quillfen = true};
}

CraftedFile flipped(bool portal, int seed) {
  return {.name = fmt::format("{}BitsFlipped{}", portal ? "Portal" : "Cell", seed),
          .write_dats =
              [=](const fs::path& dir) {
                DatImages images = small_world();
                std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
                flip_bits(portal ? images.portal : images.cell, rng, 24);
                quillfen_run::write_images(dir, images);
              },
          .quillfen = true};
}

std::vector<CraftedFile> crafted_files() {
  using namespace world_ids;
  std::vector<CraftedFile> files = {
      {.name = "LandblockInfoOfTwoGiB",
       .write_dats = write_landblock_info_of_two_gib,
       .needs_address_space_cap = true,
       .classify =
           [](const TempDir& dir, const ToolRun& run) {
             ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
             EXPECT_GE(classify_run::audit_json(dir)["total_surfaces"], 1);  // the EnvCell's
           },
       .world = RunCheck{},
       .check = unreadable({"0xA9B4FFFE"}),
       .diff = true,
       .quillfen = true},
      {.name = "CompressedSurfaceDeclaringFourGiB",
       .write_dats = write_surface_declaring_four_gib,
       .needs_address_space_cap = true,
       .classify =
           [](const TempDir& dir, const ToolRun& run) {
             // The huge one may decode (as zeros) or warn; the run goes on either way.
             ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
             EXPECT_EQ(classify_run::audit_json(dir)["surfaces"][0]["did"], "0x08000001");
           },
       .world = [](const TempDir& dir,
                   const ProcessResult&) { EXPECT_GE(world_run::world_json(dir)["decoded"], 1); },
       .check = unreadable({"0x08000002"}),
       .diff = true,
       .quillfen = true},
      {.name = "SurfacesSharingOneExpandingChain",
       .write_dats = write_surfaces_sharing_one_chain,
       .classify = classify_shared_chain,
       .world = world_shared_chain,
       .check = check_budget_spent,
       .diff = true,
       .quillfen = true},
      {.name = "LoopingChainsOfFourByteBlocks",
       .write_dats = write_looping_four_byte_blocks,
       .classify = classify_only_the_solid_surface,
       .world =
           [](const TempDir& dir, const ProcessResult& result) {
             const auto doc = world_run::world_json(dir);
             EXPECT_EQ(doc["decoded"], 1);
             EXPECT_EQ(doc["failed"], 3);
             EXPECT_LT(result.cpu_seconds, kQuickRunCpuSeconds);
           },
       .check = unreadable({"0x08000001", "0x08000002", "0x08000003"}),
       .diff = true,
       .quillfen = true},
      {.name = "EveryLandblockReachingEveryBrokenSurface",
       .write_dats = write_landblocks_all_reaching_broken_surfaces,
       .check = check_refuses_too_many_findings},
      {.name = "SmallWorld",
       .write_dats = [](const fs::path& dir) { quillfen_run::write_images(dir, small_world()); },
       .quillfen = true},
      patched("Dxt1TextureWideAsCanBe", kDxt1Texture, 8, 0x7FFFFFFF),
      patched("RgbTextureLengthNegative", kRgbTexture, 20, 0xFFFFFFFF),
      patched("PaletteCountLargest", kPalette, 4, 0x7FFFFFFF),
      patched("SurfaceTextureCountLargest", kSurfaceTexture, 9, 0x7FFFFFFF),
      patched("GfxObjSurfaceCountLargest", kGfxObj, 8, 0xFFFFFFFF),
      patched("SetupModelPartCountLargest", kSetup, 8, 0xFFFFFFFF),
      patched("LandblockInfoObjectCountLargest", kLandblockInfo, 8, 0xFFFFFFFF),
      patched("EnvCellCountsLargest", kEnvCell, 12, 0xFFFFFFFF),
  };
  for (const int seed : {1, 2, 3, 4}) files.push_back(flipped(true, seed));
  for (const int seed : {1, 2}) files.push_back(flipped(false, seed));
  return files;
}

// The rows a program runs on.
std::vector<CraftedFile> rows_for(const std::function<bool(const CraftedFile&)>& runs) {
  std::vector<CraftedFile> rows;
  for (CraftedFile& file : crafted_files()) {
    if (runs(file)) rows.push_back(std::move(file));
  }
  return rows;
}

const auto kRowName = [](const auto& test) { return test.param.name; };

// ---- one suite a program ----

class CraftedDats : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(CraftedDats, RunEndsCleanlyWithinTheCaps) {
  if (skipped_under_sanitizers(GetParam())) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
  TempDir dir;
  GetParam().write_dats(dir.path());
  classify_run::place_previous_outputs(dir);
  const ToolRun run = run_tool_in(dir);
  classify_run::expect_clean_end(dir, run);
  if (*GetParam().classify) (*GetParam().classify)(dir, run);
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedDats,
                         ::testing::ValuesIn(rows_for([](const CraftedFile& f) { return f.classify.has_value(); })),
                         kRowName);

class WorldOnCraftedDats : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(WorldOnCraftedDats, RunEndsCleanlyWithinTheCaps) {
  if (skipped_under_sanitizers(GetParam())) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
  TempDir dir;
  GetParam().write_dats(dir.path());
  world_run::place_previous_outputs(dir);
  const ProcessResult result = world_run::run_world(dir);
  world_run::expect_clean_end(dir, result);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  if (*GetParam().world) (*GetParam().world)(dir, result);
}

INSTANTIATE_TEST_SUITE_P(Files, WorldOnCraftedDats,
                         ::testing::ValuesIn(rows_for([](const CraftedFile& f) { return f.world.has_value(); })),
                         kRowName);

class CheckOnCraftedDats : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(CheckOnCraftedDats, RunEndsCleanlyWithinTheCaps) {
  if (skipped_under_sanitizers(GetParam())) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
  TempDir dir;
  GetParam().write_dats(dir.path());
  fs::create_directories(dir / "out");
  write_file_bytes(dir / "out" / "check.json", std::span(reinterpret_cast<const std::uint8_t*>(check_run::kPrevious.data()),
                                                         check_run::kPrevious.size()));
  const ProcessResult result = check_run::run_check(dir);
  check_run::expect_clean_end(dir, result);
  if (*GetParam().check) (*GetParam().check)(dir, result);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckOnCraftedDats,
                         ::testing::ValuesIn(rows_for([](const CraftedFile& f) { return f.check.has_value(); })),
                         kRowName);

class DiffOnCraftedPairs : public ::testing::TestWithParam<CraftedFile> {
 protected:
  void SetUp() override {
    if (skipped_under_sanitizers(GetParam())) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
    diff_run::write_world(dir_ / "small", small_world());
    fs::create_directories(dir_ / "crafted");
    GetParam().write_dats(dir_ / "crafted");
  }
  TempDir dir_;
};

TEST_P(DiffOnCraftedPairs, AgainstTheSmallWorldEndsCleanly) {
  diff_run::expect_clean_end(dir_, diff_run::run_diff(dir_, dir_ / "small", dir_ / "crafted"));
}

TEST_P(DiffOnCraftedPairs, TheSmallWorldAgainstItEndsCleanly) {
  diff_run::expect_clean_end(dir_, diff_run::run_diff(dir_, dir_ / "crafted", dir_ / "small"));
}

TEST_P(DiffOnCraftedPairs, AgainstItselfEndsCleanly) {
  const ProcessResult result = diff_run::run_diff(dir_, dir_ / "crafted", dir_ / "crafted");
  diff_run::expect_clean_end(dir_, result);
  // Whatever a file gives on one side, error or bytes, it gives on the other.
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Files, DiffOnCraftedPairs,
                         ::testing::ValuesIn(rows_for([](const CraftedFile& f) { return f.diff; })), kRowName);

class QuillfenOnCraftedDats : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(QuillfenOnCraftedDats, EveryRunEndsCleanlyWithinTheCaps) {
  if (skipped_under_sanitizers(GetParam())) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
  TempDir dir;
  GetParam().write_dats(dir.path());
  quillfen_run::run_every_subcommand(dir);
}

INSTANTIATE_TEST_SUITE_P(Files, QuillfenOnCraftedDats,
                         ::testing::ValuesIn(rows_for([](const CraftedFile& f) { return f.quillfen; })), kRowName);

}  // namespace
}  // namespace quillfen::testing
