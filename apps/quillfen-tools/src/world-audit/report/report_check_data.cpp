// Ids and keys are numbers here, as in report-data.js: the page formats them.
#include "world-audit/report/report_check_data.hpp"

#include <algorithm>
#include <unordered_map>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::world {
namespace {

// Builds report-check.js as one JSON object assigned to window.quillfenCheck. The skipped records
// are always written. The check member is null without a check report; otherwise it holds the
// check's counts, severities, findings and unreached surfaces. For duplicate findings, a map built
// once from the surfaces' Texture ids turns each grouped Texture id into the id of the first
// report surface that draws it.
constexpr std::string_view kPrefix = "window.quillfenCheck = ";

// Writes the numbers as one inline array under `name`, so an empty range still gives the member,
// as an empty array.
template <class Numbers>
void number_list(JsonWriter& json, std::string_view name, const Numbers& numbers) {
  json.key(name);
  json.begin_inline_array();
  for (const auto n : numbers) json.uint_value(n);
  json.end_array();
}

void write_skipped(JsonWriter& json, const WorldAudit& world) {
  json.key("skipped");
  json.begin_array();
  for (const audit::SkippedRecord& record : world.skipped) {
    json.begin_object();
    json.key("id");
    json.uint_value(record.id);
    json.key("type");
    json.string_value(dat::record_type_name(record.dat, record.id));
    json.key("reason");
    json.string_value(record.reason);
    number_list(json, "landblocks", record.landblocks);
    json.end_object();
  }
  json.end_array();
}

// The first surface of the report, in id order, that draws each Texture.
using SurfaceOfTexture = std::unordered_map<std::uint32_t, std::uint32_t>;

SurfaceOfTexture surface_of_texture(const WorldAudit& world, std::span<const std::uint32_t> surface_textures) {
  SurfaceOfTexture first;
  // Only positions that both lists cover are read, so an empty `surface_textures` gives an empty
  // map, and every group surface is then written as 0.
  const std::size_t count = std::min(world.surfaces.size(), surface_textures.size());
  for (std::size_t i = 0; i < count; ++i) {
    // try_emplace keeps the first surface for each Texture, and Texture 0 means none. For example,
    // textures {7, 0, 7} for surface ids {0x100, 0x101, 0x102} map 7 to 0x100 alone.
    if (surface_textures[i] != 0) first.try_emplace(surface_textures[i], world.surfaces[i].id);
  }
  return first;
}

void write_group(JsonWriter& json, const audit::Finding& finding, const SurfaceOfTexture& surfaces) {
  number_list(json, "group", finding.group);
  json.key("wasted_bytes");
  // A finding without a wasted-bytes value writes 0.
  json.uint_value(finding.wasted_bytes.value_or(0));
  json.key("group_surfaces");
  json.begin_inline_array();
  for (const std::uint32_t id : finding.group) {
    const auto found = surfaces.find(id);
    // group_surfaces runs parallel to group: one entry for each Texture id, and 0 when no report
    // surface draws it.
    json.uint_value(found != surfaces.end() ? found->second : 0);
  }
  json.end_array();
}

void write_finding(JsonWriter& json, const audit::Finding& finding, const SurfaceOfTexture& surfaces) {
  json.begin_object();
  json.key("rule");
  json.string_value(audit::rule_name(finding.rule));
  json.key("severity");
  json.string_value(audit::severity_name(finding.severity));
  json.key("id");
  json.uint_value(finding.id);
  json.key("type");
  json.string_value(audit::finding_type_name(finding));
  json.key("text");
  json.string_value(audit::describe_finding(finding));
  // message, field and target are written only when the finding has them, so a reader must treat
  // them as optional.
  if (!finding.message.empty()) {
    json.key("message");
    json.string_value(finding.message);
  }
  if (finding.field) {
    json.key("field");
    json.string_value(audit::field_name(*finding.field));
  }
  if (finding.target) {
    json.key("target");
    json.uint_value(*finding.target);
  }
  number_list(json, "landblocks", finding.landblocks);
  number_list(json, "surfaces", finding.surfaces);
  if (!finding.group.empty()) write_group(json, finding, surfaces);
  json.end_object();
}

void write_check(JsonWriter& json, const audit::CheckReport& check, std::span<const std::uint32_t> unreached,
                 const SurfaceOfTexture& surfaces) {
  json.begin_object();
  json.key("landblock_count");
  json.uint_value(check.landblocks.size());
  json.key("records_checked");
  audit::write_records_checked(json, check.records_checked);
  json.key("counts");
  audit::write_rule_counts(json, check);
  json.key("severities");
  json.begin_object();
  // The severities are written in a fixed order, errors first, each with its count even when that
  // count is 0.
  for (const audit::Severity severity : {audit::Severity::Error, audit::Severity::Warning, audit::Severity::Info}) {
    json.key(audit::severity_name(severity));
    json.uint_value(check.count(severity));
  }
  json.end_object();
  json.key("findings");
  json.begin_array();
  for (const audit::Finding& finding : check.findings) write_finding(json, finding, surfaces);
  json.end_array();
  number_list(json, "unreached_surfaces", unreached);
  json.end_object();
}

}  // namespace

std::string report_check_script(const WorldAudit& world, const audit::CheckReport* check,
                                std::span<const std::uint32_t> unreached_surfaces,
                                std::span<const std::uint32_t> surface_textures) {
  JsonWriter json(4096 + (check != nullptr ? check->findings.size() * 256 : 0));
  json.begin_object();
  json.key("format_version");
  json.uint_value(kReportCheckFormatVersion);
  write_skipped(json, world);
  json.key("check");
  if (check != nullptr) {
    write_check(json, *check, unreached_surfaces, surface_of_texture(world, surface_textures));
  } else {
    json.null_value();
  }
  json.end_object();
  // The prefix and the trailing ";\n" make the JSON a script that assigns the object to a global
  // when the page loads it.
  std::string text(kPrefix);
  text += json.text();
  text += ";\n";
  return text;
}

}  // namespace quillfen::world
