// quillfen-world-audit as a separate process on the small sample world, held against
// surface-classify-audit: every landblock's document must be byte for byte the single
// tool's, and every output must be the same bytes whatever the number of threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/check_world.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::world {
namespace {

using testing::ProcessResult;
using testing::read_file_bytes;
using testing::run_process;
using testing::TempDir;

// Build definitions give the tool under test, the single-landblock tool it is held against, and
// the sample world.
const std::string kWorldAudit = QUILLFEN_WORLD_AUDIT_TOOL;
const std::string kAudit = QUILLFEN_AUDIT_TOOL;
const std::filesystem::path kWorld = QUILLFEN_SAMPLE_WORLD_DIR;
const std::string kPortal = (kWorld / "client_portal.dat").string();
const std::string kCell = (kWorld / "client_cell_1.dat").string();
// The whole-world outputs that must be the same bytes with one and with two threads.
constexpr const char* kOutputs[] = {"world.json", "surfaces.json", "warnings.json", "material-map.png",
                                    "colour-map.png"};

ProcessResult world_audit(std::vector<std::string> args) {
  // Every run through this helper reads the sample world's two DATs; callers add only the other
  // options.
  std::vector<std::string> all{"--portal-dat", kPortal, "--cell-dat", kCell};
  all.insert(all.end(), args.begin(), args.end());
  return run_process(kWorldAudit, all);
}

nlohmann::json read_json(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return nlohmann::json::parse(bytes.begin(), bytes.end());
}

std::string text_of(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// One whole-world run with every landblock's document, shared by the suite.
class WorldAuditE2eTest : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test: the two-thread, per-landblock run whose outputs and
  // stderr every TEST_F reads, so no test may alter them.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    run_ = world_audit({"--out-dir", out().string(), "--per-landblock", "--jobs", "2"});
  }
  // Drops the temporary folder, and every output in it, after the suite's last test.
  static void TearDownTestSuite() { dir_.reset(); }
  // Valid only between SetUpTestSuite and TearDownTestSuite, while dir_ is set.
  static std::filesystem::path out() { return dir_->path() / "two-threads"; }

  // Static so one run is shared; the one-thread run and the single tool's files are written beside
  // two-threads in the same folder.
  static inline std::unique_ptr<TempDir> dir_;
  static inline ProcessResult run_;
};

TEST_F(WorldAuditE2eTest, EveryLandblockDocumentIsTheSingleToolsDocument) {
  ASSERT_EQ(run_.exit_status, 0) << run_.err;
  const nlohmann::json world = read_json(out() / "world.json");
  // The sample world holds 121 landblocks, one row each in world.json.
  ASSERT_EQ(world["landblock_count"], 121);
  std::size_t compared = 0;
  for (const auto& row : world["landblocks"]) {
    const std::string key = row["landblock"];
    const auto single = dir_->path() / ("single-" + key + ".json");
    const ProcessResult audit =
        run_process(kAudit, {"--portal-dat", kPortal, "--cell-dat", kCell, "--landblock", key, "--out", single.string()});
    ASSERT_EQ(audit.exit_status, 0) << audit.err;
    // Per-landblock files drop the key's 0x prefix, so 0xA9B4 is landblocks/A9B4.json.
    EXPECT_EQ(read_file_bytes(out() / "landblocks" / (key.substr(2) + ".json")), read_file_bytes(single)) << key;
    ++compared;
  }
  EXPECT_EQ(compared, 121u);
  // Exactly 121 files, so the folder holds nothing beyond the compared documents.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out() / "landblocks"), {}), 121);
}

TEST_F(WorldAuditE2eTest, OneThreadWritesTheSameBytes) {
  const auto one = dir_->path() / "one-thread";
  // A second full run with one thread, into its own folder.
  const ProcessResult single_thread = world_audit({"--out-dir", one.string(), "--per-landblock", "--jobs", "1"});
  ASSERT_EQ(single_thread.exit_status, 0) << single_thread.err;
  for (const char* name : kOutputs) EXPECT_EQ(read_file_bytes(one / name), read_file_bytes(out() / name)) << name;
  // Driven by the two-thread folder's entries, so each per-landblock file is checked by name.
  for (const auto& entry : std::filesystem::directory_iterator(out() / "landblocks")) {
    EXPECT_EQ(read_file_bytes(one / "landblocks" / entry.path().filename()), read_file_bytes(entry.path()));
  }
}

TEST_F(WorldAuditE2eTest, TheDocumentsAgreeWithEachOther) {
  const nlohmann::json world = read_json(out() / "world.json");
  const nlohmann::json surfaces = read_json(out() / "surfaces.json");
  const nlohmann::json warnings = read_json(out() / "warnings.json");
  EXPECT_EQ(world["format_version"], 1);
  EXPECT_EQ(world["tool"], "quillfen-world-audit");
  EXPECT_EQ(world["portal_dat"], kPortal);
  // 248 unique surfaces split into 244 decoded, listed in surfaces.json, and 4 failed, listed in
  // warnings.json.
  EXPECT_EQ(world["unique_surfaces"], 248);
  EXPECT_EQ(world["decoded"], 244);
  EXPECT_EQ(world["failed"], 4);
  EXPECT_EQ(surfaces["total_surfaces"], 244);
  EXPECT_EQ(surfaces["surfaces"].size(), 244u);
  EXPECT_EQ(warnings["total_failed"], 4);

  // The world's histogram counts unique surfaces; each row counts its own.
  std::uint64_t histogram = 0;
  // Each decoded surface counts in one category, so the histogram sums to 244.
  for (const auto& [name, count] : world["category_counts"].items()) histogram += count.get<std::uint64_t>();
  EXPECT_EQ(histogram, 244u);
  std::map<std::string, std::uint64_t> uses;  // landblock -> surfaces naming it, decoded or not
  for (const auto* list : {&surfaces["surfaces"], &warnings["warnings"]}) {
    for (const auto& surface : *list) {
      // The empty string sorts before any key, so each surface's landblock list must be strictly
      // ascending, with no duplicates.
      std::string previous;
      for (const std::string key : surface["landblocks"]) {
        EXPECT_LT(previous, key);
        previous = key;
        ++uses[key];
      }
    }
  }
  for (const auto& row : world["landblocks"]) {
    // A landblock's surfaces are its decoded plus its failed ones, and must equal the number of
    // surfaces naming it.
    EXPECT_EQ(row["surfaces"], row["decoded"].get<std::uint64_t>() + row["failed"].get<std::uint64_t>());
    EXPECT_EQ(uses[row["landblock"]], row["surfaces"]);
    std::uint64_t best = 0;
    // The largest category count: the dominant category must hold it, and either of two tied
    // categories would pass.
    for (const auto& [name, count] : row["category_counts"].items()) best = std::max(best, count.get<std::uint64_t>());
    // With nothing decoded there is no dominant category, and it is written as null.
    if (row["decoded"] == 0) {
      EXPECT_TRUE(row["dominant_category"].is_null());
    } else {
      EXPECT_EQ(row["category_counts"][row["dominant_category"].get<std::string>()], best);
    }
  }
  // The four surfaces of the town broken on purpose, each with its reason.
  std::set<std::string> reasons;
  for (const auto& warning : warnings["warnings"]) {
    // Each failed surface is named by landblock 0xA9B4 alone.
    EXPECT_EQ(warning["landblocks"], nlohmann::json::array({"0xA9B4"}));
    reasons.insert(warning["reason"].get<std::string>());
  }
  // The set keeps distinct reasons; this one must be among them.
  EXPECT_EQ(reasons.count("SurfaceTexture 0x05000181: lists no textures"), 1u);
  for (const char* name : {"world.json", "surfaces.json", "warnings.json"}) {
    // Each JSON document ends with a newline after its closing brace.
    EXPECT_TRUE(text_of(out() / name).ends_with("}\n")) << name;
  }
}

TEST_F(WorldAuditE2eTest, TheConsoleShowsTheLoadingLinesPhasesAndSummary) {
  std::istringstream lines(run_.err);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // The fixed loading and phase lines below take ten; the summary and the final Wrote line follow
  // them.
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(got[0], "Loading portal dat: " + kPortal);
  EXPECT_EQ(got[1], "  portal files: 1076");
  EXPECT_EQ(got[2], "Loading cell dat: " + kCell);
  EXPECT_EQ(got[3], "  cell files: 4434");
  EXPECT_EQ(got[4], "Discovering surfaces of 121 landblocks on 2 threads...");
  EXPECT_EQ(got[5], "  found 248 unique surface DIDs");
  EXPECT_EQ(got[6], "Decoding 248 surfaces...");
  EXPECT_EQ(got[7], "  decoded 244, failed 4");
  EXPECT_EQ(got[8], "  warn: 4 surfaces failed to decode (reasons in warnings.json)");
  EXPECT_EQ(got[9], "Writing outputs to " + out().string() + "...");
  // The summary's first lines must appear together, in this order, with their column padding.
  EXPECT_NE(run_.err.find("\nSummary:\n  landblocks:      121\n  unique surfaces: 248\n  decoded:         244\n"
                          "  failed:          4\nCategory histogram:\n"),
            std::string::npos);
  EXPECT_TRUE(got.back().starts_with("Wrote " + out().string() + ": world.json, surfaces.json")) << got.back();
  // Progress goes to stderr only; stdout stays empty.
  EXPECT_TRUE(run_.out.empty());
}

TEST(WorldAuditCliTest, QuietPrintsNothingAndListPrintsThePresentLandblocks) {
  TempDir dir;
  // --quiet silences stderr entirely, and --landblocks limits the audit to one key.
  const ProcessResult quiet = world_audit({"--out-dir", (dir / "q").string(), "--quiet", "--landblocks", "A9B4"});
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(read_json(dir / "q" / "world.json")["landblock_count"], 1);

  // --list needs no --out-dir; it prints one line per present landblock to stdout.
  const ProcessResult list = world_audit({"--list"});
  ASSERT_EQ(list.exit_status, 0) << list.err;
  std::istringstream lines(list.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  EXPECT_EQ(got.size(), 121u);
  EXPECT_NE(std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.starts_with("0xA9B4 cells="); }),
            got.end());
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  // Nothing lands at the folder's top level; the quiet run's documents stay under q.
  EXPECT_FALSE(std::filesystem::exists(dir / "world.json"));
}

// A damaged world: the records discovery skips are listed in warnings.json with why and
// whom they would have served, and counted on the console; --check adds check.json and
// its counts, and the run still ends with status 0.
TEST(WorldAuditCliTest, SkippedRecordsAreListedAndCheckAddsItsDocument) {
  TempDir dir;
  // Writes a small pair of DATs holding damaged records.
  testing::write_check_world(dir / "portal.dat", dir / "cell.dat");
  const ProcessResult run = run_process(kWorldAudit, {"--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                                                      (dir / "cell.dat").string(), "--out-dir", (dir / "out").string(),
                                                      "--check", "--jobs", "2"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Seven skipped records, matching total_skipped in warnings.json below.
  EXPECT_NE(run.err.find("  warn: 7 records could not be read and were skipped (listed in warnings.json)\n"),
            std::string::npos)
      << run.err;
  // The check world's findings, its one duplicate-file group (the same cut-short bytes
  // under three ids) among them.
  EXPECT_NE(run.err.find("Checking 33 records of both DATs on 2 threads...\n"
                         "  31 findings: 16 errors, 7 warnings, 8 info (in check.json)\n"),
            std::string::npos)
      << run.err;
  const nlohmann::json warnings = read_json(dir / "out" / "warnings.json");
  EXPECT_EQ(warnings["total_skipped"], 7);
  std::vector<std::string> skipped;
  for (const auto& record : warnings["skipped"]) {
    // Each skipped record as its id, its type and the landblocks it would have served, dumped as a
    // JSON array.
    skipped.push_back(record["id"].get<std::string>() + " " + record["type"].get<std::string>() + " " +
                      record["landblocks"].dump());
  }
  // In ascending id order; a record of an unrecognised kind is typed unknown-7E.
  EXPECT_EQ(skipped, (std::vector<std::string>{R"(0x01000097 GfxObj ["0x1000"])", R"(0x01000098 GfxObj ["0x1000"])",
                                                R"(0x01000099 GfxObj ["0x1000"])",
                                                R"(0x02000002 SetupModel ["0x1000"])", R"(0x10000101 EnvCell ["0x1000"])",
                                                R"(0x2000FFFE LandblockInfo ["0x2000"])",
                                                R"(0x7E000001 unknown-7E ["0x1000"])"}));
  const nlohmann::json check = read_json(dir / "out" / "check.json");
  EXPECT_EQ(check["tool"], "quillfen-world-audit");
  // 31 findings, matching 16 + 7 + 8 on the console.
  EXPECT_EQ(check["findings"].size(), 31u);
}

// The sample world holds no damaged record: warnings.json says so.
TEST_F(WorldAuditE2eTest, NothingIsSkippedInTheSampleWorld) {
  const nlohmann::json warnings = read_json(out() / "warnings.json");
  // total_skipped is written even when zero, along with an empty skipped list.
  EXPECT_EQ(warnings["total_skipped"], 0);
  EXPECT_TRUE(warnings["skipped"].empty());
  // check.json appears only with --check.
  EXPECT_FALSE(std::filesystem::exists(out() / "check.json"));
}

TEST(WorldAuditCliTest, AKeyThatIsNotPresentIsAuditedWithNoSurfaces) {
  TempDir dir;
  // 0x0000 is not in the sample world, yet it is audited with zero surfaces.
  const ProcessResult run = world_audit({"--out-dir", dir.path().string(), "--landblocks", "0x0000", "--per-landblock"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const nlohmann::json world = read_json(dir / "world.json");
  EXPECT_EQ(world["landblocks"][0]["surfaces"], 0);
  EXPECT_TRUE(world["landblocks"][0]["dominant_category"].is_null());
  // Its per-landblock document is written too, named by the key without 0x.
  EXPECT_EQ(read_json(dir / "landblocks" / "0000.json")["total_surfaces"], 0);
}

// One command line and the exact exit status and stderr it must give; name becomes the test's
// parameter name.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;
};

class WorldAuditUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(WorldAuditUsageTest, ExitStatusAndMessage) {
  // Arguments are passed as given, with no DAT options added.
  const ProcessResult run = run_process(kWorldAudit, GetParam().args);
  EXPECT_EQ(run.exit_status, GetParam().status);
  EXPECT_EQ(run.err, GetParam().err);
}

// Every usage error ends with these two lines.
const std::string kUsageTail = "Usage: quillfen-world-audit [OPTIONS] --out-dir DIR\nRun with --help for more information.\n";

// Status 2 for a bad command line, with the usage tail. Status 1 when a DAT cannot be opened: the
// loading line comes first, and there is no tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldAuditUsageTest,
    ::testing::Values(
        UsageCase{"NoOutDir", {}, 2, "error: --out-dir is required\n" + kUsageTail},
        UsageCase{"BadList",
                  {"--out-dir", "x", "--landblocks", "A9B4,Z"},
                  2,
                  "error: --landblocks: invalid item 'Z': expected a key of 1 to 4 hexadecimal digits (A9B4) or an "
                  "inclusive range (A000-A0FF)\n" +
                      kUsageTail},
        UsageCase{"NoJobs",
                  {"--out-dir", "x", "--jobs", "0"},
                  2,
                  "error: --jobs: invalid value '0': expected a whole number from 1 to 1024\n" + kUsageTail},
        UsageCase{"MissingPortal",
                  {"--out-dir", "x", "--portal-dat", "/nonexistent/portal.dat", "--cell-dat", "/nonexistent/cell.dat"},
                  1,
                  "Loading portal dat: /nonexistent/portal.dat\nError: Failed to open file at /nonexistent/portal.dat: "
                  "No such file or directory\n\nCaused by:\n    No such file or directory\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& c) { return std::string(c.param.name); });

TEST(WorldAuditCliTest, VersionAndHelpGoToStandardOutput) {
  const ProcessResult version = run_process(kWorldAudit, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // The version comes from the build's project version macro.
  EXPECT_EQ(version.out, std::string("quillfen-world-audit ") + QUILLFEN_PROJECT_VERSION + "\n");
  const ProcessResult help = run_process(kWorldAudit, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("--per-landblock"), std::string::npos);
  // --help prints to stdout and nothing to stderr.
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace quillfen::world
