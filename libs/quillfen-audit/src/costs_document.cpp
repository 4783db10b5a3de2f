// The costs document with the audit's JSON writer: one object a landblock, exact bytes.
#include "quillfen/audit/costs_document.hpp"

#include <string_view>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_stream.hpp"

namespace quillfen::audit {
namespace {

// One unsigned member: its key, then its value.
void member(JsonWriter& json, std::string_view name, std::uint64_t value) {
  json.key(name);
  json.uint_value(value);
}

// Members are written in this fixed order; moving one changes the document's bytes.
void write_totals(JsonWriter& json, const CostTotals& totals) {
  json.begin_object();
  member(json, "landblocks", totals.landblocks);
  member(json, "cell_files", totals.cell_files);
  member(json, "cell_bytes", totals.cell_bytes);
  member(json, "portal_files", totals.portal_files);
  member(json, "portal_bytes", totals.portal_bytes);
  member(json, "textures", totals.textures);
  member(json, "texture_memory", totals.texture_memory);
  member(json, "models", totals.models);
  member(json, "placements", totals.placements);
  member(json, "triangles", totals.triangles);
  member(json, "failed_textures", totals.failed_textures);
  json.end_object();
}

// failed_textures is always written, as an empty array when the landblock has none.
void write_landblock(JsonWriter& json, const LandblockCost& cost) {
  json.begin_object();
  json.key("landblock");
  json.string_value(key_text(cost.landblock));
  member(json, "cell_files", cost.cell_files);
  member(json, "cell_bytes", cost.cell_bytes);
  member(json, "portal_files", cost.portal_files);
  member(json, "portal_bytes", cost.portal_bytes);
  member(json, "texture_memory", cost.texture_memory);
  member(json, "exclusive_texture_memory", cost.exclusive_texture_memory);
  member(json, "models", cost.models);
  member(json, "placements", cost.placements);
  member(json, "triangles", cost.triangles);
  json.key("failed_textures");
  json.begin_array();
  for (const FailedTexture& failed : cost.failed_textures) {
    // Each failed texture is one inline object of id text and reason.
    json.begin_inline_object();
    json.key("id");
    json.string_value(id_text(failed.id));
    json.key("reason");
    json.string_value(failed.reason);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

}  // namespace

// Returns false at the first failed flush, leaving the array and object unclosed; otherwise
// finish's result.
bool write_costs_doc(const WorldCosts& costs, const AuditedPaths& paths, const TextSink& sink) {
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  member(json, "format_version", kCostsFormatVersion);
  json.key("portal_dat");
  // Paths are written in the platform's native form.
  json.string_value(paths.portal_dat.native());
  json.key("cell_dat");
  json.string_value(paths.cell_dat.native());
  json.key("totals");
  write_totals(json, costs.totals);
  json.key("by_type");
  write_dat_totals(json, costs.by_type);
  json.key("landblocks");
  json.begin_array();
  for (const LandblockCost& cost : costs.landblocks) {
    write_landblock(json, cost);
    // Checked once a landblock, so the buffered text is handed to the sink between landblocks
    // instead of only at the end.
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.end_object();
  return stream.finish();
}

std::string serialize_costs_doc(const WorldCosts& costs, const AuditedPaths& paths) {
  return collect_text([&](const TextSink& sink) { return write_costs_doc(costs, paths, sink); });
}

}  // namespace quillfen::audit
