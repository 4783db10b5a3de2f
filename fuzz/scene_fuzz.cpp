// A landblock's scene from an arbitrary portal and cell DAT pair: every mesh must be
// well formed (its arrays agree, its indices stay within their primitive, every value is
// finite, every normal and rotation unit length), every node with a mesh must find it,
// and the scene must come out the same when built again through a cache.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/database.hpp"
#include "support/keyed_world.hpp"
#include "support/memory_file.hpp"

namespace {

using namespace quillfen;

void require(bool condition) {
  if (!condition) std::abort();
}

template <std::size_t N>
bool finite(const std::array<float, N>& values) {
  for (const float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

template <std::size_t N>
bool unit(const std::array<float, N>& values) {
  double sum = 0.0;
  for (const float v : values) sum += double{v} * v;
  return std::abs(std::sqrt(sum) - 1.0) < 1e-3;
}

void check_mesh(const audit::ModelMesh& mesh) {
  const std::size_t vertices = mesh.positions.size();
  require(mesh.normals.size() == vertices && mesh.uvs.size() == vertices);
  require(mesh.triangle_surfaces.size() == mesh.triangles.size());
  std::uint32_t next_vertex = 0;
  std::uint32_t next_triangle = 0;
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
    const audit::MeshPrimitive& primitive = mesh.primitives[p];
    require(p == 0 || mesh.primitives[p - 1].surface_id < primitive.surface_id);
    require(primitive.first_vertex == next_vertex && primitive.first_triangle == next_triangle);
    require(primitive.triangle_count > 0 && primitive.vertex_count > 0);
    next_vertex += primitive.vertex_count;
    next_triangle += primitive.triangle_count;
    for (std::uint32_t t = primitive.first_triangle; t < next_triangle; ++t) {
      require(mesh.triangle_surfaces[t] == primitive.surface_id);
      for (const std::uint32_t index : mesh.triangles[t]) {
        require(index >= primitive.first_vertex && index < next_vertex);
      }
    }
  }
  require(next_vertex == vertices && next_triangle == mesh.triangles.size());
  for (std::size_t i = 0; i < vertices; ++i) {
    require(finite(mesh.positions[i]) && finite(mesh.uvs[i]) && finite(mesh.normals[i]) && unit(mesh.normals[i]));
  }
}

void check_frame(const audit::NodeFrame& frame) {
  require(finite(frame.translation) && finite(frame.rotation) && unit(frame.rotation));
}

void check_scene(const audit::LandblockScene& scene) {
  for (const auto& [id, mesh] : scene.meshes) {
    require(mesh != nullptr && mesh->gfx_obj_id == id);
    check_mesh(*mesh);
  }
  std::uint64_t triangles = 0;
  for (const audit::ScenePlacement& placement : scene.placements) {
    check_frame(placement.frame);
    require(!placement.has_mesh || scene.meshes.contains(placement.model_id));
    if (placement.has_mesh) triangles += scene.meshes.at(placement.model_id)->triangles.size();
    for (std::size_t i = 0; i < placement.parts.size(); ++i) {
      const audit::ScenePart& part = placement.parts[i];
      require(part.index == i);
      check_frame(part.frame);
      if (part.scale) require(finite(*part.scale) && (*part.scale)[0] != 0 && (*part.scale)[1] != 0 && (*part.scale)[2] != 0);
      require(!part.has_mesh || scene.meshes.contains(part.gfx_obj_id));
      if (part.has_mesh) triangles += scene.meshes.at(part.gfx_obj_id)->triangles.size();
    }
  }
  require(audit::drawn_counts(scene).triangles == triangles);
  const auto areas = audit::area_by_category(scene, [](std::uint32_t surface) {
    // Some surfaces a category, the others failed: both roads are taken.
    return surface % 3 == 0 ? std::nullopt
                            : std::optional(static_cast<dat::surface_classify::SurfaceCategory>(surface % 13));
  });
  // Areas are sums of non-negative terms; a huge mesh may overflow to infinity, never below 0 or NaN.
  for (const auto& [name, area] : areas) require(area >= 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;

  // Bytes 0-1: the landblock key; then the two DATs (open_landblock_world).
  auto world = fuzz::open_landblock_world(std::span(data, size), portal_file, cell_file);
  if (!world) return 0;
  const std::uint16_t landblock = world->key;
  dat::DatDatabase& portal = world->portal;
  dat::DatDatabase& cell = world->cell;

  const audit::LandblockScene scene = audit::landblock_scene(portal, cell, landblock);
  check_scene(scene);
  // Built again through one cache shared by two scenes, each with the work budget a fresh
  // open gives: the same placements, warnings and meshes, the second scene's meshes the
  // first's own.
  const auto restart = [&] {
    portal.restart_work_budget();
    cell.restart_work_budget();
  };
  restart();
  audit::MeshCache cache(portal);
  const audit::LandblockScene first = audit::landblock_scene(portal, cell, landblock, cache);
  restart();
  const audit::LandblockScene again = audit::landblock_scene(portal, cell, landblock, cache);
  for (const audit::LandblockScene* other : {&first, &again}) {
    require(other->placements == scene.placements && other->warnings == scene.warnings);
    require(other->meshes.size() == scene.meshes.size());
    for (const auto& [id, mesh] : scene.meshes) require(*other->meshes.at(id) == *mesh);
  }
  for (const auto& [id, mesh] : first.meshes) require(again.meshes.at(id).get() == mesh.get());
  return 0;
}
