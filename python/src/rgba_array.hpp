// An RGBA image as a numpy array of shape (height, width, 4) that owns the image's own
// buffer: the pixels are moved into the array's base object, never copied.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/numpy.h>

namespace quillfen::python {

namespace py = pybind11;

py::array_t<std::uint8_t> rgba_array(std::vector<std::uint8_t>&& pixels, std::uint32_t width, std::uint32_t height);

}  // namespace quillfen::python
