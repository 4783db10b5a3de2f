// The 3D view's scripts from hand-made scenes: base64, the scene's meshes and node tree as
// the viewer reads them, the index's counts, and a surface's image as a PNG data URL.
#include "world-audit/report/scene_scripts.hpp"
#include "world-audit/report/scene_measures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "world-audit/report/png_read.hpp"

namespace quillfen::world {
namespace {

using audit::LandblockScene;
using audit::ModelMesh;
using audit::PlacementKind;
using nlohmann::json;

// The JSON after the assignment: "... = {...};\n".
json script_json(const std::string& script) {
  EXPECT_TRUE(script.ends_with(";\n"));
  const auto start = script.find("= {");
  EXPECT_NE(start, std::string::npos);
  // Takes the text between the first "= {" and the final ";\n". start + 2 skips "= ", and the
  // length drops those two characters and the last two. For "x = {};\n" (8 characters), start is 2
  // and substr(4, 2) gives "{}".
  return json::parse(script.substr(start + 2, script.size() - start - 4));
}

// A decoder separate from base64() under test. Each character adds six bits to bits, and once
// eight or more bits are pending the top eight are pushed. Leftover bits under eight are dropped,
// and decoding stops at the first '='.
std::vector<std::uint8_t> from_base64(const std::string& text) {
  // The standard base64 alphabet, so a character's position is its six-bit value.
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(digits.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      // For "Zg==", Z (25) then g (32) give bits 1632 with count 12. count drops to 4 and 1632 >>
      // 4 = 102 is pushed. The shift above discards old high bits, which are never read again.
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// Reads the decoded bytes as little-endian 32-bit floats, four bytes each; a trailing group
// shorter than four bytes is ignored.
std::vector<float> floats(const std::string& text) {
  const std::vector<std::uint8_t> bytes = from_base64(text);
  std::vector<float> out;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    out.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bytes[i] | (bytes[i + 1] << 8) |
                                                                  (bytes[i + 2] << 16) | (bytes[i + 3] << 24))));
  }
  return out;
}

// Covers inputs whose length leaves 0, 1 or 2 bytes over a multiple of three, so no padding, "=="
// or "=". It also covers bytes with the high bit set and zero bytes. Each case also round-trips
// through from_base64, which checks the test's own decoder.
TEST(SceneScriptBase64, EncodesEveryTailLength) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg=="}, Case{"\xff\xfe\xfd", "//79"}, Case{std::string("\0\0", 2), "AAA="}}) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(base64(bytes), c.text) << c.bytes;
    EXPECT_EQ(from_base64(c.text), bytes);
  }
}

// One quad of two surfaces (a triangle each) in model space.
std::shared_ptr<const ModelMesh> quad(std::uint32_t id, std::uint32_t first_surface) {
  // Vertices are not shared: each triangle has its own three, so the quad has six vertices and two
  // triangles.
  auto mesh = std::make_shared<ModelMesh>();
  mesh->gfx_obj_id = id;
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh->normals = std::vector<std::array<float, 3>>(6, {0, 0, 1});
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  mesh->triangles = {{0, 1, 2}, {3, 4, 5}};
  // Triangle 0 uses first_surface and triangle 1 the next id, so each quad brings two distinct
  // surfaces.
  mesh->triangle_surfaces = {first_surface, first_surface + 1};
  // The last two fields of each primitive are the first triangle and triangle count that
  // mesh_script writes as a primitive's second and third values.
  mesh->primitives = {{first_surface, 0, 3, 0, 1}, {first_surface + 1, 3, 3, 1, 1}};
  return mesh;
}

// A building placed from a GfxObj, an object of two parts (one scaled, one whose GfxObj
// did not decode) and a cell's object reusing the building's mesh.
LandblockScene town() {
  LandblockScene scene;
  scene.landblock = 0xA9B4;
  // The building's mesh uses surfaces 0x08000200 and 0x08000201, and the part's mesh uses
  // 0x08000100 and 0x08000101: the four materials the index counts.
  scene.meshes[0x01000456] = quad(0x01000456, 0x08000200);
  scene.meshes[0x01000ABC] = quad(0x01000ABC, 0x08000100);
  audit::ScenePlacement object;
  object.kind = PlacementKind::Object;
  object.model_id = 0x02000123;
  object.frame.translation = {10, 20, std::numeric_limits<float>::quiet_NaN()};
  // Part 0 is translated by (1, 2, 3) with the identity rotation, scaled by 2, has no parent and
  // has a mesh. Its words are {0x01000ABC, 2, 0, 1}: 0x01000ABC is mesh 1 in id order, and both
  // mesh and parent are stored plus one, so no parent gives 0.
  object.parts.push_back({0, 0x01000ABC, {{1, 2, 3}, {0, 0, 0, 1}}, std::array<float, 3>{2, 2, 2}, std::nullopt, true});
  // Part 1 has a default frame, no scale, parent part 0 and no mesh, so its words are {0x01000DEF,
  // 0, 1, 0}. Its frame and scale come out as (0,0,0, 0,0,0,1) and (1,1,1).
  object.parts.push_back({1, 0x01000DEF, {}, std::nullopt, 0u, false});
  audit::ScenePlacement building;
  building.kind = PlacementKind::Building;
  building.model_id = 0x01000456;
  building.has_mesh = true;
  // A quarter turn about z, in x, y, z, w order (the identity above is (0, 0, 0, 1)); its z
  // component is checked at frames[7 + 5].
  building.frame.rotation = {0, 0, 0.70710677f, 0.70710677f};
  // Copies the building, so the cell object reuses mesh 0x01000456 and its rotation; only kind,
  // cell and index differ.
  audit::ScenePlacement furniture = building;
  furniture.kind = PlacementKind::CellObject;
  furniture.cell_id = 0xA9B40100;
  // Kind CellObject (2) and index 3 give the placement word (2 << 30) + 3.
  furniture.index = 3;
  scene.placements = {object, building, furniture};
  scene.warnings.push_back({0x01000DEF, "GfxObj 0x01000DEF: not found"});
  return scene;
}

std::vector<std::uint32_t> uints(const std::string& text) {
  const std::vector<std::uint8_t> bytes = from_base64(text);
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    out.push_back(static_cast<std::uint32_t>(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24)));
  }
  return out;
}

TEST(SceneScript, HoldsEachMeshAndSetupOnceAndThePlacementsAsArrays) {
  LandblockScene scene = town();
  scene.placements.push_back(scene.placements[0]);  // the SetupModel placed again: its parts are written once
  // Index 1 gives the word 1, while it still refers to setup 0, written as 1.
  scene.placements.back().index = 1;
  const std::string script = scene_script(scene);
  ASSERT_TRUE(script.starts_with("(window.quillfenScenes = window.quillfenScenes || {})[\"A9B4\"] = {"));
  const json data = script_json(script);
  EXPECT_EQ(data["format"], 2);
  EXPECT_EQ(data["key"], "A9B4");
  EXPECT_EQ(data["warnings"], 1);
  EXPECT_FALSE(data.contains("surfaces")) << "the meshes' primitives name them";

  // The meshes it draws, in id order; each is a script of its own.
  EXPECT_EQ(data["meshes"], json::parse(R"(["0x01000456","0x01000ABC"])"));
  // scene_mesh_ids has the same ascending order the script lists, so mesh index n in the arrays is
  // the nth id here.
  EXPECT_EQ(scene_mesh_ids(scene), (std::vector<std::uint32_t>{0x01000456, 0x01000ABC}));

  // The SetupModel's parts once: GfxObj, mesh + 1, parent + 1, scaled; then their frames and scales.
  ASSERT_EQ(data["setups"].size(), 1u);
  EXPECT_EQ(data["setups"][0]["id"], "0x02000123");
  EXPECT_EQ(uints(data["setups"][0]["parts"]), (std::vector<std::uint32_t>{0x01000ABC, 2, 0, 1, 0x01000DEF, 0, 1, 0}));
  EXPECT_EQ(floats(data["setups"][0]["frames"]),
            (std::vector<float>{1, 2, 3, 0, 0, 0, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));

  // Model, kind * 2^30 + N, cell, mesh or setup + 1; a frame of seven floats each.
  EXPECT_EQ(uints(data["placements"]),
            (std::vector<std::uint32_t>{0x02000123, 0, 0, 1,  //
                                        0x01000456, 1u << 30, 0, 1,  //
                                        0x01000456, (2u << 30) + 3, 0xA9B40100, 1,  //
                                        0x02000123, 1, 0, 1}));
  const std::vector<float> frames = floats(data["frames"]);
  // Four placements, each a three-float translation and a four-float rotation.
  ASSERT_EQ(frames.size(), 4u * 7);
  EXPECT_EQ(std::vector<float>(frames.begin(), frames.begin() + 7), (std::vector<float>{10, 20, 0, 0, 0, 0, 1}))
      << "a coordinate that is not finite is written as 0";
  EXPECT_EQ(frames[7 + 5], 0.70710677f);
}

// Surface 0x08000201 has no image; 0x08000200 is a quarter translucent.
SceneSurfaceLook look_of(std::uint32_t id) { return {id != 0x08000201, id == 0x08000200 ? 0.25f : 0.0f}; }

TEST(MeshScript, HoldsTheArraysAsTheLibraryHoldsThemAndPrimitivesBySurfaceId) {
  const auto owned = quad(0x01000456, 0x08000200);
  const ModelMesh& mesh = *owned;
  EXPECT_EQ(mesh_script_path(0x01000456), "scenes/meshes/0x01000456.js");
  const std::string script = mesh_script(mesh, look_of);
  ASSERT_TRUE(script.starts_with("(window.quillfenMeshes = window.quillfenMeshes || {})[\"0x01000456\"] = {"));
  const json data = script_json(script);
  EXPECT_EQ(data["id"], "0x01000456");
  // Six, because no vertex is shared.
  EXPECT_EQ(data["vertices"], 6);
  // Surface, first triangle, triangles, whether it has an image, translucency.
  EXPECT_EQ(data["primitives"], json::parse(R"([["0x08000200",0,1,1,0.25],["0x08000201",1,1,0,0]])"));
  std::vector<float> positions;
  for (const auto& p : mesh.positions) positions.insert(positions.end(), p.begin(), p.end());
  // Positions are written as flat x, y, z floats in vertex order.
  EXPECT_EQ(floats(data["positions"]), positions);
  EXPECT_EQ(floats(data["uvs"]), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
  // Normals at 8 bits a component: (0, 0, 1) is (0, 0, 127).
  std::vector<std::uint8_t> normals;
  // Each component is scaled by 127 into a signed byte.
  for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0, 0, 127});
  EXPECT_EQ(from_base64(data["normals"]), normals);
  // Six vertices fit 16-bit indices, so each index is two little-endian bytes.
  EXPECT_EQ(data["index_bits"], 16);
  EXPECT_EQ(from_base64(data["triangles"]), (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}));
}

TEST(MeshScript, AMeshOfMoreVerticesThan16BitsIndexesWith32AndClampsNormals) {
  auto mesh = std::make_shared<ModelMesh>();
  mesh->gfx_obj_id = 0x01000001;
  // 65537 vertices, one more than 16-bit indices can address.
  mesh->positions.assign(65537, {0, 0, 0});
  mesh->uvs.assign(65537, {0, 0});
  // -1 becomes -127 (0x81 as a byte), 0.5 × 127 = 63.5 becomes 64, and the infinite component is
  // written as 0.
  mesh->normals.assign(65537, {-1, 0.5f, std::numeric_limits<float>::infinity()});
  mesh->triangles = {{0, 65535, 65536}};
  mesh->primitives = {{0x08000001, 0, 65537, 0, 1}};
  const json data = script_json(mesh_script(*mesh, [](std::uint32_t) { return SceneSurfaceLook{true, 7.0f}; }));
  EXPECT_EQ(data["index_bits"], 32);
  EXPECT_EQ(data["primitives"][0][4], 1) << "translucency is clamped to 0..1";
  // Indices 0, 65535 and 65536 as four little-endian bytes each: FF FF 00 00 and 00 00 01 00 for
  // the last two.
  EXPECT_EQ(from_base64(data["triangles"]),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0}));
  const std::vector<std::uint8_t> normals = from_base64(data["normals"]);
  ASSERT_EQ(normals.size(), 65537u * 3);
  EXPECT_EQ(std::vector<std::uint8_t>(normals.begin(), normals.begin() + 3), (std::vector<std::uint8_t>{0x81, 64, 0}));
}

TEST(SceneScript, AnEmptySceneIsAValidScript) {
  // The key is zero-padded to four digits: 0x0012 gives "0012".
  LandblockScene scene;
  scene.landblock = 0x0012;
  const json data = script_json(scene_script(scene));
  EXPECT_EQ(data["key"], "0012");
  EXPECT_EQ(data["meshes"], json::array());
  EXPECT_EQ(data["setups"], json::array());
  // No placements give zero bytes, whose base64 is the empty string.
  EXPECT_EQ(data["placements"], "");
}

TEST(SceneIndex, CountsWhatIsDrawnAndListsScenesByKey) {
  const SceneIndexEntry counts = measured_scene_entry(town(), nullptr);
  EXPECT_EQ(counts.triangles, 6u);  // the part's quad, and the building's quad placed twice
  // Six vertices per quad placement, three placements: 3 × 6 = 18. Part 1 has no mesh and adds
  // nothing.
  EXPECT_EQ(counts.vertices, 18u);
  EXPECT_EQ(counts.placements, 3u);
  // Distinct model ids: setup 0x02000123 and GfxObj 0x01000456, the latter placed twice.
  EXPECT_EQ(counts.models, 2u);
  EXPECT_EQ(counts.materials, 4u);
  EXPECT_EQ(counts.warnings, 1u);

  SceneIndexEntry first = counts;
  // 1.005 is expected back as 1.0, so areas are rounded when written; 0.5 stays as it is.
  first.area_by_category = {{"Stone", 1.005}, {"failed", 0.5}};
  SceneIndexEntry second;
  // A default entry for another landblock, whose empty area map must come out as {}.
  second.landblock = 0xA9B5;
  const std::string script = scene_index_script({first, second});
  ASSERT_TRUE(script.starts_with("window.quillfenSceneIndex = {"));
  const json index = script_json(script);
  EXPECT_EQ(index["format"], 2);
  ASSERT_EQ(index["scenes"].size(), 2u);
  EXPECT_EQ(index["scenes"]["A9B4"], json::parse(R"({"file":"scenes/A9B4.js","triangles":6,"vertices":18,
      "placements":3,"models":2,"materials":4,"warnings":1,"area_by_category":{"Stone":1.0,"failed":0.5}})"));
  EXPECT_EQ(index["scenes"]["A9B5"]["area_by_category"], json::object());
  // With no entries the scenes object is still written, empty.
  EXPECT_EQ(script_json(scene_index_script({}))["scenes"], json::object());
}

TEST(SurfaceImageScript, CarriesTheDecodedPixelsAsAPngDataUrl) {
  dat::RgbaImage image;
  image.width = 3;
  image.height = 2;
  // 3 × 2 RGBA texels make 24 bytes with values 0, 10 … 230, so alpha bytes such as 30 and 70 are
  // below 255.
  for (std::uint8_t i = 0; i < 24; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 10));
  EXPECT_EQ(surface_script_path(0x08000123), "scenes/surfaces/0x08000123.js");
  const std::string script = surface_image_script(0x08000123, image);
  ASSERT_TRUE(script.starts_with(
      "(window.quillfenSurfaceImages = window.quillfenSurfaceImages || {})[\"0x08000123\"] = {"));
  const json data = script_json(script);
  EXPECT_EQ(data["width"], 3);
  EXPECT_EQ(data["height"], 2);
  const std::string url = data["url"];
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url.starts_with(prefix));
  testing::TempDir dir;
  const auto path = dir.path() / "image.png";
  // The payload is decoded and read back by a PNG reader, so the pixels are checked through real
  // PNG bytes.
  testing::write_file_bytes(path, from_base64(url.substr(prefix.size())));
  const auto png = testing::read_png(path);
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.rgba, image.pixels);
  EXPECT_EQ(data["alpha"], true) << "its texels' alpha is below 255";

  // An opaque image is drawn without a cutoff.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  EXPECT_EQ(script_json(surface_image_script(0x08000123, image))["alpha"], false);
}

}  // namespace
}  // namespace quillfen::world
