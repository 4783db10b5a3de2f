// A file built into a program (see cmake/EmbedFiles.cmake): the pages the programs write
// carry their style sheets and scripts, so an installed binary needs no files beside it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillfen::tool {

struct EmbeddedFile {
  std::string_view path;  // relative to the page's folder, '/' separated
  std::span<const std::uint8_t> bytes;
};

}  // namespace quillfen::tool
