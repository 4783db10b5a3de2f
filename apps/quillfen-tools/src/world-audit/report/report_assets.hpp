// The report's page, style sheet and scripts, built into the program from
// apps/quillfen-tools/report/ (see cmake/EmbedFiles.cmake) so that an installed binary
// needs no files beside it.
#pragma once

#include <span>

#include "tool-support/embedded_file.hpp"

namespace quillfen::world {

using tool::EmbeddedFile;

// Every file of the report's source folder, in the order CMake lists them.
std::span<const EmbeddedFile> report_assets();

}  // namespace quillfen::world
