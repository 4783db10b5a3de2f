// A landblock's scene: placements in their order with their names' inputs, frames as
// stored, SetupModel parts, models followed as discovery follows them, warnings once per
// thing, the mesh cache shared by scenes and threads, and the sample world's town against
// its own records.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <set>
#include <thread>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/ids.hpp"
#include "scene_records.hpp"

namespace quillfen::audit {
namespace {

using namespace scene_test;
namespace ids = dat::ids;
using dat::landblock::Stab;

// kInfo is kLandblock's LandblockInfo id. The scene finds the record by key, and warnings about
// objects and buildings name this id as their record.
constexpr std::uint16_t kLandblock = 0x1234;
constexpr std::uint32_t kInfo = 0x1234FFFE;
constexpr std::uint32_t kSquare = 0x01000001;
// Model ids follow the top-byte rule the scene uses: 0x01 for a GfxObj and 0x02 for a SetupModel.
constexpr std::uint32_t kTriangle = 0x01000002;
constexpr std::uint32_t kSetup = 0x02000001;

// Each placement gets its own x so the order test can tell placements apart by frame alone.
graphics::Frame at(float x) { return frame({x, 0, 0}); }

// A one-triangle GfxObj, so each mesh's triangle count shows which model it came from: unit_square
// gives 2 and this gives 1.
ft::GfxObj triangle_gfx() {
  return gfx_obj({0x08000002}, {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({0, 1, 0})}, {polygon({0, 1, 2})});
}

// Each warning is formatted as its record id in eight hex digits followed by its message. Every
// expected string below is written in this form.
std::vector<std::string> messages(const std::vector<SceneWarning>& warnings) {
  std::vector<std::string> out;
  for (const auto& w : warnings) out.push_back(fmt::format("0x{:08X} {}", w.record_id, w.message));
  return out;
}

// Objects, then buildings, then the cells' objects, cells ascending, each list in file
// order; every frame as stored, the cells' own positions not applied.
TEST(LandblockScene, PlacementsComeInOrderWithTheirFrames) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kSquare, unit_square(0x08000001));
  pair.portal(kTriangle, triangle_gfx());
  // Two objects and one building go in the outdoor lists; their placements carry cell id 0.
  pair.cell(kInfo, info({Stab{kTriangle, at(1)}, Stab{kSquare, at(2)}}, {building(kSquare, at(3))}));
  // Cell 0x0105 is written before 0x0100 and has its own position at x = 100. Its object must
  // still come last and at x = 6, because cells are taken in ascending order and their positions
  // are not applied.
  pair.cell(ids::cell_id(kLandblock, 0x0105), env_cell({{kSquare, at(6)}}, at(100)));
  pair.cell(ids::cell_id(kLandblock, 0x0100), env_cell({{kTriangle, at(4)}, {kSquare, at(5)}}, at(100)));
  // An empty cell adds no placements, and the next landblock's cell must not leak into this scene.
  pair.cell(ids::cell_id(kLandblock, 0x0101), env_cell({}));
  pair.cell(ids::cell_id(kLandblock + 1, 0x0100), env_cell({{kSquare, at(9)}}));
  // Even with the layout's reverse_order set, the expected order still holds.
  testing::DatLayout reversed;
  reversed.reverse_order = true;
  const auto [portal, cells] = open_pair(pair, dir, reversed);

  const LandblockScene scene = landblock_scene(portal, cells, kLandblock);
  EXPECT_EQ(scene.landblock, kLandblock);
  struct Expected {
    PlacementKind kind;
    std::uint32_t index;
    std::uint32_t cell_id;
    std::uint32_t model_id;
    float x;
  };
  // Index counts within each list. It restarts for every cell, so 0x12340105's only object is
  // index 0 again.
  const Expected expected[] = {
      {PlacementKind::Object, 0, 0, kTriangle, 1},          {PlacementKind::Object, 1, 0, kSquare, 2},
      {PlacementKind::Building, 0, 0, kSquare, 3},          {PlacementKind::CellObject, 0, 0x12340100, kTriangle, 4},
      {PlacementKind::CellObject, 1, 0x12340100, kSquare, 5}, {PlacementKind::CellObject, 0, 0x12340105, kSquare, 6},
  };
  ASSERT_EQ(scene.placements.size(), std::size(expected));
  for (std::size_t i = 0; i < scene.placements.size(); ++i) {
    SCOPED_TRACE(i);
    const ScenePlacement& p = scene.placements[i];
    EXPECT_EQ(p.kind, expected[i].kind);
    EXPECT_EQ(p.index, expected[i].index);
    EXPECT_EQ(p.cell_id, expected[i].cell_id);
    EXPECT_EQ(p.model_id, expected[i].model_id);
    // The stored position, with the quaternion {0, 0, 0, 1} in (x, y, z, w) order, which is the
    // identity.
    EXPECT_EQ(p.frame, (NodeFrame{{expected[i].x, 0, 0}, {0, 0, 0, 1}}));
    EXPECT_TRUE(p.has_mesh);
    EXPECT_TRUE(p.parts.empty());
  }
  // Meshes are keyed by GfxObj id. The square is placed four times but triangulated into one
  // entry.
  ASSERT_EQ(scene.meshes.size(), 2u) << "each distinct GfxObj once";
  EXPECT_EQ(scene.meshes.at(kSquare)->triangles.size(), 2u);
  EXPECT_EQ(scene.meshes.at(kTriangle)->triangles.size(), 1u);
  EXPECT_TRUE(scene.warnings.empty()) << ::testing::PrintToString(messages(scene.warnings));

  // A key with no records yields an empty scene and no warning.
  const LandblockScene absent = landblock_scene(portal, cells, 0x4321);
  EXPECT_TRUE(absent.placements.empty() && absent.meshes.empty() && absent.warnings.empty());
}

// A part's frame is in the placement with key 0, else the lowest key, else the identity;
// its scale and parent index are there exactly when the flags say.
TEST(LandblockScene, SetupModelPartsTakeTheirFramesScalesAndParents) {
  struct Case {
    const char* name;
    // For each key, part i's frame sits at 10 * key + i: key 3 puts part 0 at 30 and part 1 at 31.
    std::vector<std::uint32_t> keys;  // placements, each with frames at 10 * key + part
    std::uint32_t flags;
    std::optional<float> first_x;  // of part 0's frame; nothing: the identity
  };
  // {5, 0, 3} picks key 0, so x is 0. {7, 3} has no key 0, so the lowest key, 3, gives x = 30. No
  // keys leaves each part at the identity NodeFrame.
  const Case cases[] = {
      {"key 0 first", {5, 0, 3}, 0, 0.0f},
      {"else the lowest key", {7, 3}, ft::kSetupHasDefaultScales, 30.0f},
      {"else the identity", {}, ft::kSetupHasParentIndices | ft::kSetupHasDefaultScales, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::DatPair pair;
    pair.portal(kSquare, unit_square(0x08000001));
    pair.portal(kTriangle, triangle_gfx());
    ft::SetupModel setup = setup_model({kSquare, kTriangle});
    setup.flags = c.flags;
    for (const std::uint32_t key : c.keys) {
      setup.placements.insert_or_assign(
          key, ft::PlacementType{{at(10.0f * static_cast<float>(key)), at(10.0f * static_cast<float>(key) + 1)}, {}});
    }
    // Both arrays are filled and then cleared when their flag is off, so each record matches its
    // flags and the scene can be checked for reading them only when flagged.
    setup.parent_indices = {0xFFFFFFFF, 0};
    setup.default_scales = {{2, 2, 2}, {1, 3, 1}};
    if ((c.flags & ft::kSetupHasParentIndices) == 0) setup.parent_indices.clear();
    if ((c.flags & ft::kSetupHasDefaultScales) == 0) setup.default_scales.clear();
    pair.portal(kSetup, setup);
    pair.cell(kInfo, info({Stab{kSetup, at(1)}}));
    const auto [portal, cells] = open_pair(pair, dir);

    const LandblockScene scene = landblock_scene(portal, cells, kLandblock);
    ASSERT_EQ(scene.placements.size(), 1u);
    const auto& parts = scene.placements[0].parts;
    ASSERT_EQ(parts.size(), 2u);
    // A SetupModel placement carries no mesh of its own; each of its part nodes has one.
    EXPECT_FALSE(scene.placements[0].has_mesh) << "a SetupModel's meshes are its parts'";
    for (std::uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(parts[i].index, i);
      EXPECT_EQ(parts[i].gfx_obj_id, i == 0 ? kSquare : kTriangle);
      EXPECT_TRUE(parts[i].has_mesh);
      const NodeFrame expected =
          c.first_x ? NodeFrame{{*c.first_x + static_cast<float>(i), 0, 0}, {0, 0, 0, 1}} : NodeFrame{};
      EXPECT_EQ(parts[i].frame, expected);
    }
    if ((c.flags & ft::kSetupHasDefaultScales) != 0) {
      EXPECT_EQ(parts[1].scale, (std::array<float, 3>{1, 3, 1}));
    } else {
      EXPECT_FALSE(parts[1].scale.has_value());
    }
    if ((c.flags & ft::kSetupHasParentIndices) != 0) {
      // The root marker 0xFFFFFFFF is kept as stored and is not turned into an empty value.
      EXPECT_EQ(parts[0].parent_index, 0xFFFFFFFFu);
      EXPECT_EQ(parts[1].parent_index, 0u);
    } else {
      EXPECT_FALSE(parts[1].parent_index.has_value());
    }
    EXPECT_EQ(scene.meshes.size(), 2u);
    EXPECT_TRUE(scene.warnings.empty()) << ::testing::PrintToString(messages(scene.warnings));
  }
}

// Ids are followed as discovery follows them: 0x01 a GfxObj, 0x02 a SetupModel, a part a
// GfxObj whatever its top byte; another type, or a model that cannot be read, is a node
// without a mesh and a warning.
TEST(LandblockScene, ModelsAreFollowedAsDiscoveryFollowsThem) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kSquare, unit_square(0x08000001));
  // A GfxObj stored under an id with top byte 0x02. As a part it is read as a GfxObj, while a
  // placement of that id would be read as a SetupModel.
  pair.portal(0x02000009, triangle_gfx());  // a GfxObj under a SetupModel's top byte
  // The third part, 0x01000099, is never written, so that part node has no mesh.
  pair.portal(kSetup, setup_model({kSquare, 0x02000009, 0x01000099}, {at(0), at(0), at(0)}));
  pair.portal(0x02000002, setup_model({kSquare}, {at(0)}));
  // The single byte 0x00 cannot be read as a SetupModel.
  pair.portal_raw(0x02000003, {0x00});
  // The placements in order: a readable SetupModel, a type outside 0x01 and 0x02, a missing
  // GfxObj, the unreadable SetupModel, and a one-part SetupModel.
  pair.cell(kInfo, info({Stab{kSetup, at(1)}, Stab{0x03000001, at(2)}, Stab{0x01000077, at(3)},
                         Stab{0x02000003, at(4)}, Stab{0x02000002, at(5)}}));
  const auto [portal, cells] = open_pair(pair, dir);

  const LandblockScene scene = landblock_scene(portal, cells, kLandblock);
  ASSERT_EQ(scene.placements.size(), 5u);
  const auto& parts = scene.placements[0].parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].has_mesh);
  EXPECT_TRUE(parts[1].has_mesh) << "a part is read as a GfxObj whatever its top byte";
  EXPECT_FALSE(parts[2].has_mesh);
  EXPECT_FALSE(scene.placements[1].has_mesh);
  EXPECT_FALSE(scene.placements[2].has_mesh);
  // A SetupModel that cannot be read keeps its placement but gets no parts.
  EXPECT_TRUE(scene.placements[3].parts.empty());
  EXPECT_EQ(scene.placements[4].parts.size(), 1u);
  // Only ids that were read enter meshes: the square and 0x02000009.
  EXPECT_EQ(scene.meshes.size(), 2u);
  EXPECT_TRUE(scene.meshes.contains(0x02000009));

  // A part warning names the SetupModel as its record, and an object warning names the
  // LandblockInfo with the object's index. The warnings come in placement order, and the readable
  // one-part SetupModel adds none.
  const auto got = messages(scene.warnings);
  ASSERT_EQ(got.size(), 4u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0], "0x02000001 part 2 0x01000099 has no mesh: GfxObj 0x01000099: File ID 01000099 not found in provider");
  EXPECT_EQ(got[1],
            "0x1234FFFE object 1 0x03000001 has no mesh: model 0x03000001 is neither a GfxObj (0x01) nor a SetupModel "
            "(0x02)");
  EXPECT_EQ(got[2],
            "0x1234FFFE object 2 0x01000077 has no mesh: GfxObj 0x01000077: File ID 01000077 not found in provider");
  // Only the prefix is fixed; the rest is the read error's own text.
  EXPECT_TRUE(got[3].starts_with("0x1234FFFE object 3 0x02000003 has no mesh: SetupModel 0x02000003: ")) << got[3];
}

// Once per left-out polygon however often its GfxObj is placed, once per mended frame,
// once per SetupModel's mended part, once per record that cannot be read.
TEST(LandblockScene, WarningsAreCountedOncePerThing) {
  testing::TempDir dir;
  testing::DatPair pair;
  auto broken = unit_square(0x08000001);
  // Polygon 7 has two vertex ids, too few for a triangle, so it is left out of the mesh with a
  // warning.
  broken.drawing_polygons.insert_or_assign(7, polygon({0, 1}));
  pair.portal(kSquare, broken);
  // The one part has an all-zero quaternion and a scale with a zero component; both get mended.
  ft::SetupModel setup = setup_model({kSquare}, {frame({0, 0, 0}, {0, 0, 0, 0})});
  setup.flags = ft::kSetupHasDefaultScales;
  setup.default_scales = {{0, 1, 1}};
  pair.portal(kSetup, setup);
  const graphics::Frame bad = frame({0, 0, 0}, {0, 0, 0, 0});
  // The square is placed four times across all lists and the SetupModel three times. Only the
  // placement frames that are bad add warnings of their own.
  pair.cell(kInfo, info({Stab{kSquare, at(1)}, Stab{kSquare, bad}, Stab{kSetup, at(2)}, Stab{kSetup, at(3)}},
                        {building(kSquare, bad)}));
  pair.cell(ids::cell_id(kLandblock, 0x0100), env_cell({{kSquare, at(1)}, {kSetup, at(1)}}));
  // A cell that cannot be read adds a warning but no placements.
  pair.cell_raw(ids::cell_id(kLandblock, 0x0102), {0x01});
  const auto [portal, cells] = open_pair(pair, dir);

  const LandblockScene scene = landblock_scene(portal, cells, kLandblock);
  // Seven placements: four objects, one building and the two objects of cell 0x0100.
  EXPECT_EQ(scene.placements.size(), 7u);
  const auto got = messages(scene.warnings);
  const std::string zero = "quaternion (0, 0, 0, 0) is shorter than 1e-6: set to the identity";
  // Six warnings: the polygon once for four square placements, two bad placement frames, the
  // part's frame and scale once for three SetupModel placements, and the unreadable cell. The
  // polygon warning comes first because object 0 meshes the square before object 1's frame is
  // mended.
  ASSERT_EQ(got.size(), 6u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0], "0x01000001 polygon 7: left out: it has 2 points, fewer than 3");
  EXPECT_EQ(got[1], "0x1234FFFE object 1 0x01000001 frame mended: " + zero);
  EXPECT_EQ(got[2], "0x02000001 part 0 frame mended: " + zero);
  EXPECT_EQ(got[3], "0x02000001 part 0 scale (0, 1, 1) has a zero or non-finite component: set to (1, 1, 1)");
  EXPECT_EQ(got[4], "0x1234FFFE building 0 0x01000001 frame mended: " + zero);
  EXPECT_TRUE(got[5].starts_with("0x12340102 EnvCell 0x12340102: ")) << got[5];
  // Placement 2 is the first SetupModel placement, and its part carries the mended scale.
  EXPECT_EQ(scene.placements[2].parts[0].scale, (std::array<float, 3>{1, 1, 1}));

  testing::DatPair unreadable;
  // A LandblockInfo that cannot be read yields one warning for it and nothing else.
  unreadable.cell_raw(kInfo, {0x01});
  testing::TempDir dir2;
  const auto [portal2, cells2] = open_pair(unreadable, dir2);
  const auto lone = messages(landblock_scene(portal2, cells2, kLandblock).warnings);
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_TRUE(lone[0].starts_with("0x1234FFFE LandblockInfo 0x1234FFFE: ")) << lone[0];
}

// Scenes of one run share a cache: each GfxObj is triangulated once, and every scene and
// thread holds the same mesh.
TEST(LandblockScene, ScenesAndThreadsShareTheCachesMeshes) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kSquare, unit_square(0x08000001));
  pair.portal(kTriangle, triangle_gfx());
  pair.cell(kInfo, info({Stab{kSquare, at(1)}, Stab{kTriangle, at(2)}}));
  pair.cell(ids::landblock_info_id(0x1235), info({Stab{kSquare, at(1)}}));
  const auto [portal, cells] = open_pair(pair, dir);

  // Passing one MeshCache to both scenes makes them hold the very same mesh object, not just equal
  // ones.
  MeshCache cache(portal);
  const LandblockScene first = landblock_scene(portal, cells, kLandblock, cache);
  const LandblockScene second = landblock_scene(portal, cells, 0x1235, cache);
  EXPECT_EQ(first.meshes.at(kSquare).get(), second.meshes.at(kSquare).get());
  EXPECT_EQ(*first.meshes.at(kSquare), *model_mesh(portal, kSquare));
  // Without a cache the scene builds its own meshes, and they equal the cached ones; the
  // placements do not depend on the cache.
  const LandblockScene alone = landblock_scene(portal, cells, kLandblock);
  EXPECT_EQ(alone.placements, first.placements);
  EXPECT_EQ(*alone.meshes.at(kTriangle), *first.meshes.at(kTriangle));

  MeshCache shared(portal);
  // Eight threads each ask for a missing id, the triangle and the square. Even threads then record
  // the square's pointer and odd threads the triangle's.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const std::uint32_t id : {0x01000050u, kTriangle, kSquare}) shared.get(id);
      seen[t] = shared.get(t % 2 == 0 ? kSquare : kTriangle).get();
    });
  }
  for (auto& thread : threads) thread.join();
  // Every even thread must match thread 0 and every odd thread thread 1, so each id was built once
  // across all threads.
  for (std::size_t t = 2; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[t % 2]);
  EXPECT_NE(seen[0], seen[1]);
  // get returns a shared result that holds either a mesh or its read error; the missing id stays
  // an error on later calls.
  EXPECT_FALSE(shared.get(0x01000050u)->has_value()) << "a missing mesh is remembered as its error";
}

// A SetupModel on its own gives the parts a placement of it gives, with its meshes and
// warnings; one that cannot be read is an error.
TEST(LandblockScene, ASetupModelOnItsOwnHasThePartsOfItsPlacements) {
  testing::TempDir dir;
  testing::DatPair pair;
  auto broken = triangle_gfx();
  // Vertex 9 lies past the triangle's three vertices, so polygon 3 is left out with a warning.
  broken.drawing_polygons.insert_or_assign(3, polygon({0, 9, 1}));
  pair.portal(kTriangle, broken);
  pair.portal(kSquare, unit_square(0x08000001));
  // The third part is never written, and its scale (0, 0, 0) will be mended.
  ft::SetupModel setup = setup_model({kSquare, kTriangle, 0x01000099}, {at(1), at(2), at(3)});
  setup.flags = ft::kSetupHasDefaultScales;
  setup.default_scales = {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}};
  pair.portal(kSetup, setup);
  pair.cell(kInfo, info({Stab{kSetup, at(7)}}));
  const auto [portal, cells] = open_pair(pair, dir);

  MeshCache cache(portal);
  const auto alone = setup_model_scene(portal, kSetup, cache);
  ASSERT_TRUE(alone.has_value());
  // This scene runs after setup_model_scene has filled the cache, yet it reports the same polygon
  // warning. Mesh warnings therefore come with the cached mesh rather than from building it again.
  const LandblockScene scene = landblock_scene(portal, cells, kLandblock, cache);
  EXPECT_EQ(alone->setup_id, kSetup);
  // Part frames come from the SetupModel, so the placement's own frame at(7) leaves them
  // unchanged.
  EXPECT_EQ(alone->parts, scene.placements[0].parts);
  EXPECT_EQ(alone->meshes, scene.meshes) << "the same meshes from the shared cache";
  EXPECT_EQ(messages(alone->warnings), messages(scene.warnings));
  // Within part 2, the scale warning comes before the mesh warning.
  EXPECT_EQ(messages(alone->warnings),
            (std::vector<std::string>{
                "0x01000002 polygon 3: left out: it names vertex 9, which the vertex array does not hold",
                "0x02000001 part 2 scale (0, 0, 0) has a zero or non-finite component: set to (1, 1, 1)",
                "0x02000001 part 2 0x01000099 has no mesh: GfxObj 0x01000099: File ID 01000099 not found in provider"}));

  // A SetupModel that cannot be read on its own is an error carrying its id, not a warning.
  const auto missing = setup_model_scene(portal, 0x02000077, cache);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), (SceneError{0x02000077, "SetupModel 0x02000077: File ID 02000077 not found in provider"}));
}

// A landblock placing a SetupModel of 2048 parts 257 times would ask for more part nodes
// than a scene holds: the placements past the ceiling keep their nodes without parts.
TEST(LandblockScene, PartNodesHaveACeiling) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kTriangle, triangle_gfx());
  // 256 placements of 2048 parts make 524288 part nodes, exactly the ceiling; the 257th would pass
  // it.
  pair.portal(kSetup, setup_model(std::vector<std::uint32_t>(2048, kTriangle)));
  pair.cell(kInfo, info(std::vector<Stab>(257, Stab{kSetup, at(0)})));
  const auto [portal, cells] = open_pair(pair, dir);

  const LandblockScene scene = landblock_scene(portal, cells, kLandblock);
  ASSERT_EQ(scene.placements.size(), 257u);
  // Placement 255, the 256th, still fits and keeps all its parts.
  EXPECT_EQ(scene.placements[255].parts.size(), 2048u);
  EXPECT_TRUE(scene.placements[256].parts.empty());
  // One warning for the whole landblock counts the SetupModel placements whose parts were left
  // out.
  EXPECT_EQ(messages(scene.warnings),
            (std::vector<std::string>{"0x1234FFFE the parts of 1 SetupModel placements left out: the landblock places "
                                      "more than 524288 parts"}));
  // Only the parts that were kept are drawn, one triangle each.
  EXPECT_EQ(drawn_counts(scene).triangles, 256u * 2048u);
}

// The sample world's town: every placement matches its LandblockInfo or EnvCell record,
// every part its SetupModel, and every mesh has the triangles its drawing polygons make.
TEST(LandblockScene, TheSampleTownMatchesItsRecords) {
#ifndef QUILLFEN_SAMPLE_WORLD_DIR
  // Without the sample world directory there is nothing to read, so the test is skipped.
  GTEST_SKIP() << "the sample world generator is not part of this build";
#else
  const std::filesystem::path world = QUILLFEN_SAMPLE_WORLD_DIR;
  const auto portal = dat::DatDatabase::open(world / "client_portal.dat");
  const auto cells = dat::DatDatabase::open(world / "client_cell_1.dat");
  ASSERT_TRUE(portal && cells);
  constexpr std::uint16_t kTown = 0xA9B4;
  const LandblockScene scene = landblock_scene(*portal, *cells, kTown);
  EXPECT_TRUE(scene.warnings.empty()) << ::testing::PrintToString(messages(scene.warnings));

  // The records, in the scene's order.
  struct Placed {
    std::uint32_t cell_id;
    std::uint32_t model;
    graphics::Frame frame;
  };
  // The records are rebuilt in the scene's order: objects, then buildings, then each interior
  // cell's objects.
  std::vector<Placed> records;
  const auto info_bytes = cells->get_file(ids::landblock_info_id(kTown));
  ASSERT_TRUE(info_bytes);
  const auto town = dat::landblock::LandblockInfo::unpack(*info_bytes);
  ASSERT_TRUE(town);
  for (const auto& o : town->objects) records.push_back({0, o.id, o.frame});
  for (const auto& b : town->buildings) records.push_back({0, b.model_id, b.frame});
  std::size_t interior = 0;
  // Interior cells lie between cell 1 and 0xFFFD, the range the scene reads for cell objects.
  for (const auto& entry : cells->files().range(ids::cell_id(kTown, 1), ids::cell_id(kTown, 0xFFFD))) {
    const auto bytes = cells->get_file(entry.id);
    ASSERT_TRUE(bytes);
    dat::Reader reader(*bytes);
    const auto env = ft::env_cell::EnvCell::unpack(reader);
    ASSERT_TRUE(env);
    ++interior;
    for (const auto& o : env->objects) records.push_back({entry.id, o.stab_id, o.position});
  }
  ASSERT_GT(interior, 0u) << "the town has interiors";
  ASSERT_EQ(scene.placements.size(), records.size());

  // The empty record passed in only selects the type whose unpack reads the bytes.
  const auto read = [&](std::uint32_t id, auto record) {
    const auto bytes = portal->get_file(id);
    EXPECT_TRUE(bytes) << id;
    dat::Reader reader(*bytes);
    return decltype(record)::unpack(reader);
  };
  // Triangles a GfxObj's drawing polygons make: n - 2 per drawn side.
  const auto triangles_of = [&](std::uint32_t id) {
    const auto gfx = read(id, ft::GfxObj{});
    EXPECT_TRUE(gfx);
    std::size_t count = 0;
    for (const auto& [poly_id, p] : gfx->drawing_polygons) {
      // A polygon with sides_type 1 or 2 counts both sides: a two-sided quad gives (4 - 2) * 2 =
      // 4.
      const std::size_t sides = p.sides_type == 1 || p.sides_type == 2 ? 2 : 1;
      if (p.vertex_ids.size() >= 3) count += (p.vertex_ids.size() - 2) * sides;
    }
    return count;
  };

  std::size_t parts_seen = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const ScenePlacement& p = scene.placements[i];
    EXPECT_EQ(p.model_id, records[i].model);
    EXPECT_EQ(p.cell_id, records[i].cell_id);
    // node_frame is the conversion the scene applies to a stored frame, so the two must agree
    // exactly.
    EXPECT_EQ(p.frame, node_frame(records[i].frame).frame);
    // A GfxObj placement has only its own mesh; any other model here is read as a SetupModel.
    if (ids::has_type(p.model_id, ids::RecordType::GfxObj)) {
      EXPECT_TRUE(p.has_mesh);
      continue;
    }
    const auto setup = read(p.model_id, ft::SetupModel{});
    ASSERT_TRUE(setup);
    ASSERT_EQ(p.parts.size(), setup->parts.size());
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
      EXPECT_EQ(p.parts[k].gfx_obj_id, setup->parts[k]);
      EXPECT_TRUE(p.parts[k].has_mesh);
      // The same frame rule as the parts test: key 0, else the first key in the map, which is the
      // lowest, else the identity.
      const auto* placement = setup->placements.find(0);
      if (placement == nullptr && !setup->placements.empty()) placement = &setup->placements.begin()->second;
      EXPECT_EQ(p.parts[k].frame, placement ? node_frame(placement->frames[k]).frame : NodeFrame{});
      ++parts_seen;
    }
  }
  EXPECT_GT(parts_seen, 0u) << "the town places SetupModels";
  // Every mesh must have exactly the triangles its polygons give and at least one, so no model in
  // the town triangulates to nothing.
  for (const auto& [id, mesh] : scene.meshes) {
    SCOPED_TRACE(id);
    EXPECT_EQ(mesh->triangles.size(), triangles_of(id));
    EXPECT_GT(mesh->triangles.size(), 0u);
  }
#endif
}

}  // namespace
}  // namespace quillfen::audit
