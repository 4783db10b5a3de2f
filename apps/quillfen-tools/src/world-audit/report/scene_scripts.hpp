// The report's 3D view reads its data as scripts, as a page opened from file:// may not
// fetch and images from file:// would taint its canvas: each landblock's scene as
// scenes/A9B4.js, each mesh and each surface's image once for the whole report as
// scenes/meshes/0x01000123.js and scenes/surfaces/0x08000123.js, and scenes/index.js listing the scenes with their counts
// and areas. The viewer loads a scene when its landblock is opened, and a mesh or a surface
// when a scene it shows uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/image.hpp"

namespace quillfen::world {

// Raised whenever the scripts' members change in a way the viewer would notice.
inline constexpr std::uint64_t kSceneFormatVersion = 2;

inline constexpr std::string_view kScenesDir = "scenes";
inline constexpr std::string_view kSceneIndexScript = "scenes/index.js";

// "scenes/A9B4.js", relative to the report's folder.
std::string scene_script_path(std::uint16_t landblock);
// "scenes/surfaces/0x08000123.js", relative to the report's folder.
std::string surface_script_path(std::uint32_t surface_id);

// A scene's line in the index: what it draws (a mesh placed twice counts twice) and the
// square metres of its triangles per category ("failed" for surfaces that fail to decode).
struct SceneIndexEntry {
  std::uint16_t landblock = 0;
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;
  std::uint64_t placements = 0;  // placed models (objects, buildings, cells' objects)
  std::uint64_t models = 0;      // distinct GfxObjs drawn
  std::uint64_t materials = 0;   // distinct surfaces drawn
  std::map<std::string, double> area_by_category;
  std::uint64_t warnings = 0;
};

// How a scene paints a surface: whether the report holds an image script for it (it
// decoded), and its Surface record's translucency (clamped to 0..1 when written).
struct SceneSurfaceLook {
  bool image = false;
  float translucency = 0.0f;
};
using SurfaceLookOf = std::function<SceneSurfaceLook(std::uint32_t surface_id)>;

// The text of scenes/A9B4.js: it adds the scene to window.quillfenScenes under its key.
// In DAT space (z up: the viewer turns it y up at its root), with no names (the viewer
// builds them from the ids) and no surfaces (its meshes' primitives name them):
//   meshes        the ids of the GfxObjs it draws, ascending (each its own script)
//   setups        each SetupModel placed with parts, once: its `id`, `parts` as uint32
//                 quadruples (GfxObj id, mesh + 1 or 0, parent index + 1 or 0, whether it
//                 has a scale) and `frames` as float32 tens (translation, rotation x y z w,
//                 scale, (1, 1, 1) when it has none)
//   placements    uint32 quadruples, in file order: model id, kind (0 object, 1 building,
//                 2 cell's object) times 2^30 plus its index N, its cell's id (0 unless a
//                 cell's object), and its mesh + 1 (a GfxObj) or setup + 1 (a SetupModel
//                 with parts) or 0
//   frames        float32 sevens, one per placement
// Arrays are base64 of little-endian bytes.
std::string scene_script(const audit::LandblockScene& scene);

// The text of scenes/surfaces/0x08000123.js: the surface's decoded pixels as a PNG data
// URL, and whether any texel's alpha is below 255, added to window.quillfenSurfaceImages
// under its id.
std::string surface_image_script(std::uint32_t surface_id, const dat::RgbaImage& image);

// The text of scenes/index.js: window.quillfenSceneIndex, with every entry by key
// ("A9B4"), ascending, and the format version.
std::string scene_index_script(const std::vector<SceneIndexEntry>& entries);

// The GfxObjs whose meshes `scene` draws, ascending: the mesh scripts it needs.
std::vector<std::uint32_t> scene_mesh_ids(const audit::LandblockScene& scene);

// "scenes/meshes/0x01000123.js", relative to the report's folder.
std::string mesh_script_path(std::uint32_t gfx_obj_id);

// The text of scenes/meshes/0x01000123.js: the mesh added to window.quillfenMeshes under
// its id. Positions and UVs as little-endian float32, normals as int8 scaled by 127,
// triangles as uint16 or uint32 as `index_bits` says, all in base64; one primitive per
// surface, [surface id, first triangle, triangle count, 1 when the surface has an image
// script, its translucency clamped to 0..1].
std::string mesh_script(const audit::ModelMesh& mesh, const SurfaceLookOf& look_of);

// Standard base64 with padding.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace quillfen::world
