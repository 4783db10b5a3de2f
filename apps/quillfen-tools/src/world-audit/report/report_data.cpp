// The data scripts, written with the audit's JSON writer and number rules: the floats in
// report-data.js are the same text as in surfaces.json.
#include "world-audit/report/report_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "tool-support/compact_numbers.hpp"
#include "tool-support/thumbnail.hpp"
#include "tool-support/thumbnail_atlas.hpp"
#include "world-audit/report/surface_images.hpp"
#include "world-audit/world_maps.hpp"
#include "world-audit/world_outputs.hpp"

namespace quillfen::world {
namespace {

// Builds report-data.js, the report's main data script, and report-uses.js, which holds each
// landblock's surface list as a compact text encoding. Categories take their order from
// categories_by_name, and texture format names are gathered into a sorted set, so surfaces refer
// to both by index. Surface and landblock data is written column by column, one array per field,
// and failed surfaces get nulls. Thumbnails are numbered by the decoded surfaces in order, which
// is the same count the atlas layout is sized by.
constexpr std::string_view kDataPrefix = "window.quillfenReport = ";
constexpr std::string_view kUsesPrefix = "window.quillfenUses = \"";

// A texture format's name as the library's messages give it.
std::string format_text(std::uint32_t code) {
  // A code that names no known format is shown as "code N" instead of failing.
  if (const auto format = dat::file_type::texture_format_from_raw(code)) {
    return std::string(dat::file_type::format_name(*format));
  }
  return fmt::format("code {}", code);
}

// One column of the surfaces, `width` elements a surface: `value` writes a decoded
// surface's, a failed surface has nulls.
template <class Value>
void surface_column(JsonWriter& json, std::string_view name, const WorldAudit& world, Value value,
                    std::size_t width = 1) {
  json.key(name);
  // A failed surface writes `width` nulls, so every column has the same number of elements for
  // each surface and positions line up across columns.
  json.begin_inline_array();
  for (const AuditedSurface& surface : world.surfaces) {
    if (surface.audit) {
      value(surface);
    } else {
      for (std::size_t i = 0; i < width; ++i) json.null_value();
    }
  }
  json.end_array();
}

template <class Value>
void landblock_column(JsonWriter& json, std::string_view name, const WorldSummary& summary, Value value) {
  json.key(name);
  json.begin_inline_array();
  for (const LandblockSummary& landblock : summary.landblocks) value(landblock);
  json.end_array();
}

void write_surfaces(JsonWriter& json, const WorldAudit& world, const std::map<SurfaceCategory, std::int64_t>& category_index,
                    const std::vector<std::string>& formats) {
  const std::vector<std::int64_t> thumbnails = thumbnail_numbers(world);
  json.key("surfaces");
  json.begin_object();
  json.key("id");
  json.begin_inline_array();
  for (const AuditedSurface& surface : world.surfaces) json.uint_value(surface.id);
  json.end_array();
  json.key("category");
  json.begin_inline_array();
  for (const AuditedSurface& surface : world.surfaces) {
    // A failed surface, or a category that is missing from the index, writes -1.
    const auto found = surface.audit ? category_index.find(surface.audit->category) : category_index.end();
    json.int_value(found == category_index.end() ? -1 : found->second);
  }
  json.end_array();
  surface_column(json, "surface_type", world, [&](const AuditedSurface& s) { json.uint_value(s.audit->surface_type); });
  surface_column(json, "width", world, [&](const AuditedSurface& s) { json.uint_value(s.audit->width); });
  surface_column(json, "height", world, [&](const AuditedSurface& s) { json.uint_value(s.audit->height); });
  surface_column(json, "solid", world, [&](const AuditedSurface& s) { json.bool_value(s.audit->solid); });
  surface_column(json, "format", world, [&](const AuditedSurface& s) {
    // A decoded surface without a Texture format writes null. Otherwise it writes the format's
    // position in the sorted names, which always contain it, because the same format_text built
    // them from the decoded surfaces.
    if (!s.texture_format) return json.null_value();
    const auto at = std::find(formats.begin(), formats.end(), format_text(*s.texture_format));
    json.uint_value(static_cast<std::uint64_t>(at - formats.begin()));
  });
  surface_column(json, "mean_rgb", world, [&](const AuditedSurface& s) {
    // Each channel is written in turn; the width of 3 passed below is how many nulls a failed
    // surface writes instead.
    for (const float channel : s.audit->mean_rgb) json.float_value(channel);
  }, 3);
  surface_column(json, "std_dev", world, [&](const AuditedSurface& s) {
    for (const float channel : s.audit->std_dev) json.float_value(channel);
  }, 3);
  surface_column(json, "luminance", world, [&](const AuditedSurface& s) { json.float_value(s.audit->luminance); });
  surface_column(json, "variance", world, [&](const AuditedSurface& s) { json.float_value(s.audit->variance); });
  surface_column(json, "dominant_hue", world, [&](const AuditedSurface& s) { json.float_value(s.audit->dominant_hue); });
  surface_column(json, "saturation", world, [&](const AuditedSurface& s) { json.float_value(s.audit->saturation); });
  json.key("thumbnail");
  json.begin_inline_array();
  // -1 for a failed surface, otherwise its thumbnail number.
  for (const std::int64_t n : thumbnails) json.int_value(n);
  json.end_array();
  json.end_object();
}

void write_landblocks(JsonWriter& json, const WorldSummary& summary,
                      const std::map<SurfaceCategory, std::int64_t>& category_index) {
  json.key("landblocks");
  json.begin_object();
  landblock_column(json, "key", summary, [&](const LandblockSummary& l) { json.uint_value(l.key); });
  landblock_column(json, "surfaces", summary, [&](const LandblockSummary& l) { json.uint_value(l.found); });
  landblock_column(json, "decoded", summary, [&](const LandblockSummary& l) { json.uint_value(l.decoded); });
  landblock_column(json, "failed", summary, [&](const LandblockSummary& l) { json.uint_value(l.failed); });
  landblock_column(json, "dominant", summary, [&](const LandblockSummary& l) {
    // A landblock without a dominant category writes -1. at() requires the dominant category to be
    // one of the report's categories.
    if (!l.dominant) return json.int_value(-1);
    json.int_value(category_index.at(*l.dominant));
  });
  json.end_object();
}

void write_layout(JsonWriter& json, const WorldAudit& world) {
  json.key("map");
  json.begin_object();
  json.key("cells");
  json.uint_value(kMapCells);
  json.key("material");
  json.string_value(kMaterialMap);
  json.key("colour");
  json.string_value(kColourMap);
  json.key("background");
  json.string_value(tool::css_colour(kMapBackground));
  json.key("nothing_decoded");
  json.string_value(tool::css_colour(kMapNothingDecoded));
  json.end_object();

  std::size_t decoded = 0;
  // The atlas layout is sized by the decoded surfaces only, matching thumbnail_numbers, which
  // numbers just those.
  for (const AuditedSurface& surface : world.surfaces) decoded += surface.audit ? 1 : 0;
  tool::write_atlas_layout(json, decoded);
}

// Calls `visit` with each number of the uses encoding, in order (see report_data.hpp).
template <class Visit>
void visit_use_numbers(const WorldAudit& world, Visit visit) {
  for (const AuditedLandblock& landblock : world.landblocks) {
    // The first index of each landblock is written as it is, and each later one as its gap from
    // the previous index minus one: indices 4, 5, 9 give 4, 0, 3. The numbers stay small only
    // while a landblock's indices ascend.
    std::uint32_t previous = 0;
    bool first = true;
    for (const std::uint32_t index : landblock.surfaces) {
      visit(first ? index : index - previous - 1);
      previous = index;
      first = false;
    }
  }
}

}  // namespace

std::vector<SurfaceCategory> report_categories() {
  // The category order is that of categories_by_name; every category index in the data is a
  // position in this list.
  const auto by_name = audit::categories_by_name();
  return {by_name.begin(), by_name.end()};
}

std::vector<std::int64_t> thumbnail_numbers(const WorldAudit& world) {
  // Decoded surfaces get 0, 1, 2 and so on in order, and failed ones get -1: decoded, failed,
  // decoded gives 0, -1, 1.
  std::vector<std::int64_t> numbers(world.surfaces.size(), -1);
  std::int64_t next = 0;
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    if (world.surfaces[i].audit) numbers[i] = next++;
  }
  return numbers;
}

void append_uses(std::string& out, const WorldAudit& world) {
  // Appends each uses number in the compact encoding, landblock after landblock, in the order
  // visit_use_numbers gives them.
  visit_use_numbers(world, [&out](std::uint32_t number) { tool::append_compact_number(out, number); });
}

std::string report_data_script(const WorldAudit& world, const WorldSummary& summary, const AuditedPaths& paths,
                               std::string_view version, bool images) {
  const std::vector<SurfaceCategory> categories = report_categories();
  std::map<SurfaceCategory, std::int64_t> category_index;
  // Maps each category to its position, for the category and dominant columns.
  for (std::size_t i = 0; i < categories.size(); ++i) {
    category_index.emplace(categories[i], static_cast<std::int64_t>(i));
  }
  std::set<std::string> format_names;
  // Only decoded surfaces contribute names, and the set both sorts and removes duplicates.
  for (const AuditedSurface& surface : world.surfaces) {
    if (surface.audit && surface.texture_format) format_names.insert(format_text(*surface.texture_format));
  }
  const std::vector<std::string> formats(format_names.begin(), format_names.end());

  // The capacity is an estimate: 128 bytes per surface, 32 per landblock and 4096 more.
  JsonWriter json(std::size_t{128} * world.surfaces.size() + std::size_t{32} * summary.landblocks.size() + 4096);
  json.begin_object();
  write_audit_header(json, kReportFormatVersion, summary, paths, version);
  json.key("categories");
  json.begin_array();
  for (const SurfaceCategory category : categories) {
    json.begin_object();
    json.key("name");
    json.string_value(dat::surface_classify::display_name(category));
    json.key("colour");
    json.string_value(tool::css_colour(category_colour(category)));
    json.end_object();
  }
  json.end_array();
  write_layout(json, world);
  json.key("images");
  // images names the images folder only when images were written, and is null otherwise.
  if (images) {
    json.string_value(kImagesDir);
  } else {
    json.null_value();
  }
  json.key("formats");
  json.begin_inline_array();
  for (const std::string& name : formats) json.string_value(name);
  json.end_array();
  write_surfaces(json, world, category_index, formats);
  json.key("failures");
  json.begin_array();
  // Writes one failure entry for each failed surface, with its position and its reason.
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    if (world.surfaces[i].audit) continue;
    json.begin_object();
    json.key("surface");
    json.uint_value(i);
    json.key("reason");
    json.string_value(world.surfaces[i].failure);
    json.end_object();
  }
  json.end_array();
  write_landblocks(json, summary, category_index);
  json.key("uses");
  // Gives the uses script's name instead of embedding its content.
  json.string_value(kReportUsesScript);
  json.end_object();

  std::string text(kDataPrefix);
  text += json.text();
  text += ";\n";
  return text;
}

std::string report_uses_script(const WorldAudit& world) {
  // Measured first, so that the text of millions of uses is allocated once, exactly.
  std::size_t size = kUsesPrefix.size() + 3;
  // Measuring with the same visit that append_uses uses makes the reserved size exact, as long as
  // compact_number_length agrees with append_compact_number.
  visit_use_numbers(world, [&size](std::uint32_t number) { size += tool::compact_number_length(number); });
  std::string text;
  text.reserve(size);
  text += kUsesPrefix;
  append_uses(text, world);
  text += "\";\n";
  return text;
}

}  // namespace quillfen::world
