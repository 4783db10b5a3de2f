// `quillfen size`: its command line and its console table, aligned on a terminal and
// tab-separated in a pipe, the largest landblocks by texture memory first.
#include "quillfen-command/size_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillfen-command/size_table.hpp"

namespace quillfen::cmd {
namespace {

// A CliExit result is recorded as a failure, and an empty SizeCli is returned so that the caller's
// own checks still run.
SizeCli parsed(std::vector<std::string> args) {
  const auto result = parse_size_cli(args);
  EXPECT_TRUE(std::holds_alternative<SizeCli>(result));
  return std::holds_alternative<SizeCli>(result) ? std::get<SizeCli>(result) : SizeCli{};
}

TEST(SizeCommandLine, TakesEachOption) {
  const SizeCli cli = parsed({"--portal-dat", "p.dat", "--cell-dat", "c.dat", "--landblocks", "A9B4,0001-0002",
                              "--json", "--out", "o.json", "--top", "5", "--jobs", "3"});
  EXPECT_EQ(cli.dats.portal_dat, "p.dat");
  // The range "0001-0002" expands to both of its ends, and the whole list comes back sorted:
  // 0x0001, 0x0002, 0xA9B4.
  EXPECT_EQ(cli.landblocks, (std::vector<std::uint16_t>{0x0001, 0x0002, 0xA9B4}));
  EXPECT_TRUE(cli.json);
  EXPECT_EQ(cli.out, std::filesystem::path("o.json"));
  EXPECT_EQ(cli.top, 5u);
  EXPECT_EQ(cli.jobs, 3u);

  // With no arguments, the landblocks and out options are empty, json is off and top is 20.
  const SizeCli defaults = parsed({});
  EXPECT_FALSE(defaults.landblocks);
  EXPECT_FALSE(defaults.out);
  EXPECT_FALSE(defaults.json);
  EXPECT_EQ(defaults.top, 20u);
}

// Each case pairs a bad command line with a fragment that the error text must contain. Every case
// must give status 2.
TEST(SizeCommandLine, AUsageErrorIsStatusTwoAndSaysWhy) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--jobs", "0"}, "--jobs: invalid value '0'"},
      {{"--landblocks", "A9B4,XYZ"}, "XYZ"},
      {{"--out", ""}, "--out: the path is empty"},
      {{"--top", "many"}, "--top"},
      {{"--bogus"}, "--bogus"},
  };
  for (const auto& c : cases) {
    const auto result = parse_size_cli(c.args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(result)) << c.says;
    const CliExit& exit = std::get<CliExit>(result);
    EXPECT_EQ(exit.status, 2) << c.says;
    EXPECT_NE(exit.err_text.find(c.says), std::string::npos) << exit.err_text;
  }
}

// Sizes under 1024 are shown as whole bytes. From 1024 on, the largest binary unit reached is
// used, with one decimal: 1536 / 1024 = 1.5 KiB. 1048575 is one byte short of a MiB, so it stays
// in KiB and rounds to 1024.0.
TEST(SizeText, PicksTheLargestUnitReached) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},           {1023, "1023 B"},         {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},    {1048575, "1024.0 KiB"},  {1048576, "1.0 MiB"},
      {5u << 20, "5.0 MiB"}, {std::uint64_t{3} << 30, "3.0 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

// The rows differ only in texture memory, and each row's exclusive memory is half of it. The
// totals are set by hand and are not the row sums (5 portal files, not 9), which shows that the
// TOTAL row prints costs.totals. TEX% divides a row's memory by totals.texture_memory: 4096 / 8192
// = 50.0% and 1024 / 8192 = 12.5%.
audit::WorldCosts three_landblocks() {
  audit::WorldCosts costs;
  const auto row = [](std::uint16_t key, std::uint64_t memory) {
    audit::LandblockCost cost;
    cost.landblock = key;
    cost.texture_memory = memory;
    cost.exclusive_texture_memory = memory / 2;
    cost.portal_files = 3;
    cost.portal_bytes = 2048;
    cost.cell_files = 1;
    cost.cell_bytes = 100;
    cost.models = 2;
    cost.placements = 4;
    cost.triangles = 1500;
    return cost;
  };
  costs.landblocks = {row(0x0001, 1024), row(0x0002, 4096), row(0x0003, 4096)};
  costs.totals.landblocks = 3;
  costs.totals.texture_memory = 8192;
  costs.totals.portal_files = 5;
  costs.totals.portal_bytes = 3072;
  costs.totals.cell_files = 3;
  costs.totals.cell_bytes = 300;
  costs.totals.models = 4;
  costs.totals.placements = 12;
  costs.totals.triangles = 4500;
  return costs;
}

TEST(SizeTable, InAPipeEachFieldIsTabSeparated) {
  // With top 2, only the two rows at 4096 appear, 0x0002 before 0x0003. TOTAL leaves EXCLUSIVE
  // empty but keeps its tab.
  EXPECT_EQ(size_table(three_landblocks(), 2, false),
            "LANDBLOCK\tTEX%\tTEXTURE MEM\tEXCLUSIVE\tPORTAL FILES\tPORTAL\tCELL FILES\tCELL\tMODELS\tPLACEMENTS\tTRIANGLES\n"
            "0x0002\t50.0%\t4.0 KiB\t2.0 KiB\t3\t2.0 KiB\t1\t100 B\t2\t4\t1500\n"
            "0x0003\t50.0%\t4.0 KiB\t2.0 KiB\t3\t2.0 KiB\t1\t100 B\t2\t4\t1500\n"
            "TOTAL\t100.0%\t8.0 KiB\t\t5\t3.0 KiB\t3\t300 B\t4\t12\t4500\n");
}

TEST(SizeTable, OnATerminalTheColumnsAlign) {
  // A top of 20 exceeds the three rows, so all three appear. Each column is as wide as its widest
  // header or cell, and columns are separated by two spaces. LANDBLOCK is aligned left and the
  // other columns right: "0x0002" is padded to 9, then 2 spaces, then " 50.0%" right-aligned to
  // the width of "100.0%". 1024 / 2 shows as 512 B.
  const std::string table = size_table(three_landblocks(), 20, true);
  EXPECT_EQ(table,
            "LANDBLOCK    TEX%  TEXTURE MEM  EXCLUSIVE  PORTAL FILES   PORTAL  CELL FILES   CELL  MODELS  PLACEMENTS  TRIANGLES\n"
            "0x0002      50.0%      4.0 KiB    2.0 KiB             3  2.0 KiB           1  100 B       2           4       1500\n"
            "0x0003      50.0%      4.0 KiB    2.0 KiB             3  2.0 KiB           1  100 B       2           4       1500\n"
            "0x0001      12.5%      1.0 KiB      512 B             3  2.0 KiB           1  100 B       2           4       1500\n"
            "TOTAL      100.0%      8.0 KiB                        5  3.0 KiB           3  300 B       4          12       4500\n");
}

}  // namespace
}  // namespace quillfen::cmd
