// A DAT stored again with 4-byte blocks, where every block before a chain's last is only a
// link and the last block holds all of the chain's bytes: the layout that readers must
// follow link by link, written from a DAT of any block size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillfen::testing {

// The same header, the same directory tree (node for node, entry for entry) and the same
// stored bytes of every file (compressed ones stay compressed) as `image`, with 4-byte
// blocks. Chain by chain, in the order they are written, 0 to 3 link-only blocks come
// before the last block; every third chain has its last block before its first. Throws
// when `image` does not read.
std::vector<std::uint8_t> with_four_byte_blocks(std::span<const std::uint8_t> image);

}  // namespace quillfen::testing
