// A landblock's audit document: the record built from its audit and its exact JSON text,
// as surface-classify-audit writes it to its --out file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/audit/surface_audit.hpp"

namespace quillfen::audit {

struct AuditDoc {
  std::string landblock;   // "0x" and 4 upper-case hex digits
  std::string portal_dat;  // the path's bytes exactly as given
  std::string cell_dat;
  std::uint64_t total_surfaces = 0;
  CategoryCounts category_counts;
  std::vector<SurfaceAudit> surfaces;

  bool operator==(const AuditDoc&) const = default;
};

// The document of `audit` for DATs named `portal_dat` and `cell_dat`.
AuditDoc build_audit_doc(const LandblockAudit& audit, const std::filesystem::path& portal_dat,
                         const std::filesystem::path& cell_dat);
AuditDoc build_audit_doc(std::uint16_t landblock, const std::filesystem::path& portal_dat,
                         const std::filesystem::path& cell_dat, std::vector<SurfaceAudit> surfaces,
                         const CategoryCounts& category_counts);

// "0x" and 8 upper-case hex digits, as every document writes a file id.
std::string id_text(std::uint32_t id);
// "0x" and 4 upper-case hex digits, as every document writes a landblock key.
std::string key_text(std::uint16_t key);

// The twelve members of a surface's entry, from "did" to "solid", into the object that
// `json` has open; documents that list surfaces with more members build on it.
void write_surface_members(JsonWriter& json, const SurfaceAudit& surface);
// The eight of them that its image's measure gives, from "category" to "saturation".
void write_surface_measure_members(JsonWriter& json, const SurfaceAudit& surface);

// The category histogram as an object, names in byte order.
void write_category_counts(JsonWriter& json, const CategoryCounts& counts);

// The whole document as written to the --out file (no newline at the end).
std::string serialize_audit_doc(const AuditDoc& doc);

}  // namespace quillfen::audit
