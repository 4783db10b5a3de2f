// A landblock's scene from an arbitrary portal and cell DAT pair, written as GLB and as
// .gltf over one buffer file per mesh: the container must hold together (header length, chunk lengths and
// types, 4-byte alignment, space-padded JSON that parses), every buffer view and accessor
// must lie inside its buffer, and both forms must describe the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/database.hpp"
#include "support/keyed_world.hpp"
#include "support/memory_file.hpp"
#include "tool-support/gltf_writer.hpp"

namespace {

using namespace quillfen;

void require(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

constexpr std::uint32_t kMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;

// Every surface road of the writer: unknown (failed), flat colours with and without alpha,
// textures, and scalars that need clamping (negative, above 1, not a number).
const tool::GltfSurface* surface_of(std::uint32_t id) {
  static std::map<std::uint32_t, std::unique_ptr<tool::GltfSurface>> made;
  static const auto png = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  if (id % 4 == 0) return nullptr;
  auto& slot = made[id];
  if (!slot) {
    slot = std::make_unique<tool::GltfSurface>();
    slot->surface_id = id;
    slot->category = id % 5 == 0 ? "failed" : "Stone";
    slot->surface_type = id;
    constexpr float kScalars[] = {0.0f, 0.5f, 1.0f, -2.0f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()};
    slot->translucency = kScalars[id % 7];
    slot->luminosity = kScalars[(id / 7) % 7];
    if (id % 4 == 1) {
      slot->paint = tool::GltfPaint::Colour;
      slot->colour = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 7,
                      static_cast<std::uint8_t>(id % 8 == 1 ? 128 : 255)};
      slot->any_alpha_below_255 = slot->colour[3] < 255;
    } else if (id % 4 == 2) {
      slot->paint = tool::GltfPaint::Texture;
      slot->png = png;
      slot->any_alpha_below_255 = id % 8 == 2;
    } else {
      slot->paint = tool::GltfPaint::Failed;
    }
  }
  return slot.get();
}

// The buffer views and accessors of `doc` lie inside their buffers (of `buffer_lengths` bytes), at
// 4-byte aligned offsets, and no top-level array is empty.
void check_document(const nlohmann::json& doc, const std::vector<std::uint64_t>& buffer_lengths) {
  require(doc.is_object() && doc.contains("asset") && doc["asset"].value("version", "") == "2.0");
  for (const auto& [name, value] : doc.items()) {
    if (value.is_array()) require(!value.empty());
  }
  const nlohmann::json buffers = doc.value("buffers", nlohmann::json::array());
  require(buffers.size() == buffer_lengths.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    require(buffers[i].at("byteLength").get<std::uint64_t>() == buffer_lengths[i]);
  }
  const nlohmann::json views = doc.value("bufferViews", nlohmann::json::array());
  for (const nlohmann::json& view : views) {
    const std::uint64_t buffer = view.at("buffer").get<std::uint64_t>();
    require(buffer < buffer_lengths.size());
    const std::uint64_t offset = view.value("byteOffset", std::uint64_t{0});
    const std::uint64_t length = view.at("byteLength").get<std::uint64_t>();
    require(offset % 4 == 0 && length > 0 && offset + length <= buffer_lengths[buffer]);
  }
  const std::map<int, std::uint64_t> component_bytes{{5120, 1}, {5121, 1}, {5122, 2}, {5123, 2}, {5125, 4}, {5126, 4}};
  const std::map<std::string, std::uint64_t> type_count{{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
  for (const nlohmann::json& accessor : doc.value("accessors", nlohmann::json::array())) {
    const std::uint64_t view_index = accessor.at("bufferView").get<std::uint64_t>();
    require(view_index < views.size());
    const nlohmann::json& view = views[view_index];
    const std::uint64_t offset = accessor.value("byteOffset", std::uint64_t{0});
    const std::uint64_t count = accessor.at("count").get<std::uint64_t>();
    const std::uint64_t element = component_bytes.at(accessor.at("componentType").get<int>()) *
                                  type_count.at(accessor.at("type").get<std::string>());
    require(count > 0 && offset % 4 == 0);
    require(offset + count * element <= view.at("byteLength").get<std::uint64_t>());
  }
}

// The GLB container: header, a JSON chunk padded with spaces, an optional BIN chunk padded
// with zeros, each 4-byte aligned, the lengths adding up to the file's.
nlohmann::json check_glb(std::span<const std::uint8_t> glb) {
  require(glb.size() >= 20 && glb.size() % 4 == 0);
  require(le32(glb, 0) == kMagic && le32(glb, 4) == 2 && le32(glb, 8) == glb.size());
  const std::uint32_t json_length = le32(glb, 12);
  require(le32(glb, 16) == kJsonChunk && json_length % 4 == 0 && json_length <= glb.size() - 20);
  const std::string json_text(reinterpret_cast<const char*>(glb.data() + 20), json_length);
  require(nlohmann::json::accept(json_text));
  nlohmann::json doc = nlohmann::json::parse(json_text);
  std::size_t at = 20 + json_length;
  std::size_t buffer_length = 0;
  if (at < glb.size()) {
    require(glb.size() - at >= 8);
    const std::uint32_t bin_length = le32(glb, at);
    require(le32(glb, at + 4) == kBinChunk && bin_length % 4 == 0 && bin_length == glb.size() - at - 8);
    require(doc.contains("buffers"));
    buffer_length = doc["buffers"][0].at("byteLength").get<std::uint64_t>();
    require(buffer_length <= bin_length && bin_length - buffer_length < 4);
    for (std::size_t i = at + 8 + buffer_length; i < glb.size(); ++i) require(glb[i] == 0);
  } else {
    require(!doc.contains("buffers"));
  }
  check_document(doc, doc.contains("buffers") ? std::vector<std::uint64_t>{buffer_length} : std::vector<std::uint64_t>{});
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;

  // Bytes 0-1: the landblock key; then the two DATs (open_landblock_world).
  auto world = fuzz::open_landblock_world(std::span(data, size), portal_file, cell_file);
  if (!world) return 0;

  const audit::LandblockScene scene = audit::landblock_scene(world->portal, world->cell, world->key);
  const tool::GltfDocument document = tool::landblock_document(scene);
  const tool::GltfSurfaces surfaces = [](std::uint32_t id) { return surface_of(id); };

  tool::GltfOptions glb_options;
  const tool::GltfFile glb = tool::write_gltf(document, surfaces, glb_options);
  nlohmann::json from_glb = check_glb(glb.glb);

  tool::GltfOptions gltf_options;
  gltf_options.form = tool::GltfForm::Gltf;
  gltf_options.mesh_uri = [](std::uint32_t id) { return "meshes/" + std::to_string(id) + ".bin"; };
  gltf_options.image_uri = [](std::uint32_t id) { return "images/" + std::to_string(id) + ".png"; };
  const tool::GltfFile gltf = tool::write_gltf(document, surfaces, gltf_options);
  require(nlohmann::json::accept(gltf.json));
  nlohmann::json from_gltf = nlohmann::json::parse(gltf.json);
  // One buffer per mesh, each the mesh's own data laid out once.
  std::vector<std::uint64_t> mesh_lengths;
  for (const nlohmann::json& mesh : from_gltf.value("meshes", nlohmann::json::array())) {
    const auto id = static_cast<std::uint32_t>(std::stoul(mesh.at("name").get<std::string>(), nullptr, 16));
    const auto prepared = tool::gltf_mesh(*document.meshes.at(id));
    require(prepared != nullptr && prepared->bin.size() == prepared->bin_length && prepared->bin_length % 4 == 0);
    mesh_lengths.push_back(prepared->bin_length);
  }
  check_document(from_gltf, mesh_lengths);
  require(glb.materials == gltf.materials && glb.warnings == gltf.warnings);
  // The same nodes, meshes, materials and accessors; only where the bytes live differs.
  for (const char* key : {"nodes", "meshes", "materials", "accessors", "scenes"}) {
    require(from_glb.value(key, nlohmann::json()) == from_gltf.value(key, nlohmann::json()));
  }
  return 0;
}
