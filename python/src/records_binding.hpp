// The record classes of the module, bound in three groups (one source file each, so that
// the heavy template code compiles in parallel).
#pragma once

#include <pybind11/pybind11.h>

namespace quillfen::python {

namespace py = pybind11;

// Geometry, Surface, SurfaceTexture, Texture, Palette, the DAT header and entries.
void bind_surface_records(py::module_& module);
// LandblockInfo and EnvCell with their nested records.
void bind_cell_records(py::module_& module);
// GfxObj with its BSP trees, and SetupModel.
void bind_model_records(py::module_& module);

}  // namespace quillfen::python
