// `quillfen check`: its command line, its exit status as a gate (0, 1 at or above
// --fail-on, 2 for trouble), its console lines with and without --quiet, and its
// document.
#include "quillfen-command/check_command.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "support/check_world.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/version.hpp"

namespace quillfen::cmd {
namespace {

using quillfen::testing::TempDir;

// Reads in binary mode so the bytes reach the comparison unchanged, letting the written document
// be checked byte for byte against the library's serialization.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Turns a parse result into its options. When parsing gives a CliExit instead, it records a
// failure carrying that exit's error text and returns default options, so the test's later
// expectations run and fail rather than aborting in std::get.
CheckCli parsed(std::vector<std::string> args) {
  auto result = parse_check_cli(args);
  EXPECT_TRUE(std::holds_alternative<CheckCli>(result)) << std::get<CliExit>(result).err_text;
  return std::holds_alternative<CheckCli>(result) ? std::get<CheckCli>(result) : CheckCli{};
}

// The list "A9B4,0x0001-0002" shows three rules at once: the 0x prefix is accepted, a range
// expands to each key in it, and the keys come back sorted ascending, giving {0x0001, 0x0002,
// 0xA9B4}.
TEST(CheckCommandLine, TakesEachOption) {
  const CheckCli cli = parsed({"--portal-dat", "p.dat", "--cell-dat", "c.dat", "--landblocks", "A9B4,0x0001-0002",
                               "--out", "o.json", "--fail-on", "info", "--jobs", "3", "--quiet"});
  EXPECT_EQ(cli.dats.portal_dat, "p.dat");
  EXPECT_EQ(cli.dats.cell_dat, "c.dat");
  EXPECT_EQ(cli.landblocks, (std::vector<std::uint16_t>{0x0001, 0x0002, 0xA9B4}));
  EXPECT_EQ(cli.out, std::filesystem::path("o.json"));
  EXPECT_EQ(cli.fail_on, audit::Severity::Info);
  EXPECT_EQ(cli.jobs, 3u);
  EXPECT_TRUE(cli.quiet);

  // With no arguments, --landblocks and --out stay unset, the gate is Error, and the console is
  // not quiet.
  const CheckCli defaults = parsed({});
  EXPECT_FALSE(defaults.landblocks);
  EXPECT_FALSE(defaults.out);
  EXPECT_EQ(defaults.fail_on, audit::Severity::Error);
  EXPECT_FALSE(defaults.quiet);
}

// Each bad command line must give status kCheckTrouble, an error text that names the specific
// problem, and the usage line, so a user sees both why it failed and how to call it.
TEST(CheckCommandLine, AUsageErrorIsStatusTwoAndSaysWhy) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--fail-on", "fatal"}, "--fail-on: invalid value 'fatal': expected error, warning or info"},
      {{"--jobs", "0"}, "--jobs: invalid value '0'"},
      {{"--landblocks", "A9B4,XYZ"}, "XYZ"},
      {{"--out", ""}, "--out: the path is empty"},
      {{"--bogus"}, "--bogus"},
  };
  for (const auto& c : cases) {
    const auto result = parse_check_cli(c.args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(result)) << c.says;
    const CliExit& exit = std::get<CliExit>(result);
    EXPECT_EQ(exit.status, kCheckTrouble);
    EXPECT_NE(exit.err_text.find(c.says), std::string::npos) << exit.err_text;
    EXPECT_NE(exit.err_text.find("Usage: quillfen check [--landblocks LIST]"), std::string::npos) << exit.err_text;
  }
  // --help is not a failure: it exits 0 and puts the help, which lists --fail-on, on out_text
  // rather than err_text.
  const auto help = parse_check_cli(std::vector<std::string>{"--help"});
  ASSERT_TRUE(std::holds_alternative<CliExit>(help));
  EXPECT_EQ(std::get<CliExit>(help).status, 0);
  EXPECT_NE(std::get<CliExit>(help).out_text.find("--fail-on"), std::string::npos);
}

// The run with its console captured.
struct Ran {
  // Starts at -1, a value no exit status here takes, so a run that never set it cannot pass as 0,
  // 1 or 2.
  int status = -1;
  std::string console;
};

// run_check writes its console to a temporary file rather than to stderr. After flushing, rewind
// moves back to the start so the reads see every byte written. fread then returns chunks of up to
// 4096 bytes until it returns 0 at end of file.
Ran run(const CheckCli& cli) {
  std::FILE* err = std::tmpfile();
  Ran ran;
  ran.status = run_check(cli, err);
  std::fflush(err);
  std::rewind(err);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) ran.console.append(buffer, n);
  std::fclose(err);
  return ran;
}

// SetUpTestSuite builds both DAT pairs once for every test in the suite: the shared check world
// with its known faults, and a clean pair. The temporary directory is held by a raw pointer and
// deleted in TearDownTestSuite, so its files live for the whole suite.
class CheckRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    quillfen::testing::write_check_world(*dir_ / "portal.dat", *dir_ / "cell.dat");
    // A world with nothing wrong but one palette that no landblock reaches.
    quillfen::testing::DatPair clean;
    // The clean world: landblock 0x0505 places GfxObj 0x01000001, whose one surface 0x08000001 is
    // a solid colour with no texture. Palette 0x04000001 is reachable from nothing, so its
    // unreached finding is the world's only one, at info level.
    dat::landblock::LandblockInfo info;
    info.objects.push_back({.id = 0x01000001, .frame = {}});
    clean.cell(dat::ids::landblock_info_id(0x0505), info);
    dat::file_type::GfxObj gfx;
    gfx.surfaces = {0x08000001};
    clean.portal(0x01000001, gfx);
    dat::file_type::Surface solid;
    solid.color_value = 0xFF808080;
    clean.portal(0x08000001, solid);
    clean.portal(0x04000001, dat::file_type::Palette{0x04000001, {0xFF000000}});
    clean.write(*dir_ / "clean-portal.dat", *dir_ / "clean-cell.dat");
  }
  static void TearDownTestSuite() { delete dir_; }

  // jobs is fixed at 2 so that the console line "on 2 threads" is predictable.
  static CheckCli cli(bool clean = false) {
    CheckCli c;
    c.dats = clean ? tool::DatPaths{*dir_ / "clean-portal.dat", *dir_ / "clean-cell.dat"}
                   : tool::DatPaths{*dir_ / "portal.dat", *dir_ / "cell.dat"};
    c.jobs = 2;
    return c;
  }

  static inline TempDir* dir_ = nullptr;
};

// The exit status gates a pair as a linter's does: findings at or above --fail-on.
TEST_F(CheckRunTest, TheExitStatusSaysWhetherAnyFindingReachesFailOn) {
  // The broken world fails at every gate. The clean world's one info finding passes at Error and
  // Warning and fails only at Info.
  const struct {
    bool clean;
    audit::Severity fail_on;
    int status;
  } cases[] = {
      {false, audit::Severity::Error, kCheckFindings},
      {false, audit::Severity::Info, kCheckFindings},
      {true, audit::Severity::Error, tool::kExitSuccess},
      {true, audit::Severity::Warning, tool::kExitSuccess},
      {true, audit::Severity::Info, kCheckFindings},  // the unreached palette
  };
  // quiet keeps the console short because only the status is checked; the failure message prints
  // the world and the gate.
  for (const auto& c : cases) {
    CheckCli options = cli(c.clean);
    options.fail_on = c.fail_on;
    options.quiet = true;
    EXPECT_EQ(run(options).status, c.status) << c.clean << " " << audit::severity_name(c.fail_on);
  }
}

TEST_F(CheckRunTest, TheConsoleCountsEachRuleAndShowsItsFirstFindings) {
  const Ran ran = run(cli());
  EXPECT_NE(ran.console.find("Loading portal dat: "), std::string::npos) << ran.console;
  // The counts of 33 records (29 portal, 4 cell) are those of the world written by
  // write_check_world. Each per-rule line pads the rule name to a fixed column.
  EXPECT_NE(ran.console.find("Checking 33 records (29 portal, 4 cell) on 2 threads...\n"), std::string::npos)
      << ran.console;
  // The info includes the world's one duplicate-file group: the same cut-short bytes
  // stored under three ids.
  EXPECT_NE(ran.console.find("Findings: 16 errors, 7 warnings, 8 info\n"), std::string::npos) << ran.console;
  EXPECT_NE(ran.console.find("  duplicate-file               1 (1 info)\n"), std::string::npos) << ran.console;
  EXPECT_NE(ran.console.find("  missing-reference            9 (8 error, 1 warning)\n"), std::string::npos)
      << ran.console;
  EXPECT_NE(ran.console.find("  wrong-type-reference         5 (5 warning)\n"), std::string::npos) << ran.console;
  EXPECT_NE(ran.console.find("unreadable-record:\n  error: GfxObj 0x01000011 cannot be read: "), std::string::npos)
      << ran.console;
  EXPECT_NE(ran.console.find("  error: LandblockInfo 0x2000FFFE cannot be read: "), std::string::npos);
  // A rule's list of findings stops after its first few and ends with a count of the rest.
  EXPECT_NE(ran.console.find("(landblock 0x2000)\n  ... and 1 more\n"), std::string::npos) << ran.console;
}

// With --quiet, the loading and progress lines, the totals, the warnings and the info (such as
// unreached) are all dropped. Only error lines remain, under their rule's heading. The clean world
// has no errors, so its quiet console is empty.
TEST_F(CheckRunTest, QuietShowsTheErrorsOnly) {
  CheckCli options = cli();
  options.quiet = true;
  const Ran ran = run(options);
  EXPECT_EQ(ran.console.find("Loading"), std::string::npos) << ran.console;
  EXPECT_EQ(ran.console.find("Findings:"), std::string::npos) << ran.console;
  EXPECT_EQ(ran.console.find("warning:"), std::string::npos) << ran.console;
  EXPECT_EQ(ran.console.find("unreached"), std::string::npos) << ran.console;
  EXPECT_NE(ran.console.find("missing-reference:\n  error: GfxObj 0x01000001 surfaces[] names 0x08000098"),
            std::string::npos)
      << ran.console;

  CheckCli clean = cli(true);
  clean.quiet = true;
  EXPECT_EQ(run(clean).console, "") << "nothing to say";
}

// The document is the library's, named as this command's.
TEST_F(CheckRunTest, OutWritesTheDocument) {
  // The output goes into an "out" subdirectory that does not exist yet, and the run is limited to
  // the town landblock. The document is then rebuilt with a SerialExecutor on the same landblocks,
  // and the file must equal it byte for byte. So the two-thread run writes what a serial run
  // would, and the tool name and version end up in the document.
  CheckCli options = cli();
  options.out = *dir_ / "out" / "check.json";
  options.landblocks = std::vector<std::uint16_t>{quillfen::testing::kCheckTown};
  const Ran ran = run(options);
  EXPECT_EQ(ran.status, kCheckFindings);
  EXPECT_NE(ran.console.find("Wrote check: " + options.out->native()), std::string::npos) << ran.console;

  auto portal = dat::DatDatabase::open(options.dats.portal_dat);
  auto cell = dat::DatDatabase::open(options.dats.cell_dat);
  audit::SerialExecutor serial;
  const auto report = audit::check_world(*portal, *cell, *options.landblocks, {}, serial);
  EXPECT_EQ(read_text(*options.out),
            audit::serialize_check_doc(*report, {options.dats.portal_dat, options.dats.cell_dat},
                                       {"quillfen check", tool::project_version()}));
}

// Trouble is status 2 with the error report: a DAT that cannot be opened, or an output
// that would overwrite a DAT.
TEST_F(CheckRunTest, ARunErrorIsStatusTwo) {
  // A cell DAT that does not exist fails to open, which is trouble (status 2) reported with
  // "Error: ".
  CheckCli missing = cli();
  missing.dats.cell_dat = *dir_ / "no-such.dat";
  const Ran opened = run(missing);
  EXPECT_EQ(opened.status, kCheckTrouble);
  EXPECT_NE(opened.console.find("Error: "), std::string::npos) << opened.console;

  // An --out equal to the portal DAT's path is refused before anything is written.
  CheckCli onto_dat = cli();
  onto_dat.out = onto_dat.dats.portal_dat;
  const Ran refused = run(onto_dat);
  EXPECT_EQ(refused.status, kCheckTrouble);
  EXPECT_NE(refused.console.find("Error: refusing to write"), std::string::npos) << refused.console;
}

}  // namespace
}  // namespace quillfen::cmd
