// The export's index document, in the audit's JSON layout and number rule.
#include "quillfen-command/export_index.hpp"

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::cmd {
namespace {

using audit::JsonWriter;

void id_or_null(JsonWriter& json, const std::optional<std::uint32_t>& id) {
  if (id) {
    json.string_value(audit::id_text(*id));
  } else {
    json.null_value();
  }
}

// "file", "width" and "height" of an image that decoded, and why it has no PNG.
void image_members(JsonWriter& json, const ExportedImage& image, std::string_view folder) {
  json.key("file");
  if (image.written) {
    json.string_value(image_file(folder, image.id));
  } else {
    json.null_value();
  }
  json.key("width");
  json.uint_value(image.width);
  json.key("height");
  json.uint_value(image.height);
}

void reason_member(JsonWriter& json, const ExportedImage& image) {
  if (image.reason.empty()) return;
  json.key("reason");
  json.string_value(image.reason);
}

void surface_entry(JsonWriter& json, const ExportedImage& surface) {
  json.begin_object();
  json.key("did");
  json.string_value(audit::id_text(surface.id));
  if (surface.decoded && surface.audit) {
    image_members(json, surface, kSurfacesDir);
    audit::write_surface_measure_members(json, *surface.audit);
    json.key("solid");
    json.bool_value(surface.audit->solid);
    json.key("surface_texture");
    id_or_null(json, surface.surface_texture_id);
    json.key("texture");
    id_or_null(json, surface.texture_id);
    json.key("palette");
    id_or_null(json, surface.palette_id);
  }
  reason_member(json, surface);
  json.end_object();
}

void texture_entry(JsonWriter& json, const ExportedImage& texture) {
  json.begin_object();
  json.key("id");
  json.string_value(audit::id_text(texture.id));
  if (texture.decoded) image_members(json, texture, kTexturesDir);
  reason_member(json, texture);
  json.end_object();
}

}  // namespace

std::string serialize_export_index(const ExportResult& result) {
  JsonWriter json((result.surfaces.size() + result.textures.size()) * 512 + 256);
  json.begin_object();
  json.key("format_version");
  json.uint_value(kExportFormatVersion);
  json.key("surfaces");
  json.begin_array();
  for (const ExportedImage& surface : result.surfaces) surface_entry(json, surface);
  json.end_array();
  json.key("textures");
  json.begin_array();
  for (const ExportedImage& texture : result.textures) texture_entry(json, texture);
  json.end_array();
  json.end_object();
  std::string text = json.take();
  text += '\n';
  return text;
}

}  // namespace quillfen::cmd
