// `quillfen ls`: every file of the chosen DATs, portal first, ascending; its three line
// forms; selections by id, range and type; the summary; and its usage errors.
#include "quillfen-command/ls_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_test_support.hpp"
#include "quillfen/dat/write/dat_writer.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::cmd {
namespace {

using quillfen::testing::TempDir;
using testing::captured;
using testing::dat_args;

// One file to write: its id, its payload size in bytes (filled with 0x41) and the writer's
// options.
struct File {
  std::uint32_t id;
  std::size_t size;
  dat::write::FileOptions options;
};

// An ASSERT inside this void helper only returns from the helper; the test goes on and fails later
// on the incomplete DAT.
void write_dat(const std::filesystem::path& path, const std::vector<File>& files) {
  auto writer = dat::write::DatWriter::create(path);
  ASSERT_TRUE(writer);
  for (const File& file : files) {
    ASSERT_TRUE(writer->add_file(file.id, std::vector<std::uint8_t>(file.size, 0x41), file.options));
  }
  ASSERT_TRUE(writer->finish());
}

// Builds a portal DAT of four files, one of them under an id of no known type (7F) and one
// compressed, and a cell DAT of three files.
class LsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are given out of id order, so the ascending listing shows that the command sorts
    // them.
    write_dat(dir_ / "portal.dat", {{0x7F000001, 3, {}},
                                    {0x08000100, 24, {.timestamp = 1700000000, .version = 2}},
                                    {0x01000001, 100, {.compress = true, .version = 7}},
                                    {0x06000001, 48, {}}});
    write_dat(dir_ / "cell.dat", {{0xA9B4FFFF, 12, {}}, {0xA9B40100, 48, {}}, {0xA9B4FFFE, 16, {.timestamp = 5}}});
    // The compressed file's stored size depends on the compressor rather than on its 100-byte
    // payload, so it is read back for the expected output.
    compressed_size_ = dat::DatDatabase::open(dir_ / "portal.dat")->files().find(0x01000001)->size;
  }

  // Parses with the fixture's DAT paths; on a usage error it records the message and returns
  // default options.
  LsOptions options(std::vector<std::string> rest) {
    auto parsed = parse_ls(dat_args(dir_ / "portal.dat", dir_ / "cell.dat", std::move(rest)));
    EXPECT_TRUE(std::holds_alternative<LsOptions>(parsed)) << std::get<CliExit>(parsed).err_text;
    return std::holds_alternative<LsOptions>(parsed) ? std::get<LsOptions>(parsed) : LsOptions{};
  }

  // columns selects the aligned terminal form; captured collects what run_ls writes to the stream
  // it is given.
  std::string listing(std::vector<std::string> rest, bool columns = false) {
    const LsOptions parsed = options(std::move(rest));
    return captured([&](std::FILE* out) { EXPECT_TRUE(run_ls(parsed, out, columns)); });
  }

  TempDir dir_;
  std::uint32_t compressed_size_ = 0;
};

TEST_F(LsTest, ListsEveryFilePortalFirstAscendingTabSeparated) {
  // Fields are dat, id, type, stored size, "compressed" or empty, version and timestamp. Portal
  // lines come before cell lines, and each DAT is ascending by id.
  EXPECT_EQ(listing({}), fmt::format("portal\t0x01000001\tGfxObj\t{}\tcompressed\t7\t0\n"
                                     "portal\t0x06000001\tTexture\t48\t\t0\t0\n"
                                     "portal\t0x08000100\tSurface\t24\t\t2\t1700000000\n"
                                     "portal\t0x7F000001\tunknown-7F\t3\t\t0\t0\n"
                                     "cell\t0xA9B40100\tEnvCell\t48\t\t0\t0\n"
                                     "cell\t0xA9B4FFFE\tLandblockInfo\t16\t\t0\t5\n"
                                     "cell\t0xA9B4FFFF\tunknown-A9\t12\t\t0\t0\n",
                                     compressed_size_));
}

TEST_F(LsTest, JsonLinesAreOneObjectPerFile) {
  const std::string text = listing({"--json", "--dat", "portal", "08000100", "01000001"});
  // The JSON form has the same fields, with compressed as a bool and size as a number; the two ids
  // come out ascending whatever the order they were given in.
  EXPECT_EQ(text, fmt::format(R"({{"dat":"portal","id":"0x01000001","type":"GfxObj","size":{},"compressed":true,)"
                              R"("version":7,"timestamp":0}})"
                              "\n"
                              R"({{"dat":"portal","id":"0x08000100","type":"Surface","size":24,"compressed":false,)"
                              R"("version":2,"timestamp":1700000000}})"
                              "\n",
                              compressed_size_));
  std::size_t lines = 0;
  // Counts the newline-terminated lines and checks that each one on its own is valid JSON.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
    EXPECT_TRUE(nlohmann::json::accept(text.substr(start, end - start)));
  }
  EXPECT_EQ(lines, 2u);
}

TEST_F(LsTest, OnATerminalTheColumnsAreAligned) {
  // The terminal form adds a header and pads the columns; the COMPRESSED column stays blank for
  // files that are not compressed.
  EXPECT_EQ(listing({"--dat", "cell"}, true),
            "DAT     ID          TYPE           SIZE  COMPRESSED  VERSION  TIMESTAMP\n"
            "cell    0xA9B40100  EnvCell          48                    0          0\n"
            "cell    0xA9B4FFFE  LandblockInfo    16                    0          5\n"
            "cell    0xA9B4FFFF  unknown-A9       12                    0          0\n");
}

struct SelectionCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> ids;  // the second field of each line, in order
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class LsSelectionTest : public LsTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(LsSelectionTest, ListsExactlyTheChosenFiles) {
  const std::string text = listing(GetParam().args);
  std::vector<std::string> ids;
  // The id is taken as the ten characters after the first tab: "0x" and eight hex digits.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::size_t tab = text.find('\t', start);
    ids.push_back(text.substr(tab + 1, 10));
  }
  EXPECT_EQ(ids, GetParam().ids);
}

// The cases cover ranges across both DATs, overlapping items listed once, types, and type and id
// together, which must both hold: GfxObj and 08000100 select nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LsSelectionTest,
    ::testing::Values(
        SelectionCase{"Range", {"06000000-08FFFFFF"}, {"0x06000001", "0x08000100"}},
        SelectionCase{"RangesAcrossBothDats", {"0-0x01FFFFFF", "A9B4FFFE-A9B4FFFF"},
                      {"0x01000001", "0xA9B4FFFE", "0xA9B4FFFF"}},
        SelectionCase{"OverlappingItemsOnce", {"1000001,01000000-01000002", "1000001"}, {"0x01000001"}},
        SelectionCase{"Types", {"--type", "Surface", "--type", "EnvCell"}, {"0x08000100", "0xA9B40100"}},
        SelectionCase{"UnknownType", {"--type", "unknown-A9"}, {"0xA9B4FFFF"}},
        SelectionCase{"TypeAndRange", {"--type", "GfxObj", "08000100"}, {}},
        SelectionCase{"CellOnly", {"--dat", "cell", "0-FFFFFFFF"}, {"0xA9B40100", "0xA9B4FFFE", "0xA9B4FFFF"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LsTest, SummaryCountsFilesAndStoredBytesPerDatAndType) {
  // The three cell files add up to 16 + 48 + 12 = 76 stored bytes in the total line.
  EXPECT_EQ(listing({"--summary", "--dat", "cell"}),
            "cell\tLandblockInfo\t1\t16\n"
            "cell\tEnvCell\t1\t48\n"
            "cell\tunknown-A9\t1\t12\n"
            "cell\ttotal\t3\t76\n");
  EXPECT_EQ(listing({"--summary", "--dat", "cell", "--type", "EnvCell"}, true),
            "DAT     TYPE     FILES  BYTES\n"
            "cell    EnvCell      1     48\n"
            "cell    total        1     48\n");
  const auto json = nlohmann::json::parse(listing({"--summary", "--json"}));
  EXPECT_EQ(json["portal"]["files"], 4);
  // Portal bytes are stored sizes, so the compressed file counts its compressed size, not 100.
  EXPECT_EQ(json["portal"]["bytes"], 3 + 24 + 48 + compressed_size_);
  EXPECT_EQ(json["portal"]["types"]["unknown-7F"], (nlohmann::json{{"files", 1}, {"bytes", 3}}));
  EXPECT_EQ(json["cell"]["types"]["LandblockInfo"]["bytes"], 16);
}

TEST_F(LsTest, OnlyTheChosenDatIsOpened) {
  LsOptions portal_only = options({"--dat", "portal"});
  // The cell path points at a file that does not exist; with --dat portal the run still succeeds,
  // so the cell DAT is never opened.
  portal_only.paths.cell_dat = dir_ / "missing.dat";
  const std::string text = captured([&](std::FILE* out) { EXPECT_TRUE(run_ls(portal_only, out, false)); });
  EXPECT_NE(text.find("0x7F000001"), std::string::npos);

  LsOptions both = options({});
  both.paths.cell_dat = dir_ / "missing.dat";
  const std::string none = captured([&](std::FILE* out) {
    const auto listed = run_ls(both, out, false);
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().message.find("missing.dat"), std::string::npos) << listed.error().message;
  });
  // With both DATs chosen the run fails, names the file and writes nothing, not even the portal
  // lines, so opening fails before any output.
  EXPECT_EQ(none, "");
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class LsUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(LsUsageTest, IsAUsageErrorThatSaysWhy) {
  const auto parsed = parse_ls(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  const CliExit& exit = std::get<CliExit>(parsed);
  EXPECT_EQ(exit.status, tool::kExitUsage);
  EXPECT_TRUE(exit.err_text.starts_with(std::string("error: ") + GetParam().error)) << exit.err_text;
  // Every usage error also carries the command's usage line.
  EXPECT_NE(exit.err_text.find("Usage: quillfen ls [OPTIONS] [ID | ID-ID]..."), std::string::npos) << exit.err_text;
}

// unknown-a9 is rejected while unknown-A9 is accepted above, so that type name is matched with its
// case. An id of more than 32 bits and a range that ends before it starts are errors too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LsUsageTest,
    ::testing::Values(UsageCase{"BadDat", {"--dat", "world"}, "--dat: invalid value 'world'"},
                      UsageCase{"BadType", {"--type", "Surfaces"}, "--type: unknown type 'Surfaces'"},
                      UsageCase{"LowerCaseUnknown", {"--type", "unknown-a9"}, "--type: unknown type 'unknown-a9'"},
                      UsageCase{"BadId", {"0x1234567890"}, "ID: invalid item '0x1234567890'"},
                      UsageCase{"BackwardsRange", {"9-1"}, "ID: invalid item '9-1': the range ends before it starts"},
                      UsageCase{"UnknownOption", {"--everything"}, "The following argument"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::cmd
