// What the calls over a whole world (audit_world, check_world, diff_worlds) share: their
// landblocks and jobs arguments, key lists, and documents serialised without the GIL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace quillfen::python {

namespace py = pybind11;

// The keys of an iterable of ints, ascending and distinct; ValueError for one that is not
// a 16-bit key, TypeError for something that is not an iterable of ints.
std::vector<std::uint16_t> landblock_keys(const py::object& landblocks);

// The thread count `jobs` asks for (None: the number of cores); ValueError outside 1 to
// the programs' maximum.
std::size_t job_count(const py::object& jobs);

py::list key_list(const std::vector<std::uint16_t>& keys);

// A document serialised without the GIL.
template <class Serialise>
py::str document(Serialise&& serialise) {
  std::string text;
  {
    const py::gil_scoped_release nogil;
    text = serialise();
  }
  return py::str(text);
}

}  // namespace quillfen::python
