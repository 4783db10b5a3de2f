// What a database can do that only the project's tests and tools may ask of it: read a
// block chain by its offset, outside the directory and the work budget. Not installed.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/error.hpp"

namespace quillfen::dat {

struct DatDatabaseInternals {
  // Exactly `size` bytes of the block chain starting at `offset` (outside the budget).
  static std::expected<std::vector<std::uint8_t>, DatError> read_file_data(const DatDatabase& db,
                                                                           std::uint32_t offset,
                                                                           std::uint32_t size);
};

}  // namespace quillfen::dat
