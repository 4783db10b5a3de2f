// The audits: audit_landblock with LandblockAudit, audit_world with WorldAudit and its
// rows, surfaces and warnings; check_world with CheckReport; diff_worlds with WorldDiff.
#pragma once

#include <pybind11/pybind11.h>

#include "quillfen/audit/category_counts.hpp"

namespace quillfen::python {

namespace py = pybind11;

// The histogram as a dict from Category to count, in byte order of the names.
py::dict category_dict(const audit::CategoryCounts& counts);

void bind_landblock_audit(py::module_& module);
void bind_world_audit(py::module_& module);
void bind_check(py::module_& module);
void bind_costs(py::module_& module);
void bind_diff(py::module_& module);

}  // namespace quillfen::python
