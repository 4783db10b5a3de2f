// The triangles a landblock's costs count: what its scene draws (drawn_counts), a model
// placed twice counted twice, both sides of a two-sided polygon, a SetupModel's parts,
// nothing for a model that cannot be read, and the scene's ceiling on part nodes.
#include <gtest/gtest.h>

#include <vector>

#include "quillfen/audit/landblock_costs.hpp"
#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/ids.hpp"
#include "scene_records.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

using namespace scene_test;
namespace ids = dat::ids;
using dat::landblock::Stab;

constexpr std::uint16_t kA = 0x1234;
constexpr std::uint16_t kB = 0x2345;
constexpr std::uint32_t kSquare = 0x01000001;    // one-sided quad: 2 triangles
constexpr std::uint32_t kTwoSided = 0x01000002;  // both sides drawn: 4 triangles
constexpr std::uint32_t kTriangle = 0x01000003;  // 1 triangle
constexpr std::uint32_t kSetup = 0x02000001;     // parts: the triangle twice and the two-sided quad
constexpr std::uint32_t kMissingGfx = 0x01000099;
constexpr std::uint32_t kMissingSetup = 0x02000099;

ft::GfxObj triangle_gfx() {
  return gfx_obj({0x08000003}, {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({0, 1, 0})}, {polygon({0, 1, 2})});
}

std::vector<std::uint64_t> triangles_of(const WorldCosts& costs) {
  std::vector<std::uint64_t> triangles;
  for (const LandblockCost& cost : costs.landblocks) triangles.push_back(cost.triangles);
  return triangles;
}

std::uint64_t scene_triangles(const OpenPair& dats, std::uint16_t key) {
  return drawn_counts(landblock_scene(dats.portal, dats.cell, key)).triangles;
}

TEST(LandblockCostsTriangles, CountWhatTheScenesDraw) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kSquare, unit_square(0x08000001));
  pair.portal(kTwoSided, unit_square(0x08000002, graphics::kSidesTypeBoth));
  pair.portal(kTriangle, triangle_gfx());
  pair.portal(kSetup, setup_model({kTriangle, kTriangle, kTwoSided}));
  // 0x1234: the square twice, the two-sided quad as a building, two models that cannot
  // be read, and the SetupModel in a cell: 2 + 2 + 4 + 0 + 0 + (1 + 1 + 4) = 14.
  pair.cell(ids::landblock_info_id(kA), info({Stab{kSquare, frame({0, 0, 0})}, Stab{kSquare, frame({5, 0, 0})},
                                              Stab{kMissingGfx, frame({0, 0, 0})}, Stab{kMissingSetup, frame({0, 0, 0})}},
                                             {building(kTwoSided, frame({9, 0, 0}))}));
  pair.cell(ids::cell_id(kA, 0x0100), env_cell({{kSetup, frame({1, 1, 0})}}));
  // 0x2345: only a cell placing the triangle.
  pair.cell(ids::cell_id(kB, 0x0100), env_cell({{kTriangle, frame({0, 0, 0})}}));
  const OpenPair dats = open_pair(pair, dir);

  for (const std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    testing::ThreadExecutor executor(threads);
    const std::vector<std::uint16_t> keys = {kA, kB};
    const auto costs = landblock_costs(dats.portal, dats.cell, keys, executor);
    ASSERT_TRUE(costs.has_value());
    EXPECT_EQ(triangles_of(*costs), (std::vector<std::uint64_t>{14, 1}));
    EXPECT_EQ(costs->totals.triangles, 15u);
    EXPECT_EQ(costs->landblocks[0].placements, 6u);
  }
  EXPECT_EQ(scene_triangles(dats, kA), 14u);
  EXPECT_EQ(scene_triangles(dats, kB), 1u);
}

// The scene keeps the parts of a SetupModel placement only while the landblock stays within
// kMaxSceneParts part nodes; the triangles of one it leaves out are not drawn, nor counted.
TEST(LandblockCostsTriangles, FollowTheScenesCeilingOnParts) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kTriangle, triangle_gfx());
  pair.portal(kSetup, setup_model(std::vector<std::uint32_t>(kMaxSceneParts / 2, kTriangle)));
  pair.cell(ids::landblock_info_id(kA),
            info({Stab{kSetup, frame({0, 0, 0})}, Stab{kSetup, frame({0, 0, 0})}, Stab{kSetup, frame({0, 0, 0})},
                  Stab{kTriangle, frame({0, 0, 0})}}));
  const OpenPair dats = open_pair(pair, dir);

  testing::ThreadExecutor executor(2);
  const std::vector<std::uint16_t> keys = {kA};
  const auto costs = landblock_costs(dats.portal, dats.cell, keys, executor);
  ASSERT_TRUE(costs.has_value());
  EXPECT_EQ(costs->landblocks[0].triangles, kMaxSceneParts + 1);
  EXPECT_EQ(costs->landblocks[0].triangles, scene_triangles(dats, kA));
}

}  // namespace
}  // namespace quillfen::audit
