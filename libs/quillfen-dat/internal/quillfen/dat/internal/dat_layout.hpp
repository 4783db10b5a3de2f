// Where a DAT file keeps its header and how its directory nodes are laid out: what the
// database reads and the writer writes. Tests, benchmarks and corpus makers that craft
// files by hand reach it here; it is not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillfen/dat/database.hpp"

namespace quillfen::dat {

inline constexpr std::uint64_t kHeaderOffset = 0x140;
inline constexpr std::size_t kHeaderSize = 80;
inline constexpr std::size_t kNodeSize = 0x6B4;
inline constexpr std::size_t kBranchSlots = 62;
inline constexpr std::size_t kMaxNodeEntries = 61;
inline constexpr std::size_t kEntrySize = 24;
static_assert(kBranchSlots * 4 + 4 + kMaxNodeEntries * kEntrySize == kNodeSize);

// Limits of the directory walk, which the format itself leaves open.
// Real trees are a handful of levels deep (61 entries a node); 32 levels would hold more
// entries than any 32-bit id space, and keep a hostile tree from exhausting the stack.
inline constexpr std::size_t kMaxDirectoryDepth = 32;
static_assert(sizeof(DatFileEntry) == kEntrySize);

}  // namespace quillfen::dat
