// A GfxObj's mesh: fans of its drawing polygons, the sides each polygon draws, the UV and
// normal rules, one primitive per surface with shared vertices, and each polygon that is
// left out or mended with its one warning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quillfen/audit/scene.hpp"
#include "scene_records.hpp"

namespace quillfen::audit {
namespace {

using namespace scene_test;
using Vec3 = std::array<float, 3>;
using Tri = std::array<std::uint32_t, 3>;

// Every test stores its GfxObj under this one id and asks model_mesh for it, so messages() can
// require each warning to name it.
constexpr std::uint32_t kGfx = 0x01000010;
// These non-finite values are fed into normals, coordinates and UVs to reach the cases where the
// mesh replaces or drops them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Writes the GfxObj into a fresh portal DAT in a temporary directory, opens it and builds the
// mesh. The streamed reason is read only when the expectation fails, so error() is never touched
// on success. A failure yields an empty ModelMesh, so the calling test goes on and its own checks
// report what is missing.
ModelMesh mesh_of(const ft::GfxObj& gfx) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal(kGfx, gfx);
  const auto [portal, cell] = open_pair(pair, dir);
  auto mesh = model_mesh(portal, kGfx);
  EXPECT_TRUE(mesh.has_value()) << mesh.error().reason;
  return mesh.value_or(ModelMesh{});
}

// The positions of each triangle's corners, so that cases read without vertex indices.
std::vector<std::array<Vec3, 3>> corners(const ModelMesh& mesh) {
  std::vector<std::array<Vec3, 3>> out;
  for (const auto& t : mesh.triangles) out.push_back({mesh.positions[t[0]], mesh.positions[t[1]], mesh.positions[t[2]]});
  return out;
}

// Gathers the warning texts in order while checking that every warning carries kGfx as its record
// id. Cases compare whole lists, so an extra or repeated warning fails them.
std::vector<std::string> messages(const ModelMesh& mesh) {
  std::vector<std::string> out;
  for (const auto& warning : mesh.warnings) {
    EXPECT_EQ(warning.record_id, kGfx);
    out.push_back(warning.message);
  }
  return out;
}

// The polygon's points 1, 3, 0, 4, 2 are, in order, a, b, c, d and e. A fan from a gives (a, b,
// c), (a, c, d), (a, d, e): five points, three triangles.
TEST(ModelMesh, APolygonIsAFanFromItsFirstPoint) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0.5f, 2, 0}, e{0, 1, 0};
  // Stored out of order: the polygon's point order, not the vertex ids, makes the fan.
  const auto gfx = gfx_obj({0x08000001},
                           {vertex({1, 1, 0}), vertex({0, 0, 0}), vertex({0, 1, 0}), vertex({1, 0, 0}),
                            vertex({0.5f, 2, 0})},
                           {polygon({1, 3, 0, 4, 2})});
  const ModelMesh mesh = mesh_of(gfx);
  EXPECT_EQ(corners(mesh), (std::vector<std::array<Vec3, 3>>{{a, b, c}, {a, c, d}, {a, d, e}}));
  EXPECT_EQ(mesh.positions.size(), 5u) << "each point once";
  EXPECT_EQ(mesh.triangle_surfaces, (std::vector<std::uint32_t>(3, 0x08000001)));
  // Read as surface, first vertex, vertex count, first triangle and triangle count, these fields
  // agree with this case and with the grouping test below: one surface holds all 5 vertices and
  // all 3 triangles.
  EXPECT_EQ(mesh.primitives, (std::vector<MeshPrimitive>{{0x08000001, 0, 5, 0, 3}}));
  EXPECT_TRUE(mesh.warnings.empty());
}

// Which sides a polygon draws, with which surface and UVs; the negative side reversed
// with negated normals.
TEST(ModelMesh, SidesTypesDrawTheirSides) {
  struct Case {
    const char* name;
    std::uint32_t sides_type;
    std::uint8_t stippling;
    std::vector<std::uint32_t> surfaces;       // of each triangle
    std::vector<std::array<float, 2>> uvs;     // of each triangle's first corner
  };
  // Types 0 and 3 draw one triangle; 1 and 2 add a back triangle. Type 1's back reuses surface
  // 0x08000001 and UV index 0, (0.25, 0.75). Type 2's back takes surface index 1, 0x08000002, and
  // UV index 1, (0.5, 0.5). A flag that drops a side's UVs gives that side (0, 0).
  const Case cases[] = {
      {"one side", 0, 0, {0x08000001}, {{0.25f, 0.75f}}},
      {"a side type above 2 draws one side", 3, 0, {0x08000001}, {{0.25f, 0.75f}}},
      {"type 1: the positive side's surface and UVs", 1, 0, {0x08000001, 0x08000001}, {{0.25f, 0.75f}, {0.25f, 0.75f}}},
      {"type 2: its own surface and UVs", 2, 0, {0x08000001, 0x08000002}, {{0.25f, 0.75f}, {0.5f, 0.5f}}},
      {"type 2 without negative UVs", 2, graphics::kNoNegUvs, {0x08000001, 0x08000002}, {{0.25f, 0.75f}, {0, 0}}},
      {"no positive UVs", 1, graphics::kNoPosUvs, {0x08000001, 0x08000001}, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // two_sided sets the negative surface index to 1 and every negative UV index to 1, and only
    // type 2 reads them.
    auto p = two_sided(polygon({0, 1, 2}), c.sides_type, 1, {1, 1, 1});
    p.stippling = c.stippling;
    // The index lists are emptied to match the flag, so the (0, 0) UVs must come from the flag's
    // rule and not from a stored index.
    if ((c.stippling & graphics::kNoPosUvs) != 0) p.pos_uv_indices.clear();
    if ((c.stippling & graphics::kNoNegUvs) != 0) p.neg_uv_indices.clear();
    // Each vertex holds two UVs: index 0 for the positive side, index 1 for the one type 2's
    // negative side names.
    const std::vector<graphics::Vec2Duv> uvs{{0.25f, 0.75f}, {0.5f, 0.5f}};
    const ModelMesh mesh = mesh_of(gfx_obj({0x08000001, 0x08000002},
                                           {vertex({0, 0, 0}, {0, 0, 1}, uvs), vertex({1, 0, 0}, {0, 0, 1}, uvs),
                                            vertex({0, 1, 0}, {0, 0, 1}, uvs)},
                                           {p}));
    // ASSERT ends the case before the loops below index triangles that are not there.
    ASSERT_EQ(mesh.triangles.size(), c.surfaces.size());
    EXPECT_EQ(mesh.triangle_surfaces, c.surfaces);
    // Only the first corner's UV is checked, since every vertex holds the same two UVs.
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) EXPECT_EQ(mesh.uvs[mesh.triangles[t][0]], c.uvs[t]);
    const Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
    EXPECT_EQ(corners(mesh)[0], (std::array<Vec3, 3>{v0, v1, v2}));
    // The front triangle keeps the stored (0, 0, 1) as well as the point order.
    EXPECT_EQ(mesh.normals[mesh.triangles[0][0]], (Vec3{0, 0, 1}));
    if (mesh.triangles.size() == 2) {
      // With three points, (v0, vi+1, vi) at i = 1 gives (v0, v2, v1), which turns the back face
      // the other way.
      EXPECT_EQ(corners(mesh)[1], (std::array<Vec3, 3>{v0, v2, v1})) << "(v0, vi+1, vi)";
      // Every corner of the back triangle carries the negated normal, so the back side cannot
      // share vertices with the front.
      for (const std::uint32_t i : mesh.triangles[1]) EXPECT_EQ(mesh.normals[i], (Vec3{0, 0, -1}));
    }
    EXPECT_TRUE(mesh.warnings.empty());
  }
}

// Normals: the stored one at unit length; a zero or non-finite one the face normal; no
// usable normal at all (0, 0, 1) with a warning.
TEST(ModelMesh, NormalsAreUnitStoredOrFaceNormals) {
  struct Case {
    const char* name;
    Vector3 stored;
    Vector3 third_point;  // the others are (0, 0, 0) and (1, 0, 0)
    Vec3 expected;
    bool warned;
  };
  // The face normal is the cross product of the second and third points less the first. (1, 0, 0)
  // × (0, 1, 0) = (0, 0, 1); (1, 0, 0) × (0, -1, 0) = (0, 0, -1); (1, 0, 0) × (0, 0, 2) = (0, -2,
  // 0), unit (0, -1, 0). A third point at (2, 0, 0) lies on the others' line, so the product is
  // zero. Squaring 3e38 overflows a float, so the expected (1, 0, 0) holds only if normalising
  // does not overflow.
  const Case cases[] = {
      {"stored, normalised", {0, 3, 4}, {0, 1, 0}, {0, 0.6f, 0.8f}, false},
      {"huge, normalised without overflow", {3e38f, 0, 0}, {0, 1, 0}, {1, 0, 0}, false},
      {"zero: the face normal", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, false},
      {"zero, clockwise: the face normal points the other way", {0, 0, 0}, {0, -1, 0}, {0, 0, -1}, false},
      {"not finite: the face normal", {kNaN, 0, 1}, {0, 0, 2}, {0, -1, 0}, false},
      {"infinite: the face normal", {kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}, false},
      {"no plane: (0, 0, 1)", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, true},
      {"no plane, but stored normals", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three vertices get the same stored normal, so every normal in the mesh must equal the
    // expected one.
    const ModelMesh mesh = mesh_of(gfx_obj({0x08000001},
                                           {vertex({0, 0, 0}, c.stored), vertex({1, 0, 0}, c.stored),
                                            vertex(c.third_point, c.stored)},
                                           {polygon({0, 1, 2})}));
    // Without this, an empty normals array would pass the loop below.
    ASSERT_FALSE(mesh.normals.empty());
    for (const Vec3& normal : mesh.normals) {
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(normal[k], c.expected[k], 1e-6f);
    }
    // Only the case with neither a usable stored normal nor a plane warns. With collinear points,
    // a stored normal is still used.
    if (c.warned) {
      EXPECT_EQ(messages(mesh),
                (std::vector<std::string>{"polygon 0: no usable normal: its points span no plane; normals set to (0, 0, 1)"}));
    } else {
      EXPECT_TRUE(mesh.warnings.empty());
    }
  }
}

// Each polygon that cannot be drawn is left out whole, with one warning naming it; the
// good polygon beside it is drawn.
TEST(ModelMesh, PolygonsThatCannotBeDrawnAreLeftOut) {
  struct Case {
    const char* name;
    graphics::Polygon bad;
    std::string warning;
  };
  // Each vertex from vertex() holds one UV, as the expected messages state, so UV index 1 at the
  // second point is past it.
  auto uv_past = polygon({0, 1, 2});
  uv_past.pos_uv_indices = {0, 1, 0};
  // The bad polygon is second, so each warning names polygon 1. Vertex 3 is used only by the
  // non-finite case. The GfxObj has a single surface, so surface index 1 or 5 is past the list.
  const Case cases[] = {
      {"two points", polygon({0, 1}), "polygon 1: left out: it has 2 points, fewer than 3"},
      {"no points", polygon({}), "polygon 1: left out: it has 0 points, fewer than 3"},
      {"a vertex the array lacks", polygon({0, 1, 9}),
       "polygon 1: left out: it names vertex 9, which the vertex array does not hold"},
      {"a UV index past the vertex's UVs", uv_past,
       "polygon 1: left out: its positive side names UV 1 of vertex 1, which has 1 UVs"},
      {"a negative UV index past", two_sided(polygon({0, 1, 2}), 2, 0, {0, 0, 3}),
       "polygon 1: left out: its negative side names UV 3 of vertex 2, which has 1 UVs"},
      {"a surface index past the list", polygon({0, 1, 2}, 1),
       "polygon 1: left out: its positive side names surface index 1, past the 1 surfaces"},
      {"a negative surface index past the list", two_sided(polygon({0, 1, 2}), 2, 5),
       "polygon 1: left out: its negative side names surface index 5, past the 1 surfaces"},
      {"a coordinate that is not finite", polygon({0, 1, 3}),
       "polygon 1: left out: vertex 3 has a coordinate that is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelMesh mesh = mesh_of(gfx_obj(
        {0x08000001}, {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({0, 1, 0}), vertex({kInf, 1, 0})},
        {polygon({0, 1, 2}), c.bad}));
    // The good polygon's three points give one triangle, so any triangle drawn from the bad one
    // raises the count.
    EXPECT_EQ(mesh.triangles.size(), 1u) << "the good polygon only";
    // One warning each: a second message, or one naming another polygon, fails the comparison.
    EXPECT_EQ(messages(mesh), (std::vector<std::string>{c.warning}));
  }
}

// The NaN u becomes 0 while its v of 0.5 stays, and both of vertex 2's infinite values become 0.
// Three vertices on two sides carry bad UVs, yet the polygon warns only once.
TEST(ModelMesh, ANonFiniteUvIsZeroWithOneWarning) {
  const std::vector<graphics::Vec2Duv> bad{{kNaN, 0.5f}};
  const ModelMesh mesh = mesh_of(gfx_obj({0x08000001},
                                         {vertex({0, 0, 0}, {0, 0, 1}, bad), vertex({1, 0, 0}, {0, 0, 1}, bad),
                                          vertex({0, 1, 0}, {0, 0, 1}, {{kInf, kInf}})},
                                         {two_sided(polygon({0, 1, 2}), 1)}));
  ASSERT_EQ(mesh.triangles.size(), 2u);
  EXPECT_EQ(mesh.uvs[mesh.triangles[0][0]], (std::array<float, 2>{0, 0.5f}));
  // triangles[0] is the front fan (0, 1, 2), so its third corner is vertex 2.
  EXPECT_EQ(mesh.uvs[mesh.triangles[0][2]], (std::array<float, 2>{0, 0}));
  EXPECT_EQ(messages(mesh), (std::vector<std::string>{"polygon 0: a UV that is not finite was set to 0"}));
}

// One primitive per surface, ascending by id whatever the polygons' order; a vertex used
// again with the same values is shared within its primitive, never across primitives.
TEST(ModelMesh, PrimitivesGroupSurfacesAndShareEqualVertices) {
  // Surface index 0 is 0x08000009 and index 1 is 0x08000003, the reverse of the ascending order
  // the primitives must follow.
  const std::vector<graphics::Vec2Duv> uvs{{0, 0}, {1, 1}};
  auto other_uvs = polygon({0, 2, 3});
  other_uvs.pos_uv_indices = {1, 0, 0};
  // Polygons 1 and 2 use 0x08000003 and come first. Points 0, 2, 3 become vertices 0, 1, 2, and
  // points 2, 3, 0 reuse them as (1, 2, 0). Polygons 0 and 3 follow: points 0, 1, 2 get fresh
  // vertices 3, 4, 5, never the earlier ones. Point 0 with UV index 1 becomes vertex 6, point 2
  // shares 5, and point 3 is new as 7. That gives 5 vertices and 2 triangles starting at triangle
  // 2.
  const ModelMesh mesh = mesh_of(gfx_obj({0x08000009, 0x08000003},
                                         {vertex({0, 0, 0}, {0, 0, 1}, uvs), vertex({1, 0, 0}, {0, 0, 1}, uvs),
                                          vertex({1, 1, 0}, {0, 0, 1}, uvs), vertex({0, 1, 0}, {0, 0, 1}, uvs)},
                                         {polygon({0, 1, 2}), polygon({0, 2, 3}, 1), polygon({2, 3, 0}, 1),
                                          other_uvs}));
  EXPECT_EQ(mesh.primitives, (std::vector<MeshPrimitive>{{0x08000003, 0, 3, 0, 2}, {0x08000009, 3, 5, 2, 2}}));
  EXPECT_EQ(mesh.triangles,
            (std::vector<Tri>{{0, 1, 2}, {1, 2, 0}, {3, 4, 5}, {6, 5, 7}}))
      << "vertices in order of first use; vertex 0 with another UV is a vertex of its own";
  EXPECT_EQ(mesh.triangle_surfaces, (std::vector<std::uint32_t>{0x08000003, 0x08000003, 0x08000009, 0x08000009}));
  // Vertex 6 is point 0 under UV index 1.
  EXPECT_EQ(mesh.uvs[6], (std::array<float, 2>{1, 1}));
  // The per-vertex arrays must stay the same length.
  EXPECT_EQ(mesh.positions.size(), mesh.normals.size());
  EXPECT_EQ(mesh.positions.size(), mesh.uvs.size());
}

// Only the drawing polygons make the mesh: physics polygons, and drawing polygons a GfxObj
// does not flag, draw nothing.
TEST(ModelMesh, OnlyDrawingPolygonsAreDrawn) {
  // unit_square's drawing polygons move to the physics list and the physics flag is set, so the
  // record holds polygons but none to draw.
  auto physics_only = unit_square(0x08000001);
  physics_only.flags = ft::kGfxObjHasPhysics;
  physics_only.physics_polygons = physics_only.drawing_polygons;
  physics_only.drawing_polygons = {};
  const ModelMesh mesh = mesh_of(physics_only);
  // An empty mesh is no error: there is no warning, and the id is still set.
  EXPECT_TRUE(mesh.triangles.empty() && mesh.positions.empty() && mesh.primitives.empty());
  EXPECT_TRUE(mesh.warnings.empty());
  EXPECT_EQ(mesh.gfx_obj_id, kGfx);
}

// Two stored bytes are too few for model_mesh to read as a GfxObj, and 0x01000099 is never stored.
// Each case gives an error naming its own record.
TEST(ModelMesh, AGfxObjThatCannotBeReadIsAnError) {
  testing::TempDir dir;
  testing::DatPair pair;
  pair.portal_raw(kGfx, {0x01, 0x00});
  const auto [portal, cell] = open_pair(pair, dir);
  const auto missing = model_mesh(portal, 0x01000099);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), (SceneError{0x01000099, "GfxObj 0x01000099: File ID 01000099 not found in provider"}));
  const auto broken = model_mesh(portal, kGfx);
  ASSERT_FALSE(broken.has_value());
  // For the unreadable record only the id and the message prefix are pinned.
  EXPECT_EQ(broken.error().record_id, kGfx);
  EXPECT_TRUE(broken.error().reason.starts_with("GfxObj 0x01000010: ")) << broken.error().reason;
}

// A polygon of 255 points draws 253 triangles a side and uses each point once a side:
// nothing grows beyond the points the record stores.
TEST(ModelMesh, TheLargestPolygonStaysLinear) {
  // 255 distinct points on the unit circle make a convex polygon with no three in a line.
  std::vector<graphics::SWVertex> vertices;
  std::vector<std::uint16_t> points;
  for (std::uint16_t i = 0; i < 255; ++i) {
    const double angle = 2.0 * 3.14159265358979 * i / 255.0;
    vertices.push_back(vertex({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0}));
    points.push_back(i);
  }
  const ModelMesh mesh = mesh_of(gfx_obj({0x08000001}, vertices, {two_sided(polygon(points), 2)}));
  // A fan of n points has n - 2 triangles, so 253 a side on both sides type 2 draws.
  EXPECT_EQ(mesh.triangles.size(), 2u * 253u);
  // 255 vertices a side: points are shared within a side, and the differing normals keep the two
  // sides apart.
  EXPECT_EQ(mesh.positions.size(), 2u * 255u) << "the two sides' normals differ";
}

}  // namespace
}  // namespace quillfen::audit
