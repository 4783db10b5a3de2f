// The costs of a world built by hand: the video-memory formula, what each landblock
// reaches and what only it decodes, the same on any number of threads, and the document.
#include "quillfen/audit/landblock_costs.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "quillfen/audit/costs_document.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;
namespace ids = dat::ids;
using Format = ft::TextureFormat;

// Worked rules: DXT sizes round each side up to whole 4 x 4 blocks of 8 bytes for DXT1 and 16 for
// DXT3 and DXT5, so 5 x 5 is 2 x 2 blocks, 32 bytes, and 9 x 1 is 3 x 1 blocks, 48. A8 and
// CustomLuminance take a byte per texel; R8G8B8, A8R8G8B8, CustomRgb, P8 and Index16 take four; a
// 0 x 0 texture takes nothing.
TEST(TextureVideoMemory, FollowsTheFormatsRules) {
  struct Case {
    Format format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t bytes;
  };
  const std::vector<Case> cases = {
      {Format::Dxt1, 4, 4, 8},        {Format::Dxt1, 1, 1, 8},         {Format::Dxt1, 5, 5, 4 * 8},
      {Format::Dxt1, 256, 256, 32768}, {Format::Dxt3, 7, 3, 2 * 16},    {Format::Dxt5, 8, 8, 4 * 16},
      {Format::Dxt5, 9, 1, 3 * 16},   {Format::A8, 3, 5, 15},          {Format::CustomLuminance, 2, 7, 14},
      {Format::R8G8B8, 3, 3, 36},     {Format::A8R8G8B8, 5, 1, 20},    {Format::CustomRgb, 2, 2, 16},
      {Format::P8, 3, 2, 24},         {Format::Index16, 1, 1, 4},      {Format::Dxt1, 0, 0, 0},
  };
  // The format goes in as a raw uint32, as a Texture stores it in `format_raw`.
  for (const Case& c : cases) {
    EXPECT_EQ(texture_video_memory(static_cast<std::uint32_t>(c.format), c.width, c.height), c.bytes)
        << ft::format_name(c.format) << " " << c.width << " x " << c.height;
  }
}

// A texture whose `bytes` of source data are all 7; the fixture gives each one the length its
// format and size need.
ft::Texture texture(Format format, std::int32_t width, std::int32_t height, std::size_t bytes,
                    std::optional<std::uint32_t> palette = std::nullopt) {
  ft::Texture t;
  t.width = width;
  t.height = height;
  t.format_raw = static_cast<std::uint32_t>(format);
  t.source_data.assign(bytes, 7);
  t.default_palette_id = palette;
  return t;
}

// A surface flagged textured whose first reference is the given SurfaceTexture.
ft::Surface textured(std::uint32_t surface_texture) {
  ft::Surface s;
  s.surface_type = dat::surface_flags::kTextured;
  s.texture_refs = ft::TextureRefs{surface_texture, 0};
  return s;
}

// Three landblocks. 0x1111 places GfxObj 1 (surfaces 1, 2) twice and GfxObj 2 (surface 3);
// 0x2222 places SetupModel 1, whose parts are GfxObjs 2 and 3 (surface 4, an unsupported
// format), and names surfaces 5 (a solid colour), 2 and 6 (its own) from a cell with one object, GfxObj
// 3. 0x3333 has only a cell naming surface 1. Surface 1's texture is A8 9 x 9; 2's is DXT1
// 5 x 5 and 3's P8 3 x 3 with its palette.
class LandblockCostsTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kA = 0x1111;
  static constexpr std::uint16_t kB = 0x2222;
  static constexpr std::uint16_t kC = 0x3333;

  // Builds the two DATs once for the whole suite; the tests only read them, and TearDownTestSuite
  // deletes the three heap objects.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    testing::DatPair pair;
    // Surface n points to SurfaceTexture 0x05000000|n, which lists `texture_id`, so each call
    // writes three portal records.
    const auto surface = [&](std::uint16_t n, std::uint32_t texture_id, const ft::Texture& t) {
      pair.portal(ids::surface_id(n), textured(0x05000000u | n));
      ft::SurfaceTexture st;
      st.textures = {texture_id};
      pair.portal(0x05000000u | n, st);
      pair.portal(texture_id, t);
    };
    surface(1, 0x06000001, texture(Format::A8, 9, 9, 81));
    surface(2, 0x06000002, texture(Format::Dxt1, 5, 5, 4 * 8));
    // P8 texture 3 names palette 0x04000003, which becomes a fourth record reached through surface
    // 3.
    surface(3, 0x06000003, texture(Format::P8, 3, 3, 9, 0x04000003));
    pair.portal(0x04000003, ft::Palette{0x04000003, std::vector<std::uint32_t>(256, 0xFF112233)});
    // Surface 4 uses R5G6B5; its failure reason is expected to name that format.
    surface(4, 0x06000004, texture(Format::R5G6B5, 2, 2, 8));
    surface(6, 0x06000006, texture(Format::A8, 4, 4, 16));
    // Surface 5 has a colour value and no texture references, so it reaches no SurfaceTexture or
    // Texture.
    ft::Surface colour;
    colour.color_value = 0xFF00FF00;
    pair.portal(ids::surface_id(5), colour);

    ft::GfxObj one;
    one.surfaces = {ids::surface_id(1), ids::surface_id(2)};
    pair.portal(0x01000001, one);
    ft::GfxObj two;
    two.surfaces = {ids::surface_id(3)};
    pair.portal(0x01000002, two);
    ft::GfxObj three;
    three.surfaces = {ids::surface_id(4)};
    pair.portal(0x01000003, three);
    ft::SetupModel setup;
    setup.parts = {0x01000002, 0x01000003};
    pair.portal(0x02000001, setup);

    // Landblock A: two objects of GfxObj 1 and a building of GfxObj 2, so three placements of two
    // models.
    dat::landblock::LandblockInfo a;
    a.objects = {{.id = 0x01000001, .frame = {}}, {.id = 0x01000001, .frame = {}}};
    a.buildings.push_back({.model_id = 0x01000002, .frame = {}, .num_leaves = 0, .portals = {}});
    pair.cell(ids::landblock_info_id(kA), a);
    dat::landblock::LandblockInfo b;
    b.objects = {{.id = 0x02000001, .frame = {}}};
    pair.cell(ids::landblock_info_id(kB), b);
    // With kHasObjects set, the cell's object adds GfxObj 3 to landblock B. Its surfaces are small
    // numbers, which the expectations below count as portal surfaces 0x08000005, 0x08000002 and
    // 0x08000006.
    ft::env_cell::EnvCell cell;
    cell.flags = ft::env_cell::kHasObjects;
    cell.surfaces = {5, 2, 6};
    cell.objects = {{.stab_id = 0x01000003, .position = {}}};
    pair.cell(ids::cell_id(kB, 0x0100), cell);
    // Without the flag and with no objects, landblock C reaches only surface 1's chain: three
    // portal files and no models.
    ft::env_cell::EnvCell bare;
    bare.surfaces = {1};
    pair.cell(ids::cell_id(kC, 0x0100), bare);
    pair.write(*dir_ / "portal.dat", *dir_ / "cell.dat");
    // The opened databases are moved to the heap so the static pointers outlive this function.
    portal_ = new dat::DatDatabase(std::move(*dat::DatDatabase::open(*dir_ / "portal.dat")));
    cell_ = new dat::DatDatabase(std::move(*dat::DatDatabase::open(*dir_ / "cell.dat")));
  }
  static void TearDownTestSuite() {
    delete portal_;
    delete cell_;
    delete dir_;
  }

  // Runs the cost pass on a pool of `threads` threads and records a failure if it returned an
  // error.
  static WorldCosts costs(std::vector<std::uint16_t> keys, std::size_t threads, const CostOptions& options = {}) {
    testing::ThreadExecutor executor(threads);
    auto result = landblock_costs(*portal_, *cell_, keys, executor, options);
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
  }

  // Sums the sizes the file index records for these ids, so expectations follow the bytes actually
  // written, not fixed numbers.
  static std::uint64_t portal_bytes(std::initializer_list<std::uint32_t> file_ids) {
    std::uint64_t bytes = 0;
    for (const std::uint32_t id : file_ids) bytes += portal_->files().find(id)->size;
    return bytes;
  }
  static std::uint64_t cell_bytes(std::initializer_list<std::uint32_t> file_ids) {
    std::uint64_t bytes = 0;
    for (const std::uint32_t id : file_ids) bytes += cell_->files().find(id)->size;
    return bytes;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline dat::DatDatabase* portal_ = nullptr;
  static inline dat::DatDatabase* cell_ = nullptr;
};

// Expected video memory of each decoded texture: DXT1 5 x 5 is 2 x 2 blocks of 8 bytes, and P8 3 x
// 3 is 9 texels of 4 bytes.
constexpr std::uint64_t kA8 = 81;      // 9 x 9, a byte a texel
constexpr std::uint64_t kDxt1 = 4 * 8; // 2 x 2 blocks
constexpr std::uint64_t kP8 = 9 * 4;   // RGBA8
constexpr std::uint64_t kOwn = 16;     // surface 6's A8 4 x 4, decoded by 0x2222 alone

// A reaches surfaces 1 and 2 through GfxObj 1 and surface 3 through GfxObj 2: 81 + 32 + 36 = 149
// bytes. Its 12 portal files are 2 GfxObjs, 3 surfaces, 3 SurfaceTextures, 3 textures and the
// palette.
TEST_F(LandblockCostsTest, EachLandblockCountsWhatItReaches) {
  const WorldCosts world = costs({kA, kB, kC}, 1);
  ASSERT_EQ(world.landblocks.size(), 3u);
  const LandblockCost& a = world.landblocks[0];
  EXPECT_EQ(a.landblock, kA);
  EXPECT_EQ(a.cell_files, 1u);
  EXPECT_EQ(a.cell_bytes, cell_bytes({ids::landblock_info_id(kA)}));
  EXPECT_EQ(a.models, 2u);
  EXPECT_EQ(a.placements, 3u);  // the same GfxObj placed twice counts twice
  EXPECT_EQ(a.texture_memory, kA8 + kDxt1 + kP8);
  EXPECT_EQ(a.portal_files, 12u);
  EXPECT_EQ(a.portal_bytes, portal_bytes({0x01000001, 0x01000002, 0x08000001, 0x08000002, 0x08000003, 0x05000001,
                                          0x05000002, 0x05000003, 0x06000001, 0x06000002, 0x06000003, 0x04000003}));
  EXPECT_TRUE(a.failed_textures.empty());

  // B's 17 portal files are the SetupModel, GfxObjs 2 and 3, surfaces 2 to 6, SurfaceTextures and
  // textures 2, 3, 4 and 6, and the palette. Texture 4 fails and surface 5 has no texture, so the
  // memory is 32 + 36 + 16 = 84.
  const LandblockCost& b = world.landblocks[1];
  EXPECT_EQ(b.cell_files, 2u);
  EXPECT_EQ(b.cell_bytes, cell_bytes({ids::landblock_info_id(kB), ids::cell_id(kB, 0x0100)}));
  EXPECT_EQ(b.models, 3u);  // the SetupModel and both its parts; GfxObj 3 also from the cell
  EXPECT_EQ(b.placements, 2u);
  EXPECT_EQ(b.texture_memory, kDxt1 + kP8 + kOwn);
  EXPECT_EQ(b.exclusive_texture_memory, kOwn);
  ASSERT_EQ(b.failed_textures.size(), 1u);
  EXPECT_EQ(b.failed_textures[0].id, 0x06000004u);
  EXPECT_NE(b.failed_textures[0].reason.find("R5G6B5"), std::string::npos) << b.failed_textures[0].reason;
  EXPECT_EQ(b.portal_bytes, portal_bytes({0x02000001, 0x01000002, 0x01000003, 0x08000002, 0x08000003, 0x08000004,
                                          0x08000005, 0x05000002, 0x05000003, 0x05000004, 0x06000002, 0x06000003,
                                          0x06000004, 0x04000003, 0x08000006, 0x05000006, 0x06000006}));
  EXPECT_EQ(b.portal_files, 17u);

  // Both of A's texture sets are shared, 1 with C and 2 and 3 with B, so neither A nor C has
  // exclusive memory.
  const LandblockCost& c = world.landblocks[2];
  EXPECT_EQ(c.cell_files, 1u);
  EXPECT_EQ(c.models, 0u);
  EXPECT_EQ(c.placements, 0u);
  EXPECT_EQ(c.texture_memory, kA8);
  EXPECT_EQ(c.exclusive_texture_memory, 0u);  // landblock 0x1111 decodes it too
  EXPECT_EQ(c.portal_files, 3u);
  EXPECT_EQ(a.exclusive_texture_memory, 0u);
}

// Shared things count once: textures 1, 2, 3, 4 and 6 make five, one of them failed; memory is 81
// + 32 + 36 + 16 = 165; models are GfxObjs 1 to 3 and the SetupModel; placements are 3 + 2 + 0.
TEST_F(LandblockCostsTest, TheTotalsCountWhatIsSharedOnce) {
  const WorldCosts world = costs({kA, kB, kC}, 2);
  const CostTotals& totals = world.totals;
  EXPECT_EQ(totals.landblocks, 3u);
  EXPECT_EQ(totals.textures, 5u);
  EXPECT_EQ(totals.failed_textures, 1u);
  EXPECT_EQ(totals.texture_memory, kA8 + kDxt1 + kP8 + kOwn);
  EXPECT_EQ(totals.models, 4u);
  EXPECT_EQ(totals.placements, 5u);
  // Cell files: A's info, B's info and cell, and C's lone cell, which has no info record.
  EXPECT_EQ(totals.cell_files, 4u);
  // Every portal file is reached by some landblock.
  ASSERT_EQ(world.by_type.size(), 2u);
  EXPECT_EQ(totals.portal_files, world.by_type[0].all.files);
  EXPECT_EQ(totals.portal_bytes, world.by_type[0].all.bytes);
  EXPECT_EQ(world.by_type[0].dat, dat::DatKind::Portal);
  EXPECT_EQ(world.by_type[1].all.files, 4u);
}

// Exclusive means no other landblock of the world decodes it, whichever were chosen.
TEST_F(LandblockCostsTest, ExclusivityIsJudgedAgainstEveryPresentLandblock) {
  const WorldCosts only_c = costs({kC}, 1);
  ASSERT_EQ(only_c.landblocks.size(), 1u);
  EXPECT_EQ(only_c.landblocks[0].texture_memory, kA8);
  EXPECT_EQ(only_c.landblocks[0].exclusive_texture_memory, 0u);
  EXPECT_EQ(only_c.totals.textures, 1u);

  const WorldCosts only_b = costs({kB}, 1);
  EXPECT_EQ(only_b.landblocks[0].exclusive_texture_memory, kOwn);
}

// A key with no cell records compares equal to a default cost carrying only its key.
TEST_F(LandblockCostsTest, AnAbsentLandblockCostsNothing) {
  const WorldCosts world = costs({0x4444}, 1);
  ASSERT_EQ(world.landblocks.size(), 1u);
  LandblockCost nothing;
  nothing.landblock = 0x4444;
  EXPECT_EQ(world.landblocks[0], nothing);
  EXPECT_EQ(world.totals.portal_files, 0u);
}

TEST_F(LandblockCostsTest, TheThreadsChangeNothingEvenWhenTheBudgetRunsOut) {
  CostOptions tight;
  // The budget goes to textures in id order whatever the landblock order, so texture 1 (81) and
  // texture 2 (25) fit, making 106, and textures 3, 4 and 6 fail, identically on one thread or
  // four.
  tight.pixel_budget = 81 + 25;  // the A8 and the DXT1 textures, in id order
  const WorldCosts one = costs({kA, kB, kC}, 1, tight);
  const WorldCosts four = costs({kA, kB, kC}, 4, tight);
  EXPECT_EQ(one.landblocks, four.landblocks);
  EXPECT_EQ(one.totals, four.totals);
  EXPECT_EQ(one.totals.texture_memory, kA8 + kDxt1);
  EXPECT_EQ(one.totals.failed_textures, 3u);
  ASSERT_EQ(one.landblocks[0].failed_textures.size(), 1u);
  EXPECT_EQ(one.landblocks[0].failed_textures[0].id, 0x06000003u);
  EXPECT_NE(one.landblocks[0].failed_textures[0].reason.find("budget"), std::string::npos);

  // Without a budget, four threads also match one.
  const WorldCosts all = costs({kA, kB, kC}, 4);
  EXPECT_EQ(all.landblocks, costs({kA, kB, kC}, 1).landblocks);
}

// The costs after a world audit take its discovery when it covers every present landblock
// and kept their models, and discover on their own otherwise: the same costs either way.
TEST_F(LandblockCostsTest, AWorldAuditsDiscoveryGivesTheSameCosts) {
  testing::ThreadExecutor executor(2);
  const std::vector<std::uint16_t> all = {kA, kB, kC};
  const std::vector<std::uint16_t> only_b = {kB};
  WorldAuditOptions keep;
  keep.keep_models = true;
  const auto every = audit_world(*portal_, *cell_, all, keep, executor);
  const auto partial = audit_world(*portal_, *cell_, only_b, keep, executor);
  const auto without = audit_world(*portal_, *cell_, all, {}, executor);
  ASSERT_TRUE(every && partial && without);
  EXPECT_EQ(every->landblock_models.size(), 3u);
  EXPECT_TRUE(without->landblock_models.empty());
  struct Case {
    const char* name;
    const WorldAudit& audited;
    const std::vector<std::uint16_t>& keys;
  };
  for (const Case& c : {Case{"every landblock", *every, all}, Case{"a subset of them", *every, only_b},
                        Case{"an audit of fewer", *partial, only_b}, Case{"no models kept", *without, all}}) {
    SCOPED_TRACE(c.name);
    const auto taken = landblock_costs(c.audited, *portal_, *cell_, c.keys, executor);
    ASSERT_TRUE(taken.has_value());
    const WorldCosts own = costs(c.keys, 1);
    EXPECT_EQ(taken->landblocks, own.landblocks);
    EXPECT_EQ(taken->totals, own.totals);
  }
}

// A world that asks for more work or holds more than the limits allow is refused, saying
// which limit, rather than measured in part.
TEST_F(LandblockCostsTest, DiscoveryPastItsLimitsIsAnError) {
  struct Case {
    const char* name;
    DiscoveryLimits limits;
    WorldAuditError::Kind kind;
    const char* says;
  };
  const Case cases[] = {
      {"steps", {.max_steps = 2, .max_pairs = 1000}, WorldAuditError::Kind::TooManySteps, "more than 2 steps"},
      {"pairs", {.max_steps = 1000, .max_pairs = 5}, WorldAuditError::Kind::TooManyPairs,
       "more than 5 surfaces, models and placements counted once per landblock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ThreadExecutor executor(2);
    CostOptions options;
    options.limits = c.limits;
    const std::vector<std::uint16_t> keys = {kA, kB, kC};
    const auto result = landblock_costs(*portal_, *cell_, keys, executor, options);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_NE(result.error().message.find(c.says), std::string::npos) << result.error().message;
  }
}

// Parsed with ordered_json so the member order survives, letting the last check compare the order
// written. Ids and keys appear as hex strings, and the portal types count five Texture files.
TEST_F(LandblockCostsTest, TheDocumentHasExactBytes) {
  const WorldCosts world = costs({kA, kB, kC}, 1);
  const auto doc = nlohmann::ordered_json::parse(serialize_costs_doc(world, {"p.dat", "c.dat"}));
  EXPECT_EQ(doc["format_version"], kCostsFormatVersion);
  EXPECT_EQ(doc["portal_dat"], "p.dat");
  EXPECT_EQ(doc["totals"]["texture_memory"], kA8 + kDxt1 + kP8 + kOwn);
  EXPECT_EQ(doc["by_type"]["portal"]["types"]["Texture"]["files"], 5);
  ASSERT_EQ(doc["landblocks"].size(), 3u);
  const auto& b = doc["landblocks"][1];
  EXPECT_EQ(b["landblock"], "0x2222");
  EXPECT_EQ(b["exclusive_texture_memory"], kOwn);
  EXPECT_EQ(b["portal_bytes"], world.landblocks[1].portal_bytes);
  EXPECT_EQ(b["failed_textures"][0]["id"], "0x06000004");
  std::vector<std::string> members;
  for (const auto& [name, value] : b.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"landblock", "cell_files", "cell_bytes", "portal_files", "portal_bytes",
                                               "texture_memory", "exclusive_texture_memory", "models", "placements",
                                               "triangles", "failed_textures"}));
}

}  // namespace
}  // namespace quillfen::audit
