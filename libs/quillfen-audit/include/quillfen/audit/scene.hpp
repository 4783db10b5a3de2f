// The geometry of the world as a person sees it: the triangles of one GfxObj
// (`model_mesh`) and every placement of a landblock (`landblock_scene`). Values only:
// nothing here prints, starts a thread or writes a file; a writer (glTF, the report's
// scene scripts) turns them into files.
//
// Spaces: a mesh is in its GfxObj's model space; placement and part frames carry model
// space into DAT landblock space. Both are the records' own: right-handed, z up, metres.
// The conversion to a viewer's space (glTF's y up) is the writer's, done once at its root.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/graphics.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::audit {

using dat::DatDatabase;

// Something a mesh or a scene left out or mended, counted once per thing: once per
// left-out polygon of a GfxObj however often it is placed, once per mended frame, once
// per placement whose model is missing or of another type, once per LandblockInfo or
// EnvCell that cannot be read.
struct SceneWarning {
  std::uint32_t record_id = 0;  // the GfxObj, SetupModel, LandblockInfo or EnvCell it is about
  std::string message;          // what was left out or mended, and why

  bool operator==(const SceneWarning&) const = default;
};

// The triangles of one surface within a mesh: a contiguous run of the mesh's vertices and
// of its triangles.
struct MeshPrimitive {
  std::uint32_t surface_id = 0;  // the Surface file id (0x08......)
  std::uint32_t first_vertex = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t first_triangle = 0;
  std::uint32_t triangle_count = 0;

  bool operator==(const MeshPrimitive&) const = default;
};

// The drawn triangles of one GfxObj in its model space. Vertices and triangles are grouped
// by primitive; `triangles` index the whole vertex arrays (a primitive's triangles index
// only its own vertex run). Both sides of a two-sided polygon are real triangles.
struct ModelMesh {
  std::uint32_t gfx_obj_id = 0;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;  // unit length
  std::vector<std::array<float, 2>> uvs;      // the stored (u, v); (0, 0) without UV indices
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<std::uint32_t> triangle_surfaces;  // the surface id of each triangle
  std::vector<MeshPrimitive> primitives;          // ascending surface id, one per surface
  std::vector<SceneWarning> warnings;

  bool operator==(const ModelMesh&) const = default;
};

// Why a model could not be read at all (it is missing, or its record does not decode).
struct SceneError {
  std::uint32_t record_id = 0;
  std::string reason;  // "GfxObj 0x01000123: File ID 01000123 not found in provider"

  bool operator==(const SceneError&) const = default;
};

// The mesh of GfxObj `gfx_obj_id`: its drawing polygons (flag 0x02) only, each a fan from
// its first point, the negative side too where `sides_type` asks for it.
std::expected<ModelMesh, SceneError> model_mesh(const DatDatabase& portal, std::uint32_t gfx_obj_id);

// A frame as a node carries it: normalised rotation (x, y, z, w) and translation. Mended
// on the way (a zero or non-finite quaternion is the identity, a non-finite origin zero),
// with a warning in the scene.
struct NodeFrame {
  std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
  std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w

  bool operator==(const NodeFrame&) const = default;
};

// A stored frame as a node carries it, and what was mended on the way ("" when nothing
// was): a quaternion shorter than 1e-6 or with a value that is not finite becomes the
// identity, a non-finite origin the zero vector.
struct MendedFrame {
  NodeFrame frame;
  std::string mended;
};
MendedFrame node_frame(const dat::graphics::Frame& frame);

// A part's scale as a node carries it: one with a zero or non-finite component becomes
// (1, 1, 1), with what was mended ("" when nothing was).
struct MendedScale {
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
  std::string mended;
};
MendedScale node_scale(const std::array<float, 3>& scale);

// One part of a placed SetupModel.
struct ScenePart {
  std::uint32_t index = 0;       // N in "part N 0x01000ABC"
  std::uint32_t gfx_obj_id = 0;  // read as a GfxObj whatever its top byte
  NodeFrame frame;               // in the placement with key 0, else the lowest key, else identity
  std::optional<std::array<float, 3>> scale;  // default_scales entry when flag 0x02 is set (node_scale)
  std::optional<std::uint32_t> parent_index;  // recorded in the node's extras, moves nothing
  bool has_mesh = false;                      // its GfxObj decoded (the mesh is in the scene)

  bool operator==(const ScenePart&) const = default;
};

enum class PlacementKind : std::uint8_t { Object, Building, CellObject };

// One placed model of a landblock, in landblock coordinates.
struct ScenePlacement {
  PlacementKind kind = PlacementKind::Object;
  std::uint32_t index = 0;    // N within its list (objects, buildings, or the cell's objects)
  std::uint32_t cell_id = 0;  // the EnvCell's file id, for a CellObject
  std::uint32_t model_id = 0;
  NodeFrame frame;
  // For a GfxObj placement (top byte 0x01): whether its mesh is in the scene.
  bool has_mesh = false;
  // For a SetupModel placement (top byte 0x02): its parts in part order.
  std::vector<ScenePart> parts;

  bool operator==(const ScenePlacement&) const = default;
};

struct SetupModelParts;

// The meshes of one run, each GfxObj read and triangulated once however many scenes place
// it, so that exporting every landblock costs work in the unique models, not in the
// placements; and each SetupModel's parts read once likewise. Safe to share between
// threads; it starts none.
class MeshCache {
 public:
  using Entry = std::shared_ptr<const std::expected<ModelMesh, SceneError>>;
  using SetupEntry = std::shared_ptr<const std::expected<SetupModelParts, SceneError>>;

  explicit MeshCache(const DatDatabase& portal) : portal_(&portal) {}
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // The mesh of `gfx_obj_id` (model_mesh's result), built on first use.
  Entry get(std::uint32_t gfx_obj_id);

  // The parts of SetupModel `setup_id` with its parts' meshes (this cache's) and the
  // SetupModel's own warnings (not its meshes'), built on first use.
  SetupEntry setup(std::uint32_t setup_id);

 private:
  const DatDatabase* portal_;
  std::mutex mutex_;
  // A mesh another thread is building is waited for rather than built again.
  std::unordered_map<std::uint32_t, std::shared_future<Entry>> entries_;
  std::unordered_map<std::uint32_t, std::shared_future<SetupEntry>> setups_;
};

// The parts of one SetupModel as its nodes carry them (frames, scales and parent indices
// read as a landblock's placement reads them), the meshes of its parts, and what was
// mended or left out. For a model written on its own, and for each placement of it.
struct SetupModelParts {
  std::uint32_t setup_id = 0;
  std::vector<ScenePart> parts;
  std::map<std::uint32_t, std::shared_ptr<const ModelMesh>> meshes;  // by GfxObj id
  std::vector<SceneWarning> warnings;  // the SetupModel's own and its parts' meshes', each once
};
std::expected<SetupModelParts, SceneError> setup_model_scene(const DatDatabase& portal, std::uint32_t setup_id,
                                                             MeshCache& meshes);

// The most part nodes one scene holds (about 40 MB of them). A real landblock places a few
// thousand; a hostile one placing a SetupModel of 100,000 parts 100,000 times would
// otherwise ask for 10^10. A SetupModel placement whose parts would pass it keeps none.
inline constexpr std::size_t kMaxSceneParts = std::size_t{1} << 19;

// Everything one landblock places: LandblockInfo objects, then buildings, then the objects
// of every EnvCell (cells ascending), each list in file order; and the mesh of every
// distinct GfxObj they use, once however often it is placed.
struct LandblockScene {
  std::uint16_t landblock = 0;
  std::vector<ScenePlacement> placements;
  std::map<std::uint32_t, std::shared_ptr<const ModelMesh>> meshes;  // by GfxObj id, each decoded once
  std::vector<SceneWarning> warnings;         // the scene's own and every mesh's, each once
};

// The scene of landblock `landblock`. A landblock the cell DAT does not hold is an empty
// scene, not an error; records that cannot be read leave nodes without meshes and warn.
LandblockScene landblock_scene(const DatDatabase& portal, const DatDatabase& cell, std::uint16_t landblock);
// The same, taking meshes from (and adding them to) a cache shared by the scenes of a run.
LandblockScene landblock_scene(const DatDatabase& portal, const DatDatabase& cell, std::uint16_t landblock,
                               MeshCache& meshes);

// The category of a surface for painting and areas; nothing for a surface that failed to
// decode.
// The names of a scene's nodes: "landblock 0xA9B4"; "object 0 0x02000123", "building 0
// 0x01000456", "cell 0xA9B40100 object 0 0x02000789"; "part 0 0x01000ABC".
std::string scene_node_name(std::uint16_t landblock);
std::string placement_node_name(const ScenePlacement& placement);
std::string part_node_name(const ScenePart& part);

// A node's transform as a 3 x 4 matrix: rows of rotation times scale, then the translation
// in the last column. Composed in double so that placing a mesh adds no float rounding of
// its own beyond the final conversion.
using Transform = std::array<std::array<double, 4>, 3>;
// Translation * rotation * scale, as a glTF node applies them.
Transform node_transform(const NodeFrame& frame, const std::optional<std::array<float, 3>>& scale = std::nullopt);
// `outer` applied after `inner`: a child's transform placed by its parent's.
Transform compose(const Transform& outer, const Transform& inner);
std::array<double, 3> transform_point(const Transform& transform, const std::array<float, 3>& point);
// A normal carried by the inverse transpose of the transform's linear part, unit length
// ((0, 0, 1) if the transform flattens it to nothing).
std::array<double, 3> transform_normal(const Transform& transform, const std::array<float, 3>& normal);

// One drawn instance of a mesh in a scene: a GfxObj placement or a part of a SetupModel
// placement, with the transform carrying its model space into landblock space.
struct PlacedMesh {
  const ModelMesh* mesh = nullptr;
  std::size_t placement = 0;              // index into the scene's placements
  std::optional<std::uint32_t> part;      // the part's index, for a SetupModel placement
  std::optional<std::array<float, 3>> scale;  // the part's scale, if it has one
  Transform transform{};
};
// Every drawn mesh of a scene, in placement order then part order; placements and parts
// without a mesh are not in it.
std::vector<PlacedMesh> placed_meshes(const LandblockScene& scene);

// Square metres of one mesh's triangles per surface id, with a part's scale applied
// (rotations and translations preserve area).
std::map<std::uint32_t, double> mesh_area_by_surface(const ModelMesh& mesh,
                                                     const std::optional<std::array<float, 3>>& scale = std::nullopt);

using SurfaceCategoryOf = std::function<std::optional<dat::surface_classify::SurfaceCategory>(std::uint32_t)>;

// Square metres of placed triangles per category (both drawn sides counted, scales
// applied), with the surfaces that fail to decode under "failed". Keys are the categories'
// display names.
std::map<std::string, double> area_by_category(const LandblockScene& scene, const SurfaceCategoryOf& category_of);
// The same for one mesh in its model space.
std::map<std::string, double> area_by_category(const ModelMesh& mesh, const SurfaceCategoryOf& category_of);

// The drawn triangle and vertex counts of a scene: a mesh placed twice counts twice.
struct SceneCounts {
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;
};
SceneCounts drawn_counts(const LandblockScene& scene);

}  // namespace quillfen::audit
