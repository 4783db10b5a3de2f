// The JSON documents of a world run: world.json, surfaces.json, warnings.json, and each
// landblock's document in exactly the single-landblock tool's form. They use that tool's
// writer and number rules; the world's own documents end with a newline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/json_stream.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_summary.hpp"

namespace quillfen::audit {

// Raised whenever a document's members change in a way a reader would notice.
inline constexpr std::uint64_t kWorldFormatVersion = 1;

// The documents' file names in a world audit's output directory, and the folder of the
// per-landblock documents.
inline constexpr std::string_view kWorldDoc = "world.json";
inline constexpr std::string_view kSurfacesDoc = "surfaces.json";
inline constexpr std::string_view kWarningsDoc = "warnings.json";
inline constexpr std::string_view kLandblockDocsDir = "landblocks";

// What was audited, as the documents name it.
struct AuditedPaths {
  std::filesystem::path portal_dat;  // exactly as given on the command line
  std::filesystem::path cell_dat;
};

// The members that open world.json and the report's data alike, inside an object just
// begun: the format version, what was audited and by which tool, the counts and the
// category histogram.
void write_audit_header(JsonWriter& json, std::uint64_t format_version, const WorldSummary& summary,
                        const AuditedPaths& paths, std::string_view version);

// Each writes its whole document to `sink` and returns what the last call of the sink
// returned. surfaces.json holds one entry per decoded surface with the users of each,
// which for a large world runs to tens of megabytes; it is handed over in pieces of
// about a megabyte so it never has to be held whole.
bool write_world_doc(const WorldSummary& summary, const AuditedPaths& paths, std::string_view version,
                     const TextSink& sink);
bool write_surfaces_doc(const WorldAudit& world, const TextSink& sink);
// The same with the surfaces' entries built on `executor`; the bytes are the same.
bool write_surfaces_doc(const WorldAudit& world, const TextSink& sink, Executor& executor);
// warnings.json: the surfaces that failed, then the records discovery skipped.
bool write_warnings_doc(const WorldAudit& world, const TextSink& sink);
// One skipped record as warnings.json lists it: id, type (its `ls` type name), reason and
// landblocks.
void write_skipped_record(JsonWriter& json, const SkippedRecord& record);

// The same, whole, for callers that want the text.
std::string serialize_world_doc(const WorldSummary& summary, const AuditedPaths& paths, std::string_view version);
std::string serialize_surfaces_doc(const WorldAudit& world);
std::string serialize_warnings_doc(const WorldAudit& world);

// The document `surface-classify-audit --landblock` writes for landblock `index` of the
// world with the same DAT paths.
AuditDoc landblock_doc(const WorldAudit& world, std::size_t index, const AuditedPaths& paths);

// "landblocks/XXXX.json" under the output directory.
std::filesystem::path landblock_doc_path(const std::filesystem::path& out_dir, std::uint16_t key);

}  // namespace quillfen::audit
