// The DATs are never written: an output path that names one of them (the same path, a
// link to it) would truncate it, so such a write is refused before the file is opened.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "tool-support/run_error.hpp"

namespace quillfen::tool {

struct DatPaths {
  std::filesystem::path portal_dat;
  std::filesystem::path cell_dat;
};

// "refusing to write {output}: it is the DAT file {dat}" when `output` is one of the DATs.
std::expected<void, RunError> refuse_dat_as_output(const DatPaths& dats, const std::filesystem::path& output);

// The same check for a run that writes thousands of outputs: the DATs are looked up once,
// and each output costs one stat.
class DatOutputGuard {
 public:
  explicit DatOutputGuard(DatPaths dats);
  std::expected<void, RunError> refuse(const std::filesystem::path& output) const;

 private:
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::filesystem::path path;
  };
  std::vector<Identity> identities_;  // of the DATs that exist
};

}  // namespace quillfen::tool
