#include "tool-support/stale_files.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace quillfen::tool {

void remove_stale_files(const std::filesystem::path& dir, const std::function<bool(const std::string&)>& stale,
                        std::span<const DatPaths> worlds) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (auto it = std::filesystem::directory_iterator(dir, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code status;
    if (it->is_regular_file(status) && stale(it->path().filename().string())) found.push_back(it->path());
  }
  for (const auto& path : found) {
    // A DAT given by a path inside the report (or linked into it) is read, never removed.
    const bool is_a_dat = std::ranges::any_of(worlds, [&path](const DatPaths& dats) {
      return !refuse_dat_as_output(dats, path);
    });
    if (!is_a_dat) std::filesystem::remove(path, error);
  }
}

}  // namespace quillfen::tool
