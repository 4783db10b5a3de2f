// The module's Dat: an open DAT shared by the Python objects that use it, and the way a
// binding runs C++ work on one or two of them (without the GIL, as one run; see
// dat_handle.hpp).
#pragma once

#include <memory>
#include <utility>

#include <pybind11/pybind11.h>

#include "dat_handle.hpp"
#include "python_errors.hpp"

namespace quillfen::python {

namespace py = pybind11;

struct PyDat {
  std::shared_ptr<DatHandle> handle;  // null once closed
  py::object path;                    // os.fspath of what open_dat was given

  // The open DAT, or quillfen.Error for a closed one: for the header and the index, which
  // never change.
  const std::shared_ptr<DatHandle>& opened() const;
  // The same for a run, which a thread that holds the DAT's run already cannot start.
  std::shared_ptr<DatHandle> usable() const;
};

// Runs work(first_handle, second_handle) as one run over both DATs, without the GIL. The
// handles are held for the whole call, so closing a Dat meanwhile does not end its use.
template <class Work>
auto run_on(const PyDat& first, const PyDat& second, Work&& work) {
  const std::shared_ptr<DatHandle> a = first.usable();
  const std::shared_ptr<DatHandle> b = second.usable();
  py::gil_scoped_release nogil;
  const DatRun run(*a, *b);
  return work(*a, *b);
}

template <class Work>
auto run_on(const PyDat& dat, Work&& work) {
  return run_on(dat, dat, [&work](DatHandle& handle, DatHandle&) { return work(handle); });
}

void bind_dat(py::module_& module);

}  // namespace quillfen::python
