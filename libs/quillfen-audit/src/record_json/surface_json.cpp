// Surface and SurfaceTexture as JSON.
#include "record_json/json_parts.hpp"

namespace quillfen::audit::record_json {

// Members only, into an open object. texture_refs and color_value become null when absent. The
// three float fields are always written.
void surface_members(JsonWriter& json, const dat::file_type::Surface& surface) {
  json.key("surface_type");
  json.uint_value(surface.surface_type);
  json.key("texture_refs");
  if (surface.texture_refs) {
    json.begin_object();
    json.key("orig_texture_id");
    id_value(json, surface.texture_refs->orig_texture_id);
    json.key("orig_palette_id");
    id_value(json, surface.texture_refs->orig_palette_id);
    json.end_object();
  } else {
    json.null_value();
  }
  json.key("color_value");
  if (surface.color_value) {
    json.uint_value(*surface.color_value);
  } else {
    json.null_value();
  }
  json.key("translucency");
  json.float_value(surface.translucency);
  json.key("luminosity");
  json.float_value(surface.luminosity);
  json.key("diffuse");
  json.float_value(surface.diffuse);
}

// The texture list is written as hex ids on one line.
void surface_texture_members(JsonWriter& json, const dat::file_type::SurfaceTexture& record) {
  json.key("id");
  id_value(json, record.id);
  json.key("unknown_int");
  json.uint_value(record.unknown_int);
  json.key("unknown_byte");
  json.uint_value(record.unknown_byte);
  json.key("textures");
  id_list(json, record.textures);
}

}  // namespace quillfen::audit::record_json
