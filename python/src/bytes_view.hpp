// The bytes of any contiguous Python buffer (bytes, bytearray, memoryview, a numpy array),
// held without a copy. While the view lives the buffer cannot be resized, so the bytes
// may be read with the GIL released.
#pragma once

#include <cstdint>
#include <span>

#include <pybind11/pybind11.h>

namespace quillfen::python {

namespace py = pybind11;

class BytesView {
 public:
  explicit BytesView(py::handle object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  BytesView(const BytesView&) = delete;
  BytesView& operator=(const BytesView&) = delete;
  ~BytesView() { PyBuffer_Release(&view_); }

  std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

}  // namespace quillfen::python
