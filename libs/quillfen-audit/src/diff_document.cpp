// Serialising diff.json. The long lists (a cell DAT's files, each landblock's surfaces)
// can run to millions of entries when two unrelated worlds are compared: their elements
// are written in runs on all threads, a batch of runs at a time, and joined in order, and
// the text goes to the sink in pieces as it grows.
#include "quillfen/audit/diff_document.hpp"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <vector>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_stream.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::audit {
namespace {

// The two hexadecimal digits of every byte.
constexpr std::array<char, 512> kHexPairs = [] {
  // Each byte's digits sit at pairs[2 * byte] (high nibble) and pairs[2 * byte + 1] (low nibble):
  // byte 0x3C gives pairs[120] = '3' and pairs[121] = 'C'.
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHex[byte >> 4];
    pairs[2 * byte + 1] = kHex[byte & 0xF];
  }
  return pairs;
}();

// Two quotes, the "0x" prefix and eight hex digits: 1 + 2 + 8 + 1 = 12 characters.
constexpr std::size_t kQuotedIdSize = 12;

// "0x06000100" with its quotes into `out`, built by hand: a large diff writes tens of
// millions of them.
void put_quoted_id(char* out, std::uint32_t id) {
  out[0] = '"';
  out[1] = '0';
  out[2] = 'x';
  // Bytes go out most significant first (shifts 24, 16, 8, 0), so 0x06000100 writes "06", "00",
  // "01", "00" into positions 3 to 10.
  for (std::size_t b = 0; b < 4; ++b) {
    const std::size_t byte = (id >> (24 - 8 * b)) & 0xFF;
    out[3 + 2 * b] = kHexPairs[2 * byte];
    out[4 + 2 * b] = kHexPairs[2 * byte + 1];
  }
  out[11] = '"';
}

std::array<char, kQuotedIdSize> quoted_id(std::uint32_t id) {
  std::array<char, kQuotedIdSize> text{};
  put_quoted_id(text.data(), id);
  return text;
}

void write_id(JsonWriter& json, std::uint32_t id) {
  const auto text = quoted_id(id);
  json.raw_value(std::string_view(text.data(), text.size()));
}

// An inline array of ids, as begin_inline_array writes one, built in one piece: the
// landblocks of two unrelated worlds list tens of millions of ids.
void write_id_list(JsonWriter& json, std::string_view key, const std::vector<std::uint32_t>& ids) {
  json.key(key);
  constexpr std::size_t kSeparator = 2;  // ", "
  // Two brackets, 12 characters per id and a 2-character separator between ids. Three ids need 2 +
  // 3 * 14 - 2 = 42 characters, and an empty list needs 2, which gives "[]". The string starts as
  // spaces, so only the comma of each separator has to be written.
  std::string text(2 + ids.size() * (kQuotedIdSize + kSeparator) - (ids.empty() ? 0 : kSeparator), ' ');
  char* at = text.data();
  *at++ = '[';
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) {
      *at++ = ',';
      ++at;  // the space is there already
    }
    put_quoted_id(at, ids[i]);
    at += kQuotedIdSize;
  }
  *at = ']';
  json.raw_value(text);
}

void write_optional_size(JsonWriter& json, std::string_view key, const std::optional<std::uint64_t>& size) {
  json.key(key);
  if (size) {
    json.uint_value(*size);
  } else {
    json.null_value();
  }
}

void write_class_counts(JsonWriter& json, const ChangeCounts& counts) {
  json.begin_object();
  // Every class in kChangeClasses gets a key, including zero counts, so the object always has the
  // same keys.
  for (const ChangeClass change : kChangeClasses) {
    json.key(change_class_name(change));
    json.uint_value(counts.count(change));
  }
  json.end_object();
}

void write_counts(JsonWriter& json, const WorldDiff& diff) {
  json.key("counts");
  json.begin_object();
  json.key("files");
  json.begin_object();
  json.key("portal");
  write_class_counts(json, diff.portal_files.counts);
  json.key("cell");
  write_class_counts(json, diff.cell_files.counts);
  json.end_object();
  json.key("surfaces");
  json.begin_object();
  const SurfaceCounts surfaces = diff.surface_counts();
  for (const SurfaceClass change : kSurfaceClasses) {
    json.key(surface_class_name(change));
    json.uint_value(surfaces.count(change));
  }
  json.end_object();
  json.key("landblocks");
  write_class_counts(json, diff.landblock_counts());
  json.end_object();
}

// The ls type name without building a string for the known kinds.
void write_type(JsonWriter& json, dat::DatKind kind, std::uint32_t id) {
  json.key("type");
  const dat::RecordKind record = dat::record_kind(kind, id);
  // Known kinds take their fixed kind name; only an unknown kind has its name built from the id by
  // record_type_name.
  if (record == dat::RecordKind::Unknown) {
    json.string_value(dat::record_type_name(kind, id));
  } else {
    json.string_value(dat::record_kind_name(record));
  }
}

// Depth of a file entry: the root, "files", the DAT, the class's array.
constexpr std::size_t kFileEntryDepth = 4;

// Entries keep their order in files.listed and are picked by pointer, so nothing is copied. Each
// one weighs 1 in write_elements because it is a single inline object. A false result from
// write_elements is passed up, and the caller stops writing.
bool write_file_list(JsonStream& stream, const FileDiff& files, ChangeClass change, Executor& executor) {
  JsonWriter& json = stream.json();
  std::vector<const FileChange*> entries;
  for (const FileChange& file : files.listed) {
    if (file.change == change) entries.push_back(&file);
  }
  json.key(change_class_name(change));
  json.begin_array();
  const bool written = stream.write_elements(
      entries.size(), kFileEntryDepth, [](std::size_t) { return std::size_t{1}; },
      [&](JsonWriter& element, std::size_t i) {
        const FileChange& file = *entries[i];
        element.begin_inline_object();
        element.key("id");
        write_id(element, file.id);
        write_type(element, files.dat, file.id);
        // Changed files carry both sizes. Added files report only their new size and Removed files
        // only their old one. A size is null when it is absent from the FileChange.
        if (change == ChangeClass::Changed) {
          write_optional_size(element, "old_size", file.old_size);
          write_optional_size(element, "new_size", file.new_size);
        } else {
          write_optional_size(element, "size", change == ChangeClass::Added ? file.new_size : file.old_size);
        }
        element.end_object();
      },
      executor);
  json.end_array();
  return written;
}

bool write_files(JsonStream& stream, const FileDiff& files, Executor& executor) {
  JsonWriter& json = stream.json();
  json.key(dat::dat_name(files.dat));
  json.begin_object();
  // The three lists are written in a fixed order as keys of the DAT's object. The first refused
  // list ends the whole document write.
  for (const ChangeClass change : {ChangeClass::Added, ChangeClass::Removed, ChangeClass::Changed}) {
    if (!write_file_list(stream, files, change, executor)) return false;
  }
  json.key("by_type");
  json.begin_object();
  for (const FileTypeTotals& totals : files.by_type) {
    json.key(totals.type);
    json.begin_object();
    for (const ChangeClass change : kChangeClasses) {
      json.key(change_class_name(change));
      json.uint_value(totals.counts.count(change));
    }
    json.key("size_change");
    json.int_value(totals.size_change);
    json.end_object();
  }
  json.end_object();
  json.end_object();
  // One flush check follows the whole DAT object, because by_type holds one entry per record type
  // and stays small, unlike the file lists above it.
  return stream.flush_if_full();
}

void write_side(JsonWriter& json, std::string_view key, const std::optional<SurfaceOutcome>& side) {
  json.key(key);
  if (!side) {
    json.null_value();
    return;
  }
  json.begin_object();
  // A side that was audited writes its audit members. A side whose audit failed writes only its
  // reason, and a missing side is null.
  if (side->audit) {
    write_surface_members(json, *side->audit);
  } else {
    json.key("reason");
    json.string_value(side->failure);
  }
  json.end_object();
}

void write_surface(JsonWriter& json, const SurfaceDiff& surface) {
  json.begin_object();
  json.key("did");
  write_id(json, surface.id);
  json.key("class");
  json.string_value(surface_class_name(surface.change));
  write_side(json, "old", surface.old_side);
  write_side(json, "new", surface.new_side);
  json.key("psnr");
  // psnr is null whenever the diff holds no value, for example when one side is absent or failed.
  if (surface.psnr) {
    json.float_value(*surface.psnr);
  } else {
    json.null_value();
  }
  json.end_object();
}

void write_dominant(JsonWriter& json, std::string_view key, const std::optional<SurfaceCategory>& category) {
  json.key(key);
  if (category) {
    json.string_value(dat::surface_classify::display_name(*category));
  } else {
    json.null_value();
  }
}

void write_landblock(JsonWriter& json, const LandblockDiff& landblock) {
  json.begin_object();
  json.key("landblock");
  json.string_value(key_text(landblock.key));
  json.key("class");
  json.string_value(change_class_name(landblock.change));
  write_id_list(json, "gained", landblock.gained);
  write_id_list(json, "lost", landblock.lost);
  json.key("surfaces");
  json.begin_object();
  for (const SurfaceClass change : kSurfaceClasses) {
    // Unchanged surfaces are left out of each landblock. Each other class indexes
    // landblock.surfaces by the enum's value.
    if (change == SurfaceClass::Unchanged) continue;
    write_id_list(json, surface_class_name(change), landblock.surfaces[static_cast<std::size_t>(change)]);
  }
  json.end_object();
  json.key("dominant_category");
  json.begin_object();
  write_dominant(json, "old", landblock.old_dominant);
  write_dominant(json, "new", landblock.new_dominant);
  json.end_object();
  json.end_object();
}

// This counts every id that write_landblock lists for the landblock, and that count is its weight
// in write_elements, so a landblock with millions of ids is not weighed the same as one with a
// few.
std::size_t landblock_weight(const LandblockDiff& landblock) {
  std::size_t ids = landblock.gained.size() + landblock.lost.size();
  for (const auto& list : landblock.surfaces) ids += list.size();
  return ids;
}

void write_paths(JsonWriter& json, std::string_view key, const AuditedPaths& paths) {
  json.key(key);
  json.begin_object();
  json.key("portal_dat");
  json.string_value(paths.portal_dat.native());
  json.key("cell_dat");
  json.string_value(paths.cell_dat.native());
  json.end_object();
}

}  // namespace

// Sections are written in a fixed order: version, paths, counts, files, surfaces, landblocks,
// warnings. Any refused write returns false at once and leaves the document unfinished; otherwise
// the result is that of finish.
bool write_diff_doc(const WorldDiff& diff, const DiffPaths& paths, const TextSink& sink, Executor& executor) {
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  json.key("format_version");
  json.uint_value(kDiffFormatVersion);
  write_paths(json, "old", paths.old_world);
  write_paths(json, "new", paths.new_world);
  write_counts(json, diff);

  json.key("files");
  json.begin_object();
  if (!write_files(stream, diff.portal_files, executor)) return false;
  if (!write_files(stream, diff.cell_files, executor)) return false;
  json.end_object();

  json.key("surfaces");
  json.begin_array();
  // Only surfaces that changed in some way are written. A flush check follows each one, so the
  // buffered text stays near one surface's size past the threshold.
  for (const SurfaceDiff& surface : diff.surfaces) {
    if (surface.change == SurfaceClass::Unchanged) continue;
    write_surface(json, surface);
    if (!stream.flush_if_full()) return false;
  }
  json.end_array();

  // Unchanged landblocks are dropped before writing, so the indices that write_elements hands to
  // both callbacks refer to this filtered list.
  std::vector<const LandblockDiff*> landblocks;
  for (const LandblockDiff& landblock : diff.landblocks) {
    if (landblock.change != ChangeClass::Unchanged) landblocks.push_back(&landblock);
  }
  json.key("landblocks");
  json.begin_array();
  // The landblock elements sit inside the root object and its "landblocks" array, which is two
  // levels, against four for a file entry.
  constexpr std::size_t kLandblockDepth = 2;  // the root, the array
  if (!stream.write_elements(
          landblocks.size(), kLandblockDepth, [&](std::size_t i) { return landblock_weight(*landblocks[i]); },
          [&](JsonWriter& element, std::size_t i) { write_landblock(element, *landblocks[i]); }, executor)) {
    return false;
  }
  json.end_array();

  json.key("warnings");
  json.begin_array();
  // The array holds at most one entry, the budget refusal, and it is empty when the diff has none.
  if (diff.budget_refusal) json.string_value(*diff.budget_refusal);
  json.end_array();
  json.end_object();
  return stream.finish();
}

std::string serialize_diff_doc(const WorldDiff& diff, const DiffPaths& paths) {
  // A serial executor writes the elements in order on this thread, and collect_text gathers every
  // piece the sink receives into one string.
  SerialExecutor serial;
  return collect_text([&](const TextSink& sink) { return write_diff_doc(diff, paths, sink, serial); });
}

}  // namespace quillfen::audit
