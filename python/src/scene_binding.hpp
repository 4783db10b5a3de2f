// model_mesh and landblock_scene for Python: a GfxObj's mesh and a landblock's scene with
// numpy arrays in DAT space. The objects keep the library's own values (the mesh, the
// scene) and the Dats they were read from, so that a writer of scenes (to_glb) can be
// bound on the same classes from a file of its own, with the same inputs the command has.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "quillfen/audit/scene.hpp"

namespace quillfen::python {

namespace py = pybind11;

// A surface's audit category, or nothing for one that failed to decode, as the audit
// decodes and classifies it.
using SurfaceCategories = std::map<std::uint32_t, std::optional<dat::surface_classify::SurfaceCategory>>;

struct PyModelMesh {
  std::shared_ptr<const audit::ModelMesh> mesh;
  py::object portal;  // the Dat it was read from
  std::optional<SurfaceCategories> categories;  // decoded on the first area_by_category()
};

// A landblock's placed triangles in landblock space: every mesh of every placement and
// part, carried by its node transforms.
struct FlatScene {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<std::uint32_t> surfaces;    // per triangle
  std::vector<std::uint32_t> placements;  // per triangle: its placement's index
};

struct PyLandblockScene {
  audit::LandblockScene scene;
  FlatScene flat;
  py::object portal;  // the Dats it was read from
  py::object cell;
  std::optional<SurfaceCategories> categories;
};

void bind_scenes(py::module_& module);

}  // namespace quillfen::python
