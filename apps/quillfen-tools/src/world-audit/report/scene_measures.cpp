// A scene is measured by counting how often it places each (mesh, scale), then adding
// each one's measure times its count, in (mesh, scale) order: the same sums whatever the
// thread count or the order the counts were gathered in.
#include "world-audit/report/scene_measures.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillfen::world {

const MeshAreas& MeshMeasures::get(const audit::ModelMesh& mesh, const std::optional<std::array<float, 3>>& scale) {
  auto& by_scale = measured_.local()[mesh.gfx_obj_id];
  const auto [at, added] = by_scale.try_emplace(scale);
  if (added) {
    for (const auto& [surface_id, area] : audit::mesh_area_by_surface(mesh, scale)) {
      const auto category = category_of_(surface_id);
      at->second[category ? std::string(dat::surface_classify::display_name(*category)) : "failed"] += area;
    }
  }
  return at->second;
}

SceneIndexEntry measured_scene_entry(const audit::LandblockScene& scene, MeshMeasures* measures) {
  SceneIndexEntry entry;
  entry.landblock = scene.landblock;
  entry.placements = scene.placements.size();
  entry.warnings = scene.warnings.size();
  // (GfxObj, scaled, scale): (1, 1, 1) stands in for no scale.
  using Key = std::tuple<std::uint32_t, bool, std::array<float, 3>>;
  std::map<Key, std::pair<const audit::ModelMesh*, std::uint64_t>> placed;
  const auto place = [&](std::uint32_t gfx_obj_id, const std::optional<std::array<float, 3>>& scale,
                         std::uint64_t times) {
    const auto mesh = scene.meshes.find(gfx_obj_id);
    if (mesh == scene.meshes.end() || !mesh->second || mesh->second->triangles.empty()) return;
    auto& [at, count] = placed[Key{gfx_obj_id, scale.has_value(), scale.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f})}];
    at = mesh->second.get();
    count += times;
  };
  // Every placement of a SetupModel places the same parts: each SetupModel's parts are
  // counted once, times its placements.
  std::unordered_map<std::uint32_t, std::uint64_t> gfx_objs;
  std::unordered_map<std::uint32_t, std::pair<const audit::ScenePlacement*, std::uint64_t>> setups;
  for (const audit::ScenePlacement& placement : scene.placements) {
    if (placement.has_mesh) ++gfx_objs[placement.model_id];
    if (placement.parts.empty()) continue;
    auto& [first, count] = setups[placement.model_id];
    if (first == nullptr) first = &placement;
    ++count;
  }
  for (const auto& [id, count] : gfx_objs) place(id, std::nullopt, count);
  for (const auto& [id, setup] : setups) {
    for (const audit::ScenePart& part : setup.first->parts) {
      if (part.has_mesh) place(part.gfx_obj_id, part.scale, setup.second);
    }
  }
  std::vector<std::uint32_t> models;
  std::vector<std::uint32_t> surfaces;
  for (const auto& [key, value] : placed) {
    const auto& [mesh, count] = value;
    entry.triangles += mesh->triangles.size() * count;
    entry.vertices += mesh->positions.size() * count;
    const auto& [id, scaled, scale] = key;
    if (models.empty() || models.back() != id) {
      models.push_back(id);
      for (const audit::MeshPrimitive& primitive : mesh->primitives) surfaces.push_back(primitive.surface_id);
    }
    if (measures == nullptr) continue;
    for (const auto& [category, area] : measures->get(*mesh, scaled ? std::optional(scale) : std::nullopt)) {
      entry.area_by_category[category] += area * static_cast<double>(count);
    }
  }
  std::sort(surfaces.begin(), surfaces.end());
  entry.models = models.size();
  entry.materials = static_cast<std::uint64_t>(std::unique(surfaces.begin(), surfaces.end()) - surfaces.begin());
  return entry;
}

}  // namespace quillfen::world
