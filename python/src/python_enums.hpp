// The module's enumerations live in Python (quillfen/_enums.py); this side converts the
// library's values to their members and back.
#pragma once

#include <cstdint>

#include <pybind11/pybind11.h>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/diff_classes.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::python {

namespace py = pybind11;

// Looks the classes up once, when the module is imported.
void load_enum_classes();

py::object category_object(dat::surface_classify::SurfaceCategory category);
// The category of a Category member or of its display name; raises ValueError otherwise.
dat::surface_classify::SurfaceCategory category_from_object(py::handle object);

// The RecordKind member of `kind`; `kind` must not be Unknown.
py::object record_kind_object(dat::RecordKind kind);
// The kind of a RecordKind member or of its name; raises ValueError otherwise.
dat::RecordKind record_kind_from_object(py::handle object);

// The TextureFormat member of a known code, or the code itself as an int.
py::object texture_format_object(std::uint32_t format_raw);

// The members of the check's and the diff's values (their values are the library's names).
py::object severity_object(audit::Severity severity);
// The severity of a Severity member or of its name; raises ValueError otherwise.
audit::Severity severity_from_object(py::handle object);
py::object check_rule_object(audit::CheckRule rule);
py::object change_class_object(audit::ChangeClass change);
py::object surface_class_object(audit::SurfaceClass change);

}  // namespace quillfen::python
