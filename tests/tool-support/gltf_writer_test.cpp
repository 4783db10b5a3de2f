/*
 * Checks the glTF writer end to end: a small landblock scene becomes a GltfDocument through
 * landblock_document, write_gltf renders it as a binary .glb or as JSON text with external files,
 * and the test readers parse the result back. Surfaces reach the writer through a lookup callback
 * that returns null for unknown ids, and gltf_mesh prepares each mesh's bytes once so any file can
 * reuse them. The tests compare node naming and hierarchy, the transform into glTF axes,
 * materials, container layout rules, and the agreement between the two forms.
 */
#include "tool-support/gltf_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/gltf_read.hpp"
#include "support/png_read.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/png_writer.hpp"

namespace quillfen::tool {
namespace {

using testing::drawn_triangles;
using testing::read_glb;
using testing::ReadGltf;

// Two surfaces the lookup knows, a texture and a solid colour, and one it lacks, which is painted
// as failed.
constexpr std::uint32_t kTextured = 0x08000010;
constexpr std::uint32_t kSolid = 0x08000020;
constexpr std::uint32_t kFailed = 0x08000030;

// A square of side 1 in the z = 0 plane made of two triangles of `surface`, and one
// triangle of `other`.
std::shared_ptr<const audit::ModelMesh> square_mesh(std::uint32_t id, std::uint32_t surface, std::uint32_t other) {
  auto mesh = std::make_shared<audit::ModelMesh>();
  mesh->gfx_obj_id = id;
  // Vertices 0 to 3 form the unit square; vertex 5 at (0, 2, 3) is the one whose placed position
  // is checked later.
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 3}, {1, 0, 1}};
  mesh->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}};
  mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
  // One surface per triangle: the two square triangles use `surface`, the third uses `other`.
  mesh->triangle_surfaces = {surface, surface, other};
  mesh->primitives = {{surface, 0, 4, 0, 2}, {other, 4, 3, 2, 1}};
  return mesh;
}

struct Surfaces {
  std::map<std::uint32_t, GltfSurface> by_id;
  // The returned callback captures `this`, so the Surfaces object must outlive every use of it;
  // ids missing from the map yield nullptr.
  GltfSurfaces lookup() const {
    return [this](std::uint32_t id) -> const GltfSurface* {
      const auto found = by_id.find(id);
      return found == by_id.end() ? nullptr : &found->second;
    };
  }
};

// A 2 x 1 image whose second texel is half transparent.
std::shared_ptr<const std::vector<std::uint8_t>> two_texels() {
  // The second texel's alpha is 128, which is why the textured surface sets any_alpha_below_255.
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 128};
  // The encoded PNG is shared so the same bytes can be compared with what the writer embeds.
  return std::make_shared<const std::vector<std::uint8_t>>(*encode_png(2, 1, PngChannels::Rgba, rgba));
}

Surfaces sample_surfaces() {
  Surfaces surfaces;
  GltfSurface textured;
  textured.surface_id = kTextured;
  textured.category = "Wood";
  textured.surface_type = 2;
  textured.paint = GltfPaint::Texture;
  textured.png = two_texels();
  textured.any_alpha_below_255 = true;
  surfaces.by_id[kTextured] = textured;
  GltfSurface solid;
  solid.surface_id = kSolid;
  solid.category = "Stone";
  solid.surface_type = 1;
  solid.paint = GltfPaint::Colour;
  solid.colour = {255, 128, 0, 255};
  solid.translucency = 0.25f;
  solid.luminosity = 2.0f;  // clamped to 1
  surfaces.by_id[kSolid] = solid;
  return surfaces;  // kFailed is unknown: painted as failed
}

// Two objects place the same mesh, a building holds two parts, and a cell object names a model
// with no mesh. Part 0 is scaled by 2, and part 1 is raised 5 and has part 0 as its parent.
audit::LandblockScene town_square() {
  audit::LandblockScene scene;
  scene.landblock = 0xA9B4;
  const auto mesh = square_mesh(0x01000100, kTextured, kSolid);
  const auto other = square_mesh(0x01000200, kFailed, kSolid);
  scene.meshes = {{0x01000100, mesh}, {0x01000200, other}};
  audit::ScenePlacement first;
  first.kind = audit::PlacementKind::Object;
  first.index = 0;
  first.model_id = 0x01000100;
  first.frame.translation = {10, 0, 0};
  first.has_mesh = true;
  audit::ScenePlacement second = first;
  second.index = 1;
  second.frame.translation = {20, 0, 0};
  audit::ScenePlacement building;
  building.kind = audit::PlacementKind::Building;
  building.index = 0;
  building.model_id = 0x02000300;
  building.parts = {{0, 0x01000200, {}, std::array<float, 3>{2, 2, 2}, std::nullopt, true},
                    {1, 0x01000100, {{0, 0, 5}, {0, 0, 0, 1}}, std::nullopt, 0u, true}};
  audit::ScenePlacement furniture;
  furniture.kind = audit::PlacementKind::CellObject;
  furniture.cell_id = 0xA9B40100;
  furniture.index = 0;
  furniture.model_id = 0x01000999;  // missing: a node without a mesh
  scene.placements = {first, second, building, furniture};
  return scene;
}

// For example, id 0x01000100 gives "../meshes/0x01000100.bin"; the helper below parses the id back
// out of this form.
std::string mesh_uri(std::uint32_t id) { return fmt::format("../meshes/0x{:08X}.bin", id); }

// Gltf form with both URI callbacks, so meshes and images are referenced as files instead of being
// embedded.
GltfOptions gltf_form() {
  GltfOptions options;
  options.form = GltfForm::Gltf;
  options.mesh_uri = mesh_uri;
  options.image_uri = [](std::uint32_t id) { return fmt::format("../images/0x{:08X}.png", id); };
  return options;
}

// A .gltf read back with the mesh buffer files the run would write for its document.
ReadGltf with_mesh_buffers(const GltfDocument& document, const std::string& json) {
  ReadGltf gltf;
  gltf.json = nlohmann::json::parse(json);
  for (const auto& buffer : gltf.json["buffers"]) {
    const std::string uri = buffer["uri"];
    // Skips "../meshes/" and reads the next 10 characters, "0x" plus eight hex digits, in base 16.
    const auto id = static_cast<std::uint32_t>(std::stoul(uri.substr(std::string("../meshes/").size(), 10), nullptr, 16));
    // The mesh's bytes are rebuilt with gltf_mesh, so each buffer matches the .bin file that would
    // lie at its URI.
    const auto mesh = gltf_mesh(*document.meshes.at(id));
    gltf.buffers.push_back(mesh->bin);
  }
  return gltf;
}

ReadGltf town_glb(GltfFile* out = nullptr) {
  const Surfaces surfaces = sample_surfaces();
  // Default options give the binary .glb form.
  GltfFile file = write_gltf(landblock_document(town_square()), surfaces.lookup(), {});
  ReadGltf read = read_glb(file.glb);
  // The file is moved out only after its bytes have been read.
  if (out != nullptr) *out = std::move(file);
  return read;
}

TEST(GltfWriter, NamesTheNodesOfALandblockAndSharesItsMeshes) {
  const ReadGltf glb = town_glb();
  const auto& nodes = glb.json["nodes"];
  // 7 nodes: the root, four placements and two building parts. The parts are children of the
  // building, not of the root, which is why the root lists 1, 2, 3 and 6.
  ASSERT_EQ(nodes.size(), 7u);
  EXPECT_EQ(nodes[0]["name"], "landblock 0xA9B4");
  EXPECT_EQ(nodes[0]["children"], nlohmann::json({1, 2, 3, 6}));
  EXPECT_EQ(nodes[1]["name"], "object 0 0x01000100");
  EXPECT_EQ(nodes[2]["name"], "object 1 0x01000100");
  EXPECT_EQ(nodes[3]["name"], "building 0 0x02000300");
  EXPECT_EQ(nodes[3]["children"], nlohmann::json({4, 5}));
  EXPECT_EQ(nodes[4]["name"], "part 0 0x01000200");
  EXPECT_EQ(nodes[4]["scale"], nlohmann::json({2.0, 2.0, 2.0}));
  EXPECT_EQ(nodes[5]["name"], "part 1 0x01000100");
  EXPECT_EQ(nodes[5]["extras"]["parent_index"], 0);
  EXPECT_EQ(nodes[6]["name"], "cell 0xA9B40100 object 0 0x01000999");
  EXPECT_FALSE(nodes[6].contains("mesh"));
  // One mesh per GfxObj, referenced by every node that places it.
  ASSERT_EQ(glb.json["meshes"].size(), 2u);
  EXPECT_EQ(nodes[1]["mesh"], nodes[2]["mesh"]);
  EXPECT_EQ(nodes[1]["mesh"], nodes[5]["mesh"]);
  EXPECT_NE(nodes[1]["mesh"], nodes[4]["mesh"]);
}

TEST(GltfWriter, CarriesDatSpaceToGltfSpaceAtTheRoot) {
  // Object 0 sits 10 m east of the landblock's corner; its vertex 5 is 2 m north and 3 m
  // up of the object's origin. In glTF, up is y and north is -z: (10, 3, -2).
  const ReadGltf glb = town_glb();
  const auto triangles = drawn_triangles(glb);
  bool found = false;
  for (const auto& triangle : triangles) {
    // Only the kSolid triangle, built from vertices 4 to 6, is checked; its second point is vertex
    // 5.
    if (triangle.node != "object 0 0x01000100" || triangle.material != "0x08000020") continue;
    EXPECT_NEAR(triangle.points[1][0], 10.0, 1e-6);
    EXPECT_NEAR(triangle.points[1][1], 3.0, 1e-6);
    EXPECT_NEAR(triangle.points[1][2], -2.0, 1e-6);
    found = true;
  }
  EXPECT_TRUE(found);
  // Drawn as placed: 3 triangles for each of the four nodes with a mesh.
  EXPECT_EQ(triangles.size(), 12u);
}

TEST(GltfWriter, KeepsTheContainerRules) {
  const ReadGltf glb = town_glb();
  EXPECT_EQ(glb.json["asset"]["version"], "2.0");
  // rfind from position 0 returns 0 only when the generator string starts with "Quillfen ".
  EXPECT_EQ(glb.json["asset"]["generator"].get<std::string>().rfind("Quillfen ", 0), 0u);
  // Every buffer view and accessor offset must be a multiple of 4, and every accessor must be
  // non-empty.
  for (const auto& view : glb.json["bufferViews"]) EXPECT_EQ(view["byteOffset"].get<std::size_t>() % 4, 0u);
  for (const auto& accessor : glb.json["accessors"]) {
    EXPECT_EQ(accessor.value("byteOffset", std::size_t{0}) % 4, 0u);
    EXPECT_GT(accessor["count"].get<std::size_t>(), 0u);
  }
  // The .glb has a single buffer whose declared length equals the size of the binary chunk.
  EXPECT_EQ(glb.json["buffers"][0]["byteLength"], glb.bin.size());
  // Every POSITION accessor's bounds are its stored floats' bounds, exactly.
  for (const auto& mesh : glb.json["meshes"]) {
    for (const auto& primitive : mesh["primitives"]) {
      const std::size_t index = primitive["attributes"]["POSITION"];
      // Positions are flat x, y, z triples, so stepping by 3 from `axis` visits one coordinate of
      // every vertex.
      const auto values = testing::accessor_values<float>(glb, index);
      for (std::size_t axis = 0; axis < 3; ++axis) {
        float low = values[axis];
        float high = values[axis];
        for (std::size_t v = axis; v < values.size(); v += 3) {
          low = std::min(low, values[v]);
          high = std::max(high, values[v]);
        }
        // Exact equality: the bounds written in the JSON must be the stored float values widened
        // to double, not rounded copies.
        EXPECT_EQ(glb.json["accessors"][index]["min"][axis].get<double>(), static_cast<double>(low));
        EXPECT_EQ(glb.json["accessors"][index]["max"][axis].get<double>(), static_cast<double>(high));
      }
    }
  }
}

TEST(GltfWriter, PaintsEachSurfaceAsItsMaterial) {
  GltfFile file;
  const ReadGltf glb = town_glb(&file);
  const auto& materials = glb.json["materials"];
  // Materials follow surface order, and the surface the lookup lacks still gets its own material.
  ASSERT_EQ(materials.size(), 3u);
  // In surface order.
  EXPECT_EQ(materials[0]["name"], "0x08000010");
  EXPECT_EQ(materials[1]["name"], "0x08000020");
  EXPECT_EQ(materials[2]["name"], "0x08000030");
  for (const auto& material : materials) {
    EXPECT_EQ(material["pbrMetallicRoughness"]["metallicFactor"], 0.0);
    EXPECT_EQ(material["pbrMetallicRoughness"]["roughnessFactor"], 1.0);
  }

  // The texture: its PNG embedded unchanged, masked for its half-transparent texel.
  const auto& textured = materials[0];
  // With some texels below full alpha, the texture is masked at a 0.5 cutoff rather than blended.
  EXPECT_EQ(textured["alphaMode"], "MASK");
  EXPECT_EQ(textured["alphaCutoff"], 0.5);
  EXPECT_EQ(textured["extras"], nlohmann::json({{"category", "Wood"}, {"surface_type", 2}, {"translucency", 0.0},
                                                {"luminosity", 0.0}}));
  const std::size_t texture = textured["pbrMetallicRoughness"]["baseColorTexture"]["index"];
  const auto png = testing::image_bytes(glb, glb.json["textures"][texture]["source"]);
  EXPECT_EQ(png, *two_texels());
  EXPECT_EQ(glb.json["images"][0]["mimeType"], "image/png");

  // The solid colour: linear factors, translucency 0.25 blends at three quarters, the
  // luminosity clamped to 1 with a warning and lit by nothing.
  const auto& solid = materials[1];
  const auto factor = solid["pbrMetallicRoughness"]["baseColorFactor"].get<std::vector<double>>();
  EXPECT_EQ(factor[0], 1.0);
  // 0.21586 is srgb_to_linear(128), the green channel's 128 converted to linear.
  EXPECT_NEAR(factor[1], 0.21586, 1e-5);
  EXPECT_EQ(factor[2], 0.0);
  EXPECT_EQ(factor[3], 0.75);
  EXPECT_EQ(solid["alphaMode"], "BLEND");
  EXPECT_EQ(solid["extras"]["luminosity"], 1.0);
  EXPECT_TRUE(solid["extensions"].contains("KHR_materials_unlit"));
  EXPECT_EQ(glb.json["extensionsUsed"], nlohmann::json({"KHR_materials_unlit"}));
  // The unlit extension is listed as used but not required, so readers without it can still load
  // the file.
  EXPECT_FALSE(glb.json.contains("extensionsRequired"));
  // The clamp of luminosity 2 is the only warning, and it is tied to the solid surface's id.
  ASSERT_EQ(file.warnings.size(), 1u);
  EXPECT_EQ(file.warnings[0].record_id, kSolid);
  EXPECT_EQ(file.warnings[0].message, "luminosity 2 clamped to 1");

  // The surface the run could not decode: magenta, opaque, its id kept.
  const auto& failed = materials[2];
  // An opaque magenta (1, 0, 1, 1) with no alphaMode at all, and its category set to "failed".
  EXPECT_EQ(failed["pbrMetallicRoughness"]["baseColorFactor"], nlohmann::json({1.0, 0.0, 1.0, 1.0}));
  EXPECT_FALSE(failed.contains("alphaMode"));
  EXPECT_EQ(failed["extras"]["category"], "failed");
}

TEST(GltfWriter, GltfFormDescribesTheSameSceneWithImagesBesideIt) {
  const Surfaces surfaces = sample_surfaces();
  const GltfDocument document = landblock_document(town_square());
  const GltfFile glb_file = write_gltf(document, surfaces.lookup(), {});
  // The same document written in both forms: nodes, meshes, materials and accessors must match
  // exactly, and only buffers and images may differ.
  const GltfFile gltf_file = write_gltf(document, surfaces.lookup(), gltf_form());
  const ReadGltf glb = read_glb(glb_file.glb);
  const ReadGltf gltf = with_mesh_buffers(document, gltf_file.json);
  EXPECT_EQ(gltf.json["nodes"], glb.json["nodes"]);
  EXPECT_EQ(gltf.json["meshes"], glb.json["meshes"]);
  EXPECT_EQ(gltf.json["materials"], glb.json["materials"]);
  EXPECT_EQ(gltf.json["accessors"], glb.json["accessors"]);
  EXPECT_EQ(gltf.json["images"][0]["uri"], "../images/0x08000010.png");
  // One buffer per placed mesh, each the mesh's own file, in the meshes' order; the file
  // has no buffer of its own.
  ASSERT_EQ(gltf.json["buffers"].size(), glb.json["meshes"].size());
  for (std::size_t i = 0; i < gltf.json["buffers"].size(); ++i) {
    const std::string id = glb.json["meshes"][i]["name"];
    // Mesh i's name is its id as "0x" plus eight hex digits, so buffer i must point at that mesh's
    // own file.
    EXPECT_EQ(gltf.json["buffers"][i]["uri"], "../meshes/" + id + ".bin");
    EXPECT_EQ(gltf.json["buffers"][i]["byteLength"], gltf.buffers[i].size());
  }
  EXPECT_EQ(glb.json["buffers"].size(), 1u);
  // The same values through either form's views, the same pixels.
  for (std::size_t a = 0; a < glb.json["accessors"].size(); ++a) {
    // 5126 is glTF's FLOAT component type; every other accessor here is read as unsigned 32-bit
    // indices.
    if (glb.json["accessors"][a]["componentType"] == 5126) {
      EXPECT_EQ(testing::accessor_values<float>(gltf, a), testing::accessor_values<float>(glb, a)) << a;
    } else {
      EXPECT_EQ(testing::accessor_values<std::uint32_t>(gltf, a), testing::accessor_values<std::uint32_t>(glb, a))
          << a;
    }
  }
  const auto drawn_gltf = drawn_triangles(gltf);
  const auto drawn_glb = drawn_triangles(glb);
  ASSERT_EQ(drawn_gltf.size(), drawn_glb.size());
  // Drawn triangles are compared in order, so both forms must also place the meshes the same way.
  for (std::size_t i = 0; i < drawn_glb.size(); ++i) EXPECT_EQ(drawn_gltf[i].points, drawn_glb[i].points);
}

// A mesh placed by several files is laid out once: each file's view and accessor text is
// the mesh's own, renumbered, and its buffer is the mesh's bytes whatever else the file holds.
TEST(GltfWriter, AMeshIsLaidOutOnceForEveryFile) {
  const GltfDocument town = landblock_document(town_square());
  // The first mesh of the document; its prepared form must be padded to a multiple of 4 with
  // bin_length equal to its size.
  const auto mesh = town.meshes.begin()->second;
  const auto prepared = gltf_mesh(*mesh);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->bin.size() % 4, 0u);
  EXPECT_EQ(prepared->bin_length, prepared->bin.size());
  // A GltfMeshes callback that offers the prepared mesh only for this one id and returns nullptr
  // for any other.
  const GltfMeshes run = [&](std::uint32_t id) -> std::shared_ptr<const GltfMesh> {
    return id == mesh->gfx_obj_id ? prepared : nullptr;
  };
  GltfOptions options = gltf_form();
  options.meshes = run;
  const GltfFile alone = write_gltf(gfx_obj_document(mesh), {}, options);
  const auto json = nlohmann::json::parse(alone.json);
  ASSERT_EQ(json["buffers"].size(), 1u);
  EXPECT_EQ(json["buffers"][0]["byteLength"], prepared->bin_length);
  EXPECT_EQ(json["bufferViews"].size(), prepared->views.size());
  EXPECT_EQ(json["accessors"].size(), prepared->accessors.size());
  // The run's prepared meshes and the file's own make the same file.
  EXPECT_EQ(write_gltf(gfx_obj_document(mesh), {}, gltf_form()).json, alone.json);
  // Nothing to draw: no data.
  auto empty = std::make_shared<audit::ModelMesh>();
  empty->gfx_obj_id = 0x01000777;
  // A mesh with no triangles prepares to nullptr, and the file written for it has no buffers and a
  // mesh-less node.
  EXPECT_EQ(gltf_mesh(*empty), nullptr);
  const auto nothing = nlohmann::json::parse(write_gltf(gfx_obj_document(empty), {}, gltf_form()).json);
  EXPECT_FALSE(nothing.contains("buffers"));
  EXPECT_FALSE(nothing["nodes"][0].contains("mesh"));
}

TEST(GltfWriter, AnEmptySceneHasNoEmptyArraysAndNoBuffer) {
  audit::LandblockScene scene;
  scene.landblock = 0x0102;
  const GltfFile file = write_gltf(landblock_document(scene), {}, {});
  const ReadGltf glb = read_glb(file.glb);
  // 12 bytes of file header plus 8 bytes of chunk header and the JSON chunk's length, read at
  // offset 12, account for every byte, so no binary chunk follows.
  EXPECT_EQ(file.glb.size(), 20 + testing::glb_u32(file.glb, 12));
  for (const auto& [key, value] : glb.json.items()) {
    if (value.is_array()) {
      EXPECT_FALSE(value.empty()) << key;
    }
  }
  EXPECT_FALSE(glb.json.contains("buffers"));
  EXPECT_EQ(glb.json["nodes"][0]["name"], "landblock 0x0102");
}

// The sample scene in both forms, for the readers the test suite runs on every file it
// writes (the glTF-Validator, assimp): kept in $QUILLFEN_GLTF_KEEP when that is set.
TEST(GltfWriter, WritesBothFormsAsFiles) {
  const testing::TempDir temp;
  const char* keep = std::getenv("QUILLFEN_GLTF_KEEP");
  // Written to a temporary directory that is removed afterwards, or kept under "writer" when
  // QUILLFEN_GLTF_KEEP is set.
  const std::filesystem::path dir = keep != nullptr ? std::filesystem::path(keep) / "writer" : temp.path();
  // The scenes, images and meshes folders are siblings, so the "../" URIs in scenes/A9B4.gltf
  // resolve to them.
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "images");
  std::filesystem::create_directories(dir / "meshes");
  const Surfaces surfaces = sample_surfaces();
  const GltfDocument document = landblock_document(town_square());
  const GltfFile glb = write_gltf(document, surfaces.lookup(), {});
  testing::write_file_bytes(dir / "scenes/A9B4.glb", glb.glb);
  const GltfFile gltf = write_gltf(document, surfaces.lookup(), gltf_form());
  // The JSON text's characters are written unchanged as bytes.
  testing::write_file_bytes(dir / "scenes/A9B4.gltf", std::span(reinterpret_cast<const std::uint8_t*>(gltf.json.data()), gltf.json.size()));
  for (const auto& [id, mesh] : document.meshes) {
    // Meshes that gltf_mesh turns down have nothing to draw, so no .bin file is written for them.
    if (const auto prepared = gltf_mesh(*mesh)) {
      testing::write_file_bytes(dir / fmt::format("meshes/0x{:08X}.bin", id), prepared->bin);
    }
  }
  testing::write_file_bytes(dir / "images/0x08000010.png", *two_texels());
  const ReadGltf read = testing::read_gltf_file(dir / "scenes/A9B4.gltf");
  // Reading the .gltf file from disk follows its image and buffer URIs, so this checks the written
  // files resolve.
  EXPECT_EQ(testing::image_bytes(read, 0), *two_texels());
  EXPECT_EQ(drawn_triangles(read).size(), drawn_triangles(read_glb(glb.glb)).size());
}

TEST(GltfWriter, ConvertsSrgbToLinear) {
  EXPECT_EQ(srgb_to_linear(0), 0.0f);
  EXPECT_EQ(srgb_to_linear(255), 1.0f);
  // 10 / 255 is about 0.039, inside sRGB's linear segment, so the result is a plain division by
  // 12.92; 128 falls in the power segment.
  EXPECT_NEAR(srgb_to_linear(10), 10 / 255.0 / 12.92, 1e-7);
  EXPECT_NEAR(srgb_to_linear(128), 0.2158605, 1e-6);
}

}  // namespace
}  // namespace quillfen::tool
