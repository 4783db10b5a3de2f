// What a scene draws, measured: its placed meshes and their transforms, the drawn counts
// (a mesh placed twice counts twice) and the area per category (both sides counted, part
// scales applied, rotations and translations preserving area, failures under "failed").
#include <gtest/gtest.h>

#include <cmath>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/ids.hpp"
#include "scene_records.hpp"

namespace quillfen::audit {
namespace {

using namespace scene_test;
using dat::landblock::Stab;
using dat::surface_classify::SurfaceCategory;

constexpr std::uint16_t kLandblock = 0x1234;
constexpr std::uint32_t kInfo = 0x1234FFFE;
constexpr std::uint32_t kWoodSquare = 0x01000001;     // one-sided, 1 m^2
constexpr std::uint32_t kStoneSquare = 0x01000002;    // two-sided, 2 m^2 drawn
constexpr std::uint32_t kFailedSquare = 0x01000003;   // its surface does not decode
constexpr std::uint32_t kSetup = 0x02000001;

std::optional<SurfaceCategory> category_of(std::uint32_t surface) {
  if (surface == 0x08000001) return SurfaceCategory::Wood;
  if (surface == 0x08000002) return SurfaceCategory::Stone;
  return std::nullopt;
}

// Wood placed twice (once turned and moved), stone once in a cell, and a SetupModel whose
// parts are the wood square scaled by (2, 3, 5) and the failed one unscaled.
testing::DatPair area_world() {
  testing::DatPair pair;
  pair.portal(kWoodSquare, unit_square(0x08000001));
  pair.portal(kStoneSquare, unit_square(0x08000002, 1));
  pair.portal(kFailedSquare, unit_square(0x08000003));
  const float h = static_cast<float>(std::sqrt(0.5));
  ft::SetupModel setup = setup_model({kWoodSquare, kFailedSquare}, {frame({0, 0, 1}, {h, h, 0, 0}), frame({})});
  setup.flags = ft::kSetupHasDefaultScales;
  setup.default_scales = {{2, 3, 5}, {1, 1, 1}};
  pair.portal(kSetup, setup);
  pair.cell(kInfo, info({Stab{kWoodSquare, frame({0, 0, 0})}, Stab{kWoodSquare, frame({10, 20, 30}, {h, 0, h, 0})},
                         Stab{kSetup, frame({100, 0, 0})}, Stab{0x03000000, frame({})}}));
  pair.cell(dat::ids::cell_id(kLandblock, 0x0100), env_cell({{kStoneSquare, frame({5, 5, 5})}}));
  return pair;
}

struct AreaScene {
  testing::TempDir dir;
  OpenPair dats{open_pair(area_world(), dir)};
  LandblockScene scene{landblock_scene(dats.portal, dats.cell, kLandblock)};
};

TEST(SceneArea, PlacedMeshesCarryTheirTransforms) {
  const AreaScene world;
  const LandblockScene& scene = world.scene;
  const auto placed = placed_meshes(scene);
  ASSERT_EQ(placed.size(), 5u) << "the placement of another type draws nothing";
  const std::size_t placements[] = {0, 1, 2, 2, 4};
  const std::uint32_t ids[] = {kWoodSquare, kWoodSquare, kWoodSquare, kFailedSquare, kStoneSquare};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].placement, placements[i]);
    EXPECT_EQ(placed[i].mesh->gfx_obj_id, ids[i]);
  }
  EXPECT_FALSE(placed[0].part.has_value());
  EXPECT_EQ(placed[3].part, 1u);
  // The scaled part: (1, 1, 0) scaled to (2, 3, 0), turned a quarter about x to (2, 0, 3),
  // raised by the part's frame and moved by the placement's.
  const auto corner = transform_point(placed[2].transform, {1, 1, 0});
  EXPECT_NEAR(corner[0], 102.0, 1e-6);
  EXPECT_NEAR(corner[1], 0.0, 1e-6);
  EXPECT_NEAR(corner[2], 4.0, 1e-6);
}

TEST(SceneArea, DrawnCountsCountEveryPlacement) {
  const AreaScene world;
  const SceneCounts counts = drawn_counts(world.scene);
  // Four one-sided squares (2 triangles, 4 vertices) and the two-sided one (4, 8).
  EXPECT_EQ(counts.triangles, 4u * 2u + 4u);
  EXPECT_EQ(counts.vertices, 4u * 4u + 8u);
}

TEST(SceneArea, AreasPerCategoryApplyScalesAndCountBothSides) {
  const AreaScene world;
  const LandblockScene& scene = world.scene;
  const auto areas = area_by_category(scene, category_of);
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_NEAR(areas.at("Wood"), 1.0 + 1.0 + 2.0 * 3.0, 1e-9);
  EXPECT_NEAR(areas.at("Stone"), 2.0, 1e-9);
  EXPECT_NEAR(areas.at("failed"), 1.0, 1e-9);

  const auto stone = area_by_category(*scene.meshes.at(kStoneSquare), category_of);
  EXPECT_EQ(stone, (std::map<std::string, double>{{"Stone", 2.0}}));
  const auto scaled = mesh_area_by_surface(*scene.meshes.at(kWoodSquare), std::array<float, 3>{-2, 0.5f, 7});
  EXPECT_EQ(scaled, (std::map<std::uint32_t, double>{{0x08000001, 1.0}})) << "z does not stretch a flat square";
}

}  // namespace
}  // namespace quillfen::audit
