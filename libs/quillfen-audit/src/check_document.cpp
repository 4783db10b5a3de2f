// check.json with the audit's JSON writer: the findings in document order, each one's
// landblocks on one line.
#include "quillfen/audit/check_document.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "landblock_keys_json.hpp"
#include "quillfen/audit/json_stream.hpp"
#include "quillfen/audit/audit_document.hpp"

namespace quillfen::audit {
namespace {

// Always writes rule, severity, id and type. Message, field, target, ids and wasted_bytes appear
// only when the finding has them, and landblocks always come last.
void write_finding(JsonWriter& json, const Finding& finding) {
  json.begin_object();
  json.key("rule");
  json.string_value(rule_name(finding.rule));
  json.key("severity");
  json.string_value(severity_name(finding.severity));
  json.key("id");
  json.string_value(id_text(finding.id));
  json.key("type");
  json.string_value(finding_type_name(finding));
  if (!finding.message.empty()) {
    json.key("message");
    json.string_value(finding.message);
  }
  if (finding.field) {
    json.key("field");
    json.string_value(field_name(*finding.field));
  }
  if (finding.target) {
    json.key("target");
    json.string_value(id_text(*finding.target));
  }
  if (!finding.group.empty()) {
    json.key("ids");
    // An inline array keeps a group's ids on one line.
    json.begin_inline_array();
    for (const std::uint32_t id : finding.group) json.string_value(id_text(id));
    json.end_array();
  }
  if (finding.wasted_bytes) {
    json.key("wasted_bytes");
    json.uint_value(*finding.wasted_bytes);
  }
  write_landblock_keys(json, "landblocks", finding.landblocks);
  json.end_object();
}

}  // namespace

// Rows are sorted by kind name (then count), so records_checked lists kinds in name order rather
// than enum order.
void write_records_checked(JsonWriter& json, const RecordCounts& counts) {
  std::vector<std::pair<std::string_view, std::uint64_t>> rows;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    rows.emplace_back(dat::record_kind_name(static_cast<dat::RecordKind>(k)), counts[k]);
  }
  std::sort(rows.begin(), rows.end());
  json.begin_object();
  for (const auto& [name, count] : rows) {
    json.key(name);
    json.uint_value(count);
  }
  json.end_object();
}

// Tallies findings per rule, then writes every rule check_rules gives, including rules with zero
// findings.
void write_rule_counts(JsonWriter& json, const CheckReport& report) {
  std::array<std::uint64_t, kCheckRuleCount> counts{};
  for (const Finding& finding : report.findings) ++counts[static_cast<std::size_t>(finding.rule)];
  json.begin_object();
  for (const CheckRule rule : check_rules()) {
    json.key(rule_name(rule));
    json.uint_value(counts[static_cast<std::size_t>(rule)]);
  }
  json.end_object();
}

// Streams the document through `sink` in pieces rather than building it whole.
bool write_check_doc(const CheckReport& report, const AuditedPaths& paths, const ToolName& tool, const TextSink& sink) {
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  json.key("format_version");
  json.uint_value(kCheckFormatVersion);
  json.key("tool");
  json.string_value(tool.tool);
  json.key("tool_version");
  json.string_value(tool.version);
  json.key("portal_dat");
  json.string_value(paths.portal_dat.native());
  json.key("cell_dat");
  json.string_value(paths.cell_dat.native());
  json.key("landblock_count");
  json.uint_value(report.landblocks.size());
  json.key("records_checked");
  write_records_checked(json, report.records_checked);
  json.key("counts");
  write_rule_counts(json, report);
  json.key("findings");
  json.begin_array();
  for (const Finding& finding : report.findings) {
    write_finding(json, finding);
    // Stops as soon as the sink refuses a piece; the document is left unfinished and false is
    // returned.
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.end_object();
  // Hands over what is still buffered and returns the sink's last answer.
  return stream.finish();
}

// Gathers the streamed pieces into one string, byte for byte what write_check_doc writes.
std::string serialize_check_doc(const CheckReport& report, const AuditedPaths& paths, const ToolName& tool) {
  return collect_text([&](const TextSink& sink) { return write_check_doc(report, paths, tool, sink); });
}

}  // namespace quillfen::audit
