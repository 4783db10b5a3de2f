// The buffer travels in a capsule that numpy keeps as the array's base; the capsule frees
// it when the last view of the array goes.
#include "rgba_array.hpp"

#include <fmt/format.h>

#include <memory>

#include "python_errors.hpp"

namespace quillfen::python {

py::array_t<std::uint8_t> rgba_array(std::vector<std::uint8_t>&& pixels, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (pixels.size() != expected) {
    raise_error(fmt::format("an image of {} x {} pixels holds {} bytes, not {}", width, height, pixels.size(), expected));
  }
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(pixels));
  std::uint8_t* data = owned->data();
  const py::capsule base(owned.get(), [](void* buffer) { delete static_cast<std::vector<std::uint8_t>*>(buffer); });
  static_cast<void>(owned.release());  // the capsule owns it now
  const auto row = static_cast<py::ssize_t>(width) * 4;
  return py::array_t<std::uint8_t>({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{4}},
                                   {row, py::ssize_t{4}, py::ssize_t{1}}, data, base);
}

}  // namespace quillfen::python
