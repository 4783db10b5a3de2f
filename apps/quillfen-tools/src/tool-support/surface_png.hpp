// A decoded surface as a PNG file: the exact RGBA image the audit measures, 8-bit with its
// alpha, and tEXt chunks that name the surface, its category and the records it came from.
// `quillfen export` and the world audit's report write surfaces this one way.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/dat/image.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::tool {

struct SurfacePngInfo {
  std::uint32_t surface_id = 0;
  audit::SurfaceCategory category = audit::SurfaceCategory::Generic;
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<std::uint32_t> texture_id;
  std::optional<std::uint32_t> palette_id;
};

// The text chunks, in order: "Surface", "Category", "SurfaceTexture", "Texture", "Palette";
// ids as "0x%08X", an absent record as "none".
std::vector<PngText> surface_png_text(const SurfacePngInfo& info);

// Writes `image` (width and height at least 1) to `path` as one output.
std::expected<void, RunError> write_surface_png(const std::filesystem::path& path, const dat::RgbaImage& image,
                                                const SurfacePngInfo& info, PngEffort effort = PngEffort::Default);

}  // namespace quillfen::tool
