// The diff page's files built into the program (see cmake/EmbedFiles.cmake): the world
// report's style sheet and helpers from apps/quillfen-tools/report/, and the page itself,
// its own style and scripts, from apps/quillfen-tools/diff-report/.
#pragma once

#include <span>

#include "tool-support/embedded_file.hpp"

namespace quillfen::cmd {

using tool::EmbeddedFile;

// Every file of the page, named by its path in the page's folder.
std::span<const EmbeddedFile> diff_page_assets();

}  // namespace quillfen::cmd
