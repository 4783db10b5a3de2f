// DIR/index.json of `quillfen export`: one entry per surface and texture exported or
// failed, each list ascending by id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillfen-command/export_pass.hpp"
#include "quillfen-command/export_scenes.hpp"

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
//
// With models or scenes asked for, "models" and/or "scenes" follow: per file its "id" (or
// "landblock", "0xA9B4"), "file" (null when the model could not be read, with "reason"),
// "triangles" and "vertices" as drawn, "materials", "area_by_category" (square metres by
// category name, "failed" for surfaces that did not decode) and "warnings" ({"id",
// "message"} each). Without them the index is as it always was.
std::string serialize_export_index(const ExportResult& result, const SceneExportResult* scenes = nullptr);

}  // namespace quillfen::cmd
