// Pieces every record's JSON is made of: ids, lists of scalars, geometry records, bulk
// summaries and base64 bytes. Private to the record JSON files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillfen/audit/json_writer.hpp"
#include "quillfen/audit/record_json.hpp"
#include "quillfen/dat/flat_map.hpp"
#include "quillfen/dat/graphics.hpp"

namespace quillfen::audit::record_json {

using common::Plane;
using common::Quaternion;
using common::Sphere;
using common::Vector3;

// A file id as "0x%08X".
void id_value(JsonWriter& json, std::uint32_t id);
void optional_id_value(JsonWriter& json, const std::optional<std::uint32_t>& id);
void id_list(JsonWriter& json, std::span<const std::uint32_t> ids);

// A list of plain numbers on one line.
template <class Number>
void number_list(JsonWriter& json, std::span<const Number> values) {
  json.begin_inline_array();
  for (const Number value : values) json.uint_value(value);
  json.end_array();
}

void vector3(JsonWriter& json, const Vector3& value);
void quaternion(JsonWriter& json, const Quaternion& value);
void plane(JsonWriter& json, const Plane& value);
void sphere(JsonWriter& json, const Sphere& value);
void optional_sphere(JsonWriter& json, const std::optional<Sphere>& value);
void frame(JsonWriter& json, const dat::graphics::Frame& value);

// {"count": n, "bytes": b}: what bulk data shows when it is not asked for whole.
void bulk_summary(JsonWriter& json, std::uint64_t count, std::uint64_t bytes);
// Bytes as one base64 string (RFC 4648, with padding).
void base64_value(JsonWriter& json, std::span<const std::uint8_t> bytes);
// Pixel bytes and the like: base64 when whole, else their summary.
void byte_data(JsonWriter& json, std::span<const std::uint8_t> bytes, const RecordJsonOptions& options);

// A keyed collection as an object whose member names are the decimal keys, ascending.
template <class Key, class Value, class WriteValue>
void keyed(JsonWriter& json, const dat::FlatMap<Key, Value>& map, WriteValue&& write_value) {
  json.begin_object();
  for (const auto& [key, value] : map) {
    json.key(std::to_string(key));
    write_value(json, value);
  }
  json.end_object();
}

// The fields of each record type, into an object that is open.
void surface_members(JsonWriter& json, const dat::file_type::Surface& surface);
void surface_texture_members(JsonWriter& json, const dat::file_type::SurfaceTexture& record);
void texture_members(JsonWriter& json, const dat::file_type::Texture& texture, const RecordJsonOptions& options);
void palette_members(JsonWriter& json, const dat::file_type::Palette& palette);
void gfx_obj_members(JsonWriter& json, const dat::file_type::GfxObj& gfx_obj, const RecordJsonOptions& options);
void setup_model_members(JsonWriter& json, const dat::file_type::SetupModel& setup);
void landblock_info_members(JsonWriter& json, const dat::landblock::LandblockInfo& info);
void env_cell_members(JsonWriter& json, const dat::file_type::env_cell::EnvCell& cell);

// A BSP tree whole, and its node count and stored bytes for the summary.
void bsp_node(JsonWriter& json, const dat::physics::BspNode& node);
struct TreeSize {
  std::uint64_t nodes = 0;
  std::uint64_t bytes = 0;
};
TreeSize bsp_tree_size(const dat::physics::BspNode& node, dat::physics::BspTreeKind kind);

}  // namespace quillfen::audit::record_json
