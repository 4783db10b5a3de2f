// quillfen-world-audit --html run as a separate process on the sample world: the report
// agrees with the documents of the same run, every thumbnail in the atlases is the one
// its surface samples to, and the bytes do not depend on the number of threads.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spng.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/version.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "world-audit/report/png_read.hpp"
#include "world-audit/report/uses_decoder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/thumbnail.hpp"
#include "tool-support/thumbnail_atlas.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The sample world's directory, as a preprocessor definition.
const fs::path kWorld = QUILLFEN_SAMPLE_WORLD_DIR;

std::string text_of(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Unlike the costs tests, it does not add --quiet, so the tests can read the summary on stderr.
ProcessResult audit_world(const fs::path& out_dir, std::vector<std::string> extra) {
  std::vector<std::string> args{"--portal-dat", (kWorld / "client_portal.dat").string(),
                                "--cell-dat", (kWorld / "client_cell_1.dat").string(),
                                "--out-dir", out_dir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_process(QUILLFEN_WORLD_AUDIT_TOOL, args);
}

// The JSON inside "window.NAME = ...;\n".
json script_json(const fs::path& path, std::string_view name) {
  // The text must begin "window.NAME = " and end ";\n". The JSON between the two is parsed.
  const std::string text = text_of(path);
  const std::string prefix = fmt::format("window.{} = ", name);
  EXPECT_TRUE(text.starts_with(prefix) && text.ends_with(";\n")) << path;
  return json::parse(text.substr(prefix.size(), text.size() - prefix.size() - 2));
}

// A decoded atlas: three bytes per pixel, row by row.
struct Atlas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// Decodes to RGB8, dropping any alpha, so its rows compare byte for byte with a Thumbnail's RGB
// triples.
Atlas decode_png(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
  spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  spng_ihdr header{};
  EXPECT_EQ(spng_get_ihdr(context.get(), &header), 0) << path;
  std::size_t size = 0;
  EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size), 0);
  Atlas atlas{header.width, header.height, std::vector<std::uint8_t>(size)};
  EXPECT_EQ(spng_decode_image(context.get(), atlas.rgb.data(), size, SPNG_FMT_RGB8, 0), 0) << path;
  return atlas;
}

// The --html run is made once for the suite. Its TempDir and result are created in the setup and
// deleted in the teardown, the result first.
class ReportRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    result_ = new ProcessResult(audit_world(dir_->path() / "out", {"--html", "--jobs", "2"}));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete dir_;
  }
  static fs::path out() { return dir_->path() / "out"; }

  static TempDir* dir_;
  static ProcessResult* result_;
};

TempDir* ReportRun::dir_ = nullptr;
ProcessResult* ReportRun::result_ = nullptr;

// stderr names every file the run wrote, ending with the report's index.
TEST_F(ReportRun, SaysWhereTheReportIs) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  EXPECT_NE(result_->err.find(fmt::format("Wrote {}: world.json, surfaces.json, warnings.json, material-map.png, "
                                          "colour-map.png, report/index.html\n",
                                          out().string())),
            std::string::npos)
      << result_->err;
  EXPECT_TRUE(fs::is_regular_file(out() / "report/index.html"));
}

// The header members must equal world.json's. The surface columns must match surfaces.json for
// decoded surfaces and warnings.json for failed ones, in the same order as both.
TEST_F(ReportRun, TheDataAgreesWithTheDocuments) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  const json data = script_json(out() / "report/report-data.js", "quillfenReport");
  const json world = json::parse(text_of(out() / "world.json"));
  const json surfaces = json::parse(text_of(out() / "surfaces.json"))["surfaces"];
  const json warnings = json::parse(text_of(out() / "warnings.json"))["warnings"];
  for (const char* member : {"portal_dat", "cell_dat", "landblock_count", "unique_surfaces", "decoded", "failed",
                             "category_counts", "tool_version"}) {
    EXPECT_EQ(data[member], world[member]) << member;
  }

  const json& s = data["surfaces"];
  std::size_t decoded = 0;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < s["id"].size(); ++i) {
    // Surface ids are compared as the documents write them: 0x and eight uppercase hex digits.
    const std::string did = fmt::format("0x{:08X}", s["id"][i].get<std::uint32_t>());
    if (s["category"][i] == -1) {
      ASSERT_LT(failed, warnings.size());
      EXPECT_EQ(warnings[failed]["did"], did);
      EXPECT_EQ(s["thumbnail"][i], -1);
      ++failed;
      continue;
    }
    ASSERT_LT(decoded, surfaces.size());
    const json& surface = surfaces[decoded];
    EXPECT_EQ(surface["did"], did);
    EXPECT_EQ(data["categories"][s["category"][i].get<std::size_t>()]["name"], surface["category"]);
    // A decoded surface's thumbnail index is the number of decoded surfaces before it.
    EXPECT_EQ(s["thumbnail"][i], decoded);
    for (const char* member : {"luminance", "variance", "dominant_hue", "saturation", "width", "height", "solid",
                               "surface_type"}) {
      EXPECT_EQ(s[member][i], surface[member]) << did << " " << member;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(s["mean_rgb"][i * 3 + c], surface["mean_rgb"][c]) << did;
      EXPECT_EQ(s["std_dev"][i * 3 + c], surface["std_dev"][c]) << did;
    }
    ++decoded;
  }
  EXPECT_EQ(decoded, surfaces.size());
  EXPECT_EQ(failed, warnings.size());
  ASSERT_EQ(data["failures"].size(), warnings.size());
  for (std::size_t i = 0; i < warnings.size(); ++i) EXPECT_EQ(data["failures"][i]["reason"], warnings[i]["reason"]);

  const json& l = data["landblocks"];
  ASSERT_EQ(l["key"].size(), world["landblocks"].size());
  for (std::size_t i = 0; i < l["key"].size(); ++i) {
    const json& row = world["landblocks"][i];
    EXPECT_EQ(fmt::format("0x{:04X}", l["key"][i].get<std::uint32_t>()), row["landblock"]);
    EXPECT_EQ(l["surfaces"][i], row["surfaces"]);
    EXPECT_EQ(l["decoded"][i], row["decoded"]);
    EXPECT_EQ(l["failed"][i], row["failed"]);
    // A -1 dominant index must match a null dominant_category in world.json.
    const json dominant = l["dominant"][i] == -1 ? json(nullptr) : data["categories"][l["dominant"][i].get<std::size_t>()]["name"];
    EXPECT_EQ(dominant, row["dominant_category"]);
  }
}

// Inverts the decoded uses into each surface's landblocks. Rows are visited in order, so the two
// match only if the documents list each surface's landblocks in the same row order.
TEST_F(ReportRun, TheUsesGiveEachSurfaceTheLandblocksTheDocumentsList) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  const json data = script_json(out() / "report/report-data.js", "quillfenReport");
  const std::string script = text_of(out() / "report/report-uses.js");
  const std::string prefix = "window.quillfenUses = \"";
  ASSERT_TRUE(script.starts_with(prefix));
  const auto counts = data["landblocks"]["surfaces"].get<std::vector<std::size_t>>();
  const auto lists = decode_uses(std::string_view(script).substr(prefix.size(), script.size() - prefix.size() - 3), counts);
  ASSERT_TRUE(lists);

  // Inverted: each surface id's users, as the documents list them.
  std::map<std::string, std::vector<std::string>> users;
  for (std::size_t row = 0; row < lists->size(); ++row) {
    for (const std::uint32_t surface : (*lists)[row]) {
      users[fmt::format("0x{:08X}", data["surfaces"]["id"][surface].get<std::uint32_t>())].push_back(
          fmt::format("0x{:04X}", data["landblocks"]["key"][row].get<std::uint32_t>()));
    }
  }
  std::map<std::string, std::vector<std::string>> documented;
  for (const char* doc : {"surfaces.json", "warnings.json"}) {
    const json parsed = json::parse(text_of(out() / doc));
    // surfaces.json keeps its entries under "surfaces" and warnings.json under "warnings".
    for (const json& entry : parsed[std::string(doc) == "surfaces.json" ? "surfaces" : "warnings"]) {
      documented[entry["did"]] = entry["landblocks"].get<std::vector<std::string>>();
    }
  }
  EXPECT_EQ(users, documented);
}

// Every thumbnail of the report in `out` is its surface decoded and sampled.
void expect_each_atlas_cell_holds_its_surface(const fs::path& out) {
  // Each decoded surface is decoded again from the portal DAT and sampled. Its thumbnail must fill
  // its atlas cell, inset by the gutter, row for row.
  const json data = script_json(out / "report/report-data.js", "quillfenReport");
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  ASSERT_TRUE(portal);
  const auto atlases = data["thumbnails"]["atlases"].get<std::vector<std::string>>();
  std::vector<Atlas> images;
  for (const std::string& name : atlases) images.push_back(decode_png(out / "report" / name));

  const json& s = data["surfaces"];
  std::size_t checked = 0;
  for (std::size_t i = 0; i < s["id"].size(); ++i) {
    if (s["thumbnail"][i] == -1) continue;
    audit::PixelBudget budget;
    // Each decode gets a fresh PixelBudget.
    const auto surface = audit::decode_surface(s["id"][i].get<std::uint32_t>(), *portal, budget);
    ASSERT_TRUE(surface);
    const tool::Thumbnail expected = tool::sample_thumbnail(surface->image);
    const tool::AtlasPlace at = tool::atlas_place(s["thumbnail"][i].get<std::size_t>());
    ASSERT_LT(at.atlas, images.size());
    const Atlas& atlas = images[at.atlas];
    ASSERT_EQ(atlas.width, tool::kAtlasColumns * tool::kAtlasCell);
    for (std::uint32_t y = 0; y < tool::kThumbnailEdge; ++y) {
      // The cell's top-left corner is at (column * kAtlasCell + kAtlasGutter, row * kAtlasCell +
      // kAtlasGutter).
      const std::size_t row = std::size_t{at.row} * tool::kAtlasCell + tool::kAtlasGutter + y;
      const std::size_t column = std::size_t{at.column} * tool::kAtlasCell + tool::kAtlasGutter;
      ASSERT_LT(row, atlas.height);
      const auto* got = atlas.rgb.data() + (row * atlas.width + column) * 3;
      const auto* want = expected.data() + std::size_t{y} * tool::kThumbnailEdge * 3;
      ASSERT_TRUE(std::equal(want, want + tool::kThumbnailEdge * 3, got)) << "surface " << i << " row " << y;
    }
    ++checked;
  }
  // The number of atlases must be the number atlas_count gives for the thumbnails checked.
  EXPECT_EQ(atlases.size(), tool::atlas_count(checked));
}

TEST_F(ReportRun, EachAtlasCellHoldsItsSurfaceSampled) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  const json data = script_json(out() / "report/report-data.js", "quillfenReport");
  std::size_t thumbnails = 0;
  // Counts the entries that have a thumbnail. It must equal the decoded count in the header.
  for (const auto& n : data["surfaces"]["thumbnail"]) thumbnails += n == -1 ? 0 : 1;
  EXPECT_EQ(thumbnails, data["decoded"].get<std::size_t>());
  expect_each_atlas_cell_holds_its_surface(out());
}

// A one-thread run, then a two-thread run over its output in the same directory, must give every
// report file of the suite's run byte for byte.
TEST_F(ReportRun, TheBytesDoNotDependOnTheThreadsOrOnAnEarlierRun) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  TempDir other;
  const ProcessResult one_thread = audit_world(other.path(), {"--html", "--jobs", "1"});
  ASSERT_EQ(one_thread.exit_status, 0) << one_thread.err;
  const ProcessResult again = audit_world(other.path(), {"--html", "--jobs", "2"});  // over the first
  ASSERT_EQ(again.exit_status, 0) << again.err;
  std::size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out() / "report")) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), out());
    ASSERT_TRUE(fs::is_regular_file(other.path() / relative)) << relative;
    // The data names the DATs as given, which are the same paths in both runs.
    EXPECT_EQ(read_file_bytes(entry.path()), read_file_bytes(other.path() / relative)) << relative;
    ++compared;
  }
  // More than ten files must be compared, so the test cannot pass on an empty directory.
  EXPECT_GT(compared, 10u);
}

// --images: every decoded surface at full size beside the report, written as it decodes.
class ImagesRun : public ::testing::Test {
 protected:
  // One run with --images and one with --html, in sibling directories, so their outputs can be
  // compared file by file.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    images_ = new ProcessResult(audit_world(dir_->path() / "images", {"--images", "--jobs", "2"}));
    html_ = new ProcessResult(audit_world(dir_->path() / "html", {"--html", "--jobs", "2"}));
  }
  static void TearDownTestSuite() {
    delete images_;
    delete html_;
    delete dir_;
  }
  static fs::path out() { return dir_->path() / "images"; }

  // Every file under `root`, relative to it.
  static std::set<std::string> files_under(const fs::path& root) {
    // Paths use generic_string, so they compare with names like "report/images/".
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).generic_string());
    }
    return names;
  }

  static TempDir* dir_;
  static ProcessResult* images_;
  static ProcessResult* html_;
};

TempDir* ImagesRun::dir_ = nullptr;
ProcessResult* ImagesRun::images_ = nullptr;
ProcessResult* ImagesRun::html_ = nullptr;

// One PNG for each decoded surface, named by its id. Each must have the decoded surface's size and
// exact RGBA pixels, with the surface and its category in text chunks.
TEST_F(ImagesRun, WritesEachDecodedSurfaceAsItDecodesAndSaysSo) {
  ASSERT_EQ(images_->exit_status, 0) << images_->err;
  const json surfaces = json::parse(text_of(out() / "surfaces.json"))["surfaces"];
  EXPECT_NE(images_->err.find(fmt::format("report/index.html, report/images/ ({} PNGs)\n", surfaces.size())),
            std::string::npos)
      << images_->err;
  std::set<std::string> expected;
  for (const json& surface : surfaces) expected.insert(fmt::format("{}.png", surface["did"].get<std::string>()));
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(out() / "report/images")) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected) << "one file per decoded surface, none for a failed one";

  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  ASSERT_TRUE(portal);
  for (const json& surface : surfaces) {
    const std::string did = surface["did"];
    audit::PixelBudget budget;
    // std::stoul in base 16 accepts the "0x" prefix of the id.
    const auto decoded =
        audit::decode_surface(static_cast<std::uint32_t>(std::stoul(did, nullptr, 16)), *portal, budget);
    ASSERT_TRUE(decoded) << did;
    ReadPng png = read_png(out() / "report/images" / (did + ".png"));
    EXPECT_EQ(png.width, decoded->image.width) << did;
    EXPECT_EQ(png.height, decoded->image.height) << did;
    EXPECT_TRUE(png.rgba == decoded->image.pixels) << did << ": the pixels as decoded";
    EXPECT_EQ(png.text["Surface"], did);
    EXPECT_EQ(png.text["Category"], surface["category"].get<std::string>());
  }
}

// Apart from report/images/, both runs wrote the same files with the same bytes, except
// report-data.js. There only "images" differs: "images" in one run, null in the other.
TEST_F(ImagesRun, EveryOtherOutputIsTheSameAsWithoutIt) {
  ASSERT_EQ(images_->exit_status, 0) << images_->err;
  ASSERT_EQ(html_->exit_status, 0) << html_->err;
  const fs::path html = dir_->path() / "html";
  std::set<std::string> without_images;
  for (const std::string& name : files_under(out())) {
    if (!name.starts_with("report/images/")) without_images.insert(name);
  }
  EXPECT_EQ(without_images, files_under(html));
  for (const std::string& name : files_under(html)) {
    if (name == "report/report-data.js") continue;
    EXPECT_EQ(read_file_bytes(out() / name), read_file_bytes(html / name)) << name;
  }
  // The data differs in one member, and in the output directory the DATs' paths do not name.
  const json with = script_json(out() / "report/report-data.js", "quillfenReport");
  json without = script_json(html / "report/report-data.js", "quillfenReport");
  EXPECT_EQ(with["images"], "images");
  EXPECT_EQ(without["images"], nullptr);
  without["images"] = "images";
  EXPECT_EQ(with, without);
}

// The run on one thread over a folder left by another world removes the stray PNG but keeps
// notes.txt. Its PNGs equal the two-thread run's byte for byte.
TEST_F(ImagesRun, TheImagesDoNotDependOnTheThreadsAndAnEarlierRunsAreReplaced) {
  ASSERT_EQ(images_->exit_status, 0) << images_->err;
  TempDir other;
  // One byte is enough for the stray files; only their names matter here.
  const std::vector<std::uint8_t> byte{1};
  fs::create_directories(other / "report/images");
  write_file_bytes(other / "report/images/0x08FFFFFF.png", byte);  // of another world
  write_file_bytes(other / "report/images/notes.txt", byte);
  const ProcessResult one_thread = audit_world(other.path(), {"--images", "--jobs", "1", "--quiet"});
  ASSERT_EQ(one_thread.exit_status, 0) << one_thread.err;
  std::set<std::string> images = files_under(out() / "report/images");
  images.insert("notes.txt");
  EXPECT_EQ(files_under(other / "report/images"), images);
  for (const std::string& name : files_under(out() / "report/images")) {
    EXPECT_EQ(read_file_bytes(other / "report/images" / name), read_file_bytes(out() / "report/images" / name)) << name;
  }

  // A report written again without --images shows no images and leaves none.
  const ProcessResult plain = audit_world(other.path(), {"--html", "--quiet"});
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  // A later --html run without --images removes the PNGs and still leaves notes.txt.
  EXPECT_EQ(files_under(other / "report/images"), std::set<std::string>{"notes.txt"});
}

// When one image cannot be written, the run exits 1 and names the path. world.json is still
// written, but no report index is.
TEST_F(ImagesRun, AnImageThatCannotBeWrittenFailsTheRunAfterTheDocuments) {
  TempDir dir;
  // Where a surface's image should go there is a folder: its file cannot take its place.
  fs::create_directories(dir / "report/images/0x08000100.png/inside");
  const ProcessResult run = audit_world(dir.path(), {"--images", "--quiet"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("Error: write " + (dir / "report/images/0x08000100.png").string()), std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "world.json")) << "the documents are written all the same";
  EXPECT_FALSE(fs::exists(dir / "report/index.html")) << "no report that would show a hole";
}

// With --check the report gains the check: its findings in report-check.js, and the
// surfaces no audited landblock reaches decoded into the gallery's data, in id order and
// used by no landblock. Reach starts from the town only, so most of the world is unreached.
class CheckedReportRun : public ::testing::Test {
 protected:
  // The checked run from town landblock A9B4 is made once for the suite.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    result_ = new ProcessResult(audit_world(dir_->path() / "out", kArgs));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete dir_;
  }
  static fs::path out() { return dir_->path() / "out"; }

  // The last argument is the thread count and the first is "--html". The tests below replace them
  // to get a one-thread run or an --images run.
  static inline const std::vector<std::string> kArgs{"--html", "--check", "--landblocks", "A9B4", "--jobs", "2"};
  static inline TempDir* dir_ = nullptr;
  static inline ProcessResult* result_ = nullptr;
};

// check.json must equal check_world run serially on the same DATs and landblock, serialized with
// the same paths, tool name and version.
TEST_F(CheckedReportRun, CheckJsonIsTheLibrarysCheck) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  EXPECT_NE(result_->err.find("colour-map.png, check.json, report/index.html\n"), std::string::npos) << result_->err;
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  auto cell = dat::DatDatabase::open(kWorld / "client_cell_1.dat");
  audit::SerialExecutor serial;
  const auto report = audit::check_world(*portal, *cell, std::vector<std::uint16_t>{0xA9B4}, {}, serial);
  ASSERT_TRUE(report);
  EXPECT_EQ(text_of(out() / "check.json"),
            audit::serialize_check_doc(*report, {kWorld / "client_portal.dat", kWorld / "client_cell_1.dat"},
                                       {"quillfen-world-audit", tool::project_version()}));
}

// The unreached surfaces are read from check.json. Over 100 of them are expected, since reach
// starts only from the town.
TEST_F(CheckedReportRun, TheUnreachedSurfacesJoinTheGalleryData) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  const json data = script_json(out() / "report/report-data.js", "quillfenReport");
  const json check = script_json(out() / "report/report-check.js", "quillfenCheck");
  const json doc = json::parse(text_of(out() / "check.json"));
  const json world_doc = json::parse(text_of(out() / "world.json"));
  std::set<std::uint32_t> unreached_ids;
  for (const auto& f : doc["findings"]) {
    if (f["rule"] == "unreached" && f["type"] == "Surface") {
      unreached_ids.insert(static_cast<std::uint32_t>(std::stoul(f["id"].get<std::string>(), nullptr, 16)));
    }
  }
  ASSERT_GT(unreached_ids.size(), 100u);
  const json& ids = data["surfaces"]["id"];
  // The gallery's ids stay in ascending order after the merge.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // The audit's own surfaces are counted in the header as before.
  EXPECT_EQ(data["unique_surfaces"], world_doc["unique_surfaces"]);
  const auto merged = check["check"]["unreached_surfaces"].get<std::vector<std::size_t>>();
  // The id column holds the audit's own surfaces plus one entry for each merged index.
  EXPECT_EQ(ids.size(), data["unique_surfaces"].get<std::size_t>() + merged.size());
  for (const std::size_t i : merged) {
    EXPECT_TRUE(unreached_ids.contains(ids[i].get<std::uint32_t>())) << i;
    EXPECT_NE(data["surfaces"]["thumbnail"][i], -1) << "only decoded ones are merged";
  }
  // The uses still give the town its own surfaces, which surfaces.json lists: none of the
  // merged ones.
  const std::string script = text_of(out() / "report/report-uses.js");
  const std::string prefix = "window.quillfenUses = \"";
  const auto counts = data["landblocks"]["surfaces"].get<std::vector<std::size_t>>();
  const auto lists = decode_uses(std::string_view(script).substr(prefix.size(), script.size() - prefix.size() - 3), counts);
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 1u);
  std::vector<std::uint32_t> town;
  for (const std::uint32_t index : (*lists)[0]) {
    // binary_search needs `merged` in ascending order, as report-check.js gives it.
    EXPECT_FALSE(std::binary_search(merged.begin(), merged.end(), index)) << index;
    town.push_back(ids[index].get<std::uint32_t>());
  }
  std::vector<std::uint32_t> documented;
  const json surfaces_doc = json::parse(text_of(out() / "surfaces.json"));
  const json warnings_doc = json::parse(text_of(out() / "warnings.json"));
  for (const json* list : {&surfaces_doc["surfaces"], &warnings_doc["warnings"]}) {
    for (const auto& surface : *list) {
      documented.push_back(static_cast<std::uint32_t>(std::stoul(surface["did"].get<std::string>(), nullptr, 16)));
    }
  }
  std::sort(documented.begin(), documented.end());
  // The documented ids are sorted before comparing, so the town's list must come out in id order.
  EXPECT_EQ(town, documented);
  expect_each_atlas_cell_holds_its_surface(out());
}

// Every output file, check.json and report-check.js among them, must be the same with one thread.
TEST_F(CheckedReportRun, TheBytesDoNotDependOnTheThreads) {
  ASSERT_EQ(result_->exit_status, 0) << result_->err;
  TempDir other;
  std::vector<std::string> args = kArgs;
  args.back() = "1";
  const ProcessResult one_thread = audit_world(other.path(), args);
  ASSERT_EQ(one_thread.exit_status, 0) << one_thread.err;
  for (const auto& entry : fs::recursive_directory_iterator(out())) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), out());
    EXPECT_EQ(read_file_bytes(entry.path()), read_file_bytes(other.path() / relative)) << relative;
  }
}

// With --check and --images, the unreached surfaces the gallery shows have their images
// too, written as the audit's own are: every decoded surface of the page has its file.
TEST_F(CheckedReportRun, WithImagesEveryDecodedSurfaceOfThePageHasItsFile) {
  // The first argument, --html, becomes --images.
  TempDir other;
  std::vector<std::string> args = kArgs;
  args.front() = "--images";
  const ProcessResult run = audit_world(other.path(), args);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const json data = script_json(other / "report/report-data.js", "quillfenReport");
  std::set<std::string> expected;
  for (std::size_t i = 0; i < data["surfaces"]["id"].size(); ++i) {
    // A negative category marks a surface that failed, which has no image.
    if (data["surfaces"]["category"][i].get<int>() < 0) continue;
    expected.insert(fmt::format("0x{:08X}.png", data["surfaces"]["id"][i].get<std::uint32_t>()));
  }
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(other / "report/images")) written.insert(entry.path().filename());
  // There are more images than the audit's own surfaces, so the merged unreached surfaces got
  // images too.
  EXPECT_GT(written.size(), data["unique_surfaces"].get<std::size_t>());
  EXPECT_EQ(written, expected);
  EXPECT_NE(run.err.find(fmt::format("report/images/ ({} PNGs)", expected.size())), std::string::npos) << run.err;
}

// The names of the files directly in `dir` (none when it does not exist).
std::set<std::string> file_names(const fs::path& dir) {
  // A folder that does not exist yields an empty set instead of throwing.
  std::set<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

// The scene script's data ("(window.quillfenScenes = ...)["A9B4"] = {...};\n").
json scene_json(const fs::path& path) {
  // Parses from the "{" after "= " up to the end, minus the trailing ";\n". The length text.size()
  // - start - 4 drops those two characters.
  const std::string text = text_of(path);
  const auto start = text.find("= {");
  return json::parse(text.substr(start + 2, text.size() - start - 4));
}

// A run with --scenes LIST writes the listed scenes' scripts, their meshes' and the images
// of their own surfaces only, and removes what an earlier run left in the same folder.
TEST(ScenesRun, WritesOnlyTheListedScenesFilesAndRemovesAnEarlierRunsOthers) {
  // The sequence: first all scenes, then only the busiest scene in the same folder, then --html
  // alone. Each run must prune what the one before it left.
  TempDir dir;
  const fs::path out = dir.path() / "out";
  const fs::path scenes = out / "report/scenes";
  ASSERT_EQ(audit_world(out, {"--scenes", "--quiet"}).exit_status, 0);
  const json all = script_json(scenes / "index.js", "quillfenSceneIndex");
  ASSERT_GE(all["scenes"].size(), 2u);
  // The scene that draws most, and the surfaces and meshes of every scene.
  std::string key;
  std::uint64_t most = 0;
  // nlohmann's objects keep their keys sorted, so on a tie in triangles the first key wins.
  for (const auto& [name, entry] : all["scenes"].items()) {
    if (entry["triangles"].get<std::uint64_t>() > most) {
      most = entry["triangles"];
      key = name;
    }
  }
  ASSERT_GT(most, 0u);
  const std::set<std::string> every_surface = file_names(scenes / "surfaces");
  EXPECT_GT(every_surface.size(), 0u);

  // The second run lists only the chosen scene, and only its script is left beside the index.
  ASSERT_EQ(audit_world(out, {"--scenes", key, "--quiet"}).exit_status, 0);
  EXPECT_EQ(file_names(scenes), (std::set<std::string>{"index.js", key + ".js"}));
  EXPECT_EQ(script_json(scenes / "index.js", "quillfenSceneIndex")["scenes"].size(), 1u);
  const json scene = scene_json(scenes / (key + ".js"));
  std::set<std::string> meshes;
  std::set<std::string> images;  // of the surfaces of its meshes' primitives that have one
  for (const auto& id : scene["meshes"]) {
    meshes.insert(id.get<std::string>() + ".js");
    const json mesh = scene_json(scenes / "meshes" / (id.get<std::string>() + ".js"));
    for (const auto& primitive : mesh["primitives"]) {
      // Primitive element 3 equal to 1 marks a surface with an image, and element 0 names that
      // surface.
      if (primitive[3] == 1) images.insert(primitive[0].get<std::string>() + ".js");
    }
  }
  EXPECT_EQ(file_names(scenes / "meshes"), meshes);
  EXPECT_FALSE(images.empty());
  EXPECT_EQ(file_names(scenes / "surfaces"), images);
  // Fewer surface scripts than after the all-scenes run, so those of other scenes were removed.
  EXPECT_LT(images.size(), every_surface.size());

  // Without --scenes, no scene, mesh or image script is left; the index lists none.
  ASSERT_EQ(audit_world(out, {"--html", "--quiet"}).exit_status, 0);
  // After --html alone only index.js remains, and it lists no scenes.
  EXPECT_EQ(file_names(scenes), std::set<std::string>{"index.js"});
  EXPECT_FALSE(fs::exists(scenes / "meshes"));
  EXPECT_FALSE(fs::exists(scenes / "surfaces"));
  EXPECT_EQ(script_json(scenes / "index.js", "quillfenSceneIndex")["scenes"], json::object());
}

// With no --html there is no report folder. Without --quiet, stderr does not mention a report at
// all.
TEST(ReportOption, WithoutHtmlThereIsNoReport) {
  TempDir dir;
  const ProcessResult result = audit_world(dir.path(), {"--quiet"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_FALSE(fs::exists(dir / "report"));
  const ProcessResult plain = audit_world(dir.path(), {});
  EXPECT_EQ(plain.err.find("report"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace quillfen::testing
