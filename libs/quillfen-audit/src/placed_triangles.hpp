// The drawn triangles of landblocks' placements without building their scenes: each
// model's mesh is built once and only its triangle count kept, then a landblock's
// placements add up those counts. What drawn_counts gives for the landblock's scene, at a
// cost in the unique models rather than in placements times triangles.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/ids.hpp"
#include "id_set.hpp"

namespace quillfen::audit {

class PlacedTriangles {
 public:
  // Builds the mesh of every GfxObj and SetupModel part that `models` (ids as placed,
  // repeats allowed) lead to, each once, on `executor`.
  PlacedTriangles(const dat::DatDatabase& portal, std::span<const std::uint32_t> models, Executor& executor);

  // The triangles of one landblock's placements, given in the order its scene places
  // them: a GfxObj's mesh, or a SetupModel's parts' meshes, once per placement; a
  // SetupModel whose parts would take the scene past kMaxSceneParts adds nothing, as it
  // adds no parts to the scene.
  std::uint64_t triangles(std::span<const std::uint32_t> placed) const;

 private:
  struct Setup {
    std::uint64_t parts = 0;      // with repeats, as the scene places them
    std::uint64_t triangles = 0;  // of every part, repeats counted
  };
  IdSet gfx_set_{dat::ids::RecordType::GfxObj, dat::ids::RecordType::GfxObj};
  std::vector<std::uint64_t> gfx_triangles_;  // by index in gfx_set_
  IdSet setup_set_{dat::ids::RecordType::SetupModel, dat::ids::RecordType::SetupModel};
  std::vector<Setup> setups_;  // by index in setup_set_
};

}  // namespace quillfen::audit
