// The quillfen._quillfen extension module: the DAT and audit libraries for Python. The
// package's __init__.py re-exports what it defines, beside the exceptions and enumerations
// that are written in Python.
#include <pybind11/pybind11.h>

#include "audit_binding.hpp"
#include "dat_binding.hpp"
#include "pixels_binding.hpp"
#include "python_enums.hpp"
#include "python_errors.hpp"
#include "quillfen/version.hpp"
#include "records_binding.hpp"
#include "scene_binding.hpp"

namespace py = pybind11;

PYBIND11_MODULE(_quillfen, module) {
  using namespace quillfen::python;
  module.doc() = "The quillfen DAT and audit libraries (see the quillfen package).";
  module.attr("__version__") = QUILLFEN_VERSION_STRING;
  load_error_classes();
  load_enum_classes();
  bind_surface_records(module);
  bind_cell_records(module);
  bind_model_records(module);
  bind_dat(module);
  bind_pixels(module);
  bind_landblock_audit(module);
  bind_world_audit(module);
  bind_check(module);
  bind_costs(module);
  bind_diff(module);
  bind_scenes(module);
}
