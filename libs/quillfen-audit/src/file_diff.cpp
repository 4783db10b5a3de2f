// The file comparison walks both sorted indexes at once. The id space is cut into slices
// of a bounded number of stored bytes; each slice's old files are read into memory as
// they are stored, then its new files are read and compared with them as they come, so a
// slice is the most a worker holds, and the slices' results are joined in id order.
#include "quillfen/audit/file_diff.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "quillfen/dat/ids.hpp"

namespace quillfen::audit {
namespace {

using dat::DatDatabase;
using dat::DatFileEntry;

// A slice holds at most this many stored bytes (or one larger file) and this many files:
// a few milliseconds of reading, and a few megabytes a worker.
constexpr std::uint64_t kSliceBytes = std::uint64_t{4} << 20;
constexpr std::size_t kSliceFiles = 4096;

struct Slice {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

std::vector<Slice> slices_of(std::span<const DatFileEntry> old_entries, std::span<const DatFileEntry> new_entries) {
  std::vector<Slice> slices;
  std::size_t i = 0;
  std::size_t j = 0;
  std::uint64_t bytes = 0;
  std::size_t files = 0;
  while (i < old_entries.size() || j < new_entries.size()) {
    std::uint32_t id = 0;
    std::uint64_t size = 0;
    if (j == new_entries.size() || (i < old_entries.size() && old_entries[i].id < new_entries[j].id)) {
      id = old_entries[i].id;
      size = old_entries[i++].size;
    } else if (i == old_entries.size() || new_entries[j].id < old_entries[i].id) {
      id = new_entries[j].id;
      size = new_entries[j++].size;
    } else {
      id = old_entries[i].id;
      size = std::uint64_t{old_entries[i++].size} + new_entries[j++].size;
    }
    if (files == 0) slices.push_back({id, id});
    slices.back().last = id;
    bytes += size;
    if (++files == kSliceFiles || bytes >= kSliceBytes) {
      files = 0;
      bytes = 0;
    }
  }
  return slices;
}

// Totals are gathered by a key that stands for the type name: the record kind, and for
// an id of no known kind its top byte, which names it ("unknown-0D").
std::uint16_t type_key(dat::DatKind kind, std::uint32_t id) {
  const dat::RecordKind record = dat::record_kind(kind, id);
  const std::uint16_t byte = record == dat::RecordKind::Unknown ? dat::ids::type_byte(id) : 0;
  return static_cast<std::uint16_t>((static_cast<std::uint16_t>(record) << 8) | byte);
}

struct TypeTally {
  std::uint32_t example_id = 0;  // any id of the type, to name it
  ChangeCounts counts;
  std::int64_t size_change = 0;
};

struct SliceResult {
  ChangeCounts counts;
  std::vector<FileChange> listed;
  std::map<std::uint16_t, TypeTally> types;
};

std::optional<std::uint64_t> size_of(const DatDatabase::FileResult& file) {
  if (!file) return std::nullopt;
  return file->size();
}

bool same_contents(const DatDatabase::FileResult& a, const DatDatabase::FileResult& b) {
  if (a && b) return *a == *b;
  if (!a && !b) return a.error().message() == b.error().message();
  return false;
}

std::int64_t signed_size(const std::optional<std::uint64_t>& size) {
  return size ? static_cast<std::int64_t>(std::min<std::uint64_t>(*size, INT64_MAX)) : 0;
}

class SliceTally {
 public:
  explicit SliceTally(dat::DatKind kind) : kind_(kind) {}

  void file(std::uint32_t id, ChangeClass change, std::optional<std::uint64_t> old_size,
            std::optional<std::uint64_t> new_size) {
    result_.counts.add(change);
    TypeTally& tally = result_.types[type_key(kind_, id)];
    tally.example_id = id;
    tally.counts.add(change);
    if (change == ChangeClass::Unchanged) return;
    tally.size_change += signed_size(new_size) - signed_size(old_size);
    result_.listed.push_back({id, change, old_size, new_size});
  }

  SliceResult take() { return std::move(result_); }

 private:
  dat::DatKind kind_;
  SliceResult result_;
};

// Files are read as they are stored: two stored as the same bytes with the same flags
// have the same contents, so only a file that differs, or that one side lacks, is
// expanded (for its size) when it is compressed.
SliceResult compare_slice(const DatDatabase& old_dat, const DatDatabase& new_dat, dat::DatKind kind, Slice slice) {
  using Form = DatDatabase::FileForm;
  SliceTally tally(kind);
  struct Stored {
    const DatFileEntry* entry;
    DatDatabase::FileResult bytes;
  };
  std::vector<Stored> old_files;
  const auto old_entries = old_dat.files().range(slice.first, slice.last);
  old_files.reserve(old_entries.size());
  old_dat.get_files(
      old_entries,
      [&old_files](const DatFileEntry& entry, DatDatabase::FileResult&& file) {
        old_files.push_back({&entry, std::move(file)});
      },
      Form::Stored);
  const auto contents = [](const DatDatabase& dat, const DatFileEntry& entry, DatDatabase::FileResult&& stored) {
    return stored ? dat.contents_of(entry, std::move(*stored)) : std::move(stored);
  };
  std::size_t at = 0;
  const auto removed = [&] {
    Stored& file = old_files[at++];
    tally.file(file.entry->id, ChangeClass::Removed, size_of(contents(old_dat, *file.entry, std::move(file.bytes))),
               std::nullopt);
    file.bytes = {};
  };
  new_dat.get_files(
      new_dat.files().range(slice.first, slice.last),
      [&](const DatFileEntry& entry, DatDatabase::FileResult&& file) {
        while (at < old_files.size() && old_files[at].entry->id < entry.id) removed();
        if (at == old_files.size() || old_files[at].entry->id != entry.id) {
          tally.file(entry.id, ChangeClass::Added, std::nullopt, size_of(contents(new_dat, entry, std::move(file))));
          return;
        }
        Stored& old_file = old_files[at++];
        if (old_file.bytes && file && old_file.entry->is_compressed() == entry.is_compressed() &&
            *old_file.bytes == *file) {
          tally.file(entry.id, ChangeClass::Unchanged, std::nullopt, std::nullopt);
        } else {
          const auto before = contents(old_dat, *old_file.entry, std::move(old_file.bytes));
          const auto after = contents(new_dat, entry, std::move(file));
          const ChangeClass change = same_contents(before, after) ? ChangeClass::Unchanged : ChangeClass::Changed;
          tally.file(entry.id, change, size_of(before), size_of(after));
        }
        old_file.bytes = {};
      },
      Form::Stored);
  while (at < old_files.size()) removed();
  return tally.take();
}

}  // namespace

bool FileDiff::differs(std::uint32_t id) const { return differs_in(id, id); }

bool FileDiff::differs_in(std::uint32_t first, std::uint32_t last) const {
  const auto found =
      std::lower_bound(listed.begin(), listed.end(), first, [](const FileChange& c, std::uint32_t id) { return c.id < id; });
  return found != listed.end() && found->id <= last;
}

FileDiff diff_files(const DatDatabase& old_dat, const DatDatabase& new_dat, dat::DatKind kind, Executor& executor) {
  const std::vector<Slice> slices = slices_of(old_dat.files().entries(), new_dat.files().entries());
  std::vector<SliceResult> results(slices.size());
  executor.for_each(slices.size(),
                    [&](std::size_t s) { results[s] = compare_slice(old_dat, new_dat, kind, slices[s]); });

  FileDiff diff;
  diff.dat = kind;
  std::size_t listed = 0;
  for (const SliceResult& result : results) listed += result.listed.size();
  diff.listed.reserve(listed);
  std::map<std::uint16_t, TypeTally> types;
  for (SliceResult& result : results) {
    diff.counts += result.counts;
    diff.listed.insert(diff.listed.end(), result.listed.begin(), result.listed.end());
    result.listed = {};
    for (const auto& [key, tally] : result.types) {
      TypeTally& total = types[key];
      total.example_id = tally.example_id;
      total.counts += tally.counts;
      total.size_change += tally.size_change;
    }
  }
  for (const auto& [key, tally] : types) {
    diff.by_type.push_back({dat::record_type_name(kind, tally.example_id), tally.counts, tally.size_change});
  }
  std::sort(diff.by_type.begin(), diff.by_type.end(),
            [](const FileTypeTotals& a, const FileTypeTotals& b) { return a.type < b.type; });
  return diff;
}

}  // namespace quillfen::audit
