// Packing thumbnails into atlases, each in a cell with a gutter of repeated edge pixels.
#include "tool-support/thumbnail_atlas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tool-support/stale_files.hpp"

namespace quillfen::tool {

// The index within its atlas is n % kThumbnailsPerAtlas, laid out row by row: column is that index
// % kAtlasColumns and row is that index / kAtlasColumns.
AtlasPlace atlas_place(std::size_t n) {
  const std::size_t within = n % kThumbnailsPerAtlas;
  return {n / kThumbnailsPerAtlas, static_cast<std::uint32_t>(within % kAtlasColumns),
          static_cast<std::uint32_t>(within / kAtlasColumns)};
}

// Rounds up: no thumbnails need no atlas, and one more than a full atlas needs two.
std::size_t atlas_count(std::size_t thumbnails) {
  return (thumbnails + kThumbnailsPerAtlas - 1) / kThumbnailsPerAtlas;
}

// At least three digits, so atlas 7 is thumbs/atlas-007.png and atlas 1000 takes four.
std::string atlas_path(std::size_t atlas) { return fmt::format("thumbs/atlas-{:03}.png", atlas); }

namespace {

// Copies the thumbnail into its cell at (x0, y0) with each edge pixel repeated once outward.
void place(RgbImage& image, const Thumbnail& thumbnail, std::size_t x0, std::size_t y0) {
  constexpr std::size_t kEdge = kThumbnailEdge;
  // Cell row 0 copies source row 0, and cell row y otherwise copies source row y - kAtlasGutter,
  // clamped to the last row, so the rows past each edge repeat that edge; columns are taken the
  // same way.
  for (std::size_t y = 0; y < kAtlasCell; ++y) {
    const std::size_t from_y = std::min(kEdge - 1, y == 0 ? 0 : y - kAtlasGutter);
    for (std::size_t x = 0; x < kAtlasCell; ++x) {
      const std::size_t from_x = std::min(kEdge - 1, x == 0 ? 0 : x - kAtlasGutter);
      std::memcpy(image.rgb.data() + ((y0 + y) * image.width + x0 + x) * 3, thumbnail.data() + (from_y * kEdge + from_x) * 3,
                  3);
    }
  }
}

// The number of an atlas file name ("atlas-012.png" is 12), or none for another name.
std::optional<std::size_t> atlas_number(const std::string& name) {
  constexpr std::string_view kPrefix = "atlas-";
  constexpr std::string_view kSuffix = ".png";
  // Something must lie between the prefix and the suffix: "atlas-.png" is refused.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  std::size_t number = 0;
  // from_chars must consume every character, so "atlas-12a.png" and "atlas--1.png" give none,
  // while "atlas-5.png" gives 5 although atlas_path writes three digits.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

RgbImage draw_atlas(std::span<const Thumbnail* const> thumbnails, std::size_t atlas) {
  const std::size_t first = atlas * kThumbnailsPerAtlas;
  // An atlas past the last thumbnail gets count 0 and is drawn as a single row of margin colour.
  const std::size_t count = first < thumbnails.size() ? std::min(kThumbnailsPerAtlas, thumbnails.size() - first) : 0;
  // Only as many rows as its thumbnails fill, so the last atlas can be shorter than the others.
  const auto rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, (count + kAtlasColumns - 1) / kAtlasColumns));

  RgbImage image = RgbImage::filled(kAtlasColumns * kAtlasCell, rows * kAtlasCell, kThumbnailMargin);
  for (std::size_t i = 0; i < count; ++i) {
    const Thumbnail* thumbnail = thumbnails[first + i];
    // A null thumbnail leaves its cell in the margin colour.
    if (thumbnail == nullptr) continue;
    // first + i lies in this atlas, so atlas_place of the overall index gives its cell here.
    const AtlasPlace at = atlas_place(first + i);
    place(image, *thumbnail, std::size_t{at.column} * kAtlasCell, std::size_t{at.row} * kAtlasCell);
  }
  return image;
}

// Begins with a key, so it must be called inside an open JSON object; the atlases it lists are
// atlas_path of each atlas atlas_count gives for `count`.
void write_atlas_layout(audit::JsonWriter& json, std::size_t count) {
  json.key("thumbnails");
  json.begin_object();
  json.key("edge");
  json.uint_value(kThumbnailEdge);
  json.key("cell");
  json.uint_value(kAtlasCell);
  json.key("gutter");
  json.uint_value(kAtlasGutter);
  json.key("columns");
  json.uint_value(kAtlasColumns);
  json.key("per_atlas");
  json.uint_value(kThumbnailsPerAtlas);
  json.key("margin");
  json.string_value(css_colour(kThumbnailMargin));
  json.key("atlases");
  json.begin_inline_array();
  for (std::size_t atlas = 0; atlas < atlas_count(count); ++atlas) json.string_value(atlas_path(atlas));
  json.end_array();
  json.end_object();
}

// Files named like atlases whose number is `count` or more are removed through remove_stale_files,
// which spares any DAT of `worlds`; lower numbers and other names stay.
void remove_stale_atlases(const std::filesystem::path& thumbs_dir, std::size_t count, std::span<const DatPaths> worlds) {
  remove_stale_files(
      thumbs_dir,
      [count](const std::string& name) {
        const auto number = atlas_number(name);
        return number && *number >= count;
      },
      worlds);
}

}  // namespace quillfen::tool
