// The scene scripts are JSON inside one assignment each; every name in them is built here
// from ids, so nothing needs escaping. Arrays go as base64 of little-endian bytes, which
// the viewer reads straight into typed arrays: about a third of the size of JSON numbers,
// and no number to format. Normals take 8 bits a component and triangles 16 bits a corner
// where they fit. A scene holds no node names: the viewer builds them from the ids by the
// library's naming rule.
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

// A frame's seven floats (translation, then rotation x, y, z, w), and a part's scale
// after them: the library mends frames, but a value that is not finite would poison the
// viewer's matrices, so it is written as 0.
void append_finite(std::vector<std::uint8_t>& out, float value) { append_f32(out, std::isfinite(value) ? value : 0.0f); }

void append_frame(std::vector<std::uint8_t>& out, const NodeFrame& frame) {
  for (const float f : frame.translation) append_finite(out, f);
  for (const float f : frame.rotation) append_finite(out, f);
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

// A node's mesh as the script names it: its position in the scene's mesh list plus one,
// 0 for none.
std::uint32_t mesh_ref(const std::map<std::uint32_t, std::size_t>& meshes, std::uint32_t gfx_obj_id, bool has_mesh) {
  if (!has_mesh) return 0;
  const auto found = meshes.find(gfx_obj_id);
  return found == meshes.end() ? 0 : static_cast<std::uint32_t>(found->second + 1);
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

std::string scene_script(const LandblockScene& scene) {
  const std::map<std::uint32_t, std::size_t> meshes = drawn_meshes(scene);

  // Each SetupModel's parts once, from its first placement that places them: every
  // placement of it places the same parts.
  std::map<std::uint32_t, std::size_t> setup_positions;
  std::vector<const ScenePlacement*> setups;
  for (const ScenePlacement& placement : scene.placements) {
    if (placement.parts.empty() || !setup_positions.try_emplace(placement.model_id, setups.size()).second) continue;
    setups.push_back(&placement);
  }

  std::string out = fmt::format(
      "(window.quillfenScenes = window.quillfenScenes || {{}})[\"{}\"] = {{\"format\":{},\"key\":\"{}\",\"warnings\":{},"
      "\n\"meshes\":[",
      key_text(scene.landblock), kSceneFormatVersion, key_text(scene.landblock), scene.warnings.size());
  bool first = true;
  for (const auto& [id, position] : meshes) {
    out += fmt::format("{}\"0x{:08X}\"", first ? "" : ",", id);
    first = false;
  }
  out += "],\n\"setups\":[";
  first = true;
  for (const ScenePlacement* setup : setups) {
    std::vector<std::uint8_t> parts;
    std::vector<std::uint8_t> frames;
    for (const audit::ScenePart& part : setup->parts) {
      append_u32(parts, part.gfx_obj_id);
      append_u32(parts, mesh_ref(meshes, part.gfx_obj_id, part.has_mesh));
      append_u32(parts, part.parent_index ? *part.parent_index + 1 : 0);
      append_u32(parts, part.scale ? 1 : 0);
      append_frame(frames, part.frame);
      for (const float f : part.scale.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f})) append_finite(frames, f);
    }
    out += fmt::format("{}\n{{\"id\":\"0x{:08X}\",\"parts\":\"{}\",\"frames\":\"{}\"}}", first ? "" : ",",
                       setup->model_id, base64(parts), base64(frames));
    first = false;
  }
  std::vector<std::uint8_t> placements;
  std::vector<std::uint8_t> frames;
  placements.reserve(scene.placements.size() * 16);
  frames.reserve(scene.placements.size() * 28);
  for (const ScenePlacement& placement : scene.placements) {
    append_u32(placements, placement.model_id);
    append_u32(placements, (static_cast<std::uint32_t>(placement.kind) << 30) | (placement.index & 0x3FFFFFFFu));
    append_u32(placements, placement.cell_id);
    append_u32(placements, placement.parts.empty()
                               ? mesh_ref(meshes, placement.model_id, placement.has_mesh)
                               : static_cast<std::uint32_t>(setup_positions.at(placement.model_id) + 1));
    append_frame(frames, placement.frame);
  }
  out += fmt::format("],\n\"placements\":\"{}\",\n\"frames\":\"{}\"}};\n", base64(placements), base64(frames));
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

std::string mesh_script(const audit::ModelMesh& mesh, const SurfaceLookOf& look_of) {
  const auto [triangles, index_bits] = triangles_base64(mesh);
  std::string primitives;
  for (const audit::MeshPrimitive& primitive : mesh.primitives) {
    const SceneSurfaceLook look = look_of(primitive.surface_id);
    const float translucency = std::isfinite(look.translucency) ? std::clamp(look.translucency, 0.0f, 1.0f) : 0.0f;
    primitives += fmt::format("{}[\"0x{:08X}\",{},{},{},{}]", primitives.empty() ? "" : ",", primitive.surface_id,
                              primitive.first_triangle, primitive.triangle_count, look.image ? 1 : 0, translucency);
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
  // leaves the surface to be painted as one that failed. Stored, not compressed: the
  // images of a whole world would cost seconds of deflate, for scripts a browser reads
  // from the disk once each.
  const auto png = tool::encode_png(image.width, image.height, tool::PngChannels::Rgba, image.pixels,
                                    tool::PngEffort::Stored);
  const std::string url = png ? "data:image/png;base64," + base64(*png) : "";
  bool alpha = false;  // any texel below 255: drawn with a cutoff at half
  for (std::size_t i = 3; i < image.pixels.size() && !alpha; i += 4) alpha = image.pixels[i] < 255;
  return fmt::format(
      "(window.quillfenSurfaceImages = window.quillfenSurfaceImages || {{}})[\"0x{:08X}\"] = "
      "{{\"width\":{},\"height\":{},\"alpha\":{},\"url\":\"{}\"}};\n",
      surface_id, png ? image.width : 0, png ? image.height : 0, png && alpha, url);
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
