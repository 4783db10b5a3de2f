// audit_landblock: one landblock's surfaces, decoded, measured and classified, with the
// document surface-classify-audit writes for it.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "audit_binding.hpp"
#include "audit_records.hpp"
#include "dat_binding.hpp"
#include "python_enums.hpp"
#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "record_binding.hpp"

namespace quillfen::python {
namespace {

// Exposes the audit of one landblock's surfaces to Python. audit_landblock checks that the key
// fits in 16 bits, runs the audit on both opened Dats through run_on, and stores the result with
// the paths the handles report and the path objects Python gave. LandblockAudit's properties read
// the stored audit. surfaces and failures are returned as reference views that keep the Python
// LandblockAudit alive. to_json rebuilds the document from the stored audit and the handle paths
// each time it is called. category_dict turns per-category counts into a dict keyed by the cached
// Category members.
struct PyLandblockAudit {
  audit::LandblockAudit audit;
  std::filesystem::path portal_path;  // as the Dats were opened, for the document
  // The path the cell handle reported. With portal_path, it is what to_json writes as the DAT
  // paths.
  std::filesystem::path cell_path;
  py::object portal_dat;  // the same, as given in Python
  py::object cell_dat;
};

// Keys outside 0..0xFFFF raise ValueError before the narrowing cast. Without this check, 0x1A9B4
// would be silently cut to 0xA9B4.
std::uint16_t landblock_key(long long key) {
  if (key < 0 || key > 0xFFFF) throw py::value_error(fmt::format("landblock key {} is not a 16-bit key", key));
  return static_cast<std::uint16_t>(key);
}

// The key is checked before run_on, so a bad key raises without either Dat being used.
PyLandblockAudit audit_landblock(const PyDat& portal, const PyDat& cell, long long key) {
  const std::uint16_t landblock = landblock_key(key);
  // The audit and the handle paths are read inside run_on, where the handles are live. The two
  // py::object fields start empty and are filled after run_on returns.
  PyLandblockAudit result = run_on(portal, cell, [&](DatHandle& p, DatHandle& c) {
    return PyLandblockAudit{audit::audit_landblock(p.db(), c.db(), landblock), p.path(), c.path(), {}, {}};
  });
  // The Python objects are set with the GIL held.
  result.portal_dat = portal.path;
  result.cell_dat = cell.path;
  return result;
}

// A list of views of `records`, each keeping `owner` alive.
template <class T>
py::list views(const std::vector<T>& records, const py::object& owner) {
  // The list is sized up front and filled by index; an empty vector gives an empty list.
  py::list list(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // reference_internal makes each element a non-owning view whose Python object keeps owner
    // alive. A view can therefore outlive both this list and the caller's own reference to the
    // LandblockAudit.
    list[i] = py::cast(&records[i], py::return_value_policy::reference_internal, owner);
  }
  return list;
}

}  // namespace

// Entries are inserted in the order for_each visits them, and Python dicts keep insertion order,
// so that order is what callers see.
py::dict category_dict(const audit::CategoryCounts& counts) {
  py::dict dict;
  counts.for_each([&dict](audit::SurfaceCategory category, std::uint64_t count) {
    dict[category_object(category)] = count;
  });
  return dict;
}

// SurfaceAudit and SurfaceFailure are bound here because LandblockAudit's surfaces and failures
// lists are made of them.
void bind_landblock_audit(py::module_& module) {
  bind_record<audit::SurfaceAudit>(
      module,
      "A decoded surface's audit entry: its Category, its Surface flags (surface_type), the statistics of its "
      "image and the image's size (1 x 1 for a solid colour).")
      .def_property_readonly(
          "stats", [](const audit::SurfaceAudit& surface) { return stats_of(surface); },
          "The statistics as a Stats.");
  bind_record<audit::SurfaceFailure>(module, "A surface that could not be decoded, and the reason.");

  py::class_<PyLandblockAudit>(
      module, "LandblockAudit",
      "The audit of one landblock: every surface its objects, buildings and cells use, each decoded, measured "
      "and classified in ascending id order, and the reason of each that failed.")
      .def_property_readonly(
          "key", [](const PyLandblockAudit& a) { return a.audit.key; }, "The landblock key.")
      .def_property_readonly(
          "landblock", [](const PyLandblockAudit& a) { return audit::key_text(a.audit.key); },
          "The key as the document writes it, e.g. '0xA9B4'.")
      .def_property_readonly(
          "portal_dat", [](const PyLandblockAudit& a) { return a.portal_dat; }, "The portal DAT's path as given.")
      .def_property_readonly(
          "cell_dat", [](const PyLandblockAudit& a) { return a.cell_dat; }, "The cell DAT's path as given.")
      .def_property_readonly(
          "surface_ids",
          [](const PyLandblockAudit& a) {
            // A fresh list is built on each access, so changing it in Python leaves the audit's
            // ids untouched.
            py::list list;
            for (const std::uint32_t id : a.audit.surface_ids) list.append(id);
            return list;
          },
          "Every surface discovery found, ascending.")
      .def_property_readonly(
          "total_surfaces", [](const PyLandblockAudit& a) { return a.audit.surfaces.size(); },
          "How many surfaces decoded.")
      .def_property_readonly(
          "category_counts", [](const PyLandblockAudit& a) { return category_dict(a.audit.category_counts); },
          "Decoded surfaces per Category, in byte order of the names; categories without any are left out.")
      .def_property_readonly(
          "surfaces", [](py::object self) { return views(self.cast<const PyLandblockAudit&>().audit.surfaces, self); },
          "The SurfaceAudit of every decoded surface, ascending by id.")
      .def_property_readonly(
          "failures", [](py::object self) { return views(self.cast<const PyLandblockAudit&>().audit.failures, self); },
          "The SurfaceFailure of every surface that did not decode, ascending by id.")
      .def(
          "to_json",
          [](const PyLandblockAudit& a) {
            // Uses portal_path and cell_path, not the Python portal_dat and cell_dat objects.
            return audit::serialize_audit_doc(audit::build_audit_doc(a.audit, a.portal_path, a.cell_path));
          },
          "The JSON document surface-classify-audit writes for this landblock, byte for byte (with the DAT "
          "paths as given to open_dat; no newline at the end).")
      .def("__repr__", [](const PyLandblockAudit& a) {
        return fmt::format("<quillfen.LandblockAudit {} found={} decoded={} failed={}>", audit::key_text(a.audit.key),
                           a.audit.surface_ids.size(), a.audit.surfaces.size(), a.audit.failures.size());
      });

  // pybind11 converts key to long long, so any int that fits reaches landblock_key's range check
  // rather than being narrowed first.
  module.def("audit_landblock", &audit_landblock, py::arg("portal"), py::arg("cell"), py::arg("key"),
             "Audits landblock `key` (0 to 0xFFFF) as surface-classify-audit does: discovers the surfaces its "
             "objects, buildings and cells use and decodes, measures and classifies each. Records that cannot "
             "be read are skipped; surfaces that fail are listed in `failures`.");
}

}  // namespace quillfen::python
