// The command line: options, defaults, help, and every usage error.
#include "surface-classify-audit/cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool-support/default_paths.hpp"

namespace quillfen::classify_audit {
namespace {

// Wraps parse_cli so each test can pass a braced list of strings; the result is either a filled
// Cli or a CliExit holding an exit status and the texts to print on standard output and standard
// error.
std::variant<Cli, CliExit> parse(std::vector<std::string> args) { return parse_cli(args); }

TEST(CliTest, DefaultsApplyWithOnlyOut) {
  // Only --out is given, so every other field must come from its default: both DAT paths under
  // tool::default_data_dir(), the landblock as the unparsed string "0xA9B4", no contact sheet,
  // 64-pixel tiles and 10 columns.
  const auto parsed = parse({"--out", "audit.json"});
  ASSERT_TRUE(std::holds_alternative<Cli>(parsed));
  const Cli& cli = std::get<Cli>(parsed);
  EXPECT_EQ(cli.portal_dat, tool::default_data_dir() / "client_portal.dat");
  EXPECT_EQ(cli.cell_dat, tool::default_data_dir() / "client_cell_1.dat");
  EXPECT_EQ(cli.landblock, "0xA9B4");
  EXPECT_EQ(cli.out, "audit.json");
  EXPECT_FALSE(cli.contact_sheet.has_value());
  EXPECT_EQ(cli.tile, 64u);
  EXPECT_EQ(cli.cols, 10u);
}

TEST(CliTest, EveryOptionTakesItsValue) {
  // Mixes the "--opt value" and "--opt=value" forms; "-1" is taken as the landblock's value rather
  // than as an option, "+010" shows that a leading plus and leading zeros are accepted (giving
  // 10), and 4294967295 is the largest 32-bit value, which cols must still accept.
  const auto parsed = parse({"--portal-dat", "p.dat", "--cell-dat=c.dat", "--landblock", "-1", "--out", "o.json",
                             "--contact-sheet", "s.ppm", "--tile", "+010", "--cols", "4294967295"});
  ASSERT_TRUE(std::holds_alternative<Cli>(parsed));
  const Cli& cli = std::get<Cli>(parsed);
  EXPECT_EQ(cli.portal_dat, "p.dat");
  EXPECT_EQ(cli.cell_dat, "c.dat");
  EXPECT_EQ(cli.landblock, "-1");  // handed to the landblock parser, which rejects it
  EXPECT_EQ(cli.contact_sheet, std::filesystem::path("s.ppm"));
  EXPECT_EQ(cli.tile, 10u);
  EXPECT_EQ(cli.cols, 4294967295u);
}

TEST(CliTest, HelpGoesToStandardOutputWithStatusZero) {
  // Both spellings must give status 0, an empty err_text and the help on out_text.
  for (const char* flag : {"-h", "--help"}) {
    const auto parsed = parse({flag});
    ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
    const auto& exit = std::get<CliExit>(parsed);
    EXPECT_EQ(exit.status, 0);
    EXPECT_TRUE(exit.err_text.empty());
    for (const char* text :
         {"quillfen-tools", "--portal-dat PORTAL_DAT", "--cell-dat CELL_DAT", "--landblock LANDBLOCK", "--out OUT",
          "--contact-sheet CONTACT_SHEET", "--tile TILE", "--cols COLS", "Path to the portal DAT",
          "Path to the cell DAT (used to read LandblockInfo + EnvCells)", "Landblock packed key (e.g. 0xA9B4 = Dunmere)",
          "Output JSON path", "Each tile is 64×64", "Tile size for the contact sheet (default 64)",
          "Tiles per row in the contact sheet (default 10)", "=0xA9B4", "=64", "=10", "client_portal.dat"}) {
      // Each fragment is searched for on its own, and a missing one is named in the failure
      // message.
      EXPECT_NE(exit.out_text.find(text), std::string::npos) << text;
    }
  }
}

// One argument list that must be rejected; name becomes the test's suffix.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class CliUsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// Every usage error must exit with status 2, print nothing to standard output and put a usage line
// on standard error.
TEST_P(CliUsageErrorTest, FailsWithStatusTwoAndAUsageLine) {
  const auto parsed = parse(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  const auto& exit = std::get<CliExit>(parsed);
  EXPECT_EQ(exit.status, 2);
  EXPECT_TRUE(exit.out_text.empty());
  EXPECT_NE(exit.err_text.find("Usage: quillfen-tools"), std::string::npos) << exit.err_text;
}

// Number forms rejected here: hex, a leading space, a minus sign, empty, a bare plus, two pluses,
// a decimal point and 4294967296, one past the 32-bit maximum that cols accepts above.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsageErrorTest,
    ::testing::Values(UsageCase{"MissingOut", {}}, UsageCase{"UnknownOption", {"--out", "o", "--bogus", "x"}},
                      UsageCase{"MissingValue", {"--out"}}, UsageCase{"Positional", {"--out", "o", "extra"}},
                      UsageCase{"RepeatedOption", {"--out", "a", "--out", "b"}},
                      UsageCase{"ShortOption", {"--out", "o", "-t", "5"}},
                      UsageCase{"TileHex", {"--out", "o", "--tile", "0x10"}},
                      UsageCase{"TileSpace", {"--out", "o", "--tile", " 7"}},
                      UsageCase{"TileNegative", {"--out", "o", "--tile=-3"}},
                      UsageCase{"TileEmpty", {"--out", "o", "--tile", ""}},
                      UsageCase{"TilePlusOnly", {"--out", "o", "--tile", "+"}},
                      UsageCase{"TileTooLarge", {"--out", "o", "--tile", "4294967296"}},
                      UsageCase{"ColsDecimalPoint", {"--out", "o", "--cols", "1.5"}},
                      UsageCase{"ColsTwoPlus", {"--out", "o", "--cols", "++1"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::classify_audit
