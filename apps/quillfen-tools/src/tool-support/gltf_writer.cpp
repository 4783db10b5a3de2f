// The glTF JSON is written as text, member by member, from the meshes' text made once
// per run (compact, as a reader needs it; numbers as the doubles the stored floats convert
// to exactly, so a reader gets back the stored value). In the GLB the binary chunk holds
// each placed mesh's buffer in id order, then the images; in the .gltf every mesh is a
// buffer of its own, a file of the run.
#include "tool-support/gltf_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "quillfen/audit/json_writer.hpp"
#include "tool-support/version.hpp"

namespace quillfen::tool {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Eight uppercase hex digits after 0x; for example, 291 gives 0x00000123.
std::string id_text(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

void append_integer(std::string& out, std::uint64_t value) { append_gltf_integer(out, value); }

template <std::size_t N>
void append_floats(std::string& out, const std::array<float, N>& values) {
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += ',';
    append_gltf_float(out, values[i]);
  }
  out += ']';
}

// Opens the next element of an array: a comma before every one but the first.
void next(std::string& out, bool& first) {
  if (!first) out += ',';
  first = false;
}

// Builds each top-level JSON array as text in its own string and joins them in write().
// view_count_, accessor_count_ and texture_count_ are the global indices that each mesh's local
// view and accessor numbers are shifted by.
class Writer {
 public:
  Writer(const GltfDocument& document, const GltfSurfaces& surfaces, const GltfOptions& options)
      : document_(document), surfaces_(surfaces), options_(options) {}

  // The steps run in a fixed order. gather_meshes fixes mesh indices and material_ids_ before
  // write_meshes uses material_of. In a GLB, write_materials comes after write_meshes, so the
  // image bytes and views follow all the mesh bytes and views. write_materials also sets
  // used_unlit_ before the JSON is assembled.
  GltfFile write() && {
    gather_meshes();
    write_meshes();
    write_nodes();
    write_materials();
    if (options_.form == GltfForm::Gltf) write_mesh_buffers();
    // Rounds the GLB's binary length up to a multiple of 4, e.g. 1001 becomes 1004, and declares
    // it as the one buffer. With no bytes there is no buffers member.
    const std::size_t glb_length = (glb_bin_.size() + 3) & ~std::size_t{3};
    if (options_.form == GltfForm::Glb && glb_length != 0) {
      glb_bin_.resize(glb_length, 0);
      buffers_ = "{\"byteLength\":";
      append_integer(buffers_, glb_length);
      buffers_ += '}';
    }

    std::string json;
    json.reserve(nodes_.size() + meshes_.size() + materials_.size() + accessors_.size() + views_.size() +
                 buffers_.size() + textures_.size() + images_.size() + 256);
    json += "{\"asset\":{\"version\":\"2.0\",\"generator\":";
    audit::append_json_string(json, fmt::format("Quillfen {}", project_version()));
    json += '}';
    if (used_unlit_) json += ",\"extensionsUsed\":[\"KHR_materials_unlit\"]";
    // The single scene holds only node 0, the root, and every other node hangs below it.
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
    // An empty array is left out entirely rather than written as [].
    const auto member = [&json](const char* key, const std::string& elements) {
      if (elements.empty()) return;
      json += ",\"";
      json += key;
      json += "\":[";
      json += elements;
      json += ']';
    };
    member("nodes", nodes_);
    member("meshes", meshes_);
    member("materials", materials_);
    member("textures", textures_);
    member("images", images_);
    member("accessors", accessors_);
    member("bufferViews", views_);
    member("buffers", buffers_);
    json += '}';

    GltfFile file;
    // One material per distinct surface of the placed meshes.
    file.materials = material_ids_.size();
    file.warnings = std::move(warnings_);
    if (options_.form == GltfForm::Gltf) {
      file.json = std::move(json);
      file.json += '\n';
    } else {
      file.glb = glb(std::move(json), glb_bin_);
    }
    return file;
  }

 private:
  // Writes little-endian: the low byte comes first, so 0x46546C67 becomes 67 6C 54 46.
  static void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }

  static std::vector<std::uint8_t> glb(std::string json, const std::vector<std::uint8_t>& bin) {
    // Pads the JSON chunk with spaces to a multiple of 4; for example, 1001 bytes gain 3 spaces.
    json.resize((json.size() + 3) & ~std::size_t{3}, ' ');
    // The length is a 12-byte header plus an 8-byte chunk header and the JSON, then 8 bytes and
    // the binary data only when the binary is non-empty.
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

  // Uses the run's prepared meshes when a lookup is given. Otherwise it builds the glTF data here
  // from the document's own ModelMesh on each call.
  std::shared_ptr<const GltfMesh> prepared(std::uint32_t id) const {
    if (options_.meshes) return options_.meshes(id);
    const auto found = document_.meshes.find(id);
    if (found == document_.meshes.end() || !found->second) return nullptr;
    return gltf_mesh(*found->second);
  }

  // Every mesh that some node places, once, in id order; a mesh with nothing to draw is
  // left out and its nodes have no mesh. Materials are numbered in surface order.
  void gather_meshes() {
    // The set collapses duplicate placements and orders the ids, so each mesh is written once,
    // ascending.
    std::set<std::uint32_t> placed;
    for (const GltfNode& node : document_.nodes) {
      if (node.mesh) placed.insert(*node.mesh);
    }
    std::set<std::uint32_t> surface_ids;
    for (std::uint32_t id : placed) {
      std::shared_ptr<const GltfMesh> mesh = prepared(id);
      if (!mesh) continue;
      surface_ids.insert(mesh->surface_ids.begin(), mesh->surface_ids.end());
      // mesh_index_ maps a mesh id to its place in "meshes". write_nodes looks ids up here, so a
      // node whose mesh was dropped gets no mesh member.
      mesh_index_.emplace(id, meshes_used_.size());
      meshes_used_.push_back(std::move(mesh));
    }
    material_ids_.assign(surface_ids.begin(), surface_ids.end());
  }

  std::size_t material_of(std::uint32_t surface_id) const {
    // A surface's material is its place in the ascending material_ids_. For example, with {5, 9,
    // 12}, surface 9 is material 1.
    return static_cast<std::size_t>(std::ranges::lower_bound(material_ids_, surface_id) - material_ids_.begin());
  }

  // Appends a view of `length` bytes at `offset` of buffer `buffer`, and returns its index.
  std::size_t add_view(std::size_t buffer, std::size_t offset, std::string_view tail) {
    next(views_, first_view_);
    views_ += "{\"buffer\":";
    append_integer(views_, buffer);
    views_ += ",\"byteOffset\":";
    append_integer(views_, offset);
    views_ += tail;
    // Returns the index before incrementing, so views are numbered 0, 1, 2 in the order they are
    // added.
    return view_count_++;
  }

  void write_meshes() {
    bool first_mesh = true;
    bool first_accessor = true;
    for (std::size_t m = 0; m < meshes_used_.size(); ++m) {
      const GltfMesh& mesh = *meshes_used_[m];
      // The GLB's one buffer holds the meshes one after the other; each has its own in a .gltf.
      std::size_t buffer = m;
      // In a GLB, base shifts the mesh's view offsets past the earlier meshes' bytes. Each mesh
      // bin is padded to 4 and images come after all meshes, so base stays 4-aligned.
      std::size_t base = 0;
      if (options_.form == GltfForm::Glb) {
        buffer = 0;
        base = glb_bin_.size();
        glb_bin_.insert(glb_bin_.end(), mesh.bin.begin(), mesh.bin.end());
      }
      // A mesh's local view v becomes global view first_view + v.
      const std::size_t first_view = view_count_;
      for (const GltfMesh::View& view : mesh.views) add_view(buffer, base + view.offset, view.tail);
      const std::size_t first_accessor_index = accessor_count_;
      for (const GltfMesh::Accessor& accessor : mesh.accessors) {
        next(accessors_, first_accessor);
        accessors_ += "{\"bufferView\":";
        append_integer(accessors_, first_view + accessor.view);
        accessors_ += accessor.tail;
        ++accessor_count_;
      }
      next(meshes_, first_mesh);
      meshes_ += "{\"name\":";
      meshes_ += mesh.name;
      meshes_ += ",\"primitives\":[";
      bool first_primitive = true;
      for (const GltfMesh::Primitive& primitive : mesh.primitives) {
        // a is the mesh's first global accessor. For example, if a mesh's accessors start at 7, a
        // primitive with indices 4 uses accessor 11.
        const std::size_t a = first_accessor_index;
        next(meshes_, first_primitive);
        meshes_ += "{\"attributes\":{\"POSITION\":";
        append_integer(meshes_, a);
        meshes_ += ",\"NORMAL\":";
        append_integer(meshes_, a + 1);
        meshes_ += ",\"TEXCOORD_0\":";
        append_integer(meshes_, a + 2);
        meshes_ += "},\"indices\":";
        append_integer(meshes_, a + primitive.indices);
        meshes_ += ",\"material\":";
        append_integer(meshes_, material_of(primitive.surface_id));
        // Mode 4 is glTF's triangle list.
        meshes_ += ",\"mode\":4}";
      }
      meshes_ += "]}";
    }
  }

  void write_mesh_buffers() {
    bool first = true;
    // Buffer m is meshes_used_[m], the same numbering write_meshes gives a .gltf.
    for (const std::shared_ptr<const GltfMesh>& mesh : meshes_used_) {
      next(buffers_, first);
      buffers_ += "{\"uri\":";
      audit::append_json_string(buffers_, options_.mesh_uri ? options_.mesh_uri(mesh->gfx_obj_id)
                                                            : id_text(mesh->gfx_obj_id) + ".bin");
      buffers_ += ",\"byteLength\":";
      // Uses bin_length rather than bin.size(), so the length holds even when bin has been
      // dropped.
      append_integer(buffers_, mesh->bin_length);
      buffers_ += '}';
    }
  }

  void write_nodes() {
    bool first = true;
    // Nodes keep the document's order, so children indices and the scene's node 0 index
    // document.nodes directly.
    for (const GltfNode& node : document_.nodes) {
      next(nodes_, first);
      nodes_ += "{\"name\":";
      audit::append_json_string(nodes_, node.name);
      if (!node.children.empty()) {
        nodes_ += ",\"children\":[";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i != 0) nodes_ += ',';
          append_integer(nodes_, node.children[i]);
        }
        nodes_ += ']';
      }
      if (node.mesh) {
        const auto found = mesh_index_.find(*node.mesh);
        if (found != mesh_index_.end()) {
          nodes_ += ",\"mesh\":";
          append_integer(nodes_, found->second);
        }
      }
      if (node.translation) {
        nodes_ += ",\"translation\":";
        append_floats(nodes_, *node.translation);
      }
      if (node.rotation) {
        nodes_ += ",\"rotation\":";
        append_floats(nodes_, *node.rotation);
      }
      if (node.scale) {
        nodes_ += ",\"scale\":";
        append_floats(nodes_, *node.scale);
      }
      // parent_index is not a glTF member, so it goes under extras.
      if (node.parent_index) {
        nodes_ += ",\"extras\":{\"parent_index\":";
        append_integer(nodes_, *node.parent_index);
        nodes_ += '}';
      }
      nodes_ += '}';
    }
  }

  // Values in [0, 1] pass unchanged. Above 1 becomes 1; below 0, and NaN, become 0, each with a
  // warning naming the surface. For example, a translucency of 1.5 is written as 1.
  float clamped(std::uint32_t surface_id, const char* what, float value) {
    if (value >= 0.0f && value <= 1.0f) return value;
    const float kept = value > 1.0f ? 1.0f : 0.0f;  // NaN too becomes 0
    warnings_.push_back({surface_id, fmt::format("{} {} clamped to {}", what, value, kept)});
    return kept;
  }

  void write_materials() {
    bool first = true;
    for (std::uint32_t id : material_ids_) {
      next(materials_, first);
      material(id);
    }
  }

  void colour_factor(std::array<float, 4> rgba) {
    materials_ += "\"baseColorFactor\":";
    append_floats(materials_, rgba);
  }

  void material(std::uint32_t surface_id) {
    GltfSurface unknown;
    unknown.surface_id = surface_id;
    const GltfSurface* found = surfaces_ ? surfaces_(surface_id) : nullptr;
    // An absent lookup, or a surface it does not know, gives a default GltfSurface with only its
    // id set.
    const GltfSurface& surface = found != nullptr ? *found : unknown;
    const float translucency = clamped(surface_id, "translucency", surface.translucency);
    const float luminosity = clamped(surface_id, "luminosity", surface.luminosity);
    // For example, a translucency of 0.25 gives opacity 0.75.
    const float opacity = 1.0f - translucency;

    std::string& out = materials_;
    out += "{\"name\":\"";
    out += id_text(surface_id);
    out += "\",\"pbrMetallicRoughness\":{";
    bool transparent_texels = false;
    GltfPaint paint = surface.paint;
    // A Texture paint with no PNG, or an empty one, is written as Failed, in magenta.
    if (paint == GltfPaint::Texture && (!surface.png || surface.png->empty())) paint = GltfPaint::Failed;
    switch (paint) {
      case GltfPaint::Texture:
        out += "\"baseColorTexture\":{\"index\":";
        append_integer(out, texture(surface_id, *surface.png));
        out += '}';
        // A factor is added only when opacity is below 1. White keeps the texel colours and only
        // scales alpha.
        if (opacity != 1.0f) {
          out += ',';
          colour_factor({1.0f, 1.0f, 1.0f, opacity});
        }
        transparent_texels = surface.any_alpha_below_255;
        break;
      case GltfPaint::Colour:
        // baseColorFactor is linear in glTF, so the sRGB bytes are converted. Alpha is byte/255
        // times opacity; for example, 255 with translucency 0.5 gives 0.5.
        colour_factor({srgb_to_linear(surface.colour[0]), srgb_to_linear(surface.colour[1]),
                       srgb_to_linear(surface.colour[2]), static_cast<float>(surface.colour[3]) / 255.0f * opacity});
        transparent_texels = surface.any_alpha_below_255;
        break;
      case GltfPaint::Failed: colour_factor({1.0f, 0.0f, 1.0f, opacity}); break;
    }
    out += ",\"metallicFactor\":0,\"roughnessFactor\":1}";
    // Surface translucency takes BLEND over the texel test. Otherwise any texel alpha below 255
    // gives MASK at 0.5, and neither leaves glTF's default opaque mode.
    if (translucency > 0.0f) {
      out += ",\"alphaMode\":\"BLEND\"";
    } else if (transparent_texels) {
      out += ",\"alphaMode\":\"MASK\",\"alphaCutoff\":0.5";
    }
    // Marking the material unlit also sets used_unlit_, which makes write() declare
    // KHR_materials_unlit in extensionsUsed.
    if (luminosity > 0.0f) {
      out += ",\"extensions\":{\"KHR_materials_unlit\":{}}";
      used_unlit_ = true;
    }
    // The extras hold the clamped values, which are the ones written in the material.
    out += ",\"extras\":{\"category\":";
    audit::append_json_string(out, surface.category);
    out += ",\"surface_type\":";
    append_integer(out, surface.surface_type);
    out += ",\"translucency\":";
    append_gltf_float(out, translucency);
    out += ",\"luminosity\":";
    append_gltf_float(out, luminosity);
    out += "}}";
  }

  // Each textured material gets its own image and texture, added together. Texture n therefore has
  // image n as its source.
  std::size_t texture(std::uint32_t surface_id, const std::vector<std::uint8_t>& png) {
    next(images_, first_image_);
    images_ += "{\"name\":\"";
    images_ += id_text(surface_id);
    images_ += '"';
    if (options_.form == GltfForm::Gltf) {
      images_ += ",\"uri\":";
      audit::append_json_string(images_,
                                options_.image_uri ? options_.image_uri(surface_id) : id_text(surface_id) + ".png");
    } else {
      // In a GLB, the PNG bytes go 4-aligned after everything already in the binary. Their view,
      // in buffer 0, has no stride or target.
      glb_bin_.resize((glb_bin_.size() + 3) & ~std::size_t{3}, 0);
      const std::size_t offset = glb_bin_.size();
      glb_bin_.insert(glb_bin_.end(), png.begin(), png.end());
      std::string tail = ",\"byteLength\":";
      append_integer(tail, png.size());
      tail += '}';
      images_ += ",\"bufferView\":";
      append_integer(images_, add_view(0, offset, tail));
      images_ += ",\"mimeType\":\"image/png\"";
    }
    images_ += '}';
    next(textures_, first_texture_);
    textures_ += "{\"source\":";
    append_integer(textures_, texture_count_);
    textures_ += '}';
    return texture_count_++;
  }

  const GltfDocument& document_;
  const GltfSurfaces& surfaces_;
  const GltfOptions& options_;
  std::vector<std::shared_ptr<const GltfMesh>> meshes_used_;
  std::map<std::uint32_t, std::size_t> mesh_index_;
  std::vector<std::uint32_t> material_ids_;  // ascending; a material's index is its place
  std::vector<std::uint8_t> glb_bin_;
  // The members' elements, comma-separated, without their brackets.
  std::string nodes_, meshes_, materials_, textures_, images_, accessors_, views_, buffers_;
  bool first_view_ = true, first_image_ = true, first_texture_ = true;
  std::size_t view_count_ = 0, accessor_count_ = 0, texture_count_ = 0;
  bool used_unlit_ = false;
  std::vector<audit::SceneWarning> warnings_;
};

// Appends the node and lists it among parent's children. parent must already be an index into
// document.nodes, and the new node's index is returned for its own children.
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
  // The root carries kDatToGltfRotation, so every node below it is turned with it.
  root.rotation = kDatToGltfRotation;
  return root;
}

void add_parts(GltfDocument& document, std::size_t parent, const std::vector<audit::ScenePart>& parts) {
  for (const audit::ScenePart& part : parts) {
    GltfNode child = framed(audit::part_node_name(part), part.frame);
    // A part has scale and parent_index as well as its frame. It gets a mesh only when has_mesh is
    // set.
    child.scale = part.scale;
    child.parent_index = part.parent_index;
    if (part.has_mesh) child.mesh = part.gfx_obj_id;
    add_node(document, parent, std::move(child));
  }
}

}  // namespace

float srgb_to_linear(std::uint8_t value) {
  const double c = value / 255.0;
  // The sRGB transfer curve: values up to 0.04045 are linear, the rest follow the power curve. For
  // example, 10/255 ≈ 0.0392 gives ≈ 0.00304, and 255 gives 1.
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

GltfDocument landblock_document(const audit::LandblockScene& scene) {
  GltfDocument document;
  document.meshes = scene.meshes;
  document.nodes.push_back(root_node(audit::scene_node_name(scene.landblock)));
  for (const audit::ScenePlacement& placement : scene.placements) {
    GltfNode node = framed(audit::placement_node_name(placement), placement.frame);
    if (placement.has_mesh) node.mesh = placement.model_id;
    // Each placement becomes a child of the root, and its parts become children of that placement
    // node.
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
  // Here the root itself holds the mesh, with no placement or part nodes.
  root.mesh = mesh->gfx_obj_id;
  document.nodes.push_back(std::move(root));
  document.meshes.emplace(mesh->gfx_obj_id, std::move(mesh));
  return document;
}

GltfFile write_gltf(const GltfDocument& document, const GltfSurfaces& surfaces, const GltfOptions& options) {
  // Writer is a temporary, which suits write's && qualifier, so each Writer writes once.
  return Writer(document, surfaces, options).write();
}

}  // namespace quillfen::tool
