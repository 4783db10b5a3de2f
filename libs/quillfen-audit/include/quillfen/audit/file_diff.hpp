// Two versions of one DAT compared file by file. Every id is added, removed, changed (the
// bytes get_file returns differ) or unchanged; where a file lies, the block size and
// whether it is stored compressed do not count, only its contents. A file that cannot be
// read on a side compares by its error: the same error on both sides is no change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/audit/diff_classes.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::audit {

// One file that differs.
struct FileChange {
  std::uint32_t id = 0;
  ChangeClass change = ChangeClass::Changed;  // never Unchanged
  // The length of the file's contents on each side; absent on the side that lacks the
  // file and where it cannot be read.
  std::optional<std::uint64_t> old_size;
  std::optional<std::uint64_t> new_size;

  bool operator==(const FileChange&) const = default;
};

// The files of one record type (dat::record_type_name) in each class, and by how many
// bytes their contents grew: the new less the old size of each changed file, plus the
// size of each added file, less the size of each removed one; a side that cannot be read
// counts 0.
struct FileTypeTotals {
  std::string type;
  ChangeCounts counts;
  std::int64_t size_change = 0;

  bool operator==(const FileTypeTotals&) const = default;
};

struct FileDiff {
  dat::DatKind dat = dat::DatKind::Portal;
  ChangeCounts counts;
  std::vector<FileChange> listed;       // every file that is not unchanged, ascending by id
  std::vector<FileTypeTotals> by_type;  // ascending by type name

  // Whether file `id` has other contents in the new DAT than in the old: false for an
  // unchanged file and for an id that neither DAT holds.
  bool differs(std::uint32_t id) const;
  // Whether any file with an id in [first, last] differs.
  bool differs_in(std::uint32_t first, std::uint32_t last) const;

  bool operator==(const FileDiff&) const = default;
};

// Compares every file of `old_dat` and `new_dat`, both read whole once, in slices of the
// id space spread over `executor`; the result does not depend on its threads.
FileDiff diff_files(const dat::DatDatabase& old_dat, const dat::DatDatabase& new_dat, dat::DatKind kind,
                    Executor& executor);

}  // namespace quillfen::audit
