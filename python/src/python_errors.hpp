// The library's errors as the module's Python exceptions (quillfen/_errors.py): each
// raise_* builds the exception with its attributes, sets it and throws
// pybind11::error_already_set, so a binding can call it wherever it holds the GIL.
#pragma once

#include <string_view>

#include <pybind11/pybind11.h>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/common/read_error.hpp"
#include "quillfen/dat/error.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/pack.hpp"

namespace quillfen::python {

namespace py = pybind11;

// Looks the exception classes up once, when the module is imported.
void load_error_classes();

[[noreturn]] void raise_dat_error(const dat::DatError& error);
[[noreturn]] void raise_record_error(const common::ReadError& error);
[[noreturn]] void raise_pack_error(const dat::PackError& error);
[[noreturn]] void raise_surface_error(std::uint32_t surface_id, const audit::SurfaceError& error);
[[noreturn]] void raise_texture_error(const dat::file_type::TextureError& error);
// A world audit, a diff or a check past its limits.
[[noreturn]] void raise_audit_error(const audit::AuditError& error);
// quillfen.Error with a message of the module's own.
[[noreturn]] void raise_error(std::string_view message);

// The value of `result`, or its error raised as the matching exception.
template <class T, class E>
T value_or_raise(std::expected<T, E>&& result) {
  if (!result) {
    if constexpr (std::is_same_v<E, dat::DatError>) {
      raise_dat_error(result.error());
    } else if constexpr (std::is_same_v<E, common::ReadError>) {
      raise_record_error(result.error());
    } else {
      raise_pack_error(result.error());
    }
  }
  return std::move(*result);
}

}  // namespace quillfen::python
