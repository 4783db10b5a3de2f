// The data of the diff's page: one JSON object in a script (a page opened from file://
// may not fetch JSON), written in pieces. Ids and keys are numbers here, which the page
// formats. The landblocks' lists, millions of entries when two unrelated worlds are
// compared, are compact ascending lists (tool-support/compact_numbers.hpp) of positions in
// one list of every surface id they name.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_stream.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/dat/surface_classify.hpp"
#include "quillfen-command/diff_page.hpp"
#include "tool-support/compact_numbers.hpp"
#include "tool-support/map_grid.hpp"
#include "tool-support/thumbnail_atlas.hpp"

namespace quillfen::cmd {
namespace {

using audit::ChangeClass;
using audit::JsonWriter;
using audit::SurfaceClass;

// The page's script reads the data from this global. write_diff_data_script sends this prefix
// before the JSON and ends with ";\n", so the whole output is one JavaScript assignment statement.
constexpr std::string_view kDataPrefix = "window.quillfenDiff = ";

// Raised whenever the data's members change in a way the page's script would notice.
constexpr std::uint64_t kDiffPageFormatVersion = 1;

// Writes `key` as an object holding the portal and cell DAT paths of one world, as their native
// path strings.
void write_paths(JsonWriter& json, std::string_view key, const audit::AuditedPaths& paths) {
  json.key(key);
  json.begin_object();
  json.key("portal_dat");
  json.string_value(paths.portal_dat.native());
  json.key("cell_dat");
  json.string_value(paths.cell_dat.native());
  json.end_object();
}

// Writes a member for every class in kChangeClasses, in that order, whatever its count. The page
// therefore finds the same keys in every counts object.
void write_change_counts(JsonWriter& json, const audit::ChangeCounts& counts) {
  json.begin_object();
  for (const ChangeClass change : audit::kChangeClasses) {
    json.key(audit::change_class_name(change));
    json.uint_value(counts.count(change));
  }
  json.end_object();
}

// Keyed by the DAT's name, so the portal and cell objects sit side by side under "files". Each
// type's row carries its per-class counts and a signed size_change, written with int_value so that
// it can be negative.
void write_files(JsonWriter& json, const audit::FileDiff& files) {
  json.key(dat::dat_name(files.dat));
  json.begin_object();
  json.key("counts");
  write_change_counts(json, files.counts);
  json.key("by_type");
  json.begin_array();
  for (const audit::FileTypeTotals& totals : files.by_type) {
    json.begin_inline_object();
    json.key("type");
    json.string_value(totals.type);
    for (const ChangeClass change : audit::kChangeClasses) {
      json.key(audit::change_class_name(change));
      json.uint_value(totals.counts.count(change));
    }
    json.key("size_change");
    json.int_value(totals.size_change);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

// Writes null when the surface has no outcome on this side. Otherwise it writes an object: the
// audit's members when the surface was audited, or else a "reason" holding the failure text.
void write_side(JsonWriter& json, std::string_view key, const std::optional<audit::SurfaceOutcome>& side) {
  json.key(key);
  if (!side) {
    json.null_value();
    return;
  }
  json.begin_object();
  if (side->audit) {
    audit::write_surface_members(json, *side->audit);
  } else {
    json.key("reason");
    json.string_value(side->failure);
  }
  json.end_object();
}

// Every surface id the listed landblocks name, ascending.
std::vector<std::uint32_t> landblock_surface_ids(const audit::WorldDiff& diff) {
  // Gathers gained, lost and every class list of each landblock, then sorts and dedupes them. For
  // example, gained {5,3} and lost {3} give {3,5}.
  std::vector<std::uint32_t> ids;
  for (const audit::LandblockDiff& landblock : diff.landblocks) {
    // The landblock loop in write_diff_data_script skips the same unchanged landblocks. Every id
    // that write_positions looks up therefore comes from a landblock whose ids are in this list.
    if (landblock.change == ChangeClass::Unchanged) continue;
    ids.insert(ids.end(), landblock.gained.begin(), landblock.gained.end());
    ids.insert(ids.end(), landblock.lost.begin(), landblock.lost.end());
    for (const auto& list : landblock.surfaces) ids.insert(ids.end(), list.begin(), list.end());
  }
  // Sorting before unique is needed because unique removes only adjacent repeats. The result is
  // the ascending, distinct list that write_positions searches.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// `ids` (ascending) as their positions in `all`, a compact ascending list.
void write_positions(JsonWriter& json, std::string_view key, const std::vector<std::uint32_t>& ids,
                     const std::vector<std::uint32_t>& all) {
  // One position is written per id, so duplicate ids give duplicate positions.
  std::vector<std::uint32_t> positions;
  positions.reserve(ids.size());
  // Because `ids` is ascending, each search starts where the last one ended, and the walk through
  // `all` only moves forward. For example, `all` {3,5,9} and ids {5,9} give positions {1,2}. This
  // ascending result is what append_compact_ascending expects.
  std::size_t at = 0;
  for (const std::uint32_t id : ids) {
    at = static_cast<std::size_t>(std::lower_bound(all.begin() + static_cast<std::ptrdiff_t>(at), all.end(), id) - all.begin());
    positions.push_back(static_cast<std::uint32_t>(at));
  }
  // The compact text goes into the JSON as a plain string, which the page decodes.
  std::string text;
  tool::append_compact_ascending(text, positions);
  json.key(key);
  json.string_value(text);
}

// Writes the category's display name, or null when the landblock has no dominant category on that
// side.
void write_category(JsonWriter& json, const std::optional<audit::SurfaceCategory>& category) {
  if (category) {
    json.string_value(dat::surface_classify::display_name(*category));
  } else {
    json.null_value();
  }
}

// "gained" and "lost" are always written, even when empty. Under "surfaces", only the non-empty
// classes get a key.
void write_landblock(JsonWriter& json, const audit::LandblockDiff& landblock, const std::vector<std::uint32_t>& all) {
  json.begin_object();
  json.key("key");
  json.uint_value(landblock.key);
  json.key("class");
  json.string_value(audit::change_class_name(landblock.change));
  write_positions(json, "gained", landblock.gained, all);
  write_positions(json, "lost", landblock.lost, all);
  json.key("surfaces");
  json.begin_object();
  for (const SurfaceClass change : audit::kSurfaceClasses) {
    // The surface lists are indexed by each SurfaceClass's numeric value.
    const auto& ids = landblock.surfaces[static_cast<std::size_t>(change)];
    if (!ids.empty()) write_positions(json, audit::surface_class_name(change), ids, all);
  }
  json.end_object();
  json.key("dominant");
  json.begin_inline_array();
  // "dominant" is a two-entry array: the old world's category first, then the new world's.
  write_category(json, landblock.old_dominant);
  write_category(json, landblock.new_dominant);
  json.end_array();
  json.end_object();
}

}  // namespace

// Writes the members in a fixed order: the header, files, counts, map, atlas layout, surfaces, the
// shared id list, landblocks and warnings. It returns false as soon as the sink or the stream
// refuses a write, leaving the output unfinished.
bool write_diff_data_script(const audit::WorldDiff& diff, const audit::DiffPaths& paths, const ThumbnailPlan& plan,
                            const audit::TextSink& sink) {
  // The prefix goes straight to the sink before the stream exists, so it comes ahead of any JSON
  // text.
  if (!sink(std::string(kDataPrefix))) return false;
  audit::JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  json.key("format_version");
  json.uint_value(kDiffPageFormatVersion);
  write_paths(json, "old", paths.old_world);
  write_paths(json, "new", paths.new_world);

  json.key("files");
  json.begin_object();
  write_files(json, diff.portal_files);
  write_files(json, diff.cell_files);
  json.end_object();
  json.key("surface_counts");
  json.begin_object();
  const audit::SurfaceCounts surface_counts = diff.surface_counts();
  for (const SurfaceClass change : audit::kSurfaceClasses) {
    json.key(audit::surface_class_name(change));
    json.uint_value(surface_counts.count(change));
  }
  json.end_object();
  json.key("landblock_counts");
  write_change_counts(json, diff.landblock_counts());

  // Describes the change map for the page: its image, its cell count and each change class's
  // colour as CSS text.
  json.key("map");
  json.begin_object();
  json.key("image");
  json.string_value(kChangeMap);
  json.key("cells");
  json.uint_value(tool::kMapCells);
  json.key("colours");
  json.begin_object();
  for (const ChangeClass change : audit::kChangeClasses) {
    json.key(audit::change_class_name(change));
    json.string_value(tool::css_colour(change_colour(change)));
  }
  json.end_object();
  json.end_object();
  // The atlas layout is derived only from the number of planned thumbnails.
  tool::write_atlas_layout(json, plan.thumbnails.size());

  json.key("surfaces");
  json.begin_array();
  // The loop runs by index because plan.numbers is parallel to diff.surfaces. Unchanged surfaces
  // are skipped here, but they still take up their index there.
  for (std::size_t i = 0; i < diff.surfaces.size(); ++i) {
    const audit::SurfaceDiff& surface = diff.surfaces[i];
    if (surface.change == SurfaceClass::Unchanged) continue;
    json.begin_object();
    json.key("did");
    json.uint_value(surface.id);
    json.key("class");
    json.string_value(audit::surface_class_name(surface.change));
    write_side(json, "old", surface.old_side);
    write_side(json, "new", surface.new_side);
    json.key("psnr");
    // A missing PSNR is written as null rather than omitted, so every surface entry has the key.
    if (surface.psnr) {
      json.float_value(*surface.psnr);
    } else {
      json.null_value();
    }
    json.key("thumbs");
    json.begin_inline_array();
    json.int_value(plan.numbers[i][0]);
    json.int_value(plan.numbers[i][1]);
    json.end_array();
    json.end_object();
    // Gives the stream a chance to pass its buffered text to the sink between entries, so the data
    // need not be held whole. A false result ends the write.
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();

  // The shared id list is written once, before the landblocks that refer to it by position.
  const std::vector<std::uint32_t> all = landblock_surface_ids(diff);
  json.key("landblock_surface_ids");
  std::string ids_text;
  tool::append_compact_ascending(ids_text, all);
  json.string_value(ids_text);
  json.key("landblocks");
  json.begin_array();
  for (const audit::LandblockDiff& landblock : diff.landblocks) {
    if (landblock.change == ChangeClass::Unchanged) continue;
    write_landblock(json, landblock, all);
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();
  json.key("warnings");
  json.begin_array();
  // "warnings" holds the budget refusal message when the diff carries one, and is an empty array
  // otherwise.
  if (diff.budget_refusal) json.string_value(*diff.budget_refusal);
  json.end_array();
  json.end_object();
  return stream.finish(";\n");
}

// Runs the same writer, with collect_text gathering the sink's pieces into one string.
std::string diff_data_script(const audit::WorldDiff& diff, const audit::DiffPaths& paths, const ThumbnailPlan& plan) {
  return audit::collect_text(
      [&](const audit::TextSink& sink) { return write_diff_data_script(diff, paths, plan, sink); });
}

}  // namespace quillfen::cmd
