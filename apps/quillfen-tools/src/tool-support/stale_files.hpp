// Removing what an earlier run left in a folder of a page: the files of its own kind
// that this run did not write. A DAT is never removed, whatever its name.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "tool-support/output_guard.hpp"

namespace quillfen::tool {

// Removes the regular files directly in `dir` whose name `stale` accepts, except a file
// that is one of the DATs of `worlds`. A folder that does not exist, or a file that cannot
// be removed, only leaves an unused file behind.
void remove_stale_files(const std::filesystem::path& dir, const std::function<bool(const std::string&)>& stale,
                        std::span<const DatPaths> worlds);

}  // namespace quillfen::tool
