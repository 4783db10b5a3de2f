// open_dat and the Dat class: the directory as a container of ids, entries, the files'
// bytes and the header.
#include "dat_binding.hpp"

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "python_enums.hpp"
#include "record_values.hpp"

namespace quillfen::python {
namespace {

namespace ids = dat::ids;

// os.fspath(path) and its bytes as the file system sees them (str through the file system
// encoding, bytes unchanged), so that a path that is not text still opens.
std::pair<py::object, std::filesystem::path> fs_path(const py::object& given) {
  // PyOS_FSPath returns a new reference or NULL. reinterpret_steal takes ownership, and a NULL
  // result rethrows the pending Python error, such as TypeError for an object that is not
  // path-like.
  py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(given.ptr()));
  if (!path) throw py::error_already_set();
  py::object bytes = path;
  // Only a str is encoded, with the file system encoding. A bytes path is used as it stands, so
  // `path` keeps the caller's str or bytes for repr while the second member holds the raw bytes.
  if (PyUnicode_Check(path.ptr())) {
    bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
    if (!bytes) throw py::error_already_set();
  }
  // Casting the bytes object to std::string copies its raw bytes unchanged into the filesystem
  // path.
  return {path, std::filesystem::path(bytes.cast<std::string>())};
}

// The header and the whole directory are read with the GIL released. A None work_budget passes an
// empty optional to both the database and the handle, which then records the budget as not given.
PyDat open_dat(const py::object& given, std::optional<std::uint64_t> work_budget) {
  auto [path, fs] = fs_path(given);
  auto opened = [&] {
    py::gil_scoped_release nogil;
    return dat::DatDatabase::open(fs, dat::DatOpenOptions{work_budget});
  }();
  // The GIL is held again here because the lambda's release ended when it returned.
  if (!opened) raise_dat_error(opened.error());
  // The handle is shared: run_on and IdIterator copy this shared_ptr, so they can outlive a close
  // of this PyDat.
  return PyDat{std::make_shared<DatHandle>(std::move(*opened), std::move(fs), work_budget), std::move(path)};
}

// The ids of the index entries `entries`, as a list.
py::list id_list(std::span<const dat::DatFileEntry> entries) {
  // The list is sized up front and filled by index, one Python int per entry.
  py::list list(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) list[i] = py::int_(entries[i].id);
  return list;
}

// There are three selections. None returns every entry. An int is a top byte and selects a
// contiguous id range. A RecordKind selects either the range of its portal type or, for the two
// cell kinds, a filter over the whole index.
py::list ids_of_type(const dat::FileIndex& index, const py::object& type) {
  if (type.is_none()) return id_list(index.entries());
  // A top byte: the portal DAT's record types.
  if (py::isinstance<py::int_>(type)) {
    // For example, top 0x08 gives first 0x08000000, and the range is 0x08000000 to 0x08FFFFFF. A
    // negative value or one above 0xFF raises ValueError before any shift.
    const auto top = type.cast<long long>();
    if (top < 0 || top > 0xFF) throw py::value_error(fmt::format("type {} is not a top byte (0 to 255)", top));
    const auto first = static_cast<std::uint32_t>(top) << 24;
    return id_list(index.range(first, first | 0x00FFFFFFu));
  }
  const dat::RecordKind kind = record_kind_from_object(type);
  // The portal kinds are looked up in kPortalTypes by the RecordKind's numeric value, so these six
  // enumerators must map in the array's order to indices 0 to 5.
  if (kind != dat::RecordKind::LandblockInfo && kind != dat::RecordKind::EnvCell) {
    static constexpr std::array<ids::RecordType, 6> kPortalTypes = {
        ids::RecordType::GfxObj,         ids::RecordType::SetupModel, ids::RecordType::Palette,
        ids::RecordType::SurfaceTexture, ids::RecordType::Texture,    ids::RecordType::Surface};
    const std::uint32_t first = ids::first_id(kPortalTypes[static_cast<std::size_t>(kind)]);
    return id_list(index.range(first, first | 0x00FFFFFFu));
  }
  // Cell records have no contiguous id range, so every entry is scanned. LandblockInfo keeps ids
  // whose cell part is kLandblockInfoCell; EnvCell keeps interior cells. The result is in index
  // order.
  py::list list;
  for (const dat::DatFileEntry& entry : index) {
    const bool info = ids::cell_of(entry.id) == ids::kLandblockInfoCell;
    if (kind == dat::RecordKind::LandblockInfo ? info : ids::is_interior_cell(entry.id)) list.append(entry.id);
  }
  return list;
}

// Iterates over a DAT's ids in ascending order without building a list.
struct IdIterator {
  // Holding the shared handle keeps the database alive for the iterator even after the Dat is
  // closed.
  std::shared_ptr<DatHandle> handle;
  // This is the position in files().entries() of the next id to yield.
  std::size_t next = 0;
};

// A null result from find means `id` is absent, which raises NotFound with that id.
const dat::DatFileEntry& entry_or_raise(const DatHandle& handle, std::uint32_t id) {
  const dat::DatFileEntry* entry = handle.db().files().find(id);
  if (entry == nullptr) raise_dat_error(dat::dat_error::NotFound{id});
  return *entry;
}

}  // namespace

// Only the closed check is made here, for reads of the header and index that need no run and no
// lock.
const std::shared_ptr<DatHandle>& PyDat::opened() const {
  if (!handle) raise_error(fmt::format("the Dat {} is closed", py::repr(path).cast<std::string>()));
  return handle;
}

// This refuses a thread that already holds this DAT's run, as a callback of one of the DAT's own
// calls would. Its run would block on the mutex that same thread holds. The shared_ptr is returned
// by value so the caller keeps the DAT alive.
std::shared_ptr<DatHandle> PyDat::usable() const {
  opened();
  if (handle->held_by_this_thread()) {
    raise_error("this Dat is in use by the call whose callback is running; use it after that call returns");
  }
  return handle;
}

void bind_dat(py::module_& module) {
  // The iterator is its own __iter__. __next__ reads the entries afresh at each step and stops
  // once `next` reaches their count.
  py::class_<IdIterator>(module, "_IdIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](IdIterator& it) {
        const auto entries = it.handle->db().files().entries();
        if (it.next >= entries.size()) throw py::stop_iteration();
        return entries[it.next++].id;
      });

  // close and __exit__ reset only this PyDat's pointer. A run_on already under way holds its own
  // copy, so its work finishes before the database is destroyed.
  py::class_<PyDat>(module, "Dat",
                    "An open DAT file: its header and directory, read once by open_dat, and its files by id. "
                    "A Dat is a container of file ids (len, in, iteration in ascending order). Each call that "
                    "reads files is a run of its own with the file's whole work budget; calls on one Dat from "
                    "several threads take turns.")
      .def_property_readonly(
          "path", [](const PyDat& dat) { return dat.path; }, "The path as given to open_dat (after os.fspath).")
      .def_property_readonly(
          "header", [](const PyDat& dat) { return dat.opened()->db().header(); }, "The DatHeader as read.")
      .def_property_readonly(
          "file_length", [](const PyDat& dat) { return dat.opened()->db().file_length(); },
          "The file's length in bytes when it was opened.")
      .def_property_readonly(
          "work_budget", [](const PyDat& dat) { return dat.opened()->budget(); },
          "The bytes one call may read and expand (see docs/LIMITS.md).")
      .def("__len__", [](const PyDat& dat) { return dat.opened()->db().files().size(); })
      .def("__contains__",
           [](const PyDat& dat, const py::object& id) {
             // Non-int objects, negatives and values above 0xFFFFFFFF answer False instead of
             // raising, as `in` should.
             if (!py::isinstance<py::int_>(id)) return false;
             const auto value = id.cast<long long>();
             return value >= 0 && value <= 0xFFFFFFFFll &&
                    dat.opened()->db().files().contains(static_cast<std::uint32_t>(value));
           })
      .def("__iter__", [](const PyDat& dat) { return IdIterator{dat.opened(), 0}; })
      .def(
          "ids", [](const PyDat& dat, const py::object& type) { return ids_of_type(dat.opened()->db().files(), type); },
          py::arg("type") = py::none(),
          "The ids in ascending order; with `type`, only those of one record type: a RecordKind (or its "
          "name) by the id conventions, or a top byte such as 0x08.")
      .def(
          "entry",
          [](const PyDat& dat, std::uint32_t id) { return entry_or_raise(*dat.opened(), id); }, py::arg("id"),
          "The directory entry of file `id`; NotFoundError when there is none.")
      .def(
          "get",
          [](const PyDat& dat, std::uint32_t id) {
            // The read is one run with its own restarted budget, without the GIL. The decompressed
            // bytes are copied into a Python bytes object only after run_on returns and the GIL is
            // held again.
            auto bytes = run_on(dat, [id](DatHandle& handle) { return handle.db().get_file(id); });
            if (!bytes) raise_dat_error(bytes.error());
            return py::bytes(reinterpret_cast<const char*>(bytes->data()), bytes->size());
          },
          py::arg("id"), "The contents of file `id`, decompressed when it is stored compressed.")
      .def(
          "close", [](PyDat& dat) { dat.handle.reset(); },
          "Closes the file; calls under way finish first. Using the Dat afterwards raises Error.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyDat& dat, const py::args&) { dat.handle.reset(); })
      .def("__repr__", [](const PyDat& dat) {
        // A closed Dat shows "closed" in place of a file count, since the handle is null then.
        const std::string path = py::repr(dat.path).cast<std::string>();
        if (!dat.handle) return fmt::format("<quillfen.Dat {} closed>", path);
        return fmt::format("<quillfen.Dat {} {} files>", path, dat.handle->db().files().size());
      });

  // `work_budget` is keyword-only and defaults to None, which leaves the budget as the database's
  // default and marks it as not given.
  module.def("open_dat", &open_dat, py::arg("path"), py::kw_only(), py::arg("work_budget") = py::none(),
             "Opens a DAT file read-only and reads its header and whole directory. `work_budget` is what one "
             "call may read and expand, in bytes (default: a few times the file's length). Raises PathError "
             "for a file that cannot be opened, and another DatError for one that cannot be read.");
}

}  // namespace quillfen::python
