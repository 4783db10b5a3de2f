// The scene scripts are JSON inside one assignment each; every name in them is built here
// from ids, so nothing needs escaping. Arrays go as base64 of little-endian bytes, which
// the viewer reads straight into typed arrays: about a third of the size of JSON numbers.
// Normals take 8 bits a component and triangles 16 bits a corner where they fit.
#include "world-audit/report/scene_scripts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <set>

#include "tool-support/png_writer.hpp"

namespace quillfen::world {
namespace {

using audit::LandblockScene;
using audit::NodeFrame;
using audit::PlacementKind;
using audit::ScenePlacement;

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_f32(std::vector<std::uint8_t>& out, float value) { append_u32(out, std::bit_cast<std::uint32_t>(value)); }

// Unit normals at 8 bits a component (the viewer reads them as normalised Int8): a
// quarter of the bytes, and shading cannot tell.
std::string normals_base64(const std::vector<std::array<float, 3>>& normals) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(normals.size() * 3);
  for (const auto& normal : normals) {
    for (const float f : normal) {
      const float clamped = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(clamped * 127.0f))));
    }
  }
  return base64(bytes);
}

// Triangle corners as uint16 when every vertex index fits, else uint32.
std::pair<std::string, int> triangles_base64(const audit::ModelMesh& mesh) {
  const bool narrow = mesh.positions.size() <= 65536;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(mesh.triangles.size() * (narrow ? 6 : 12));
  for (const auto& triangle : mesh.triangles) {
    for (const std::uint32_t vertex : triangle) {
      if (narrow) {
        bytes.push_back(static_cast<std::uint8_t>(vertex));
        bytes.push_back(static_cast<std::uint8_t>(vertex >> 8));
      } else {
        append_u32(bytes, vertex);
      }
    }
  }
  return {base64(bytes), narrow ? 16 : 32};
}

template <std::size_t N>
std::string float_array_base64(const std::vector<std::array<float, N>>& values) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(values.size() * N * 4);
  for (const auto& value : values) {
    for (const float f : value) append_f32(bytes, f);
  }
  return base64(bytes);
}

// A number as JSON takes it: the library mends frames, but a value that is not finite
// would make the whole script unreadable, so it is written as 0.
std::string number(float value) { return std::isfinite(value) ? fmt::format("{}", value) : "0"; }

template <std::size_t N>
std::string numbers(const std::array<float, N>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ',';
    out += number(values[i]);
  }
  return out + "]";
}

void append_frame(std::string& out, const NodeFrame& frame) {
  out += fmt::format("\"t\":{},\"r\":{}", numbers(frame.translation), numbers(frame.rotation));
}

std::string placement_name(const ScenePlacement& placement) {
  switch (placement.kind) {
    case PlacementKind::Object:
      return fmt::format("object {} 0x{:08X}", placement.index, placement.model_id);
    case PlacementKind::Building:
      return fmt::format("building {} 0x{:08X}", placement.index, placement.model_id);
    case PlacementKind::CellObject:
      return fmt::format("cell 0x{:08X} object {} 0x{:08X}", placement.cell_id, placement.index, placement.model_id);
  }
  return {};
}

// The meshes the scene draws, in id order, with each one's position in the script.
std::map<std::uint32_t, std::size_t> drawn_meshes(const LandblockScene& scene) {
  std::map<std::uint32_t, std::size_t> positions;
  for (const auto& [id, mesh] : scene.meshes) {
    if (mesh && !mesh->triangles.empty()) positions.emplace(id, 0);
  }
  std::size_t next = 0;
  for (auto& [id, position] : positions) position = next++;
  return positions;
}

std::string mesh_member(const std::map<std::uint32_t, std::size_t>& meshes, std::uint32_t gfx_obj_id, bool has_mesh) {
  if (!has_mesh) return "";
  const auto found = meshes.find(gfx_obj_id);
  return found == meshes.end() ? "" : fmt::format(",\"mesh\":{}", found->second);
}

std::string key_text(std::uint16_t landblock) { return fmt::format("{:04X}", landblock); }

}  // namespace

std::string scene_script_path(std::uint16_t landblock) { return fmt::format("{}/{}.js", kScenesDir, key_text(landblock)); }

std::string surface_script_path(std::uint32_t surface_id) {
  return fmt::format("{}/surfaces/0x{:08X}.js", kScenesDir, surface_id);
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += kDigits[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += rest == 2 ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

SceneIndexEntry scene_index_counts(const LandblockScene& scene) {
  SceneIndexEntry entry;
  entry.landblock = scene.landblock;
  entry.placements = scene.placements.size();
  entry.warnings = scene.warnings.size();
  std::set<std::uint32_t> models;
  std::set<std::uint32_t> surfaces;
  const auto draw = [&](std::uint32_t gfx_obj_id) {
    const auto found = scene.meshes.find(gfx_obj_id);
    if (found == scene.meshes.end() || !found->second) return;
    const audit::ModelMesh& mesh = *found->second;
    if (mesh.triangles.empty()) return;
    entry.triangles += mesh.triangles.size();
    entry.vertices += mesh.positions.size();
    models.insert(gfx_obj_id);
    for (const audit::MeshPrimitive& primitive : mesh.primitives) surfaces.insert(primitive.surface_id);
  };
  for (const ScenePlacement& placement : scene.placements) {
    if (placement.has_mesh) draw(placement.model_id);
    for (const audit::ScenePart& part : placement.parts) {
      if (part.has_mesh) draw(part.gfx_obj_id);
    }
  }
  entry.models = models.size();
  entry.materials = surfaces.size();
  return entry;
}

std::string scene_script(const LandblockScene& scene, const HasSurfaceImage& has_image) {
  const std::map<std::uint32_t, std::size_t> meshes = drawn_meshes(scene);
  std::map<std::uint32_t, std::size_t> surfaces;  // id to position in the script
  for (const auto& [id, position] : meshes) {
    for (const audit::MeshPrimitive& primitive : scene.meshes.at(id)->primitives) surfaces.emplace(primitive.surface_id, 0);
  }
  std::size_t next = 0;
  for (auto& [id, position] : surfaces) position = next++;

  std::string out = fmt::format(
      "(window.quillfenScenes = window.quillfenScenes || {{}})[\"{}\"] = {{\"format\":{},\"key\":\"{}\",\"warnings\":{},"
      "\"surfaces\":[",
      key_text(scene.landblock), kSceneFormatVersion, key_text(scene.landblock), scene.warnings.size());
  bool first = true;
  for (const auto& [id, position] : surfaces) {
    out += fmt::format("{}{{\"id\":\"0x{:08X}\",\"image\":{}}}", first ? "" : ",", id, has_image(id));
    first = false;
  }
  out += "],\n\"meshes\":[";
  first = true;
  for (const auto& [id, position] : meshes) {
    out += fmt::format("{}\"0x{:08X}\"", first ? "" : ",", id);
    first = false;
  }
  out += "],\n\"nodes\":[";
  first = true;
  for (const ScenePlacement& placement : scene.placements) {
    out += fmt::format("{}\n{{\"name\":\"{}\",", first ? "" : ",", placement_name(placement));
    first = false;
    append_frame(out, placement.frame);
    out += mesh_member(meshes, placement.model_id, placement.has_mesh);
    if (!placement.parts.empty()) {
      out += ",\"parts\":[";
      bool first_part = true;
      for (const audit::ScenePart& part : placement.parts) {
        out += fmt::format("{}{{\"name\":\"part {} 0x{:08X}\",", first_part ? "" : ",", part.index, part.gfx_obj_id);
        first_part = false;
        append_frame(out, part.frame);
        if (part.scale) out += fmt::format(",\"s\":{}", numbers(*part.scale));
        out += mesh_member(meshes, part.gfx_obj_id, part.has_mesh);
        out += '}';
      }
      out += ']';
    }
    out += '}';
  }
  out += "]};\n";
  return out;
}

std::vector<std::uint32_t> scene_mesh_ids(const LandblockScene& scene) {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, position] : drawn_meshes(scene)) ids.push_back(id);
  return ids;
}

std::string mesh_script_path(std::uint32_t gfx_obj_id) {
  return fmt::format("{}/meshes/0x{:08X}.js", kScenesDir, gfx_obj_id);
}

std::string mesh_script(const audit::ModelMesh& mesh) {
  const auto [triangles, index_bits] = triangles_base64(mesh);
  std::string primitives;
  for (const audit::MeshPrimitive& primitive : mesh.primitives) {
    primitives += fmt::format("{}[\"0x{:08X}\",{},{}]", primitives.empty() ? "" : ",", primitive.surface_id,
                              primitive.first_triangle, primitive.triangle_count);
  }
  return fmt::format(
      "(window.quillfenMeshes = window.quillfenMeshes || {{}})[\"0x{:08X}\"] = "
      "{{\"id\":\"0x{:08X}\",\"vertices\":{},\"positions\":\"{}\",\"normals\":\"{}\",\"uvs\":\"{}\","
      "\"index_bits\":{},\"triangles\":\"{}\",\"primitives\":[{}]}};\n",
      mesh.gfx_obj_id, mesh.gfx_obj_id, mesh.positions.size(), float_array_base64(mesh.positions),
      normals_base64(mesh.normals), float_array_base64(mesh.uvs), index_bits, triangles, primitives);
}

std::string surface_image_script(std::uint32_t surface_id, const dat::RgbaImage& image) {
  // An image the encoder refuses (none of zero pixels reaches here: such a surface fails)
  // leaves the surface to be painted as one that failed.
  const auto png = tool::encode_png(image.width, image.height, tool::PngChannels::Rgba, image.pixels,
                                    tool::PngEffort::Fast);
  const std::string url = png ? "data:image/png;base64," + base64(*png) : "";
  return fmt::format(
      "(window.quillfenSurfaceImages = window.quillfenSurfaceImages || {{}})[\"0x{:08X}\"] = "
      "{{\"width\":{},\"height\":{},\"url\":\"{}\"}};\n",
      surface_id, png ? image.width : 0, png ? image.height : 0, url);
}

std::string scene_index_script(const std::vector<SceneIndexEntry>& entries) {
  std::string out = fmt::format("window.quillfenSceneIndex = {{\"format\":{},\"scenes\":{{", kSceneFormatVersion);
  bool first = true;
  for (const SceneIndexEntry& entry : entries) {
    std::string areas;
    for (const auto& [name, area] : entry.area_by_category) {
      areas += fmt::format("{}\"{}\":{:.2f}", areas.empty() ? "" : ",", name, std::isfinite(area) ? area : 0.0);
    }
    out += fmt::format(
        "{}\n\"{}\":{{\"file\":\"{}\",\"triangles\":{},\"vertices\":{},\"placements\":{},\"models\":{},"
        "\"materials\":{},\"warnings\":{},\"area_by_category\":{{{}}}}}",
        first ? "" : ",", key_text(entry.landblock), scene_script_path(entry.landblock), entry.triangles,
        entry.vertices, entry.placements, entry.models, entry.materials, entry.warnings, areas);
    first = false;
  }
  out += "}};\n";
  return out;
}

}  // namespace quillfen::world
