// diff.md: the patch notes of a diff, for a person. The totals of the three levels come
// first; then the landblocks whose dominant material changed, the surfaces whose category
// changed, the surfaces added and removed, and the surfaces now failing or fixed, each
// with its id and a short reason. A long list stops after its first entries with "and N
// more" and a pointer to diff.json, which lists them all.
#pragma once

#include <cstddef>
#include <string>

#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/world_diff.hpp"

namespace quillfen::audit {

// The entries a list of the notes shows before it points to diff.json.
inline constexpr std::size_t kPatchNotesListCap = 25;

// The notes in Markdown, ending with a newline.
std::string patch_notes(const WorldDiff& diff, const DiffPaths& paths, std::size_t list_cap = kPatchNotesListCap);

}  // namespace quillfen::audit
