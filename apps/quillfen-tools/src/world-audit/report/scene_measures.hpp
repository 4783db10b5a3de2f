// What each scene of the report draws, measured from measures of its meshes taken once a
// run: a landblock places the same few models hundreds of times, and the whole world
// places the same few thousand models in every landblock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "quillfen/audit/scene.hpp"
#include "world-audit/report/scene_scripts.hpp"

namespace quillfen::world {

// The area of one mesh per category under one scale, and its counts.
struct MeshMeasure {
  std::map<std::string, double> area_by_category;  // "failed" for surfaces that fail to decode
};

// The measures of a run's meshes, each (mesh, scale) measured once. Safe to share between
// threads.
class MeshMeasures {
 public:
  explicit MeshMeasures(audit::SurfaceCategoryOf category_of) : category_of_(std::move(category_of)) {}

  const MeshMeasure& get(const audit::ModelMesh& mesh, const std::optional<std::array<float, 3>>& scale);

 private:
  using Key = std::tuple<std::uint32_t, bool, std::array<float, 3>>;
  audit::SurfaceCategoryOf category_of_;
  std::mutex mutex_;
  std::map<Key, std::unique_ptr<const MeshMeasure>> measures_;
};

// The scene's line in the index: scene_index_counts and the areas per category.
SceneIndexEntry measured_scene_entry(const audit::LandblockScene& scene, MeshMeasures& measures);

}  // namespace quillfen::world
