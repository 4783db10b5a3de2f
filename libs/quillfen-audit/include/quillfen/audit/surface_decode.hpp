// One surface id to its RGBA image, its statistics and its material category: the
// Surface record, then either its solid colour as a 1 x 1 image or its SurfaceTexture
// (the last texture listed), the Texture and, for the paletted formats, its Palette.
#pragma once

#include "quillfen/common/config.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "quillfen/common/shared_budget.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/image.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::audit {

using dat::DatDatabase;
using dat::RgbaImage;
namespace surface_classify = dat::surface_classify;

// The most texture pixels one run converts by default. A texture record of a few bytes
// may claim 4096 x 4096 pixels (DXT data can be missing and decodes as black), and
// thousands of surfaces may name it; past this budget further textures fail like any
// undecodable surface. A real landblock converts a few hundred textures of at most
// 1024 x 1024.
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 30;

// The pixel budget of a run; may be shared by threads. take(pixels) takes them, or
// nothing and false when they are not all left.
class PixelBudget : public common::SharedBudget {
 public:
  explicit PixelBudget(std::uint64_t pixels = kMaxDecodedPixels) : SharedBudget(pixels) {}
};

// A surface as an image.
struct SurfaceImage {
  std::uint32_t surface_type = 0;  // the Surface's flag word
  bool solid = false;              // a solid colour, drawn as one pixel
  RgbaImage image;
  // The Texture's pixel-format code (see dat::file_type::TextureFormat); absent for a solid colour.
  std::optional<std::uint32_t> texture_format;
  // The records the image came from: absent for a solid colour, and the palette for a
  // format that looks none up.
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<std::uint32_t> texture_id;
  std::optional<std::uint32_t> palette_id;
};

// Why a surface could not be decoded, for a person to act on: the record that failed,
// its id and the library's own description of the failure, e.g.
// "Texture 0x06000180: unsupported texture format R5G6B5 (code 23)".
struct SurfaceError {
  std::string reason;
  // The texture's size in pixels when the failure came at the budget check or after it
  // (0 before), and whether the budget itself refused it: enough for a caller that
  // decoded surfaces in parallel to replay the budget in id order.
  std::uint64_t texture_pixels = 0;
  bool over_budget = false;
  // The decode chain as far as the decode followed it (as surface_chain gives it): the
  // SurfaceTexture once the Surface named it, the Texture once that listed it, and the
  // Texture's default palette once it was read (the paletted formats have one).
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<std::uint32_t> texture_id;
  std::optional<std::uint32_t> palette_id;

  bool operator==(const SurfaceError&) const = default;
};

// A palette lookup for to_rgba8 that reads and decodes the palette from `portal`, with
// the failure texts a surface's reason quotes. `looked_up` receives the id it was asked
// for and must outlive the lookup.
dat::file_type::PaletteLookup portal_palette_lookup(const DatDatabase& portal,
                                                    std::optional<std::uint32_t>& looked_up);

// Reads and converts surface `surface_id`. A texture's pixels are taken from `budget`
// before it is converted; a texture that does not fit fails.
std::expected<SurfaceImage, SurfaceError> decode_surface(std::uint32_t surface_id, const DatDatabase& portal,
                                                         PixelBudget& budget);

// decode_surface in its two halves: every read of the DAT and the budget first, then the
// conversion, which touches neither. A caller that reads in a fixed order and converts in
// parallel gets the same results whatever its threads: what the shared budgets refuse
// depends only on the order of the reads.

// A Texture record as read, with the palette its conversion asks for.
struct TextureSource {
  std::uint32_t texture_id = 0;
  dat::file_type::Texture texture;
  std::uint64_t pixels = 0;  // what it took from the budget: width x height, 0 for a negative side
  // The palette the conversion looks up (file_type::palette_to_look_up) and what reading
  // it gave: the palette, or the lookup's failure text.
  std::optional<std::uint32_t> palette_id;
  std::expected<dat::file_type::Palette, std::string> palette = std::unexpected(std::string());
};

// Reads texture `texture_id`, takes its pixels from `budget`, then reads the palette its
// conversion will ask for. Failures name the Texture, as decode_surface's do.
std::expected<TextureSource, SurfaceError> read_texture_source(std::uint32_t texture_id, const DatDatabase& portal,
                                                               PixelBudget& budget);
// The texture's RGBA image.
std::expected<RgbaImage, SurfaceError> convert_texture(const TextureSource& source);

// A Surface record as read: its colour, or its SurfaceTexture and the last texture listed.
struct SurfaceSource {
  std::uint32_t surface_id = 0;
  std::uint32_t surface_type = 0;
  std::optional<std::uint32_t> color_value;  // a solid colour, 0xAARRGGBB
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<TextureSource> texture;
};

std::expected<SurfaceSource, SurfaceError> read_surface_source(std::uint32_t surface_id, const DatDatabase& portal,
                                                               PixelBudget& budget);
std::expected<SurfaceImage, SurfaceError> convert_surface(const SurfaceSource& source);

// The statistics of a surface's image and the category they give with its flags.
struct SurfaceMeasure {
  surface_classify::ImageStats stats;
  surface_classify::SurfaceCategory category = surface_classify::SurfaceCategory::Generic;

  bool operator==(const SurfaceMeasure&) const = default;
};

SurfaceMeasure measure_surface(const SurfaceImage& surface);

}  // namespace quillfen::audit
