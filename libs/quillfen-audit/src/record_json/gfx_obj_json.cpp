// GfxObj as JSON: its vertex array, polygon sections and BSP trees are its bulk.
#include "record_json/json_parts.hpp"

namespace quillfen::audit::record_json {
namespace {

namespace graphics = dat::graphics;
using dat::physics::BspTreeKind;

// What an entry takes in the file: its u16 key, then the record.
std::uint64_t vertex_bytes(const graphics::SWVertex& vertex) { return 2 + 2 + 12 + 12 + 8 * vertex.uvs.size(); }
// The bytes are the 2-byte key, 10 fixed bytes, 2 bytes per vertex id and 1 byte per UV index on
// each side. A triangle with positive UV indices only takes 2+10+6+3 = 21 bytes.
std::uint64_t polygon_bytes(const graphics::Polygon& polygon) {
  return 2 + 10 + 2 * polygon.vertex_ids.size() + polygon.pos_uv_indices.size() + polygon.neg_uv_indices.size();
}

void vertex(JsonWriter& json, const graphics::SWVertex& value) {
  json.begin_object();
  json.key("num_uvs");
  // The count is derived from the decoded UV list rather than kept as a separate field.
  json.uint_value(value.uvs.size());
  json.key("origin");
  vector3(json, value.origin);
  json.key("normal");
  vector3(json, value.normal);
  json.key("uvs");
  json.begin_array();
  for (const graphics::Vec2Duv& uv : value.uvs) {
    json.begin_object();
    json.key("u");
    json.float_value(uv.u);
    json.key("v");
    json.float_value(uv.v);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

void polygon(JsonWriter& json, const graphics::Polygon& value) {
  json.begin_object();
  json.key("num_points");
  // num_points is likewise taken from the vertex id list.
  json.uint_value(value.vertex_ids.size());
  json.key("stippling");
  json.uint_value(value.stippling);
  json.key("sides_type");
  json.uint_value(value.sides_type);
  json.key("pos_surface");
  json.uint_value(value.pos_surface);
  json.key("neg_surface");
  json.uint_value(value.neg_surface);
  json.key("vertex_ids");
  number_list<std::uint16_t>(json, value.vertex_ids);
  json.key("pos_uv_indices");
  number_list<std::uint8_t>(json, value.pos_uv_indices);
  json.key("neg_uv_indices");
  number_list<std::uint8_t>(json, value.neg_uv_indices);
  json.end_object();
}

void vertex_array(JsonWriter& json, const graphics::CVertexArray& array, const RecordJsonOptions& options) {
  json.begin_object();
  json.key("vertex_type");
  json.uint_value(array.vertex_type);
  json.key("vertices");
  // Without `full`, vertices are reduced to their count and file bytes. Two vertices with one UV
  // each take 2 × 36 = 72 bytes.
  if (options.full) {
    keyed(json, array.vertices, vertex);
  } else {
    std::uint64_t bytes = 0;
    for (const auto& entry : array.vertices) bytes += vertex_bytes(entry.second);
    bulk_summary(json, array.vertices.size(), bytes);
  }
  json.end_object();
}

void polygons(JsonWriter& json, const dat::FlatMap<std::uint16_t, graphics::Polygon>& map,
              const RecordJsonOptions& options) {
  // The same full-or-summary choice is made for both the physics and the drawing polygon maps.
  if (options.full) {
    keyed(json, map, polygon);
    return;
  }
  std::uint64_t bytes = 0;
  for (const auto& entry : map) bytes += polygon_bytes(entry.second);
  bulk_summary(json, map.size(), bytes);
}

void tree(JsonWriter& json, const std::optional<dat::physics::BspNode>& root, BspTreeKind kind,
          const RecordJsonOptions& options) {
  // An absent tree is null in both modes.
  if (!root) {
    json.null_value();
  } else if (options.full) {
    bsp_node(json, *root);
  } else {
    // The summary counts the nodes and bytes of the whole tree, using the sizes that `kind`
    // stores.
    const TreeSize size = bsp_tree_size(*root, kind);
    bulk_summary(json, size.nodes, size.bytes);
  }
}

}  // namespace

// Only keys and values are written here, so the caller must have opened the enclosing object and
// must close it afterwards.
void gfx_obj_members(JsonWriter& json, const dat::file_type::GfxObj& gfx_obj, const RecordJsonOptions& options) {
  json.key("id");
  id_value(json, gfx_obj.id);
  json.key("flags");
  json.uint_value(gfx_obj.flags);
  json.key("surfaces");
  id_list(json, gfx_obj.surfaces);
  json.key("vertex_array");
  vertex_array(json, gfx_obj.vertex_array, options);
  json.key("physics_polygons");
  polygons(json, gfx_obj.physics_polygons, options);
  json.key("physics_bsp");
  // Each tree is sized by its own kind, which changes what its leaves, portals and internal nodes
  // count as bytes.
  tree(json, gfx_obj.physics_bsp, BspTreeKind::Physics, options);
  json.key("sort_center");
  vector3(json, gfx_obj.sort_center);
  json.key("drawing_polygons");
  polygons(json, gfx_obj.drawing_polygons, options);
  json.key("drawing_bsp");
  tree(json, gfx_obj.drawing_bsp, BspTreeKind::Drawing, options);
  json.key("degrade_id");
  optional_id_value(json, gfx_obj.degrade_id);
}

}  // namespace quillfen::audit::record_json
