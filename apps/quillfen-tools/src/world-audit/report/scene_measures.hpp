// What each scene of the report draws, measured from measures of its meshes taken once a
// run: a landblock places the same few models hundreds of times, and the whole world
// places the same few thousand models in every landblock.
#pragma once

#include <tbb/enumerable_thread_specific.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "quillfen/audit/scene.hpp"
#include "world-audit/report/scene_scripts.hpp"

namespace quillfen::world {

// The area of one mesh per category under one scale ("failed" for surfaces that fail to
// decode).
using MeshAreas = std::map<std::string, double>;

// The measures of a run's meshes, each (mesh, scale) measured once a thread: each thread
// keeps its own, so that the millions of lookups of a world share no lock.
class MeshMeasures {
 public:
  explicit MeshMeasures(audit::SurfaceCategoryOf category_of) : category_of_(std::move(category_of)) {}

  const MeshAreas& get(const audit::ModelMesh& mesh, const std::optional<std::array<float, 3>>& scale);

 private:
  // By GfxObj id, then by the scale (none: an unscaled placement).
  using Measured = std::unordered_map<std::uint32_t, std::map<std::optional<std::array<float, 3>>, MeshAreas>>;
  audit::SurfaceCategoryOf category_of_;
  tbb::enumerable_thread_specific<Measured> measured_;
};

// The scene's line in the index: what it draws (a mesh placed twice counts twice), and with
// `measures` the square metres of its triangles per category.
SceneIndexEntry measured_scene_entry(const audit::LandblockScene& scene, MeshMeasures* measures);

}  // namespace quillfen::world
