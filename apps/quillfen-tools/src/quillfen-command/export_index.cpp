// The export's index document, in the audit's JSON layout and number rule.
#include "quillfen-command/export_index.hpp"

#include <fmt/format.h>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::cmd {
namespace {

using audit::JsonWriter;

// Writes the id as audit::id_text, or JSON null when the optional is empty, so a key written just
// before always gets a value.
void id_or_null(JsonWriter& json, const std::optional<std::uint32_t>& id) {
  if (id) {
    json.string_value(audit::id_text(*id));
  } else {
    json.null_value();
  }
}

// "file", "width" and "height" of an image that decoded, and why it has no PNG.
void image_members(JsonWriter& json, const ExportedImage& image, std::string_view folder) {
  // "file" is always present: null when no PNG was written, which covers a decoded image of zero
  // width or height.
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

// An empty reason leaves out the key entirely, so a decoded image with its PNG has no "reason"
// member rather than an empty string.
void reason_member(JsonWriter& json, const ExportedImage& image) {
  if (image.reason.empty()) return;
  json.key("reason");
  json.string_value(image.reason);
}

void surface_entry(JsonWriter& json, const ExportedImage& surface) {
  json.begin_object();
  json.key("did");
  json.string_value(audit::id_text(surface.id));
  // export_pass sets decoded and audit together for surfaces. Without them the entry is the
  // failure layout: "did", then "reason".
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

// is_scene picks both the key and the id format: a landblock key 0xA9B4 goes through "0x{:04X}" as
// "0xA9B4" under "landblock", while a model uses id_text under "id".
void scene_entry(JsonWriter& json, const ExportedScene& entry, bool is_scene) {
  json.begin_object();
  json.key(is_scene ? "landblock" : "id");
  json.string_value(is_scene ? fmt::format("0x{:04X}", entry.id) : audit::id_text(entry.id));
  json.key("file");
  if (entry.file) {
    json.string_value(*entry.file);
  } else {
    json.null_value();
  }
  // Counts, materials and areas appear only with a file, so a model that could not be read has a
  // null "file", its "reason" and the warnings array.
  if (entry.file) {
    json.key("triangles");
    json.uint_value(entry.triangles);
    json.key("vertices");
    json.uint_value(entry.vertices);
    json.key("materials");
    json.uint_value(entry.materials);
    json.key("area_by_category");
    json.begin_inline_object();
    for (const auto& [category, area] : entry.area_by_category) {
      json.key(category);
      // Areas are narrowed to float before writing, so they follow the writer's float formatting.
      json.float_value(static_cast<float>(area));
    }
    json.end_object();
  }
  if (!entry.reason.empty()) {
    json.key("reason");
    json.string_value(entry.reason);
  }
  // The warnings array is written for every entry, even when it is empty.
  json.key("warnings");
  json.begin_array();
  for (const audit::SceneWarning& warning : entry.warnings) {
    json.begin_inline_object();
    json.key("id");
    json.string_value(audit::id_text(warning.record_id));
    json.key("message");
    json.string_value(warning.message);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

void scene_list(JsonWriter& json, std::string_view name, const std::vector<ExportedScene>& entries, bool is_scene) {
  json.key(name);
  json.begin_array();
  for (const ExportedScene& entry : entries) scene_entry(json, entry, is_scene);
  json.end_array();
}

}  // namespace

std::string serialize_export_index(const ExportResult& result, const SceneExportResult* scenes) {
  // The size grows with the item count: 10 surfaces and 2 textures give 12 * 512 + 256 = 6400.
  // Scene entries are not counted.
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
  // Scene lists appear only with a non-null pointer and their flag, models before scenes;
  // otherwise the document has just the version, surfaces and textures.
  if (scenes != nullptr && scenes->has_models) scene_list(json, "models", scenes->models, false);
  if (scenes != nullptr && scenes->has_scenes) scene_list(json, "scenes", scenes->scenes, true);
  json.end_object();
  std::string text = json.take();
  // The final newline is added after take, outside the writer's JSON.
  text += '\n';
  return text;
}

}  // namespace quillfen::cmd
