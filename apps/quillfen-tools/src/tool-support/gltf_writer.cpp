// The glTF JSON is built with nlohmann's ordered json (members in the order written,
// numbers printed to round-trip: a float is written as the double it converts to exactly,
// so a reader gets back the stored value). The binary buffer is laid out mesh by mesh,
// every view starting on 4 bytes.
#include "tool-support/gltf_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "tool-support/version.hpp"

namespace quillfen::tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

std::string id_text(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

double number(float value) { return std::isfinite(value) ? static_cast<double>(value) : 0.0; }

template <std::size_t N>
Json numbers(const std::array<float, N>& values) {
  Json out = Json::array();
  for (float value : values) out.push_back(number(value));
  return out;
}

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

// The binary buffer under construction.
class Buffer {
 public:
  void align() { bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}, 0); }

  // Appends `size` bytes as a new view, and returns its index.
  std::size_t view(const void* data, std::size_t size, std::optional<int> target, std::optional<int> stride) {
    align();
    Json view = {{"buffer", 0}, {"byteOffset", bytes_.size()}, {"byteLength", size}};
    if (stride) view["byteStride"] = *stride;
    if (target) view["target"] = *target;
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
    views_.push_back(std::move(view));
    return views_.size() - 1;
  }

  std::vector<std::uint8_t> take() && {
    align();
    return std::move(bytes_);
  }
  Json& views() { return views_; }
  bool empty() const { return bytes_.empty(); }

 private:
  std::vector<std::uint8_t> bytes_;
  Json views_ = Json::array();
};

template <std::size_t N>
std::vector<float> flatten(const std::vector<std::array<float, N>>& values) {
  std::vector<float> out;
  out.reserve(values.size() * N);
  for (const auto& value : values) {
    for (float component : value) out.push_back(finite_or_zero(component));
  }
  return out;
}

struct MeshViews {
  std::size_t positions = 0;
  std::size_t normals = 0;
  std::size_t uvs = 0;
};

class Writer {
 public:
  Writer(const GltfDocument& document, const GltfSurfaces& surfaces, const GltfOptions& options)
      : document_(document), surfaces_(surfaces), options_(options) {}

  GltfFile write() && {
    Json root;
    root["asset"] = {{"version", "2.0"}, {"generator", fmt::format("Quillfen {}", project_version())}};
    root["scene"] = 0;
    root["scenes"] = Json::array({Json{{"nodes", Json::array({0})}}});
    write_meshes();
    root["nodes"] = nodes();
    write_materials();
    if (used_unlit_) root["extensionsUsed"] = Json::array({"KHR_materials_unlit"});
    if (!accessors_.empty()) root["accessors"] = std::move(accessors_);
    if (!buffer_.empty()) {
      // GLB images live in the buffer too, so its views are complete only now.
      root["bufferViews"] = std::move(buffer_.views());
    }
    if (!meshes_.empty()) root["meshes"] = std::move(meshes_);
    if (!materials_.empty()) root["materials"] = std::move(materials_);
    if (!textures_.empty()) root["textures"] = std::move(textures_);
    if (!images_.empty()) root["images"] = std::move(images_);
    const bool has_buffer = !buffer_.empty();
    std::vector<std::uint8_t> bin = std::move(buffer_).take();
    if (has_buffer) {
      Json buffer = {{"byteLength", bin.size()}};
      if (options_.form == GltfForm::Gltf) buffer = {{"uri", options_.bin_uri}, {"byteLength", bin.size()}};
      root["buffers"] = Json::array({std::move(buffer)});
    }
    // Keep the members in the order a person reads them.
    Json ordered;
    for (const char* key : {"asset", "extensionsUsed", "scene", "scenes", "nodes", "meshes", "materials", "textures",
                            "images", "accessors", "bufferViews", "buffers"}) {
      if (root.contains(key)) ordered[key] = std::move(root[key]);
    }
    std::string json = ordered.dump(-1, ' ', false, Json::error_handler_t::replace);

    GltfFile file;
    file.materials = material_count_;
    file.warnings = std::move(warnings_);
    if (options_.form == GltfForm::Gltf) {
      file.json = std::move(json);
      file.json += '\n';
      file.bin = std::move(bin);
    } else {
      file.glb = glb(json, bin);
    }
    return file;
  }

 private:
  static void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }

  static std::vector<std::uint8_t> glb(std::string json, const std::vector<std::uint8_t>& bin) {
    json.resize((json.size() + 3) & ~std::size_t{3}, ' ');
    const std::size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    std::vector<std::uint8_t> out;
    out.reserve(total);
    put_u32(out, kGlbMagic);
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(total));
    put_u32(out, static_cast<std::uint32_t>(json.size()));
    put_u32(out, kJsonChunk);
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
      put_u32(out, static_cast<std::uint32_t>(bin.size()));
      put_u32(out, kBinChunk);
      out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
  }

  static bool drawable(const audit::ModelMesh& mesh) {
    return std::any_of(mesh.primitives.begin(), mesh.primitives.end(), [](const audit::MeshPrimitive& primitive) {
      return primitive.triangle_count > 0 && primitive.vertex_count > 0;
    });
  }

  std::size_t accessor(Json accessor) {
    accessors_.push_back(std::move(accessor));
    return accessors_.size() - 1;
  }

  std::size_t material_of(std::uint32_t surface_id) {
    const auto [it, added] = material_index_.try_emplace(surface_id, material_index_.size());
    return it->second;
  }

  // Every mesh that some node places, once, in id order; a mesh with nothing to draw is
  // left out and its nodes have no mesh.
  void write_meshes() {
    std::set<std::uint32_t> placed;
    for (const GltfNode& node : document_.nodes) {
      if (node.mesh) placed.insert(*node.mesh);
    }
    // Materials are numbered in surface order, whatever order the meshes name them in.
    std::set<std::uint32_t> surface_ids;
    for (std::uint32_t id : placed) {
      const auto found = document_.meshes.find(id);
      if (found == document_.meshes.end() || !found->second || !drawable(*found->second)) continue;
      for (const audit::MeshPrimitive& primitive : found->second->primitives) surface_ids.insert(primitive.surface_id);
    }
    for (std::uint32_t surface_id : surface_ids) material_of(surface_id);
    for (std::uint32_t id : placed) {
      const auto found = document_.meshes.find(id);
      if (found == document_.meshes.end() || !found->second || !drawable(*found->second)) continue;
      mesh_index_.emplace(id, meshes_.size());
      meshes_.push_back(mesh(*found->second));
    }
  }

  Json mesh(const audit::ModelMesh& mesh) {
    const std::vector<float> positions = flatten(mesh.positions);
    const std::vector<float> normals = flatten(mesh.normals);
    const std::vector<float> uvs = flatten(mesh.uvs);
    MeshViews views;
    views.positions = buffer_.view(positions.data(), positions.size() * sizeof(float), kArrayBuffer, 12);
    views.normals = buffer_.view(normals.data(), normals.size() * sizeof(float), kArrayBuffer, 12);
    views.uvs = buffer_.view(uvs.data(), uvs.size() * sizeof(float), kArrayBuffer, 8);
    Json primitives = Json::array();
    for (const audit::MeshPrimitive& primitive : mesh.primitives) {
      if (primitive.triangle_count == 0 || primitive.vertex_count == 0) continue;
      primitives.push_back(this->primitive(mesh, primitive, positions, views));
    }
    return Json{{"name", id_text(mesh.gfx_obj_id)}, {"primitives", std::move(primitives)}};
  }

  Json primitive(const audit::ModelMesh& mesh, const audit::MeshPrimitive& primitive,
                 const std::vector<float>& positions, const MeshViews& views) {
    const std::size_t first = primitive.first_vertex;
    const std::size_t count = primitive.vertex_count;
    std::array<float, 3> low{}, high{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::numeric_limits<float>::infinity();
      high[axis] = -std::numeric_limits<float>::infinity();
      for (std::size_t v = first; v < first + count; ++v) {
        low[axis] = std::min(low[axis], positions[v * 3 + axis]);
        high[axis] = std::max(high[axis], positions[v * 3 + axis]);
      }
    }
    // The triangles index the whole mesh; a primitive's accessors start at its own run.
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t{primitive.triangle_count} * 3);
    for (std::size_t t = primitive.first_triangle; t < std::size_t{primitive.first_triangle} + primitive.triangle_count;
         ++t) {
      for (std::uint32_t vertex : mesh.triangles[t]) indices.push_back(vertex - primitive.first_vertex);
    }
    const std::size_t index_view =
        buffer_.view(indices.data(), indices.size() * sizeof(std::uint32_t), kElementArrayBuffer, std::nullopt);
    const auto attribute = [&](std::size_t view, std::size_t stride, const char* type) {
      return accessor(
          {{"bufferView", view}, {"byteOffset", first * stride}, {"componentType", kFloat}, {"count", count},
           {"type", type}});
    };
    const std::size_t position = attribute(views.positions, 12, "VEC3");
    accessors_[position]["min"] = numbers(low);
    accessors_[position]["max"] = numbers(high);
    const std::size_t normal = attribute(views.normals, 12, "VEC3");
    const std::size_t uv = attribute(views.uvs, 8, "VEC2");
    const std::size_t index = accessor(
        {{"bufferView", index_view}, {"componentType", kUnsignedInt}, {"count", indices.size()}, {"type", "SCALAR"}});
    return Json{{"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", uv}}},
                {"indices", index},
                {"material", material_of(primitive.surface_id)},
                {"mode", 4}};
  }

  Json nodes() {
    Json out = Json::array();
    for (const GltfNode& node : document_.nodes) {
      Json json;
      json["name"] = node.name;
      if (!node.children.empty()) json["children"] = node.children;
      if (node.mesh) {
        const auto found = mesh_index_.find(*node.mesh);
        if (found != mesh_index_.end()) json["mesh"] = found->second;
      }
      if (node.translation) json["translation"] = numbers(*node.translation);
      if (node.rotation) json["rotation"] = numbers(*node.rotation);
      if (node.scale) json["scale"] = numbers(*node.scale);
      if (node.parent_index) json["extras"] = {{"parent_index", *node.parent_index}};
      out.push_back(std::move(json));
    }
    return out;
  }

  float clamped(std::uint32_t surface_id, const char* what, float value) {
    if (value >= 0.0f && value <= 1.0f) return value;
    const float kept = value > 1.0f ? 1.0f : 0.0f;  // NaN too becomes 0
    warnings_.push_back({surface_id, fmt::format("{} {} clamped to {}", what, value, kept)});
    return kept;
  }

  void write_materials() {
    std::vector<std::uint32_t> ids(material_index_.size());
    for (const auto& [id, index] : material_index_) ids[index] = id;
    material_count_ = ids.size();
    for (std::uint32_t id : ids) materials_.push_back(material(id));
  }

  Json material(std::uint32_t surface_id) {
    GltfSurface unknown;
    unknown.surface_id = surface_id;
    const GltfSurface* found = surfaces_ ? surfaces_(surface_id) : nullptr;
    const GltfSurface& surface = found != nullptr ? *found : unknown;
    const float translucency = clamped(surface_id, "translucency", surface.translucency);
    const float luminosity = clamped(surface_id, "luminosity", surface.luminosity);
    const float opacity = 1.0f - translucency;

    Json pbr;
    bool transparent_texels = false;
    GltfPaint paint = surface.paint;
    if (paint == GltfPaint::Texture && (!surface.png || surface.png->empty())) paint = GltfPaint::Failed;
    switch (paint) {
      case GltfPaint::Texture:
        pbr["baseColorTexture"] = {{"index", texture(surface_id, *surface.png)}};
        if (opacity != 1.0f) pbr["baseColorFactor"] = {1.0, 1.0, 1.0, number(opacity)};
        transparent_texels = surface.any_alpha_below_255;
        break;
      case GltfPaint::Colour:
        pbr["baseColorFactor"] = {number(srgb_to_linear(surface.colour[0])), number(srgb_to_linear(surface.colour[1])),
                                  number(srgb_to_linear(surface.colour[2])),
                                  number(static_cast<float>(surface.colour[3]) / 255.0f * opacity)};
        transparent_texels = surface.any_alpha_below_255;
        break;
      case GltfPaint::Failed: pbr["baseColorFactor"] = {1.0, 0.0, 1.0, number(opacity)}; break;
    }
    pbr["metallicFactor"] = 0.0;
    pbr["roughnessFactor"] = 1.0;

    Json material;
    material["name"] = id_text(surface_id);
    material["pbrMetallicRoughness"] = std::move(pbr);
    if (translucency > 0.0f) {
      material["alphaMode"] = "BLEND";
    } else if (transparent_texels) {
      material["alphaMode"] = "MASK";
      material["alphaCutoff"] = 0.5;
    }
    if (luminosity > 0.0f) {
      material["extensions"] = {{"KHR_materials_unlit", Json::object()}};
      used_unlit_ = true;
    }
    material["extras"] = {{"category", surface.category},
                          {"surface_type", surface.surface_type},
                          {"translucency", number(translucency)},
                          {"luminosity", number(luminosity)}};
    return material;
  }

  std::size_t texture(std::uint32_t surface_id, const std::vector<std::uint8_t>& png) {
    Json image;
    image["name"] = id_text(surface_id);
    if (options_.form == GltfForm::Gltf) {
      image["uri"] = options_.image_uri ? options_.image_uri(surface_id) : id_text(surface_id) + ".png";
    } else {
      image["bufferView"] = buffer_.view(png.data(), png.size(), std::nullopt, std::nullopt);
      image["mimeType"] = "image/png";
    }
    images_.push_back(std::move(image));
    textures_.push_back({{"source", images_.size() - 1}});
    return textures_.size() - 1;
  }

  const GltfDocument& document_;
  const GltfSurfaces& surfaces_;
  const GltfOptions& options_;
  Buffer buffer_;
  Json accessors_ = Json::array();
  Json meshes_ = Json::array();
  Json materials_ = Json::array();
  Json textures_ = Json::array();
  Json images_ = Json::array();
  std::map<std::uint32_t, std::size_t> mesh_index_;
  std::map<std::uint32_t, std::size_t> material_index_;
  std::size_t material_count_ = 0;
  bool used_unlit_ = false;
  std::vector<audit::SceneWarning> warnings_;
};

std::size_t add_node(GltfDocument& document, std::size_t parent, GltfNode node) {
  document.nodes.push_back(std::move(node));
  const std::size_t index = document.nodes.size() - 1;
  document.nodes[parent].children.push_back(index);
  return index;
}

GltfNode framed(std::string name, const audit::NodeFrame& frame) {
  GltfNode node;
  node.name = std::move(name);
  node.translation = frame.translation;
  node.rotation = frame.rotation;
  return node;
}

GltfNode root_node(std::string name) {
  GltfNode root;
  root.name = std::move(name);
  root.rotation = kDatToGltfRotation;
  return root;
}

void add_parts(GltfDocument& document, std::size_t parent, const std::vector<audit::ScenePart>& parts) {
  for (const audit::ScenePart& part : parts) {
    GltfNode child = framed(audit::part_node_name(part), part.frame);
    child.scale = part.scale;
    child.parent_index = part.parent_index;
    if (part.has_mesh) child.mesh = part.gfx_obj_id;
    add_node(document, parent, std::move(child));
  }
}

}  // namespace

float srgb_to_linear(std::uint8_t value) {
  const double c = value / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

GltfDocument landblock_document(const audit::LandblockScene& scene) {
  GltfDocument document;
  document.meshes = scene.meshes;
  document.nodes.push_back(root_node(audit::scene_node_name(scene.landblock)));
  for (const audit::ScenePlacement& placement : scene.placements) {
    GltfNode node = framed(audit::placement_node_name(placement), placement.frame);
    if (placement.has_mesh) node.mesh = placement.model_id;
    add_parts(document, add_node(document, 0, std::move(node)), placement.parts);
  }
  return document;
}

GltfDocument setup_model_document(const audit::SetupModelParts& setup) {
  GltfDocument document;
  document.meshes = setup.meshes;
  document.nodes.push_back(root_node(fmt::format("model {}", id_text(setup.setup_id))));
  add_parts(document, 0, setup.parts);
  return document;
}

GltfDocument gfx_obj_document(std::shared_ptr<const audit::ModelMesh> mesh) {
  GltfDocument document;
  GltfNode root = root_node(fmt::format("model {}", id_text(mesh->gfx_obj_id)));
  root.mesh = mesh->gfx_obj_id;
  document.nodes.push_back(std::move(root));
  document.meshes.emplace(mesh->gfx_obj_id, std::move(mesh));
  return document;
}

GltfFile write_gltf(const GltfDocument& document, const GltfSurfaces& surfaces, const GltfOptions& options) {
  return Writer(document, surfaces, options).write();
}

}  // namespace quillfen::tool
