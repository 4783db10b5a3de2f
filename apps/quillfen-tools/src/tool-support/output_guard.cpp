// The check an output makes before it is created.
#include "tool-support/output_guard.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <system_error>

namespace quillfen::tool {

std::expected<void, RunError> refuse_dat_as_output(const DatPaths& dats, const std::filesystem::path& output) {
  for (const auto* dat : {&dats.portal_dat, &dats.cell_dat}) {
    // With the error_code form, a path that is missing or cannot be read compares as not
    // equivalent, so an output not yet created passes.
    std::error_code ignored;
    // equivalent compares file identities, not spellings, so a symlink or hard link to a DAT is
    // caught too.
    if (std::filesystem::equivalent(output, *dat, ignored)) {
      return std::unexpected(
          RunError{fmt::format("refusing to write {}: it is the DAT file {}", output.native(), dat->native()), {}});
    }
  }
  return {};
}

// Each DAT is stat'd once here; a DAT that cannot be stat'd is left out and so is never matched.
DatOutputGuard::DatOutputGuard(DatPaths dats) {
  for (auto* dat : {&dats.portal_dat, &dats.cell_dat}) {
    struct stat info {};
    if (::stat(dat->c_str(), &info) == 0) identities_.push_back({info.st_dev, info.st_ino, std::move(*dat)});
  }
}

std::expected<void, RunError> DatOutputGuard::refuse(const std::filesystem::path& output) const {
  struct stat info {};
  // No known DAT, or an output that does not exist yet, leaves nothing to refuse.
  if (identities_.empty() || ::stat(output.c_str(), &info) != 0) return {};
  for (const Identity& dat : identities_) {
    // The same device and inode is the same file, however its path reaches it.
    if (dat.device == info.st_dev && dat.inode == info.st_ino) {
      return std::unexpected(
          RunError{fmt::format("refusing to write {}: it is the DAT file {}", output.native(), dat.path.native()), {}});
    }
  }
  return {};
}

}  // namespace quillfen::tool
