// A scene is measured by counting how often it places each (mesh, scale), then adding
// each one's measure times its count, in (mesh, scale) order: the same sums whatever the
// thread count.
#include "world-audit/report/scene_measures.hpp"

#include <utility>

namespace quillfen::world {

const MeshMeasure& MeshMeasures::get(const audit::ModelMesh& mesh, const std::optional<std::array<float, 3>>& scale) {
  const Key key{mesh.gfx_obj_id, scale.has_value(), scale.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f})};
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = measures_.find(key); found != measures_.end()) return *found->second;
  }
  // Measured outside the lock; a mesh two threads measure at once is the same measure.
  auto measure = std::make_unique<MeshMeasure>();
  for (const auto& [surface_id, area] : audit::mesh_area_by_surface(mesh, scale)) {
    const auto category = category_of_(surface_id);
    measure->area_by_category[category ? std::string(dat::surface_classify::display_name(*category)) : "failed"] += area;
  }
  const std::lock_guard lock(mutex_);
  return *measures_.try_emplace(key, std::move(measure)).first->second;
}

SceneIndexEntry measured_scene_entry(const audit::LandblockScene& scene, MeshMeasures& measures) {
  SceneIndexEntry entry = scene_index_counts(scene);
  std::map<std::tuple<std::uint32_t, bool, std::array<float, 3>>, std::pair<const audit::ModelMesh*, std::uint64_t>>
      placed;
  const auto place = [&](std::uint32_t gfx_obj_id, const std::optional<std::array<float, 3>>& scale) {
    const auto mesh = scene.meshes.find(gfx_obj_id);
    if (mesh == scene.meshes.end() || !mesh->second) return;
    auto& [at, count] = placed[{gfx_obj_id, scale.has_value(), scale.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f})}];
    at = mesh->second.get();
    ++count;
  };
  for (const audit::ScenePlacement& placement : scene.placements) {
    if (placement.has_mesh) place(placement.model_id, std::nullopt);
    for (const audit::ScenePart& part : placement.parts) {
      if (part.has_mesh) place(part.gfx_obj_id, part.scale);
    }
  }
  for (const auto& [key, value] : placed) {
    const auto& [mesh, count] = value;
    const MeshMeasure& measure = measures.get(*mesh, std::get<1>(key) ? std::optional(std::get<2>(key)) : std::nullopt);
    for (const auto& [category, area] : measure.area_by_category) {
      entry.area_by_category[category] += area * static_cast<double>(count);
    }
  }
  return entry;
}

}  // namespace quillfen::world
