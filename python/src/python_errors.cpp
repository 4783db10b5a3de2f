// The exception classes live in Python (quillfen._errors), so that they are plain,
// picklable exceptions with typed attributes; this side only fills them in.
#include "python_errors.hpp"

#include <array>
#include <variant>

#include <pybind11/stl.h>

namespace quillfen::python {
namespace {

// Owning references to the Python exception classes, filled in by load_error_classes. Every
// raise_* reads them through the pointer below, so load_error_classes must run before any error is
// raised.
struct ErrorClasses {
  py::object error;
  py::object record;
  py::object surface;
  py::object texture;
  py::object audit;
  // DatError's subclasses, in the order of the kinds of dat::DatError::Variant.
  std::array<py::object, std::variant_size_v<dat::DatError::Variant>> dat_kinds;
};

// Held for the life of the process: an interpreter that unloads extension modules is not
// supported by pybind11 either, so the references are never dropped.
ErrorClasses* classes = nullptr;

// Installs the built instance as the pending Python exception, then throws error_already_set.
// pybind11 unwinds the C++ frames and hands that exception back to Python.
[[noreturn]] void raise(const py::object& type, const py::object& instance) {
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

// The overload set for std::visit: it inherits every lambda's call operator, so each alternative
// picks its own lambda and a generic lambda, where one is given, takes the rest.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

void load_error_classes() {
  // A failed import or a missing attribute throws error_already_set out of this call, so the
  // module's import fails.
  const py::module_ errors = py::module_::import("quillfen._errors");
  classes = new ErrorClasses{errors.attr("Error"), errors.attr("RecordError"), errors.attr("SurfaceError"),
                             errors.attr("TextureError"), errors.attr("AuditError"), {}};
  // The names must follow the order of the alternatives of dat::DatError::Variant, because
  // raise_dat_error indexes dat_kinds by the active alternative's index().
  constexpr std::array<const char*, std::variant_size_v<dat::DatError::Variant>> kNames = {
      "IoError",         "BinReadError",  "NotFoundError", "DuplicateIdError", "CorruptionError",
      "DecompressionFailedError", "PathError", "OtherError"};
  for (std::size_t i = 0; i < kNames.size(); ++i) classes->dat_kinds[i] = errors.attr(kNames[i]);
}

void raise_dat_error(const dat::DatError& error) {
  using namespace dat::dat_error;
  // The subclass is chosen by the active alternative's position, e.g. index 2 gives NotFoundError.
  const py::object& type = classes->dat_kinds[error.value().index()];
  // The instance is built before the visit so that the kinds carrying an id or a path can add it
  // as an attribute; the other kinds keep only message and causes.
  py::object instance = type(error.message(), py::arg("causes") = error.causes());
  std::visit(Overloaded{
                 [&](const NotFound& e) { instance.attr("id") = e.id; },
                 [&](const DuplicateId& e) { instance.attr("id") = e.id; },
                 [&](const DecompressionFailed& e) { instance.attr("id") = e.id; },
                 // The path as the caller gave it, decoded as os.fsdecode decodes it.
                 [&](const PathError& e) {
                   // native() is taken as a std::string, i.e. the platform's byte form of the
                   // path.
                   const std::string& bytes = e.path.native();
                   // reinterpret_steal adopts the new reference that the decode call returns, so
                   // it is released with the attribute's object.
                   instance.attr("path") = py::reinterpret_steal<py::object>(
                       PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
                 },
                 [](const auto&) {},
             },
             error.value());
  raise(type, instance);
}

void raise_record_error(const common::ReadError& error) {
  // The context frames' texts, in the order error.frames() gives them.
  std::vector<std::string> frames;
  for (const common::ContextFrame& frame : error.frames()) frames.push_back(frame.text);
  py::object position = py::none();
  // Only a CustomError cause carries a position; for every other cause the attribute stays None.
  if (const auto* custom = std::get_if<common::CustomError>(&error.cause())) position = py::int_(custom->position);
  raise(classes->record, classes->record(error.message(), py::arg("cause") = error.cause_message(),
                                         py::arg("frames") = frames, py::arg("position") = position));
}

void raise_pack_error(const dat::PackError& error) {
  // A pack failure is raised as RecordError with its message alone; no cause, frames or position
  // are passed.
  raise(classes->record, classes->record(error.message));
}

void raise_surface_error(std::uint32_t surface_id, const audit::SurfaceError& error) {
  raise(classes->surface, classes->surface(error.reason, py::arg("surface_id") = surface_id,
                                           py::arg("over_budget") = error.over_budget));
}

void raise_texture_error(const dat::file_type::TextureError& error) {
  using namespace dat::file_type::texture_error;
  // The kind string names the TextureError alternative, one per lambda; the message comes from
  // describe().
  const char* kind = std::visit(Overloaded{
                                    [](const UnsupportedFormat&) { return "UnsupportedFormat"; },
                                    [](const InsufficientData&) { return "InsufficientData"; },
                                    [](const DimensionOverflow&) { return "DimensionOverflow"; },
                                    [](const MissingPalette&) { return "MissingPalette"; },
                                    [](const PaletteIndexOutOfRange&) { return "PaletteIndexOutOfRange"; },
                                    [](const PaletteLookup&) { return "PaletteLookup"; },
                                },
                                error);
  raise(classes->texture, classes->texture(dat::file_type::describe(error), py::arg("kind") = kind));
}

void raise_audit_error(const audit::AuditError& error) {
  using Kind = audit::AuditError::Kind;
  // Any kind other than TooManyFindings and TooManySteps is reported as "TooManyPairs".
  const char* kind = error.kind == Kind::TooManyFindings ? "TooManyFindings"
                     : error.kind == Kind::TooManySteps  ? "TooManySteps"
                                                         : "TooManyPairs";
  raise(classes->audit, classes->audit(error.message, py::arg("kind") = kind));
}

// The base quillfen.Error, for failures that belong to no library error type.
void raise_error(std::string_view message) { raise(classes->error, classes->error(message)); }

}  // namespace quillfen::python
