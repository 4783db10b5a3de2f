// Small hand-made model and landblock records for the scene tests, and the DAT pair they
// are written to: GfxObjs from vertices and polygons, SetupModels from parts, placements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/graphics.hpp"
#include "quillfen/dat/landblock.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::audit::scene_test {

namespace ft = dat::file_type;
namespace graphics = dat::graphics;
using common::Quaternion;
using common::Vector3;

// The two opened databases: portal holds the GfxObjs, Surfaces and SetupModels, and cell holds the
// LandblockInfo and EnvCell records.
struct OpenPair {
  dat::DatDatabase portal;
  dat::DatDatabase cell;
};

// Both files are written under dir before either is opened; the layout defaults to an empty
// DatLayout.
inline OpenPair open_pair(const testing::DatPair& pair, const testing::TempDir& dir,
                          const testing::DatLayout& layout = {}) {
  pair.write(dir / "portal.dat", dir / "cell.dat", layout);
  auto portal = dat::DatDatabase::open(dir / "portal.dat");
  auto cell = dat::DatDatabase::open(dir / "cell.dat");
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions that
  // return void.
  EXPECT_TRUE(portal && cell);
  return {std::move(*portal), std::move(*cell)};
}

// The defaults give every vertex a +z normal and exactly one UV, so the UV index 0 that polygon()
// assigns always points at an existing UV.
inline graphics::SWVertex vertex(Vector3 origin, Vector3 normal = {0, 0, 1},
                                 std::vector<graphics::Vec2Duv> uvs = {{0.25f, 0.75f}}) {
  return graphics::SWVertex{origin, normal, std::move(uvs)};
}

// A polygon over `points` with surface index `surface`, the first UV of each point, and
// only its positive side.
inline graphics::Polygon polygon(std::vector<std::uint16_t> points, std::uint16_t surface = 0) {
  graphics::Polygon p;
  p.pos_surface = surface;
  p.pos_uv_indices.assign(points.size(), 0);
  p.vertex_ids = std::move(points);
  return p;
}

// Only kSidesTypeBoth gets negative UV indices, one 0 per vertex when none are passed; any other
// sides type keeps neg_uv_indices as it was, which is empty for polygons made by polygon().
inline graphics::Polygon two_sided(graphics::Polygon p, std::uint32_t sides_type, std::uint16_t neg_surface = 0,
                                   std::vector<std::uint8_t> neg_uvs = {}) {
  p.sides_type = sides_type;
  p.neg_surface = neg_surface;
  if (sides_type == graphics::kSidesTypeBoth) {
    if (neg_uvs.empty()) neg_uvs.assign(p.vertex_ids.size(), 0);
    p.neg_uv_indices = std::move(neg_uvs);
  }
  return p;
}

// A GfxObj that draws `polygons` (ids 0, 1, ...) over `vertices` (ids 0, 1, ...).
inline ft::GfxObj gfx_obj(std::vector<std::uint32_t> surfaces, std::vector<graphics::SWVertex> vertices,
                          std::vector<graphics::Polygon> polygons) {
  ft::GfxObj gfx;
  gfx.flags = ft::kGfxObjHasDrawing;
  gfx.surfaces = std::move(surfaces);
  // Vertex and polygon ids are their positions in the vectors, cast to uint16, so polygon
  // vertex_ids must index into the vertices as passed.
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    gfx.vertex_array.vertices.insert_or_assign(static_cast<std::uint16_t>(i), std::move(vertices[i]));
  }
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    gfx.drawing_polygons.insert_or_assign(static_cast<std::uint16_t>(i), std::move(polygons[i]));
  }
  return gfx;
}

// The unit square in the xy plane facing +z, as one quad polygon of surface 0.
inline ft::GfxObj unit_square(std::uint32_t surface_id, std::uint32_t sides_type = 0) {
  return gfx_obj({surface_id},
                 {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({1, 1, 0}), vertex({0, 1, 0})},
                 {two_sided(polygon({0, 1, 2, 3}), sides_type)});
}

// Quaternions are stored w, x, y, z, so the default {1, 0, 0, 0} is the identity rotation.
inline graphics::Frame frame(Vector3 origin, Quaternion rotation = {1, 0, 0, 0}) { return {origin, rotation}; }

// All frames go into placement 0; an empty frame list leaves the SetupModel with no placements at
// all.
inline ft::SetupModel setup_model(std::vector<std::uint32_t> parts, std::vector<graphics::Frame> frames = {}) {
  ft::SetupModel setup;
  setup.parts = std::move(parts);
  if (!frames.empty()) setup.placements.insert_or_assign(0, ft::PlacementType{std::move(frames), {}});
  return setup;
}

inline dat::landblock::LandblockInfo info(std::vector<dat::landblock::Stab> objects,
                                          std::vector<dat::landblock::BuildInfo> buildings = {}) {
  dat::landblock::LandblockInfo result;
  result.objects = std::move(objects);
  result.buildings = std::move(buildings);
  return result;
}

// Fills a landblock building entry from a model id and its frame, for passing to info().
inline dat::landblock::BuildInfo building(std::uint32_t model, graphics::Frame where) {
  dat::landblock::BuildInfo b;
  b.model_id = model;
  b.frame = where;
  return b;
}

// kHasObjects is set only when objects are given, so an empty cell carries no object flag.
inline ft::env_cell::EnvCell env_cell(std::vector<ft::env_cell::Stab> objects, graphics::Frame position = {}) {
  ft::env_cell::EnvCell cell;
  cell.position = position;
  if (!objects.empty()) cell.flags = ft::env_cell::kHasObjects;
  cell.objects = std::move(objects);
  return cell;
}

}  // namespace quillfen::audit::scene_test
