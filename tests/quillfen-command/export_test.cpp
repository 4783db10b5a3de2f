// `quillfen export` on the small sample world and on hand-made DATs: every PNG read back
// with libspng is the RGBA image the audit measures, with its provenance in text chunks;
// the index has an entry for every item, failures with the audit's reasons; the bytes do
// not depend on --jobs; files the run does not write are left alone.
#include "quillfen-command/export_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tbb/task_arena.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "command_test_support.hpp"
#include "support/dat_pair.hpp"
#include "support/png_read.hpp"
#include "support/sample_records.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/surface_png.hpp"

namespace quillfen::cmd {
namespace {

namespace fs = std::filesystem;
namespace sample = quillfen::testing::sample;
using Json = nlohmann::json;
using quillfen::testing::read_file_bytes;
using quillfen::testing::TempDir;

// The sample world directory comes from a compile-time macro; every ExportSampleWorld test reads
// the portal DAT and the first cell DAT from here.
const fs::path kWorld = QUILLFEN_SAMPLE_WORLD_DIR;

// Goes through the real parser, with the DAT path arguments put in front by dat_args, so the tests
// get the same option rules as the program. On a usage error it records a failure with the
// parser's message. It then returns default options, so the caller fails its own assertions
// instead of throwing from std::get.
ExportOptions parsed_options(const fs::path& portal, const fs::path& cell, std::vector<std::string> rest) {
  auto parsed = parse_export(testing::dat_args(portal, cell, std::move(rest)));
  EXPECT_TRUE(std::holds_alternative<ExportOptions>(parsed)) << std::get<CliExit>(parsed).err_text;
  return std::holds_alternative<ExportOptions>(parsed) ? std::get<ExportOptions>(parsed) : ExportOptions{};
}

// The run as the program makes it, in an arena of its jobs, without console lines.
std::expected<void, tool::RunError> run(const ExportOptions& options) {
  tool::Console console(stderr, true);
  // The arena's concurrency is options.jobs, so --jobs really bounds the parallel work inside
  // run_export; the jobs test compares the output of 1, 2 and 3 threads and depends on this.
  tbb::task_arena arena(static_cast<int>(options.jobs));
  std::expected<void, tool::RunError> result;
  // execute blocks until the lambda returns, so result is set before it is returned.
  arena.execute([&] { result = run_export(options, console); });
  return result;
}

// Reads index.json whole and parses it; a missing or malformed index throws from nlohmann::json,
// which fails the calling test.
Json index_of(const fs::path& dir) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(dir / "index.json");
  return Json::parse(bytes.begin(), bytes.end());
}

// Every file under `dir` by its relative path, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> files_under(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file_bytes(entry.path());
  }
  return files;
}

// Exports the whole sample world once for the suite, with every texture and two jobs, into one
// shared directory. Tests that only read that output reuse it; tests that need another selection
// run into their own TempDir.
class ExportSampleWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by a static pointer because the directory must outlive each single test;
    // TearDownTestSuite frees it.
    out_ = new TempDir;
    const auto exported = run(options({"--textures", "all", "--jobs", "2"}, out_->path()));
    ASSERT_TRUE(exported) << exported.error().message;
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }

  // Appends --out-dir to the caller's arguments and parses them against the sample world's two
  // DATs.
  static ExportOptions options(std::vector<std::string> rest, const fs::path& out_dir) {
    rest.insert(rest.end(), {"--out-dir", out_dir.string()});
    return parsed_options(kWorld / "client_portal.dat", kWorld / "client_cell_1.dat", std::move(rest));
  }

  static TempDir* out_;
};

TempDir* ExportSampleWorld::out_ = nullptr;

// The heart of it: the pixels in the file are the pixels the audit measures.
TEST_F(ExportSampleWorld, EverySurfacePngIsTheAuditsRgbaImage) {
  const Json index = index_of(out_->path());
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  ASSERT_TRUE(portal);
  std::size_t written = 0;
  for (const Json& entry : index["surfaces"]) {
    // Index ids are hex text such as "0x08000100"; std::stoul with base 16 accepts the 0x prefix.
    const auto id = static_cast<std::uint32_t>(std::stoul(entry["did"].get<std::string>(), nullptr, 16));
    // Each surface is decoded with its own new PixelBudget, independent of the surfaces before it.
    audit::PixelBudget budget;
    const auto decoded = audit::decode_surface(id, *portal, budget);
    if (!decoded) {
      // A surface the audit cannot decode must appear with exactly its did and the decoder's
      // reason. Comparing the whole object catches any extra member, such as a file.
      EXPECT_EQ(entry, (Json{{"did", entry["did"]}, {"reason", decoded.error().reason}}));
      continue;
    }
    // An ASSERT here, so the get<std::string> below never throws on a null or absent file member.
    ASSERT_TRUE(entry["file"].is_string()) << entry.dump();
    const quillfen::testing::ReadPng png = quillfen::testing::read_png(read_file_bytes(out_->path() / entry["file"].get<std::string>()));
    // The check is limited to 8-bit RGBA, so rgba is compared byte for byte with the decoded pixel
    // buffer.
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    EXPECT_EQ(png.width, decoded->image.width);
    EXPECT_EQ(png.height, decoded->image.height);
    EXPECT_EQ(png.rgba, decoded->image.pixels) << entry["did"];
    // Recomputes the audit's measurement here, so the entry's category, width and solid are
    // checked against an independent computation rather than against each other.
    const audit::SurfaceAudit measured = audit::surface_audit(id, *decoded, audit::measure_surface(*decoded));
    const tool::SurfacePngInfo info{id, measured.category, decoded->surface_texture_id, decoded->texture_id,
                                    decoded->palette_id};
    std::map<std::string, std::string> text;
    // Text chunks are keyed by keyword, so their order in the file does not matter; a later chunk
    // with the same keyword would overwrite an earlier one.
    for (const tool::PngText& chunk : tool::surface_png_text(info)) text[chunk.keyword] = chunk.text;
    EXPECT_EQ(png.text, text);
    EXPECT_EQ(entry["category"], dat::surface_classify::display_name(measured.category));
    EXPECT_EQ(entry["width"], measured.width);
    EXPECT_EQ(entry["solid"], measured.solid);
    ++written;
  }
  // The lower bound keeps the loop from passing vacuously, for example when the index is empty or
  // no surface decodes.
  EXPECT_GT(written, 200u);
}

// The default selection is what the world audit audits, entry for entry.
TEST_F(ExportSampleWorld, ExportsEverySurfaceTheLandblocksReach) {
  const Json index = index_of(out_->path());
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  auto cell = dat::DatDatabase::open(kWorld / "client_cell_1.dat");
  // The reference is built here: the landblock keys present in the cell DAT, audited on one thread
  // with SerialExecutor, so the expected list does not depend on threads.
  const std::vector<std::uint16_t> keys = audit::present_keys(cell->files());
  audit::SerialExecutor one_thread;
  const auto world = audit::audit_world(*portal, *cell, keys, {}, one_thread);
  ASSERT_TRUE(world);
  // Entries are compared by position, so the export must keep the audit's order as well as its set
  // of surfaces.
  ASSERT_EQ(index["surfaces"].size(), world->surfaces.size());
  for (std::size_t i = 0; i < world->surfaces.size(); ++i) {
    const audit::AuditedSurface& surface = world->surfaces[i];
    const Json& entry = index["surfaces"][i];
    EXPECT_EQ(entry["did"], audit::id_text(surface.id));
    if (surface.audit) {
      // The file path is the id as eight upper-case hex digits; for example id 0x8000100 becomes
      // surfaces/0x08000100.png.
      EXPECT_EQ(entry["file"], fmt::format("surfaces/0x{:08X}.png", surface.id));
      // The shortest digits read back as the same float.
      EXPECT_EQ(entry["mean_rgb"][0].get<float>(), surface.audit->mean_rgb[0]);
      EXPECT_EQ(entry["dominant_hue"].get<float>(), surface.audit->dominant_hue);
      EXPECT_EQ(entry["category"], dat::surface_classify::display_name(surface.audit->category));
    } else {
      // The failure reason is copied into the index verbatim from the world audit.
      EXPECT_EQ(entry["reason"], surface.failure);
    }
  }
  EXPECT_EQ(index["format_version"], 1);
}

TEST_F(ExportSampleWorld, EveryTextureRecordIsWrittenDirectly) {
  const Json index = index_of(out_->path());
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  std::size_t textures = 0;
  // The bool from has_type adds 0 or 1, so this counts the Texture-typed ids of the portal DAT;
  // with --textures all each one needs an entry.
  for (const auto& entry : portal->files()) textures += dat::ids::has_type(entry.id, dat::ids::RecordType::Texture);
  ASSERT_EQ(index["textures"].size(), textures);
  for (const Json& entry : index["textures"]) {
    const auto id = static_cast<std::uint32_t>(std::stoul(entry["id"].get<std::string>(), nullptr, 16));
    audit::PixelBudget budget;
    const auto source = audit::read_texture_source(id, *portal, budget);
    // Follows the export's texture path, reading the source and then converting it, and keeps the
    // first error of either step, so the expected reason is the one the index records.
    const std::expected<dat::RgbaImage, audit::SurfaceError> image =
        source ? audit::convert_texture(*source) : std::unexpected(source.error());
    if (!image) {
      EXPECT_EQ(entry, (Json{{"id", entry["id"]}, {"reason", image.error().reason}}));
      continue;
    }
    EXPECT_EQ(entry["file"], fmt::format("textures/0x{:08X}.png", id));
    const auto png = quillfen::testing::read_png(read_file_bytes(out_->path() / entry["file"].get<std::string>()));
    EXPECT_EQ(png.rgba, image->pixels);
    // at() throws when the Texture chunk is absent, which also fails the test.
    EXPECT_EQ(png.text.at("Texture"), audit::id_text(id));
  }
}

// The same selection gives the same bytes whatever the number of threads.
TEST_F(ExportSampleWorld, TheBytesDoNotDependOnTheJobs) {
  // Both runs are compared with the suite's two-job export; every file, index.json included, must
  // match byte for byte.
  TempDir one;
  ASSERT_TRUE(run(options({"--textures", "all", "--jobs", "1"}, one.path())));
  TempDir three;
  ASSERT_TRUE(run(options({"--textures", "all", "--jobs", "3"}, three.path())));
  const auto reference = files_under(out_->path());
  EXPECT_EQ(files_under(one.path()), reference);
  EXPECT_EQ(files_under(three.path()), reference);
}

TEST_F(ExportSampleWorld, ListedIdsEachGetAnEntry) {
  TempDir dir;
  // The list mixes a range, an id with 0x, an id without its leading zero, an id that is absent
  // and a range of ids outside the Surface type.
  ASSERT_TRUE(run(options({"--surfaces", "08000181-08000182,0x06000400,080FFFFF,8000100,7F000000-7FFFFFFF"}, dir.path())));
  const Json index = index_of(dir.path());
  std::vector<std::string> ids;
  for (const Json& entry : index["surfaces"]) ids.push_back(entry["did"]);
  // Entries come out ascending, with ids written as eight digits, so 8000100 appears as
  // 0x08000100. Each single id gets an entry even when it is absent or not a Surface, while the
  // range 7F000000-7FFFFFFF adds nothing here.
  EXPECT_EQ(ids, (std::vector<std::string>{"0x06000400", "0x08000100", "0x08000181", "0x08000182", "0x080FFFFF"}));
  EXPECT_EQ(index["surfaces"][0], (Json{{"did", "0x06000400"}, {"reason", "0x06000400 is a Texture, not a Surface"}}));
  EXPECT_EQ(index["surfaces"][1]["file"], "surfaces/0x08000100.png");
  EXPECT_EQ(index["surfaces"][2]["reason"], "SurfaceTexture 0x05000181: lists no textures");
  EXPECT_EQ(index["surfaces"][4]["reason"], "Surface 0x080FFFFF: File ID 080FFFFF not found in provider");
  // With no texture selection the textures list is an empty array and no textures directory is
  // created.
  EXPECT_EQ(index["textures"], Json::array());
  EXPECT_FALSE(fs::exists(dir / "textures"));
  // Of the five entries only 0x08000100 yields a PNG; the rest leave no file.
  EXPECT_EQ(files_under(dir.path()).size(), 2u);  // index.json and one PNG
}

TEST_F(ExportSampleWorld, AllIsEverySurfaceRecordReachedOrNot) {
  TempDir dir;
  ASSERT_TRUE(run(options({"--all"}, dir.path())));
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  std::size_t surfaces = 0;
  for (const auto& entry : portal->files()) surfaces += dat::ids::has_type(entry.id, dat::ids::RecordType::Surface);
  EXPECT_EQ(index_of(dir.path())["surfaces"].size(), surfaces);
}

TEST_F(ExportSampleWorld, LandblocksExportWhatTheyReach) {
  TempDir dir;
  ASSERT_TRUE(run(options({"--landblocks", "A9B4"}, dir.path())));
  EXPECT_EQ(index_of(dir.path())["surfaces"].size(), 71u);  // the town
}

// Files the run does not write are left alone, a failed surface's old PNG included.
TEST_F(ExportSampleWorld, FilesItDoesNotWriteAreLeftAlone) {
  TempDir dir;
  fs::create_directories(dir / "surfaces");
  const std::vector<std::uint8_t> stale{1, 2, 3};
  // 0x08000181 fails to decode, since its SurfaceTexture lists no textures, so the run must
  // neither delete nor overwrite this old PNG.
  quillfen::testing::write_file_bytes(dir / "surfaces" / "0x08000181.png", stale);
  quillfen::testing::write_file_bytes(dir / "notes.txt", stale);
  ASSERT_TRUE(run(options({"--surfaces", "08000180-08000182"}, dir.path())));
  EXPECT_EQ(read_file_bytes(dir / "surfaces" / "0x08000181.png"), stale);
  EXPECT_EQ(read_file_bytes(dir / "notes.txt"), stale);
}

// A PNG that cannot be written fails the run, and the index of an earlier run stays.
TEST_F(ExportSampleWorld, AnImageThatCannotBeWrittenIsARunError) {
  TempDir dir;
  // A directory at the PNG's path makes writing that one surface fail.
  fs::create_directories(dir / "surfaces" / "0x08000101.png");
  const std::vector<std::uint8_t> earlier{'{', '}'};
  // An earlier index that the failed run must leave in place.
  quillfen::testing::write_file_bytes(dir / "index.json", earlier);
  const auto exported = run(options({"--surfaces", "08000100-08000103"}, dir.path()));
  ASSERT_FALSE(exported);
  // The run error names the path that failed, as "write " followed by the native path.
  EXPECT_EQ(exported.error().message, fmt::format("write {}", (dir / "surfaces" / "0x08000101.png").native()));
  EXPECT_EQ(read_file_bytes(dir / "index.json"), earlier);
  // 0x08000103 comes after the failed id and is still written, so one write error does not stop
  // the other surfaces.
  EXPECT_TRUE(fs::exists(dir / "surfaces" / "0x08000103.png"));  // the others were still tried
}

// A decoded image without pixels has no PNG; its entry says why.
TEST(ExportEmptyImage, HasNoFileAndSaysWhy) {
  TempDir dir;
  quillfen::testing::DatPair world;
  // Builds a minimal DAT pair with the chain Surface to SurfaceTexture to Texture, where the
  // texture has zero size and no source data.
  world.portal(0x08000001, sample::textured_surface());
  world.portal(0x05000001, dat::file_type::SurfaceTexture{0x05000001, 0, 0, {0x06000001}});
  dat::file_type::Texture empty = sample::texture();
  empty.width = 0;
  empty.height = 0;
  empty.source_data.clear();
  world.portal(0x06000001, empty);
  world.write(dir / "portal.dat", dir / "cell.dat");
  ExportOptions options = parsed_options(dir / "portal.dat", dir / "cell.dat",
                                         {"--surfaces", "08000001", "--textures", "06000001,0x08000001", "--out-dir",
                                          (dir / "out").string()});
  ASSERT_TRUE(run(options));
  const Json index = index_of(dir / "out");
  const Json& surface = index["surfaces"][0];
  // The surface decodes, so it still reports its width and the texture it read, but it has a null
  // file and a reason.
  EXPECT_TRUE(surface["file"].is_null());
  EXPECT_EQ(surface["width"], 0);
  EXPECT_EQ(surface["texture"], "0x06000001");
  EXPECT_EQ(surface["reason"], "the image is 0 x 0 pixels: nothing to write");
  // The texture entry must have exactly these members, file given as null rather than left out.
  EXPECT_EQ(index["textures"][0], (Json{{"id", "0x06000001"}, {"file", nullptr}, {"width", 0}, {"height", 0},
                                        {"reason", "the image is 0 x 0 pixels: nothing to write"}}));
  EXPECT_EQ(index["textures"][1], (Json{{"id", "0x08000001"}, {"reason", "0x08000001 is a Surface, not a Texture"}}));
  EXPECT_FALSE(fs::exists(dir / "out" / "surfaces" / "0x08000001.png"));
}

// name labels the generated test and PrintTo's output; error is the text expected right after
// "error: ".
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ExportUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ExportUsageTest, IsAUsageErrorThatSaysWhy) {
  const auto parsed = parse_export(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  const CliExit& exit = std::get<CliExit>(parsed);
  EXPECT_EQ(exit.status, tool::kExitUsage);
  // starts_with, so any usage text after the message does not matter.
  EXPECT_TRUE(exit.err_text.starts_with(std::string("error: ") + GetParam().error)) << exit.err_text;
}

// The message shared by every way of combining two of the surface selectors.
constexpr const char* kOneChoice = "--surfaces, --landblocks and --all choose the surfaces in different ways";

// With --scenes the conflict message names only --surfaces and --all, and --format and --paint are
// rejected unless --models or --scenes is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportUsageTest,
    ::testing::Values(UsageCase{"NoOutDir", {"--all"}, "--out-dir is required"},
                      UsageCase{"SurfacesAndAll", {"--out-dir", "x", "--surfaces", "1", "--all"}, kOneChoice},
                      UsageCase{"LandblocksAndSurfaces", {"--out-dir", "x", "--landblocks", "A9B4", "--surfaces", "1"}, kOneChoice},
                      UsageCase{"BadSurfaces", {"--out-dir", "x", "--surfaces", "1,x"}, "--surfaces: invalid item 'x'"},
                      UsageCase{"BadTextures", {"--out-dir", "x", "--textures", "everything"}, "--textures: invalid item"},
                      UsageCase{"BadLandblocks", {"--out-dir", "x", "--landblocks", "A9B4Z"}, "--landblocks: invalid item"},
                      UsageCase{"NoJobs", {"--out-dir", "x", "--jobs", "0"}, "--jobs: invalid value '0'"},
                      UsageCase{"FormatWithoutScenes", {"--out-dir", "x", "--format", "gltf"},
                                "--format and --paint apply to the files of --models and --scenes"},
                      UsageCase{"BadFormat", {"--out-dir", "x", "--scenes", "--format", "obj"},
                                "--format: 'obj' is neither 'glb' nor 'gltf'"},
                      UsageCase{"BadPaint", {"--out-dir", "x", "--scenes", "--paint", "wood"},
                                "--paint: 'wood' is neither 'texture' nor 'category'"},
                      UsageCase{"BadModels", {"--out-dir", "x", "--models", "some"}, "--models: invalid item"},
                      UsageCase{"ScenesWithSurfacesAndAll", {"--out-dir", "x", "--scenes", "--surfaces", "1", "--all"},
                                "--surfaces and --all choose the surfaces in different ways"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::cmd
