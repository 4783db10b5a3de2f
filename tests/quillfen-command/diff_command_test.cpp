// quillfen diff's own pieces: its command line, the change map and the numbering of the
// page's thumbnails.
#include "quillfen-command/diff_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "quillfen-command/diff_page.hpp"
#include "quillfen-command/diff_page_assets.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/map_grid.hpp"

namespace quillfen::cmd {
namespace {

// The five options diff requires. with() appends extra arguments to them, so each case differs
// only in what it adds.
const std::vector<std::string> kRequired = {"--old-portal", "a.dat", "--old-cell", "b.dat", "--new-portal", "c.dat",
                                            "--new-cell",   "d.dat", "--out-dir",  "out"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> args = kRequired;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(DiffCliTest, TakesTheFourDatsAndTheOptions) {
  // "A9B4,0100-0102" expands the range and sorts, giving the four keys 0x0100, 0x0101, 0x0102,
  // 0xA9B4.
  const auto parsed = parse_diff_cli(with({"--html", "--landblocks", "A9B4,0100-0102", "--jobs", "3", "--quiet"}));
  ASSERT_TRUE(std::holds_alternative<DiffCli>(parsed));
  const DiffCli& cli = std::get<DiffCli>(parsed);
  EXPECT_EQ(cli.old_world.portal_dat, "a.dat");
  EXPECT_EQ(cli.old_world.cell_dat, "b.dat");
  EXPECT_EQ(cli.new_world.portal_dat, "c.dat");
  EXPECT_EQ(cli.new_world.cell_dat, "d.dat");
  EXPECT_EQ(cli.out_dir, "out");
  EXPECT_EQ(cli.landblocks, (std::vector<std::uint16_t>{0x0100, 0x0101, 0x0102, 0xA9B4}));
  EXPECT_EQ(cli.jobs, 3u);
  EXPECT_TRUE(cli.html && cli.quiet);
  const DiffCli plain = std::get<DiffCli>(parse_diff_cli(kRequired));
  EXPECT_FALSE(plain.landblocks.has_value());
  EXPECT_FALSE(plain.html || plain.quiet);
}

// name becomes the generated test's name through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class DiffCliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Every case must give status 2 with both its own message and the usage line in err_text.
TEST_P(DiffCliUsageTest, IsAUsageErrorWithStatusTwo) {
  const auto parsed = parse_diff_cli(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  const CliExit& exit = std::get<CliExit>(parsed);
  EXPECT_EQ(exit.status, 2);
  EXPECT_NE(exit.err_text.find(GetParam().message), std::string::npos) << exit.err_text;
  EXPECT_NE(exit.err_text.find("Usage: quillfen diff --old-portal P1"), std::string::npos) << exit.err_text;
}

// The cases are a missing --out-dir, a missing --new-cell, zero jobs, a bad list entry, and
// --portal-dat, which check accepts but diff rejects as unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffCliUsageTest,
    ::testing::Values(UsageCase{"NoOutDir", {"--old-portal", "a", "--old-cell", "b", "--new-portal", "c", "--new-cell", "d"},
                                "--out-dir is required"},
                      UsageCase{"NoNewCell", {"--old-portal", "a", "--old-cell", "b", "--new-portal", "c", "--out-dir", "o"},
                                "--new-cell is required"},
                      UsageCase{"ZeroJobs", with({"--jobs", "0"}), "--jobs: invalid value '0'"},
                      UsageCase{"BadList", with({"--landblocks", "A9B4,XYZ"}), "XYZ"},
                      UsageCase{"Unknown", with({"--portal-dat", "x"}), "--portal-dat"}),
    [](const ::testing::TestParamInfo<UsageCase>& c) { return std::string(c.param.name); });

TEST(DiffCliTest, HelpGoesToStandardOutputWithStatusZero) {
  const auto parsed = parse_diff_cli(std::vector<std::string>{"--help"});
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  EXPECT_EQ(std::get<CliExit>(parsed).status, 0);
  EXPECT_NE(std::get<CliExit>(parsed).out_text.find("--old-portal"), std::string::npos);
  // The subcommand registers under the name "diff".
  EXPECT_EQ(diff_command().name, "diff");
}

// The shared diff has two landblocks: 0x0203 marked Added, and 0xFF00 left at its default class,
// which the map test expects to colour as Unchanged. It has three surfaces: one unchanged, one
// whose new side did not decode (its reason is "gone"), and one Changed whose last field holds
// 20.0.
audit::WorldDiff two_landblocks_and_surfaces() {
  audit::WorldDiff diff;
  audit::LandblockDiff added;
  added.key = 0x0203;
  added.change = audit::ChangeClass::Added;
  audit::LandblockDiff same;
  same.key = 0xFF00;
  diff.landblocks = {added, same};
  audit::SurfaceOutcome decoded{audit::SurfaceAudit{}, ""};
  audit::SurfaceOutcome failed{std::nullopt, "gone"};
  diff.surfaces = {{0x08000001, audit::SurfaceClass::Unchanged, decoded, decoded, std::nullopt},
                   {0x08000002, audit::SurfaceClass::NowFailing, decoded, failed, std::nullopt},
                   {0x08000003, audit::SurfaceClass::Changed, decoded, decoded, 20.0f}};
  return diff;
}

TEST(ChangeMapTest, OnePixelALandblockInTheColourOfItsClass) {
  const tool::RgbImage map = change_map(two_landblocks_and_surfaces());
  ASSERT_EQ(map.width, tool::kMapCells);
  // The map has one RGB pixel per landblock, placed by map_x and map_y. The byte offset is (y *
  // width + x) * 3.
  const auto pixel = [&map](std::uint16_t key) {
    const std::size_t at = (std::size_t{tool::map_y(key)} * map.width + tool::map_x(key)) * 3;
    return tool::Rgb{map.rgb[at], map.rgb[at + 1], map.rgb[at + 2]};
  };
  EXPECT_EQ(pixel(0x0203), change_colour(audit::ChangeClass::Added));
  EXPECT_EQ(pixel(0xFF00), change_colour(audit::ChangeClass::Unchanged));
  // Key 0x0000 is in neither landblock list, so its pixel keeps the background colour.
  EXPECT_EQ(pixel(0x0000), kChangeMapBackground);
}

// The sampler is offered an image for surface and side pairs. plan_thumbnails numbers the kept
// ones in surface order, old side before new, and gives -1 where there is none. Surface 0 is
// unchanged, so its sample is dropped: {-1, -1}. Surface 1 gets 0 for its old side and -1 for its
// failed new side. Surface 2 gets 1 and 2. That makes three thumbnails.
TEST(ThumbnailPlanTest, NumbersTheListedSurfacesSidesInOrder) {
  const audit::WorldDiff diff = two_landblocks_and_surfaces();
  DiffThumbnails thumbnails;
  thumbnails.reset(diff.surfaces.size());
  const audit::SurfaceImage image{0, false, dat::RgbaImage{1, 1, {1, 2, 3, 4}}, {}, {}, {}, {}};
  const auto sample = thumbnails.sampler();
  sample(0, audit::DiffSide::Old, image);  // an unchanged surface is not shown
  sample(1, audit::DiffSide::Old, image);
  sample(2, audit::DiffSide::Old, image);
  sample(2, audit::DiffSide::New, image);
  const ThumbnailPlan plan = plan_thumbnails(diff, thumbnails);
  EXPECT_EQ(plan.thumbnails.size(), 3u);
  EXPECT_EQ(plan.numbers[0], (std::array<std::int64_t, 2>{-1, -1}));
  EXPECT_EQ(plan.numbers[1], (std::array<std::int64_t, 2>{0, -1}));
  EXPECT_EQ(plan.numbers[2], (std::array<std::int64_t, 2>{1, 2}));

  // The script is "window.quillfenDiff = " followed by JSON and ";\n". Stripping both ends leaves
  // the JSON. The unchanged surface and landblock are left out, so two surfaces and one landblock
  // remain. The now-failing surface's new side is just its reason, and the three thumbnails fit
  // one atlas.
  const std::string script = diff_data_script(diff, {{"a", "b"}, {"c", "d"}}, plan);
  const std::string prefix = "window.quillfenDiff = ";
  ASSERT_TRUE(script.starts_with(prefix) && script.ends_with(";\n"));
  const auto data = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2));
  ASSERT_EQ(data["surfaces"].size(), 2u);
  EXPECT_EQ(data["surfaces"][1]["thumbs"], (nlohmann::json{1, 2}));
  EXPECT_EQ(data["surfaces"][0]["new"], (nlohmann::json{{"reason", "gone"}}));
  EXPECT_EQ(data["landblocks"].size(), 1u);
  EXPECT_EQ(data["thumbnails"]["atlases"], nlohmann::json{"thumbs/atlas-000.png"});
}

// The page's own folder whole, and the world report's style sheet and helpers, are built
// into the program and written as they are in the source tree.
TEST(DiffPageTest, WritesEveryPageFileAsItIsInTheSourceTree) {
  // The expected set is every regular file under the page's source folder plus five files shared
  // with the world report. Each embedded asset must equal, byte for byte, the page's own file when
  // one exists and otherwise the report's file. The two generated files, the data script and the
  // change map, must also be written.
  quillfen::testing::TempDir dir;
  const audit::WorldDiff diff = two_landblocks_and_surfaces();
  DiffThumbnails thumbnails;
  thumbnails.reset(diff.surfaces.size());
  ASSERT_TRUE(write_diff_page(dir.path(), diff, {{"a", "b"}, {"c", "d"}}, thumbnails));
  namespace fs = std::filesystem;
  const fs::path page_source = QUILLFEN_DIFF_PAGE_SOURCE_DIR;
  const fs::path report_source = QUILLFEN_REPORT_SOURCE_DIR;
  std::set<std::string> expected = {"report.css", "js/util.js", "js/atlas.js", "js/compact.js", "js/router.js"};
  for (const auto& entry : fs::recursive_directory_iterator(page_source)) {
    if (entry.is_regular_file()) expected.insert(fs::relative(entry.path(), page_source).generic_string());
  }
  std::set<std::string> embedded;
  for (const EmbeddedFile& asset : diff_page_assets()) {
    embedded.insert(std::string(asset.path));
    const fs::path source = fs::exists(page_source / asset.path) ? page_source / asset.path : report_source / asset.path;
    EXPECT_EQ(quillfen::testing::read_file_bytes(dir / "diff-report" / asset.path),
              quillfen::testing::read_file_bytes(source))
        << asset.path;
  }
  EXPECT_EQ(embedded, expected);
  for (const char* file : {"diff-data.js", "change-map.png"}) EXPECT_TRUE(fs::exists(dir / "diff-report" / file));
}

}  // namespace
}  // namespace quillfen::cmd
