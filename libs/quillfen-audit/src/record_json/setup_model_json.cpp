// SetupModel as JSON. Nothing in it is bulk: a hook's payload is at most 40 bytes and is
// always shown, as base64.
#include "record_json/json_parts.hpp"

namespace quillfen::audit::record_json {
namespace {

namespace ft = dat::file_type;

// part_id is a plain number, not a hex id.
void location(JsonWriter& json, const ft::LocationType& value) {
  json.begin_object();
  json.key("part_id");
  json.uint_value(value.part_id);
  json.key("frame");
  frame(json, value.frame);
  json.end_object();
}

// Frames and hooks keep their stored order. A hook's payload is always written whole, whatever the
// options say.
void placement(JsonWriter& json, const ft::PlacementType& value) {
  json.begin_object();
  json.key("frames");
  json.begin_array();
  for (const auto& f : value.frames) frame(json, f);
  json.end_array();
  json.key("hooks");
  json.begin_array();
  for (const ft::AnimationHook& hook : value.hooks) {
    json.begin_object();
    json.key("hook_type");
    json.uint_value(hook.hook_type);
    json.key("hook_param");
    json.uint_value(hook.hook_param);
    json.key("payload");
    // An empty payload gives the empty string "".
    base64_value(json, hook.payload);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

void cyl_sphere(JsonWriter& json, const ft::CylSphere& value) {
  json.begin_object();
  json.key("origin");
  vector3(json, value.origin);
  json.key("radius");
  json.float_value(value.radius);
  json.key("height");
  json.float_value(value.height);
  json.end_object();
}

// color is written as a single unsigned integer, not split into channels.
void light(JsonWriter& json, const ft::LightInfo& value) {
  json.begin_object();
  json.key("viewer_space_location");
  frame(json, value.viewer_space_location);
  json.key("color");
  json.uint_value(value.color);
  json.key("intensity");
  json.float_value(value.intensity);
  json.key("falloff");
  json.float_value(value.falloff);
  json.key("cone_angle");
  json.float_value(value.cone_angle);
  json.end_object();
}

}  // namespace

// Takes no options, because nothing in a SetupModel is summarized. parts are hex ids, while
// parent_indices and scalar_values are plain numbers.
void setup_model_members(JsonWriter& json, const ft::SetupModel& setup) {
  json.key("id");
  id_value(json, setup.id);
  json.key("flags");
  json.uint_value(setup.flags);
  json.key("parts");
  id_list(json, setup.parts);
  json.key("parent_indices");
  number_list<std::uint32_t>(json, setup.parent_indices);
  json.key("default_scales");
  json.begin_array();
  for (const auto& scale : setup.default_scales) vector3(json, scale);
  json.end_array();
  json.key("location_table_1");
  // Passes the function itself as the value writer. Each table becomes an object keyed by its
  // decimal keys in ascending order.
  keyed(json, setup.location_table_1, location);
  json.key("location_table_2");
  keyed(json, setup.location_table_2, location);
  json.key("placements");
  keyed(json, setup.placements, placement);
  json.key("cyl_spheres");
  json.begin_array();
  for (const ft::CylSphere& value : setup.cyl_spheres) cyl_sphere(json, value);
  json.end_array();
  json.key("spheres");
  json.begin_array();
  for (const auto& value : setup.spheres) sphere(json, value);
  json.end_array();
  json.key("scalar_values");
  number_list<std::uint32_t>(json, setup.scalar_values);
  json.key("sphere_1");
  sphere(json, setup.sphere_1);
  json.key("sphere_2");
  sphere(json, setup.sphere_2);
  json.key("lights");
  keyed(json, setup.lights, light);
  json.key("linked_ids");
  json.begin_inline_array();
  // All on one line, each entry either a hex id or null.
  for (const auto& id : setup.linked_ids) optional_id_value(json, id);
  json.end_array();
}

}  // namespace quillfen::audit::record_json
