// Surfaces as the glTF files paint them, one rule for the export and the Python module:
// each read in a fixed order (the record's lighting scalars, then its decode's reads and
// pixel budget), then decoded, measured and, for a texture, encoded as PNG, once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/gltf_writer.hpp"
#include "tool-support/png_writer.hpp"

namespace quillfen::tool {

// How the surfaces are painted: their decoded images, or their categories' colours.
enum class ScenePaint : std::uint8_t { Texture, Category };

// What reading a surface gave: the DAT and the budget are touched here only.
struct SceneSurfaceRead {
  std::uint32_t surface_id = 0;
  std::optional<float> translucency;  // absent when the Surface record does not read
  std::optional<float> luminosity;
  std::expected<audit::SurfaceSource, audit::SurfaceError> source = std::unexpected(audit::SurfaceError{});
};

SceneSurfaceRead read_scene_surface(std::uint32_t surface_id, const dat::DatDatabase& portal,
                                    audit::PixelBudget& budget);

// A surface as a material, and its category for the areas (none when it failed).
struct PaintedSurface {
  GltfSurface material;
  std::optional<audit::SurfaceCategory> category;
};

// Decodes and paints: a texture's PNG is the decoded RGBA with the surface's text chunks,
// a solid colour its one pixel, an image of no pixels or a failed decode magenta.
PaintedSurface paint_scene_surface(const SceneSurfaceRead& read, ScenePaint paint, PngEffort effort);

// Every surface the drawable meshes of `document` use, ascending.
std::set<std::uint32_t> document_surfaces(const GltfDocument& document);

// A document as one GLB, its surfaces read and painted here in ascending order with the
// pixel budget of a run over `portal`: the bytes `quillfen export` writes for it.
std::vector<std::uint8_t> document_glb(const GltfDocument& document, const dat::DatDatabase& portal,
                                       ScenePaint paint = ScenePaint::Texture, PngEffort effort = PngEffort::Quick);

}  // namespace quillfen::tool
