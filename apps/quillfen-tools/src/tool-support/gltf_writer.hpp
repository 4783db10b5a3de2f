// glTF 2.0 files of the world's geometry: a node tree over shared meshes, and one material
// per surface. Written as one self-contained GLB, or as a .gltf that refers by relative URI
// to the run's files: one buffer file per mesh it places, and each surface's PNG image.
// Bytes depend only on the input.
//
// Every document has one root node whose rotation carries DAT space (z up) to glTF space
// (y up): a DAT point (x, y, z) lies at glTF (x, z, -y). Below it, frames are the records'.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/audit/scene.hpp"
#include "tool-support/gltf_mesh.hpp"

namespace quillfen::tool {

// A node of the tree; nodes[0] of a document is its root.
struct GltfNode {
  std::string name;
  std::optional<std::array<float, 3>> translation;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w
  std::optional<std::array<float, 3>> scale;
  std::optional<std::uint32_t> mesh;          // a GfxObj id of the document's meshes
  std::optional<std::uint32_t> parent_index;  // a part's parent, recorded in extras only
  std::vector<std::size_t> children;          // indices into the document's nodes
};

struct GltfDocument {
  std::vector<GltfNode> nodes;
  std::map<std::uint32_t, std::shared_ptr<const audit::ModelMesh>> meshes;  // by GfxObj id
};

// The rotation that carries DAT space to glTF space: -90 degrees about x.
inline constexpr std::array<float, 4> kDatToGltfRotation{-0.70710677f, 0.0f, 0.0f, 0.70710677f};

// The tree of a landblock: "landblock 0xA9B4", then its objects, buildings and cells'
// objects, a SetupModel's parts below its node.
GltfDocument landblock_document(const audit::LandblockScene& scene);

// The tree of one GfxObj: "model 0x01000123" holding its mesh.
GltfDocument gfx_obj_document(std::shared_ptr<const audit::ModelMesh> mesh);

// The tree of one SetupModel: "model 0x02000123" with a "part N 0x01000ABC" child per part.
GltfDocument setup_model_document(const audit::SetupModelParts& setup);

// How a surface is painted.
enum class GltfPaint : std::uint8_t {
  Texture,  // its decoded image, as PNG
  Colour,   // a flat sRGB colour (a solid surface, or a category's colour)
  Failed,   // did not decode: magenta
};

// One surface as its material.
struct GltfSurface {
  std::uint32_t surface_id = 0;
  std::string category = "failed";  // the category's display name, or "failed"
  std::uint32_t surface_type = 0;
  float translucency = 0.0f;  // as stored; clamped to 0..1 with a warning
  float luminosity = 0.0f;
  GltfPaint paint = GltfPaint::Failed;
  std::shared_ptr<const std::vector<std::uint8_t>> png;  // Texture: the image's PNG file
  std::array<std::uint8_t, 4> colour{255, 0, 255, 255};  // Colour: sRGB and alpha bytes
  bool any_alpha_below_255 = false;                      // of the image, or the colour's alpha
};

// The surface of an id, or null for one the run knows nothing of (painted as failed).
using GltfSurfaces = std::function<const GltfSurface*(std::uint32_t surface_id)>;

enum class GltfForm : std::uint8_t { Glb, Gltf };

struct GltfOptions {
  GltfForm form = GltfForm::Glb;
  // Gltf: the URI of a mesh's buffer file ("0x01000123.bin" when unset; the file holds
  // GltfMesh::bin) and of a surface's image file ("0x08000123.png").
  std::function<std::string(std::uint32_t gfx_obj_id)> mesh_uri;
  std::function<std::string(std::uint32_t surface_id)> image_uri;
  // The run's prepared meshes; when unset each file prepares the meshes of its document.
  GltfMeshes meshes;
};

struct GltfFile {
  std::vector<std::uint8_t> glb;  // Glb: the whole file
  std::string json;               // Gltf: the .gltf
  std::size_t materials = 0;
  std::vector<audit::SceneWarning> warnings;  // surfaces whose scalars were clamped
};

GltfFile write_gltf(const GltfDocument& document, const GltfSurfaces& surfaces, const GltfOptions& options);

// A byte in sRGB as a linear factor.
float srgb_to_linear(std::uint8_t value);

}  // namespace quillfen::tool
