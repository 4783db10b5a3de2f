// The JSON document of a check, as `quillfen check --out` and `quillfen-world-audit
// --check` write it, in the audit documents' layout, ending with a newline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/world_documents.hpp"

namespace quillfen::audit {

// Raised whenever the document's members change in a way a reader would notice.
inline constexpr std::uint64_t kCheckFormatVersion = 1;

// Its file name in a world audit's output directory.
inline constexpr std::string_view kCheckDoc = "check.json";

// The program that wrote a document, as its "tool" and "tool_version" name it.
struct ToolName {
  std::string_view tool;
  std::string_view version;
};

// format_version, tool, tool_version, portal_dat, cell_dat, landblock_count,
// records_checked (files per type name, in byte order of the names), counts (findings per
// rule, 0 included) and findings: each with rule, severity, id, type, message where the
// library gave one, field and target for a reference, and landblocks. Handed to `sink`
// in pieces of about a megabyte; returns what the last call of the sink returned.
bool write_check_doc(const CheckReport& report, const AuditedPaths& paths, const ToolName& tool, const TextSink& sink);
std::string serialize_check_doc(const CheckReport& report, const AuditedPaths& paths, const ToolName& tool);

// records_checked as the document lists it: each known type name with its count, in
// byte order of the names.
void write_records_checked(JsonWriter& json, const RecordCounts& counts);
// counts as the document lists it: every rule with its number of findings.
void write_rule_counts(JsonWriter& json, const CheckReport& report);

}  // namespace quillfen::audit
