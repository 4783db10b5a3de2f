// SetupModels first (their parts are GfxObjs to build too), then every GfxObj's mesh in
// parallel, each dropped as soon as it is counted, so that memory holds counts only.
#include "placed_triangles.hpp"

#include "quillfen/audit/discovery.hpp"
#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {

namespace ids = dat::ids;

PlacedTriangles::PlacedTriangles(const dat::DatDatabase& portal, std::span<const std::uint32_t> models,
                                 Executor& executor) {
  for (const std::uint32_t id : models) {
    if (ids::has_type(id, ids::RecordType::GfxObj)) gfx_set_.add(id);
    if (ids::has_type(id, ids::RecordType::SetupModel)) setup_set_.add(id);
  }
  const std::vector<std::uint32_t> setup_ids = setup_set_.finish();
  // A part is read as a GfxObj whatever its id, as a scene reads it.
  std::vector<std::vector<std::uint32_t>> parts(setup_ids.size());
  executor.for_each(setup_ids.size(), [&](std::size_t s) { parts[s] = setup_model_parts(portal, setup_ids[s]); });
  for (const auto& list : parts) {
    for (const std::uint32_t part : list) gfx_set_.add(part);
  }
  const std::vector<std::uint32_t> gfx_ids = gfx_set_.finish();

  gfx_triangles_.assign(gfx_ids.size(), 0);
  executor.for_each(gfx_ids.size(), [&](std::size_t g) {
    if (const auto mesh = model_mesh(portal, gfx_ids[g])) gfx_triangles_[g] = mesh->triangles.size();
  });
  setups_.resize(setup_ids.size());
  for (std::size_t s = 0; s < setup_ids.size(); ++s) {
    setups_[s].parts = parts[s].size();
    for (const std::uint32_t part : parts[s]) setups_[s].triangles += gfx_triangles_[gfx_set_.index_of(part)];
  }
}

std::uint64_t PlacedTriangles::triangles(std::span<const std::uint32_t> placed) const {
  std::uint64_t triangles = 0;
  std::uint64_t parts_placed = 0;
  for (const std::uint32_t id : placed) {
    if (ids::has_type(id, ids::RecordType::GfxObj)) {
      triangles += gfx_triangles_[gfx_set_.index_of(id)];
    } else if (ids::has_type(id, ids::RecordType::SetupModel)) {
      const Setup& setup = setups_[setup_set_.index_of(id)];
      if (parts_placed + setup.parts > kMaxSceneParts) continue;
      parts_placed += setup.parts;
      triangles += setup.triangles;
    }
  }
  return triangles;
}

}  // namespace quillfen::audit
