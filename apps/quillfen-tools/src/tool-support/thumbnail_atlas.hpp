// A page's thumbnails packed into atlas images: the browser loads a dozen PNG files
// instead of twelve thousand, and only those that the shown thumbnails fall in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "quillfen/audit/json_writer.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/rgb_image.hpp"
#include "tool-support/thumbnail.hpp"

namespace quillfen::tool {

// 32 x 32 thumbnails an atlas: 1600 x 1600 pixels, a few megabytes to decode, so a view
// that shows a few surfaces does not pay for the whole world's.
inline constexpr std::uint32_t kAtlasColumns = 32;
inline constexpr std::uint32_t kAtlasRows = 32;
inline constexpr std::size_t kThumbnailsPerAtlas = std::size_t{kAtlasColumns} * kAtlasRows;

// Each thumbnail sits in a cell with a one-pixel border that repeats its edge pixels: a
// browser that enlarges part of an atlas samples a little beyond the part's edge, which
// would otherwise show a line of the neighbouring thumbnail.
inline constexpr std::uint32_t kAtlasGutter = 1;
inline constexpr std::uint32_t kAtlasCell = kThumbnailEdge + 2 * kAtlasGutter;

// Where thumbnail number `n` lies (the world report counts the decoded surfaces in id order).
struct AtlasPlace {
  std::size_t atlas = 0;
  std::uint32_t column = 0;
  std::uint32_t row = 0;

  bool operator==(const AtlasPlace&) const = default;
};
AtlasPlace atlas_place(std::size_t n);

std::size_t atlas_count(std::size_t thumbnails);

// "thumbs/atlas-000.png", relative to the page's folder.
std::string atlas_path(std::size_t atlas);

// The pixels of atlas `atlas` holding `thumbnails` (all of them, in order; null for one
// that is missing, drawn in the margin colour). The last atlas has only the rows it
// needs; its unused cells are in the margin colour too.
RgbImage draw_atlas(std::span<const Thumbnail* const> thumbnails, std::size_t atlas);

// The layout a page's script needs to find thumbnail n of `count` in the atlases, as the
// member "thumbnails": edge, cell, gutter, columns, per_atlas, margin and the atlas paths.
void write_atlas_layout(audit::JsonWriter& json, std::size_t count);

// Removes the atlases numbered `count` and beyond from `thumbs_dir`, which an earlier run
// with more thumbnails left behind. Anything else in the folder is left alone, and so is
// one of the DATs of `worlds`, whatever its name; a failure to remove one only leaves an unused file.
void remove_stale_atlases(const std::filesystem::path& thumbs_dir, std::size_t count, std::span<const DatPaths> worlds);

}  // namespace quillfen::tool
