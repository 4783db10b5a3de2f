// The input of the world harnesses: bytes 0-1 one more landblock key (little-endian), then
// the two DATs as split_input splits them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "support/memory_file.hpp"

namespace quillfen::fuzz {

struct KeyedWorld {
  dat::DatDatabase portal;
  dat::DatDatabase cell;
  // Every landblock the cell DAT holds and the input's key, ascending and distinct.
  std::vector<std::uint16_t> keys;
};

// Writes the two DATs into the memory files and opens them; nothing when the input is too
// short or a DAT does not open.
std::optional<KeyedWorld> open_keyed_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                           MemoryFile& cell_file);

}  // namespace quillfen::fuzz
