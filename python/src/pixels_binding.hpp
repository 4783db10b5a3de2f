// decode_surface, texture_to_rgba, measure, classify and the Stats class.
#pragma once

#include <pybind11/pybind11.h>

namespace quillfen::python {

namespace py = pybind11;

void bind_pixels(py::module_& module);

}  // namespace quillfen::python
