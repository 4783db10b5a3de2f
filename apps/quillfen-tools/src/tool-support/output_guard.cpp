// The check an output makes before it is created.
#include "tool-support/output_guard.hpp"

#include <fmt/format.h>

#include <system_error>

namespace quillfen::tool {

std::expected<void, RunError> refuse_dat_as_output(const DatPaths& dats, const std::filesystem::path& output) {
  for (const auto* dat : {&dats.portal_dat, &dats.cell_dat}) {
    std::error_code ignored;
    if (std::filesystem::equivalent(output, *dat, ignored)) {
      return std::unexpected(
          RunError{fmt::format("refusing to write {}: it is the DAT file {}", output.native(), dat->native()), {}});
    }
  }
  return {};
}

}  // namespace quillfen::tool
