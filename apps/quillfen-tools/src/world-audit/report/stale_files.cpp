#include "world-audit/report/stale_files.hpp"

#include <system_error>
#include <vector>

namespace quillfen::world {

void remove_stale_files(const std::filesystem::path& dir, const std::function<bool(const std::string&)>& stale,
                        const tool::DatPaths& dats) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (auto it = std::filesystem::directory_iterator(dir, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code status;
    if (it->is_regular_file(status) && stale(it->path().filename().string())) found.push_back(it->path());
  }
  for (const auto& path : found) {
    // A DAT given by a path inside the report (or linked into it) is read, never removed.
    if (!tool::refuse_dat_as_output(dats, path)) continue;
    std::filesystem::remove(path, error);
  }
}

}  // namespace quillfen::world
