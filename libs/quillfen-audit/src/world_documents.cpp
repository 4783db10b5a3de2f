// Serialising the world's documents with the audit's JSON writer.
#include "quillfen/audit/world_documents.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "quillfen/audit/json_stream.hpp"
#include "landblock_keys_json.hpp"

namespace quillfen::audit {
namespace {

// A surface's users on one line: a common surface has thousands of them.
void write_landblock_list(JsonWriter& json, const std::vector<std::uint16_t>& keys) {
  write_landblock_keys(json, "landblocks", keys);
}

}  // namespace

// Writes only the header members into an object the caller has already begun; it neither opens nor
// closes one, so the caller must call it right after begin_object and before its own keys.
void write_audit_header(JsonWriter& json, std::uint64_t format_version, const WorldSummary& summary,
                        const AuditedPaths& paths, std::string_view version) {
  json.key("format_version");
  json.uint_value(format_version);
  json.key("tool");
  json.string_value("quillfen-world-audit");
  json.key("tool_version");
  json.string_value(version);
  json.key("portal_dat");
  json.string_value(paths.portal_dat.native());
  json.key("cell_dat");
  json.string_value(paths.cell_dat.native());
  json.key("landblock_count");
  json.uint_value(summary.landblocks.size());
  json.key("unique_surfaces");
  json.uint_value(summary.unique_surfaces);
  json.key("decoded");
  json.uint_value(summary.decoded);
  json.key("failed");
  json.uint_value(summary.failed);
  json.key("category_counts");
  write_category_counts(json, summary.category_counts);
}

bool write_world_doc(const WorldSummary& summary, const AuditedPaths& paths, std::string_view version,
                     const TextSink& sink) {
  // Each row is flushed to the sink once the buffer fills, so the buffer does not grow with the
  // landblock count; a refused flush ends the write at once and returns false, leaving the
  // document unfinished.
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  write_audit_header(json, kWorldFormatVersion, summary, paths, version);
  json.key("landblocks");
  json.begin_array();
  for (const LandblockSummary& row : summary.landblocks) {
    json.begin_object();
    json.key("landblock");
    json.string_value(key_text(row.key));
    json.key("surfaces");
    json.uint_value(row.found);
    json.key("decoded");
    json.uint_value(row.decoded);
    json.key("failed");
    json.uint_value(row.failed);
    json.key("category_counts");
    write_category_counts(json, row.category_counts);
    json.key("dominant_category");
    // row.dominant is an optional: the member is null when the row has no dominant category.
    if (row.dominant) {
      json.string_value(dat::surface_classify::display_name(*row.dominant));
    } else {
      json.null_value();
    }
    json.end_object();
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.end_object();
  return stream.finish();
}

bool write_surfaces_doc(const WorldAudit& world, const TextSink& sink, Executor& executor) {
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  // Only surfaces with an audit are written here; surfaces without one go to the warnings
  // document. Collecting the pointers first gives total_surfaces before the array starts and lets
  // each parallel element find its surface by index.
  std::vector<const AuditedSurface*> decoded;
  for (const auto& surface : world.surfaces) {
    if (surface.audit) decoded.push_back(&surface);
  }
  json.begin_object();
  json.key("format_version");
  json.uint_value(kWorldFormatVersion);
  json.key("total_surfaces");
  json.uint_value(decoded.size());
  json.key("surfaces");
  json.begin_array();
  // The surfaces' objects are written on all threads, weighed by their landblock keys
  // (a common surface has thousands of users) and their own members, about as long as
  // this many keys.
  constexpr std::size_t kSurfaceDepth = 2;  // the root, the array
  constexpr std::size_t kMembersWeight = 32;
  // Each element weighs its landblock count plus 32: a surface used by 1000 landblocks weighs
  // 1032, one used by 3 weighs 35.
  const bool written = stream.write_elements(
      decoded.size(), kSurfaceDepth, [&](std::size_t i) { return decoded[i]->landblocks.size() + kMembersWeight; },
      [&](JsonWriter& element, std::size_t i) {
        element.begin_object();
        write_surface_members(element, *decoded[i]->audit);
        write_landblock_list(element, decoded[i]->landblocks);
        element.end_object();
      },
      executor);
  // On failure the array and root stay open; the caller gets false and must not use what was
  // written.
  if (!written) return false;
  json.end_array();
  json.end_object();
  return stream.finish();
}

bool write_warnings_doc(const WorldAudit& world, const TextSink& sink) {
  std::uint64_t failed = 0;
  // A surface without an audit counts as failed. The count is taken before streaming so that
  // total_failed can precede the warnings array.
  for (const auto& surface : world.surfaces) failed += surface.audit ? 0 : 1;
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  json.key("format_version");
  json.uint_value(kWorldFormatVersion);
  json.key("total_failed");
  json.uint_value(failed);
  json.key("warnings");
  json.begin_array();
  for (const AuditedSurface& surface : world.surfaces) {
    if (surface.audit) continue;
    json.begin_object();
    json.key("did");
    json.string_value(id_text(surface.id));
    json.key("reason");
    json.string_value(surface.failure);
    // Each warning names the landblocks that use the failed surface, written on one line.
    write_landblock_list(json, surface.landblocks);
    json.end_object();
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.key("total_skipped");
  json.uint_value(world.skipped.size());
  json.key("skipped");
  json.begin_array();
  // Skipped records follow in the order world.skipped holds them, flushed one by one like the
  // warnings.
  for (const SkippedRecord& record : world.skipped) {
    write_skipped_record(json, record);
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.end_object();
  return stream.finish();
}

void write_skipped_record(JsonWriter& json, const SkippedRecord& record) {
  json.begin_object();
  json.key("id");
  json.string_value(id_text(record.id));
  json.key("type");
  // The type name is found from both the record's DAT and its id.
  json.string_value(dat::record_type_name(record.dat, record.id));
  json.key("reason");
  json.string_value(record.reason);
  write_landblock_list(json, record.landblocks);
  json.end_object();
}

std::string serialize_world_doc(const WorldSummary& summary, const AuditedPaths& paths, std::string_view version) {
  // collect_text hands write_world_doc a sink and returns the text it received.
  return collect_text([&](const TextSink& sink) { return write_world_doc(summary, paths, version, sink); });
}

bool write_surfaces_doc(const WorldAudit& world, const TextSink& sink) {
  // Without an executor the elements are written one after another on the calling thread.
  SerialExecutor serial;
  return write_surfaces_doc(world, sink, serial);
}

std::string serialize_surfaces_doc(const WorldAudit& world) {
  return collect_text([&](const TextSink& sink) { return write_surfaces_doc(world, sink); });
}

std::string serialize_warnings_doc(const WorldAudit& world) {
  return collect_text([&](const TextSink& sink) { return write_warnings_doc(world, sink); });
}

AuditDoc landblock_doc(const WorldAudit& world, std::size_t index, const AuditedPaths& paths) {
  const AuditedLandblock& landblock = world.landblocks[index];
  std::vector<SurfaceAudit> surfaces;
  CategoryCounts counts;
  // landblock.surfaces are indices into world.surfaces. Failed surfaces are left out, so the
  // counts and the surfaces list cover decoded surfaces only, in the landblock's order.
  for (const std::uint32_t surface : landblock.surfaces) {
    const auto& audit = world.surfaces[surface].audit;
    if (!audit) continue;
    counts.add(audit->category);
    surfaces.push_back(*audit);
  }
  return build_audit_doc(landblock.key, paths.portal_dat, paths.cell_dat, std::move(surfaces), counts);
}

std::filesystem::path landblock_doc_path(const std::filesystem::path& out_dir, std::uint16_t key) {
  // The key is written as four uppercase hex digits: key 0xA9B4 gives "A9B4.json" and key 0x12
  // gives "0012.json".
  return out_dir / kLandblockDocsDir / fmt::format("{:04X}.json", key);
}

}  // namespace quillfen::audit
