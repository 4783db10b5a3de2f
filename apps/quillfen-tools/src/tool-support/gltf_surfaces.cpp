// Reading and painting the surfaces of glTF files.
#include "tool-support/gltf_surfaces.hpp"

#include <map>
#include <string>

#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "tool-support/category_palette.hpp"
#include "tool-support/surface_png.hpp"

namespace quillfen::tool {

// The record read and the source read are independent. A record that does not unpack leaves both
// scalars absent while the source is still read through budget.
SceneSurfaceRead read_scene_surface(std::uint32_t surface_id, const dat::DatDatabase& portal,
                                    audit::PixelBudget& budget) {
  SceneSurfaceRead read;
  read.surface_id = surface_id;
  if (auto bytes = portal.get_file(surface_id)) {
    if (auto surface = dat::file_type::Surface::unpack(*bytes)) {
      read.translucency = surface->translucency;
      read.luminosity = surface->luminosity;
    }
  }
  read.source = audit::read_surface_source(surface_id, portal, budget);
  return read;
}

PaintedSurface paint_scene_surface(const SceneSurfaceRead& read, ScenePaint paint, PngEffort effort) {
  PaintedSurface out;
  GltfSurface& material = out.material;
  material.surface_id = read.surface_id;
  // When the record did not read, translucency and luminosity become 0.
  material.translucency = read.translucency.value_or(0.0f);
  material.luminosity = read.luminosity.value_or(0.0f);
  // Returns with the paint at GltfSurface's default and no category. The same holds for an empty
  // image below.
  if (!read.source) return out;  // painted as failed
  material.surface_type = read.source->surface_type;
  const auto image = audit::convert_surface(*read.source);
  if (!image || image->image.width == 0 || image->image.height == 0) return out;
  const audit::SurfaceMeasure measure = audit::measure_surface(*image);
  out.category = measure.category;
  material.category = std::string(dat::surface_classify::display_name(measure.category));
  // Category paint uses the measured category's colour at full alpha. It skips the alpha scan and
  // PNG encoding.
  if (paint == ScenePaint::Category) {
    const Rgb colour = category_colour(measure.category);
    material.paint = GltfPaint::Colour;
    material.colour = {colour.r, colour.g, colour.b, 255};
    return out;
  }
  const auto& rgba = image->image.pixels;
  // Checks every fourth byte, the alpha of each RGBA pixel. Any value below 255 lets the writer
  // choose MASK alpha mode.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] < 255) material.any_alpha_below_255 = true;
  }
  // A solid image is painted as its first pixel's RGBA, with no PNG.
  if (image->solid) {
    material.paint = GltfPaint::Colour;
    material.colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return out;
  }
  const SurfacePngInfo info{read.surface_id, measure.category, image->surface_texture_id, image->texture_id,
                            image->palette_id};
  const std::vector<PngText> text = surface_png_text(info);
  auto png = encode_png(image->image.width, image->image.height, PngChannels::Rgba, rgba, effort, text);
  if (!png) return out;  // libspng refused: painted as failed
  material.paint = GltfPaint::Texture;
  material.png = std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
  return out;
}

// Nodes with no mesh, or whose mesh id is missing or null in document.meshes, add nothing. The set
// yields the ids ascending, which fixes document_glb's read order.
std::set<std::uint32_t> document_surfaces(const GltfDocument& document) {
  std::set<std::uint32_t> ids;
  for (const GltfNode& node : document.nodes) {
    if (!node.mesh) continue;
    const auto found = document.meshes.find(*node.mesh);
    if (found == document.meshes.end() || !found->second) continue;
    for (const audit::MeshPrimitive& primitive : found->second->primitives) {
      if (primitive.triangle_count > 0 && primitive.vertex_count > 0) ids.insert(primitive.surface_id);
    }
  }
  return ids;
}

std::vector<std::uint8_t> document_glb(const GltfDocument& document, const dat::DatDatabase& portal, ScenePaint paint,
                                       PngEffort effort) {
  // One pixel budget, sized from portal's file length, is shared by every surface read in the
  // loop.
  audit::PixelBudget budget(audit::world_pixel_budget(portal.file_length()));
  std::map<std::uint32_t, PaintedSurface> painted;
  for (std::uint32_t id : document_surfaces(document)) {
    painted.emplace(id, paint_scene_surface(read_scene_surface(id, portal, budget), paint, effort));
  }
  // Returns pointers into painted, which outlives the write_gltf call below. An id not in painted
  // gives null, and the writer then paints that surface as unknown.
  const GltfSurfaces lookup = [&](std::uint32_t id) -> const GltfSurface* {
    const auto found = painted.find(id);
    return found == painted.end() ? nullptr : &found->second.material;
  };
  // Only the GLB bytes of the result are kept; the JSON text and warnings are dropped.
  return write_gltf(document, lookup, {}).glb;
}

}  // namespace quillfen::tool
