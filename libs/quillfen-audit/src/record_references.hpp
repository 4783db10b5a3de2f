// What a record references: every id a decoded record names, with the field that names
// it, in the record's own order. The one table of it: discovery follows the models and
// surfaces a landblock's records name, and the check follows every field.
#pragma once

#include <cstdint>

#include "quillfen/audit/check.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"

namespace quillfen::audit {

// Each of these calls visit(RefField, id) for every id the record names.

template <class Visit>
void for_each_reference(const dat::landblock::LandblockInfo& info, Visit&& visit) {
  for (const auto& object : info.objects) visit(RefField::LandblockObjects, object.id);
  for (const auto& building : info.buildings) visit(RefField::LandblockBuildings, building.model_id);
}

// An EnvCell names its surfaces by number, within the Surface id range.
template <class Visit>
void for_each_reference(const dat::file_type::env_cell::EnvCell& cell, Visit&& visit) {
  for (const std::uint16_t number : cell.surfaces) visit(RefField::CellSurfaces, dat::ids::surface_id(number));
  for (const auto& object : cell.objects) visit(RefField::CellObjects, object.stab_id);
}

template <class Visit>
void for_each_reference(const dat::file_type::GfxObj& gfx, Visit&& visit) {
  for (const std::uint32_t surface : gfx.surfaces) visit(RefField::GfxObjSurfaces, surface);
}

template <class Visit>
void for_each_reference(const dat::file_type::SetupModel& setup, Visit&& visit) {
  for (const std::uint32_t part : setup.parts) visit(RefField::SetupParts, part);
}

template <class Visit>
void for_each_reference(const dat::file_type::SurfaceTexture& listing, Visit&& visit) {
  for (const std::uint32_t texture : listing.textures) visit(RefField::TextureList, texture);
}

template <class Visit>
void for_each_reference(const dat::file_type::Texture& texture, Visit&& visit) {
  if (texture.default_palette_id) visit(RefField::TexturePalette, *texture.default_palette_id);
}

template <class Visit>
void for_each_reference(const dat::file_type::Surface& surface, Visit&& visit) {
  if (!surface.texture_refs) return;
  visit(RefField::SurfaceTexture, surface.texture_refs->orig_texture_id);
  visit(RefField::SurfacePalette, surface.texture_refs->orig_palette_id);
}

}  // namespace quillfen::audit
