// One GfxObj's mesh as glTF data, built once per run and shared by every file that places
// it: its binary buffer (positions, normals, UVs and the triangles' indices, every view on
// 4 bytes) and the JSON text of its views and accessors, so that a file only puts its own
// index numbers in front of text made once. The primitives share the mesh's three vertex
// accessors, so a file lists three accessors per mesh and one more per surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillfen/audit/scene.hpp"

namespace quillfen::tool {

struct GltfMesh {
  // A view of the mesh's buffer; `tail` is its JSON after "byteOffset".
  struct View {
    std::size_t offset = 0;
    std::string tail;  // ,"byteLength":N[,"byteStride":S],"target":T}
  };
  // An accessor; `tail` is its JSON after "bufferView": the rest, min and max included.
  struct Accessor {
    std::size_t view = 0;  // into views
    std::string tail;
  };
  // A primitive: POSITION, NORMAL and TEXCOORD_0 are the mesh's accessors 0, 1 and 2;
  // `indices` is its own accessor of the triangles' indices.
  struct Primitive {
    std::uint32_t surface_id = 0;
    std::size_t indices = 0;
  };

  std::uint32_t gfx_obj_id = 0;
  std::string name;  // "0x01000123", as JSON text with its quotes
  std::vector<std::uint8_t> bin;  // may be dropped once its file is written
  std::size_t bin_length = 0;     // a multiple of 4
  std::vector<View> views;
  std::vector<Accessor> accessors;
  std::vector<Primitive> primitives;
  std::vector<std::uint32_t> surface_ids;  // of the primitives, ascending
};

// The mesh's glTF data, or null when it has nothing to draw.
std::shared_ptr<GltfMesh> gltf_mesh(const audit::ModelMesh& mesh);

// A run's prepared mesh of a GfxObj id, or null when it has none.
using GltfMeshes = std::function<std::shared_ptr<const GltfMesh>(std::uint32_t gfx_obj_id)>;

// Appends a float as the double it converts to exactly, in the shortest text that reads
// back as that double (so a reader gets the stored float back); 0 for a non-finite value.
void append_gltf_number(std::string& out, double value);
void append_gltf_float(std::string& out, float value);
void append_gltf_integer(std::string& out, std::uint64_t value);

}  // namespace quillfen::tool
