// SetupModels first (their parts are GfxObjs to build too), then every GfxObj's mesh in
// parallel, each dropped as soon as it is counted, so that memory holds counts only.
#include "placed_triangles.hpp"

#include <algorithm>

#include "quillfen/audit/discovery.hpp"
#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/ids.hpp"

namespace quillfen::audit {
namespace {

namespace ids = dat::ids;

void sort_unique(std::vector<std::uint32_t>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The index of `id` in `sorted`, which holds it.
std::size_t index_of(const std::vector<std::uint32_t>& sorted, std::uint32_t id) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), id) - sorted.begin());
}

}  // namespace

PlacedTriangles::PlacedTriangles(const dat::DatDatabase& portal, std::span<const std::uint32_t> models,
                                 Executor& executor) {
  for (const std::uint32_t id : models) {
    if (ids::has_type(id, ids::RecordType::GfxObj)) gfx_ids_.push_back(id);
    if (ids::has_type(id, ids::RecordType::SetupModel)) setup_ids_.push_back(id);
  }
  sort_unique(setup_ids_);
  // A part is read as a GfxObj whatever its id, as a scene reads it.
  std::vector<std::vector<std::uint32_t>> parts(setup_ids_.size());
  executor.for_each(setup_ids_.size(), [&](std::size_t s) { parts[s] = setup_model_parts(portal, setup_ids_[s]); });
  for (const auto& list : parts) gfx_ids_.insert(gfx_ids_.end(), list.begin(), list.end());
  sort_unique(gfx_ids_);

  gfx_triangles_.assign(gfx_ids_.size(), 0);
  executor.for_each(gfx_ids_.size(), [&](std::size_t g) {
    if (const auto mesh = model_mesh(portal, gfx_ids_[g])) gfx_triangles_[g] = mesh->triangles.size();
  });
  setups_.resize(setup_ids_.size());
  for (std::size_t s = 0; s < setup_ids_.size(); ++s) {
    setups_[s].parts = parts[s].size();
    for (const std::uint32_t part : parts[s]) setups_[s].triangles += gfx_triangles_[index_of(gfx_ids_, part)];
  }
}

std::uint64_t PlacedTriangles::triangles(std::span<const std::uint32_t> placed) const {
  std::uint64_t triangles = 0;
  std::uint64_t parts_placed = 0;
  for (const std::uint32_t id : placed) {
    if (ids::has_type(id, ids::RecordType::GfxObj)) {
      triangles += gfx_triangles_[index_of(gfx_ids_, id)];
    } else if (ids::has_type(id, ids::RecordType::SetupModel)) {
      const Setup& setup = setups_[index_of(setup_ids_, id)];
      if (parts_placed + setup.parts > kMaxSceneParts) continue;
      parts_placed += setup.parts;
      triangles += setup.triangles;
    }
  }
  return triangles;
}

}  // namespace quillfen::audit
