// The input of the harnesses over a world: bytes 0-1 a landblock key (little-endian), then
// the two DATs as split_input splits them. The landblock harnesses take that landblock,
// the world harnesses every landblock of the cell DAT and that one more.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "support/memory_file.hpp"

namespace quillfen::fuzz {

struct LandblockWorld {
  std::uint16_t key = 0;
  dat::DatDatabase portal;
  dat::DatDatabase cell;
};

// Writes the two DATs into the memory files and opens them; nothing when the input is too
// short or a DAT does not open.
std::optional<LandblockWorld> open_landblock_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                                   MemoryFile& cell_file);

struct KeyedWorld {
  dat::DatDatabase portal;
  dat::DatDatabase cell;
  // Every landblock the cell DAT holds and the input's key, ascending and distinct.
  std::vector<std::uint16_t> keys;
};

// open_landblock_world, with every key the cell DAT holds beside the input's.
std::optional<KeyedWorld> open_keyed_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                           MemoryFile& cell_file);

}  // namespace quillfen::fuzz
