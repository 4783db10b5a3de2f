// The vertex accessors span the whole mesh (POSITION with its min and max); a primitive's
// indices are a run of the mesh's triangles, which index the whole mesh.
#include "tool-support/gltf_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillfen::tool {
namespace {

// The glTF component-type codes used for the accessors and the bufferView target codes. Every
// vertex accessor uses kFloat, and each primitive's indices use kUnsignedInt.
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// A non-finite component becomes 0, so the buffer and POSITION's min and max hold only finite
// floats.
float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Adds views and accessors to one GltfMesh. It copies each view's bytes into bin and writes its
// JSON tail once. The view indices it returns are local to this mesh, and the writer shifts them
// by the views of the meshes before it.
class Builder {
 public:
  explicit Builder(GltfMesh& out) : out_(out) {}

  std::size_t view(const void* data, std::size_t size, int target, int stride) {
    // Pads bin with zeros to a multiple of 4 before each view, so every view starts 4-aligned. For
    // example, a 26-byte bin grows to 28 and the new view's offset is 28.
    out_.bin.resize((out_.bin.size() + 3) & ~std::size_t{3}, 0);
    GltfMesh::View view;
    view.offset = out_.bin.size();
    view.tail = ",\"byteLength\":";
    append_gltf_integer(view.tail, size);
    // A stride of 0 leaves byteStride out, as the index view does.
    if (stride != 0) {
      view.tail += ",\"byteStride\":";
      append_gltf_integer(view.tail, static_cast<std::uint64_t>(stride));
    }
    view.tail += ",\"target\":";
    append_gltf_integer(view.tail, static_cast<std::uint64_t>(target));
    view.tail += '}';
    const auto* first = static_cast<const std::uint8_t*>(data);
    out_.bin.insert(out_.bin.end(), first, first + size);
    out_.views.push_back(std::move(view));
    // The new view's index within out_.views, which is what accessor() takes.
    return out_.views.size() - 1;
  }

  void accessor(std::size_t view, std::string tail) { out_.accessors.push_back({view, std::move(tail)}); }

 private:
  GltfMesh& out_;
};

// Lays the N-float arrays end to end, zeroing non-finite components. For example, two VEC3s become
// 6 floats.
template <std::size_t N>
std::vector<float> flatten(const std::vector<std::array<float, N>>& values) {
  std::vector<float> out;
  out.reserve(values.size() * N);
  for (const auto& value : values) {
    for (float component : value) out.push_back(finite_or_zero(component));
  }
  return out;
}

// A primitive with no triangles or no vertices gets no accessor, material or surface id.
// document_surfaces applies the same test.
bool drawable(const audit::MeshPrimitive& primitive) {
  return primitive.triangle_count > 0 && primitive.vertex_count > 0;
}

// Builds an accessor's JSON from byteOffset through its type without the closing brace, so
// POSITION can add min and max before closing it.
std::string attribute_tail(std::size_t byte_offset, std::size_t count, const char* type) {
  std::string tail = ",\"byteOffset\":";
  append_gltf_integer(tail, byte_offset);
  tail += ",\"componentType\":";
  append_gltf_integer(tail, kFloat);
  tail += ",\"count\":";
  append_gltf_integer(tail, count);
  tail += ",\"type\":\"";
  tail += type;
  tail += '"';
  return tail;
}

void append_floats(std::string& out, const std::array<float, 3>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    append_gltf_float(out, values[i]);
  }
  out += ']';
}

}  // namespace

void append_gltf_number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, error == std::errc{} ? end : buffer);
}

void append_gltf_float(std::string& out, float value) { append_gltf_number(out, static_cast<double>(value)); }

void append_gltf_integer(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, error == std::errc{} ? end : buffer);
}

std::shared_ptr<GltfMesh> gltf_mesh(const audit::ModelMesh& mesh) {
  // A mesh with no drawable primitive gives null, and the writer then leaves the nodes that place
  // it without a mesh.
  if (std::none_of(mesh.primitives.begin(), mesh.primitives.end(), drawable)) return nullptr;
  auto out = std::make_shared<GltfMesh>();
  out->gfx_obj_id = mesh.gfx_obj_id;
  out->name = fmt::format("\"0x{:08X}\"", mesh.gfx_obj_id);
  Builder builder(*out);
  const std::vector<float> positions = flatten(mesh.positions);
  const std::vector<float> normals = flatten(mesh.normals);
  const std::vector<float> uvs = flatten(mesh.uvs);
  const std::size_t count = mesh.positions.size();
  // Per axis, the least and greatest position component, seeded with +inf and -inf. With no
  // positions they stay infinite, and append_gltf_float writes them as 0.
  std::array<float, 3> low{}, high{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    low[axis] = std::numeric_limits<float>::infinity();
    high[axis] = -std::numeric_limits<float>::infinity();
    for (std::size_t v = 0; v < count; ++v) {
      low[axis] = std::min(low[axis], positions[v * 3 + axis]);
      high[axis] = std::max(high[axis], positions[v * 3 + axis]);
    }
  }
  std::string position = attribute_tail(0, count, "VEC3");
  position += ",\"min\":";
  append_floats(position, low);
  position += ",\"max\":";
  append_floats(position, high);
  position += '}';
  // Pushing POSITION, NORMAL and TEXCOORD_0 in this order makes them accessors 0, 1 and 2. The
  // strides 12 and 8 are 3 and 2 floats of 4 bytes.
  builder.accessor(builder.view(positions.data(), positions.size() * sizeof(float), kArrayBuffer, 12),
                   std::move(position));
  builder.accessor(builder.view(normals.data(), normals.size() * sizeof(float), kArrayBuffer, 12),
                   attribute_tail(0, count, "VEC3") + '}');
  builder.accessor(builder.view(uvs.data(), uvs.size() * sizeof(float), kArrayBuffer, 8),
                   attribute_tail(0, count, "VEC2") + '}');

  // The triangles index the whole mesh; each primitive's are a run of them.
  std::vector<std::uint32_t> indices;
  indices.reserve(mesh.triangles.size() * 3);
  // Each triangle contributes its 3 vertex indices in order, so triangle t's indices start at
  // element 3t.
  for (const auto& triangle : mesh.triangles) indices.insert(indices.end(), triangle.begin(), triangle.end());
  // One index view serves every primitive, and each primitive gets its own accessor into it.
  const std::size_t index_view =
      builder.view(indices.data(), indices.size() * sizeof(std::uint32_t), kElementArrayBuffer, 0);
  for (const audit::MeshPrimitive& primitive : mesh.primitives) {
    if (!drawable(primitive)) continue;
    // `indices` is the accessor about to be pushed. For example, it is 3 for the first drawable
    // primitive, after the three vertex accessors.
    out->primitives.push_back({primitive.surface_id, out->accessors.size()});
    std::string index;
    // Each triangle is 3 indices of 4 bytes, so a primitive starting at triangle 10 reads from
    // byte 120. An offset of 0 is left out.
    if (primitive.first_triangle != 0) {
      index += ",\"byteOffset\":";
      append_gltf_integer(index, std::uint64_t{primitive.first_triangle} * 12);
    }
    index += ",\"componentType\":";
    append_gltf_integer(index, kUnsignedInt);
    index += ",\"count\":";
    append_gltf_integer(index, std::uint64_t{primitive.triangle_count} * 3);
    index += ",\"type\":\"SCALAR\"}";
    builder.accessor(index_view, std::move(index));
    out->surface_ids.push_back(primitive.surface_id);
  }
  // Sorting then erasing unique runs leaves each surface once, even when several primitives share
  // it.
  std::sort(out->surface_ids.begin(), out->surface_ids.end());
  out->surface_ids.erase(std::unique(out->surface_ids.begin(), out->surface_ids.end()), out->surface_ids.end());
  // Padding the end makes bin_length a multiple of 4, which is the buffer length the writer
  // records.
  out->bin.resize((out->bin.size() + 3) & ~std::size_t{3}, 0);
  out->bin_length = out->bin.size();
  return out;
}

}  // namespace quillfen::tool
