// Texture and Palette as JSON. A texture's pixel bytes are its bulk; a palette's colours
// are always listed (at most 65,536 of them, and each one matters to its texture).
#include "record_json/json_parts.hpp"

namespace quillfen::audit::record_json {

void texture_members(JsonWriter& json, const dat::file_type::Texture& texture, const RecordJsonOptions& options) {
  json.key("id");
  id_value(json, texture.id);
  json.key("_unknown");
  json.uint_value(texture._unknown);
  json.key("width");
  json.int_value(texture.width);
  json.key("height");
  json.int_value(texture.height);
  json.key("format_raw");
  json.uint_value(texture.format_raw);
  json.key("length");
  json.uint_value(texture.source_data.size());
  json.key("source_data");
  byte_data(json, texture.source_data, options);
  json.key("default_palette_id");
  optional_id_value(json, texture.default_palette_id);
}

void palette_members(JsonWriter& json, const dat::file_type::Palette& palette) {
  json.key("id");
  id_value(json, palette.id);
  json.key("colors");
  number_list<std::uint32_t>(json, palette.colors);
}

}  // namespace quillfen::audit::record_json
