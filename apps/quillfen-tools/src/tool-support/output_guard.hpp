// The DATs are never written: an output path that names one of them (the same path, a
// link to it) would truncate it, so such a write is refused before the file is opened.
#pragma once

#include <expected>
#include <filesystem>

#include "tool-support/run_error.hpp"

namespace quillfen::tool {

struct DatPaths {
  std::filesystem::path portal_dat;
  std::filesystem::path cell_dat;
};

// "refusing to write {output}: it is the DAT file {dat}" when `output` is one of the DATs.
std::expected<void, RunError> refuse_dat_as_output(const DatPaths& dats, const std::filesystem::path& output);

}  // namespace quillfen::tool
