// glTF and GLB files read back for tests of what the writer and the export write: the
// container checked as a reader checks it, accessors as values, and every drawn triangle
// carried through the node tree into glTF space. Tests that include it link nlohmann-json.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quillfen::testing {

struct ReadGltf {
  nlohmann::json json;
  std::vector<std::uint8_t> bin;  // a GLB's binary chunk
  std::vector<std::vector<std::uint8_t>> buffers;  // a .gltf's buffers, each from its URI
  std::filesystem::path dir;  // where a .gltf's URIs are resolved
};

// The bytes of buffer `index`: a GLB's chunk, or the .gltf's file.
inline const std::vector<std::uint8_t>& buffer_bytes(const ReadGltf& gltf, std::size_t index) {
  return gltf.buffers.empty() ? gltf.bin : gltf.buffers.at(index);
}

inline std::uint32_t glb_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A GLB's two chunks, with the container's rules checked on the way.
inline ReadGltf read_glb(const std::vector<std::uint8_t>& bytes) {
  ReadGltf out;
  EXPECT_GE(bytes.size(), 20u);
  if (bytes.size() < 20) return out;
  EXPECT_EQ(glb_u32(bytes, 0), 0x46546C67u);
  EXPECT_EQ(glb_u32(bytes, 4), 2u);
  EXPECT_EQ(glb_u32(bytes, 8), bytes.size());
  const std::uint32_t json_length = glb_u32(bytes, 12);
  EXPECT_EQ(json_length % 4, 0u);
  EXPECT_EQ(glb_u32(bytes, 16), 0x4E4F534Au);
  out.json = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + json_length);
  const std::size_t bin_at = 20 + std::size_t{json_length};
  if (bin_at < bytes.size()) {
    const std::uint32_t bin_length = glb_u32(bytes, bin_at);
    EXPECT_EQ(bin_length % 4, 0u);
    EXPECT_EQ(glb_u32(bytes, bin_at + 4), 0x004E4942u);
    EXPECT_EQ(bin_at + 8 + bin_length, bytes.size());
    out.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(bin_at + 8), bytes.end());
  }
  return out;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A .gltf and the buffer files it names, each checked against its byteLength.
inline ReadGltf read_gltf_file(const std::filesystem::path& path) {
  ReadGltf out;
  const std::vector<std::uint8_t> text = read_bytes(path);
  out.json = nlohmann::json::parse(text.begin(), text.end());
  out.dir = path.parent_path();
  if (out.json.contains("buffers")) {
    for (const auto& buffer : out.json["buffers"]) {
      out.buffers.push_back(read_bytes(out.dir / buffer["uri"].get<std::string>()));
      EXPECT_EQ(out.buffers.back().size(), buffer["byteLength"].get<std::size_t>()) << buffer["uri"];
    }
  }
  return out;
}

// The bytes an accessor reads, as `T` (float or uint32_t), components in order.
template <class T>
std::vector<T> accessor_values(const ReadGltf& gltf, std::size_t index) {
  const auto& accessor = gltf.json["accessors"][index];
  const auto& view = gltf.json["bufferViews"][accessor["bufferView"].get<std::size_t>()];
  const std::string type = accessor["type"];
  const std::size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
  const std::size_t stride = view.value("byteStride", components * sizeof(T));
  const std::size_t start = view.value("byteOffset", std::size_t{0}) + accessor.value("byteOffset", std::size_t{0});
  const std::size_t count = accessor["count"];
  const std::vector<std::uint8_t>& bytes = buffer_bytes(gltf, view["buffer"].get<std::size_t>());
  std::vector<T> out(count * components);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(out.data() + i * components, bytes.data() + start + i * stride, components * sizeof(T));
  }
  return out;
}

// The bytes of an image, embedded or beside the file.
inline std::vector<std::uint8_t> image_bytes(const ReadGltf& gltf, std::size_t image) {
  const auto& json = gltf.json["images"][image];
  if (json.contains("uri")) return read_bytes(gltf.dir / json["uri"].get<std::string>());
  const auto& view = gltf.json["bufferViews"][json["bufferView"].get<std::size_t>()];
  const std::size_t offset = view.value("byteOffset", std::size_t{0});
  const std::size_t length = view["byteLength"];
  return {gltf.bin.begin() + static_cast<std::ptrdiff_t>(offset),
          gltf.bin.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

using Matrix = std::array<double, 16>;  // column-major, as glTF's

inline Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    }
  }
  return out;
}

// A node's local matrix from its translation, rotation and scale.
inline Matrix node_matrix(const nlohmann::json& node) {
  const auto get = [&](const char* key, std::vector<double> fallback) {
    return node.contains(key) ? node[key].get<std::vector<double>>() : fallback;
  };
  const auto t = get("translation", {0, 0, 0});
  const auto q = get("rotation", {0, 0, 0, 1});
  const auto s = get("scale", {1, 1, 1});
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const std::array<double, 9> r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                                   2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                                   2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  Matrix m{};
  for (int c = 0; c < 3; ++c) {
    for (int row = 0; row < 3; ++row) m[c * 4 + row] = r[c * 3 + row] * s[c];
  }
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
  m[15] = 1;
  return m;
}

inline std::array<double, 3> transform(const Matrix& m, const std::array<double, 3>& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// One drawn triangle in glTF space, with its material's name and the node that draws it.
struct DrawnTriangle {
  std::string node;
  std::string material;
  std::array<std::array<double, 3>, 3> points;
};

inline void collect_triangles(const ReadGltf& gltf, std::size_t node_index, const Matrix& parent,
                              std::vector<DrawnTriangle>& out) {
  const auto& node = gltf.json["nodes"][node_index];
  const Matrix world = multiply(parent, node_matrix(node));
  if (node.contains("mesh")) {
    for (const auto& primitive : gltf.json["meshes"][node["mesh"].get<std::size_t>()]["primitives"]) {
      const auto positions = accessor_values<float>(gltf, primitive["attributes"]["POSITION"]);
      const auto indices = accessor_values<std::uint32_t>(gltf, primitive["indices"]);
      const std::string material = gltf.json["materials"][primitive["material"].get<std::size_t>()]["name"];
      for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        DrawnTriangle triangle{node["name"], material, {}};
        for (std::size_t k = 0; k < 3; ++k) {
          const std::size_t v = indices[i + k];
          triangle.points[k] = transform(world, {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]});
        }
        out.push_back(std::move(triangle));
      }
    }
  }
  if (node.contains("children")) {
    for (std::size_t child : node["children"]) collect_triangles(gltf, child, world, out);
  }
}

// Every triangle the default scene draws, in glTF space, in node order.
inline std::vector<DrawnTriangle> drawn_triangles(const ReadGltf& gltf) {
  std::vector<DrawnTriangle> out;
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (std::size_t root : gltf.json["scenes"][gltf.json["scene"].get<std::size_t>()]["nodes"]) {
    collect_triangles(gltf, root, identity, out);
  }
  return out;
}

}  // namespace quillfen::testing
