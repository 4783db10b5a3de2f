// Binding a record type: read-only attributes from its field table, to_dict(), repr(),
// equality, and where the library has them the decoder (unpack) and the writer (pack).
// Decoding and writing run without the GIL.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include <pybind11/pybind11.h>

#include "bytes_view.hpp"
#include "python_errors.hpp"
#include "quillfen/dat/pack.hpp"
#include "quillfen/dat/reader.hpp"
#include "record_values.hpp"

namespace quillfen::python {

template <IsRecord T>
py::class_<T> bind_record(py::module_& module, const char* doc) {
  py::class_<T> cls(module, Record<T>::name, doc);
  const auto add = [&cls](const auto& field) {
    cls.def_property_readonly(field.name, [field](py::object self) {
      return to_python(field.get(self.cast<const T&>()), field.style, Form::Object, self);
    });
  };
  std::apply([&](const auto&... field) { (add(field), ...); }, Record<T>::fields);
  cls.def(
      "to_dict", [](const T& record) { return to_python(record, Style::Plain, Form::Dict, py::handle()); },
      "The fields as a dict, in reading order: nested records as dicts, lists as lists, maps as dicts, "
      "ids as ints, raw bytes as bytes.");
  cls.def("__repr__", &record_repr<T>);
  cls.def("__eq__", [](const T& record, const py::object& other) -> py::object {
    if (!py::isinstance<T>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    return py::bool_(record == other.cast<const T&>());
  });
  cls.attr("__hash__") = py::none();
  return cls;
}

// The record's decoder on `bytes`: a whole-file unpack, an unpack from a reader, or the
// nested record's read.
template <class T, class... Args>
common::ReadResult<T> decode(std::span<const std::uint8_t> bytes, const Args&... args) {
  if constexpr (requires { T::unpack(bytes, args...); }) {
    return T::unpack(bytes, args...);
  } else {
    dat::Reader reader(bytes);
    if constexpr (requires { T::unpack(reader, args...); }) {
      return T::unpack(reader, args...);
    } else {
      return T::read(reader, args...);
    }
  }
}

template <class T, class... Args>
T decode_or_raise(const py::object& data, const Args&... args) {
  const BytesView view(data);
  auto result = [&] {
    py::gil_scoped_release nogil;
    return decode<T>(view.bytes(), args...);
  }();
  return value_or_raise(std::move(result));
}

template <class T, class... Args>
py::bytes pack_or_raise(const T& record, const Args&... args) {
  auto packed = [&] {
    py::gil_scoped_release nogil;
    return dat::pack_record(record, args...);
  }();
  const std::vector<std::uint8_t> bytes = value_or_raise(std::move(packed));
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline constexpr const char* kUnpackDoc =
    "Decodes the record from the start of `data` (any bytes-like object); bytes after it are ignored. "
    "Raises RecordError with the field frames when the bytes do not hold a whole record.";
inline constexpr const char* kPackDoc =
    "The record's bytes as the write side lays them out; unpack() of them gives the record back. "
    "Raises RecordError for a record the layout cannot store.";

// unpack(data) and pack() for a record whose decoder and writer take nothing more.
template <class T>
void def_codec(py::class_<T> cls) {
  cls.def_static(
      "unpack", [](const py::object& data) { return decode_or_raise<T>(data); }, py::arg("data"), kUnpackDoc);
  cls.def(
      "pack", [](const T& record) { return pack_or_raise(record); }, kPackDoc);
}

}  // namespace quillfen::python
