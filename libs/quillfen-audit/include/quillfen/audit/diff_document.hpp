// diff.json: a diff of two worlds for other programs to read. Its members:
//   format_version;
//   old, new: {portal_dat, cell_dat}, the paths as given;
//   counts: {files: {portal: {added, removed, changed, unchanged}, cell: {...}},
//            surfaces: {added, removed, changed, repacked, now-failing, fixed, unchanged},
//            landblocks: {added, removed, changed, unchanged}};
//   files: {portal: {added: [{id, type, size}], removed: [...],
//                    changed: [{id, type, old_size, new_size}],
//                    by_type: {TYPE: {added, removed, changed, unchanged, size_change}}},
//           cell: {...}};
//   surfaces: [{did, class, old, new, psnr}] for every surface that is not unchanged, where
//     old and new are the audit's records, {reason} for a side that fails, null for a side
//     that does not reach it; psnr is image_psnr, null where it has none;
//   landblocks: [{landblock, class, gained, lost, surfaces: {CLASS: [did...]},
//                 dominant_category: {old, new}}] for every landblock that is not unchanged:
//     gained and lost are the surfaces it reaches in one world only, surfaces the ones it
//     reaches in both, by class but unchanged, so that each of its surfaces is named once;
//   warnings: texts of what made the diff incomplete (a work budget that ran out).
// Ids are "0x%08X" strings and landblock keys "0x%04X"; every list is in ascending id or
// key; a size that cannot be read is null. The audit's writer and number rule, and a
// newline at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "quillfen/audit/world_documents.hpp"

namespace quillfen::audit {

// Raised whenever the document's members change in a way a reader would notice.
inline constexpr std::uint64_t kDiffFormatVersion = 1;

// The diff's file names in its output directory.
inline constexpr std::string_view kDiffDoc = "diff.json";
inline constexpr std::string_view kPatchNotesDoc = "diff.md";

// The two worlds as given.
struct DiffPaths {
  AuditedPaths old_world;
  AuditedPaths new_world;
};

// Writes the whole document to `sink` in pieces of about a megabyte, the long file lists
// built on `executor`; returns what the last call of the sink returned.
bool write_diff_doc(const WorldDiff& diff, const DiffPaths& paths, const TextSink& sink, Executor& executor);

std::string serialize_diff_doc(const WorldDiff& diff, const DiffPaths& paths);

}  // namespace quillfen::audit
