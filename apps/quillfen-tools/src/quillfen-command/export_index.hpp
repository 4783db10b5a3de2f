// DIR/index.json of `quillfen export`: one entry per surface and texture exported or
// failed, each list ascending by id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillfen-command/export_pass.hpp"

namespace quillfen::cmd {

inline constexpr std::string_view kIndexDoc = "index.json";
// Raised whenever the index's members change in a way a reader would notice.
inline constexpr std::uint64_t kExportFormatVersion = 1;

// {"format_version", "surfaces": [...], "textures": [...]} with a final newline. A decoded
// surface: "did", "file" (relative to DIR, null without a PNG), "width", "height", the
// audit's members from "category" to "saturation", "solid", then "surface_texture",
// "texture" and "palette" (ids or null), and "reason" when it has no PNG. A texture: "id",
// "file", "width", "height" (and "reason" without a PNG). A failure: "did" or "id", and
// "reason".
std::string serialize_export_index(const ExportResult& result);

}  // namespace quillfen::cmd
