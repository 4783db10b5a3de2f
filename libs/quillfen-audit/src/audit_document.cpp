// Building and serialising the landblock audit document.
#include "quillfen/audit/audit_document.hpp"

#include <array>

#include <fmt/format.h>

#include "quillfen/audit/json_writer.hpp"

namespace quillfen::audit {
namespace {

// Rough byte counts of the document's parts, so the text is reserved once.
constexpr std::size_t kFixedBytes = 256;
// Rough per-part sizes used only to reserve the writer's text once; a wrong guess costs a
// reallocation, never wrong output.
constexpr std::size_t kBytesPerCategory = 32;
constexpr std::size_t kBytesPerSurface = 512;

// Writes the three values in order as one JSON array, e.g. a colour's red, green and blue.
void write_floats(JsonWriter& json, const std::array<float, 3>& values) {
  json.begin_array();
  for (const float value : values) json.float_value(value);
  json.end_array();
}

// Wraps the shared members in their own object, so other documents can embed the same members
// inside an object of their own.
void write_surface(JsonWriter& json, const SurfaceAudit& surface) {
  json.begin_object();
  write_surface_members(json, surface);
  json.end_object();
}

}  // namespace

// Eight upper-case hex digits, zero-padded, after "0x": id 298 gives "0x0000012A" and key 169
// gives "0x00A9".
std::string id_text(std::uint32_t id) { return fmt::format("0x{:08X}", id); }
std::string key_text(std::uint16_t key) { return fmt::format("0x{:04X}", key); }

// Member order is fixed here: "did" first, then the measures, then width, height and solid.
// Changing it changes every document's bytes.
void write_surface_members(JsonWriter& json, const SurfaceAudit& surface) {
  json.key("did");
  json.string_value(id_text(surface.id));
  write_surface_measure_members(json, surface);
  json.key("width");
  json.uint_value(surface.width);
  json.key("height");
  json.uint_value(surface.height);
  json.key("solid");
  json.bool_value(surface.solid);
}

// The category is written by its display name, not its numeric value, so documents stay readable
// if the enum is renumbered.
void write_surface_measure_members(JsonWriter& json, const SurfaceAudit& surface) {
  json.key("category");
  json.string_value(dat::surface_classify::display_name(surface.category));
  json.key("surface_type");
  json.uint_value(surface.surface_type);
  json.key("mean_rgb");
  write_floats(json, surface.mean_rgb);
  json.key("std_dev");
  write_floats(json, surface.std_dev);
  json.key("luminance");
  json.float_value(surface.luminance);
  json.key("variance");
  json.float_value(surface.variance);
  json.key("dominant_hue");
  json.float_value(surface.dominant_hue);
  json.key("saturation");
  json.float_value(surface.saturation);
}

// Members follow CategoryCounts::for_each order, each keyed by the category's display name.
void write_category_counts(JsonWriter& json, const CategoryCounts& counts) {
  json.begin_object();
  counts.for_each([&json](SurfaceCategory category, std::uint64_t count) {
    json.key(dat::surface_classify::display_name(category));
    json.uint_value(count);
  });
  json.end_object();
}

// `surfaces` is taken by value and moved into the document. total_surfaces is read before the
// move, because the vector is moved from afterwards.
AuditDoc build_audit_doc(std::uint16_t landblock, const std::filesystem::path& portal_dat,
                         const std::filesystem::path& cell_dat, std::vector<SurfaceAudit> surfaces,
                         const CategoryCounts& category_counts) {
  AuditDoc doc;
  doc.landblock = key_text(landblock);
  // The paths are stored as their native strings, exactly as the caller's path objects hold them.
  doc.portal_dat = portal_dat.native();
  doc.cell_dat = cell_dat.native();
  doc.total_surfaces = surfaces.size();
  doc.category_counts = category_counts;
  doc.surfaces = std::move(surfaces);
  return doc;
}

AuditDoc build_audit_doc(const LandblockAudit& audit, const std::filesystem::path& portal_dat,
                         const std::filesystem::path& cell_dat) {
  // `audit.surfaces` is a const member, so it is copied into the by-value parameter and the audit
  // itself is left unchanged.
  return build_audit_doc(audit.key, portal_dat, cell_dat, audit.surfaces, audit.category_counts);
}

std::string serialize_audit_doc(const AuditDoc& doc) {
  // Example: two counted categories, ten surfaces and empty paths reserve 256 + 2·32 + 10·512 =
  // 5440 bytes.
  JsonWriter json(kFixedBytes + doc.portal_dat.size() + doc.cell_dat.size() +
                  kBytesPerCategory * doc.category_counts.size() + kBytesPerSurface * doc.surfaces.size());
  json.begin_object();
  json.key("landblock");
  json.string_value(doc.landblock);
  json.key("portal_dat");
  json.string_value(doc.portal_dat);
  json.key("cell_dat");
  json.string_value(doc.cell_dat);
  json.key("total_surfaces");
  json.uint_value(doc.total_surfaces);
  json.key("category_counts");
  write_category_counts(json, doc.category_counts);
  json.key("surfaces");
  json.begin_array();
  for (const SurfaceAudit& surface : doc.surfaces) write_surface(json, surface);
  json.end_array();
  json.end_object();
  return json.take();
}

}  // namespace quillfen::audit
