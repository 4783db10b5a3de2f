// One record of every type the DAT library decodes, each with every optional part present
// and a value of its own in every field, for tests of what tools print of records.
#pragma once

#include <cstdint>
#include <vector>

#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/landblock.hpp"

namespace quillfen::testing::sample {

namespace ft = dat::file_type;
namespace graphics = dat::graphics;
namespace physics = dat::physics;
using common::Plane;
using common::Quaternion;
using common::Sphere;
using common::Vector3;

// Every frame built here has the same values except its first coordinate, so records made with
// different x values (0, 1, 3, 4, 10, 20, 30, 31 below) stay distinct in printed output.
inline graphics::Frame frame_at(float x) { return {{x, 2.0f, -0.5f}, {1.0f, 0.0f, 0.25f, 0.0f}}; }

// Assigns texture references and no color_value, while solid_surface assigns color_value and no
// texture references; the first reference is the id surface_texture uses and the second is the id
// of palette.
inline ft::Surface textured_surface() {
  ft::Surface s;
  s.surface_type = 0x12;
  s.texture_refs = ft::TextureRefs{0x05000001, 0x04000002};
  s.translucency = 0.25f;
  s.luminosity = 0.5f;
  s.diffuse = 1.0f;
  return s;
}

inline ft::Surface solid_surface() {
  ft::Surface s;
  s.surface_type = 0x01;
  s.color_value = 0x80FF0000;
  s.diffuse = 0.75f;
  return s;
}

// Its first field repeats textured_surface's first texture reference, and its list ends with
// 0x06000001, the id of texture, so the samples refer to one another.
inline ft::SurfaceTexture surface_texture() { return ft::SurfaceTexture{0x05000001, 7, 3, {0x06000009, 0x06000001}}; }

// A 2 x 1 A8R8G8B8 texture.
inline ft::Texture texture() {
  ft::Texture t;
  t.id = 0x06000001;
  t._unknown = 5;
  t.width = 2;
  t.height = 1;
  t.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8R8G8B8);
  // Eight bytes: two pixels of four bytes each, as the A8R8G8B8 format and the 2 x 1 size need.
  t.source_data = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  return t;
}

inline ft::Palette palette() { return ft::Palette{0x04000002, {0xFF000000, 0x80FF8000}}; }

// vertex_ids 0, 1 and 2 are the three vertices gfx_obj inserts; the negative-side UV indices
// differ from the positive ones in the last entry, so the two sides print differently.
inline graphics::Polygon triangle(std::uint16_t surface) {
  graphics::Polygon p;
  p.sides_type = graphics::kSidesTypeBoth;
  p.pos_surface = surface;
  p.neg_surface = 1;
  p.vertex_ids = {0, 1, 2};
  p.pos_uv_indices = {0, 0, 0};
  p.neg_uv_indices = {0, 0, 1};
  return p;
}

// Flags 0x0B: both sections and the degrade id. The physics tree is one leaf; the
// drawing tree a BPIn node over a leaf.
inline ft::GfxObj gfx_obj() {
  ft::GfxObj g;
  g.id = 0x01000001;
  g.flags = ft::kGfxObjHasPhysics | ft::kGfxObjHasDrawing | ft::kGfxObjHasDegradeId;
  g.surfaces = {0x08000001, 0x08000002};
  // Only vertex 0 carries a UV pair; the other two leave that list empty.
  g.vertex_array.vertices.insert_or_assign(0, graphics::SWVertex{{0, 0, 0}, {0, 0, 1}, {{0.5f, 0.25f}}});
  g.vertex_array.vertices.insert_or_assign(1, graphics::SWVertex{{1, 0, 0}, {0, 0, 1}, {}});
  g.vertex_array.vertices.insert_or_assign(2, graphics::SWVertex{{0, 1, 0}, {0, 0, 1}, {}});
  // Key 4 is the polygon id that the physics leaf on the next line lists.
  g.physics_polygons.insert_or_assign(4, triangle(0));
  g.physics_bsp = physics::BspNode{physics::BspLeaf{3, 9, Sphere{{0, 0, 0}, 2.0f}, {4}}};
  g.sort_center = {0.5f, 0.5f, 0.0f};
  // Drawing polygons 1 and 2 are the poly_ids of the BPIn node; their surfaces 0 and 1 index the
  // two entries of surfaces.
  g.drawing_polygons.insert_or_assign(1, triangle(0));
  g.drawing_polygons.insert_or_assign(2, triangle(1));
  physics::InternalNode node;
  node.node_type = {'B', 'P', 'I', 'n'};
  node.splitting_plane = Plane{{0, 0, 1}, -1.5f};
  // Only the positive child is set; its leaf has no sphere and no polygons.
  node.pos_node = physics::Box<physics::BspNode>(physics::BspNode{physics::BspLeaf{1, 0, std::nullopt, {}}});
  node.bounding_sphere = Sphere{{0, 0, 0}, 4.0f};
  node.poly_ids = {1, 2};
  g.drawing_bsp = physics::BspNode{std::move(node)};
  g.degrade_id = 0x11000001;
  return g;
}

// Two parts with parents and scales, one located part, one placement with two hooks,
// one light, and two of the five linked ids.
inline ft::SetupModel setup_model() {
  ft::SetupModel s;
  s.id = 0x02000001;
  s.flags = ft::kSetupHasParentIndices | ft::kSetupHasDefaultScales;
  s.parts = {0x01000001, 0x01000002};
  // The second part names index 0, the first part, as its parent.
  s.parent_indices = {0xFFFFFFFF, 0};
  s.default_scales = {{1, 1, 1}, {0.5f, 0.5f, 0.5f}};
  s.location_table_1.insert_or_assign(5, ft::LocationType{1, frame_at(3.0f)});
  ft::PlacementType placement;
  placement.frames = {frame_at(0.0f), frame_at(1.0f)};
  placement.hooks = {ft::AnimationHook{1, 7, {1, 2, 3, 4}}, ft::AnimationHook{0, 0, {}}};
  s.placements.insert_or_assign(0x65, placement);
  s.cyl_spheres = {ft::CylSphere{{0, 0, 0}, 1.5f, 3.0f}};
  s.spheres = {Sphere{{0, 0, 1}, 2.0f}};
  s.scalar_values = {1, 2, 3, 0x3F800000};
  s.sphere_1 = Sphere{{1, 1, 1}, 1.0f};
  s.sphere_2 = Sphere{{2, 2, 2}, 2.0f};
  s.lights.insert_or_assign(2, ft::LightInfo{frame_at(4.0f), 0xFFFFEEDD, 1.0f, 10.0f, 0.5f});
  s.linked_ids = {0x34000001, std::nullopt, std::nullopt, 0x20000001, std::nullopt};
  return s;
}

inline dat::landblock::LandblockInfo landblock_info() {
  namespace lb = dat::landblock;
  lb::LandblockInfo info;
  info.id = 0xA9B4FFFE;
  info.num_cells = 2;
  // The object refers to setup_model's id and the building to gfx_obj's, so these samples also
  // refer to one another.
  info.objects = {lb::Stab{0x02000001, frame_at(10.0f)}};
  // The pack mask announces the restriction table that is filled in below with two entries.
  info.pack_mask = lb::kHasRestrictionTable;
  info.buildings = {lb::BuildInfo{0x01000001, frame_at(20.0f), 3, {lb::PortalInternal{1, 0x0100, 2, {1, 2, 3}}}}};
  lb::RestrictionTable table;
  table.tables.insert_or_assign(5, 9);
  table.tables.insert_or_assign(7, 11);
  info.restriction_tables = table;
  return info;
}

inline ft::env_cell::EnvCell env_cell() {
  namespace ec = ft::env_cell;
  ec::EnvCell cell;
  // Shares its upper 16 bits, 0xA9B4, with landblock_info's id.
  cell.id = 0xA9B40100;
  // Both flags match parts filled in below: objects and trailing_id.
  cell.flags = ec::kHasObjects | ec::kHasTrailingId;
  cell.unknown_int = 4;
  cell.surfaces = {0x0100, 0x0101};
  cell.unknown_short_1 = 6;
  cell.unknown_short_2 = 8;
  cell.position = frame_at(30.0f);
  cell.portals = {ec::CellPortal{2, 3, 0x0101, 1}};
  cell.cell_refs = {0x0101};
  cell.objects = {ec::Stab{0x01000003, frame_at(31.0f)}};
  cell.trailing_id = 0x12345678;
  return cell;
}

}  // namespace quillfen::testing::sample
