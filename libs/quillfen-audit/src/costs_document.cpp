// The costs document with the audit's JSON writer: one object a landblock, exact bytes.
#include "quillfen/audit/costs_document.hpp"

#include <string_view>

#include "quillfen/audit/audit_document.hpp"

namespace quillfen::audit {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

void member(JsonWriter& json, std::string_view name, std::uint64_t value) {
  json.key(name);
  json.uint_value(value);
}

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
  member(json, "failed_textures", totals.failed_textures);
  json.end_object();
}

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
  json.key("failed_textures");
  json.begin_array();
  for (const FailedTexture& failed : cost.failed_textures) {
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

bool write_costs_doc(const WorldCosts& costs, const AuditedPaths& paths, const TextSink& sink) {
  JsonWriter json(kPieceBytes + 4096);
  json.begin_object();
  member(json, "format_version", kCostsFormatVersion);
  json.key("portal_dat");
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
    if (json.text().size() >= kPieceBytes && !sink(json.drain())) return false;
  }
  json.end_array();
  json.end_object();
  std::string rest = json.drain();
  rest += '\n';
  return sink(std::move(rest));
}

std::string serialize_costs_doc(const WorldCosts& costs, const AuditedPaths& paths) {
  std::string text;
  write_costs_doc(costs, paths, [&text](std::string&& piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace quillfen::audit
