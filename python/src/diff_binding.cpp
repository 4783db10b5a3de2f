// diff_worlds: two versions of a world compared at three levels (files, surfaces,
// landblocks) as `quillfen diff` compares them; what each level lists as objects, the
// counts, and the program's diff.json and diff.md.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include "audit_binding.hpp"
#include "dat_binding.hpp"
#include "python_enums.hpp"
#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/patch_notes.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world_arguments.hpp"

namespace quillfen::python {
namespace {

namespace sc = dat::surface_classify;

// This holds the result of one diff: the diff itself, the DAT paths the documents name, and
// indices into diff.surfaces and diff.landblocks that are computed once after the diff.
struct DiffResult {
  audit::WorldDiff diff;
  audit::DiffPaths paths;
  // Indices of what the documents list: the surfaces and landblocks that are not unchanged.
  std::vector<std::size_t> listed_surfaces;
  std::vector<std::size_t> listed_landblocks;
};
using Shared = std::shared_ptr<const DiffResult>;

// The four path objects are the Dats' own `path` values (os.fspath results), kept apart from
// result->paths, which hold the filesystem paths the documents use.
struct PyWorldDiff {
  Shared result;
  py::object old_portal_dat;
  py::object old_cell_dat;
  py::object new_portal_dat;
  py::object new_cell_dat;
};

// Views of one part of a result.
struct PyFileDiff {
  // Each view holds the shared result and an index instead of a reference. Any view returned to
  // Python therefore keeps the whole diff alive after the WorldDiff is dropped.
  Shared result;
  dat::DatKind dat;
  // Portal selects portal_files; any other DatKind selects cell_files.
  const audit::FileDiff& files() const {
    return dat == dat::DatKind::Portal ? result->diff.portal_files : result->diff.cell_files;
  }
};
struct PyFileChange {
  Shared result;
  dat::DatKind dat;
  std::size_t index;  // into the FileDiff's listed
  // A temporary PyFileDiff picks the DAT's FileDiff; `index` must be below that FileDiff's listed
  // size.
  const audit::FileChange& change() const { return PyFileDiff{result, dat}.files().listed[index]; }
};
struct PyFileTypeTotals {
  Shared result;
  dat::DatKind dat;
  std::size_t index;  // into the FileDiff's by_type
  // `index` must be below the FileDiff's by_type size.
  const audit::FileTypeTotals& totals() const { return PyFileDiff{result, dat}.files().by_type[index]; }
};
struct PySurfaceChange {
  Shared result;
  std::size_t index;  // into diff.surfaces
  // `index` refers to diff.surfaces itself, not to listed_surfaces; view_list passes the stored
  // indices through.
  const audit::SurfaceDiff& surface() const { return result->diff.surfaces[index]; }
};
struct PyLandblockChange {
  Shared result;
  std::size_t index;  // into diff.landblocks
  const audit::LandblockDiff& landblock() const { return result->diff.landblocks[index]; }
};

// The diff on `jobs` threads: the program's own call, with the program's options.
std::expected<audit::WorldDiff, audit::WorldAuditError> diff_on_threads(
    audit::DiffWorld old_world, audit::DiffWorld new_world, const std::optional<std::vector<std::uint16_t>>& keys,
    std::size_t jobs) {
  // Only `landblocks` is set, so every other option keeps the defaults the program's diff uses. An
  // empty optional means no limit on landblocks.
  audit::WorldDiffOptions options;
  options.landblocks = keys;
  std::expected<audit::WorldDiff, audit::WorldAuditError> result;
  // The executor is built inside the callback, so the diff's tasks run under the thread cap that
  // run_with_threads sets with ThreadCap::Arena.
  tool::run_with_threads(static_cast<std::uint32_t>(jobs), [&] {
    tool::TbbExecutor executor(jobs);
    result = audit::diff_worlds(old_world, new_world, options, executor);
  }, tool::ThreadCap::Arena);
  return result;
}

// All four Dats are checked and copied while the GIL is held, because usable() raises Python
// errors. Only then is the GIL released for the locked run.
PyWorldDiff diff_worlds(const PyDat& old_portal, const PyDat& old_cell, const PyDat& new_portal,
                        const PyDat& new_cell, const py::object& landblocks, const py::object& jobs) {
  std::optional<std::vector<std::uint16_t>> keys;
  if (!landblocks.is_none()) keys = landblock_keys(landblocks);
  const std::size_t threads = job_count(jobs);
  // The same Dat may be passed more than once, for example as both old and new. DatRun removes the
  // duplicate handle, so its lock is taken only once.
  const std::shared_ptr<DatHandle> op = old_portal.usable();
  const std::shared_ptr<DatHandle> oc = old_cell.usable();
  const std::shared_ptr<DatHandle> np = new_portal.usable();
  const std::shared_ptr<DatHandle> nc = new_cell.usable();
  std::expected<audit::WorldDiff, audit::WorldAuditError> diffed;
  {
    const py::gil_scoped_release nogil;
    // Each DAT gets the budget `quillfen diff` opens it with, unless open_dat was given one.
    const DatRun run({op.get(), oc.get(), np.get(), nc.get()}, audit::diff_work_budget);
    diffed = diff_on_threads({op->db(), oc->db()}, {np->db(), nc->db()}, keys, threads);
  }
  // The GIL is held again here because the release ended with the block above.
  if (!diffed) raise_audit_error(diffed.error());
  // The documents name each handle's path(), the filesystem path as opened. Because the paths are
  // copied, later closing the Dats does not change to_json or patch_notes.
  DiffResult result{std::move(*diffed), {{op->path(), oc->path()}, {np->path(), nc->path()}}, {}, {}};
  // Each surface that is not Unchanged is recorded by its index, so listed_surfaces stays in the
  // order of diff.surfaces.
  for (std::size_t i = 0; i < result.diff.surfaces.size(); ++i) {
    if (result.diff.surfaces[i].change != audit::SurfaceClass::Unchanged) result.listed_surfaces.push_back(i);
  }
  for (std::size_t i = 0; i < result.diff.landblocks.size(); ++i) {
    if (result.diff.landblocks[i].change != audit::ChangeClass::Unchanged) result.listed_landblocks.push_back(i);
  }
  // The result is made const and shared from here on, so every view reads the same unchanging
  // diff.
  return PyWorldDiff{std::make_shared<const DiffResult>(std::move(result)), old_portal.path, old_cell.path,
                     new_portal.path, new_cell.path};
}

// The dict has one key per class in kChangeClasses, with zero counts included, so every
// ChangeClass is always present.
py::dict change_counts(const audit::ChangeCounts& counts) {
  py::dict dict;
  for (const audit::ChangeClass change : audit::kChangeClasses) dict[change_class_object(change)] = counts.count(change);
  return dict;
}

py::dict surface_counts(const audit::SurfaceCounts& counts) {
  py::dict dict;
  for (const audit::SurfaceClass change : audit::kSurfaceClasses) {
    dict[surface_class_object(change)] = counts.count(change);
  }
  return dict;
}

// A missing size becomes None, and a present size becomes a Python int, including 0.
py::object optional_size(const std::optional<std::uint64_t>& size) {
  return size ? py::object(py::int_(*size)) : py::none();
}

py::object optional_category(const std::optional<sc::SurfaceCategory>& category) {
  return category ? category_object(*category) : py::none();
}

// One side of a surface: its SurfaceAudit, a SurfaceFailure with the reason, or None
// where that world does not reach it.
py::object side_object(std::uint32_t id, const std::optional<audit::SurfaceOutcome>& side) {
  // A side without an audit is a failure. It is cast as a SurfaceFailure that carries the surface
  // id with the side's failure reason.
  if (!side) return py::none();
  if (side->audit) return py::cast(*side->audit);
  return py::cast(audit::SurfaceFailure{id, side->failure});
}

// One View is built per stored index, each sharing `result`; an empty index list gives an empty
// list.
template <class View>
py::list view_list(const Shared& result, const std::vector<std::size_t>& indices) {
  py::list list(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) list[i] = py::cast(View{result, indices[i]});
  return list;
}

// These types are registered before WorldDiff, whose portal_files and cell_files properties return
// FileDiff views.
void bind_file_parts(py::module_& module) {
  py::class_<PyFileChange>(module, "FileChange",
                           "A file that differs between the two versions of a DAT: added, removed or changed "
                           "(the bytes get_file returns differ).")
      .def_property_readonly(
          "id", [](const PyFileChange& f) { return f.change().id; }, "The file id.")
      .def_property_readonly(
          "type", [](const PyFileChange& f) { return dat::record_type_name(f.dat, f.change().id); },
          "Its type name as `quillfen ls` gives it.")
      .def_property_readonly(
          "change", [](const PyFileChange& f) { return change_class_object(f.change().change); },
          "The ChangeClass: Added, Removed or Changed.")
      .def_property_readonly(
          "old_size", [](const PyFileChange& f) { return optional_size(f.change().old_size); },
          "The length of its contents in the old DAT; None where it lacks the file or cannot read it.")
      .def_property_readonly(
          "new_size", [](const PyFileChange& f) { return optional_size(f.change().new_size); },
          "The same in the new DAT.")
      .def("__repr__", [](const PyFileChange& f) {
        // The id is written as eight uppercase hex digits with leading zeros, for example
        // 0x00001F2A.
        const audit::FileChange& c = f.change();
        return fmt::format("<quillfen.FileChange 0x{:08X} {} {}>", c.id, dat::record_type_name(f.dat, c.id),
                           audit::change_class_name(c.change));
      });

  py::class_<PyFileTypeTotals>(module, "FileTypeTotals",
                               "The files of one record type in each ChangeClass, and by how many bytes their "
                               "contents grew.")
      .def_property_readonly(
          "type", [](const PyFileTypeTotals& t) { return t.totals().type; }, "The type name.")
      .def_property_readonly(
          "counts", [](const PyFileTypeTotals& t) { return change_counts(t.totals().counts); },
          "The files per ChangeClass.")
      .def_property_readonly(
          "size_change", [](const PyFileTypeTotals& t) { return t.totals().size_change; },
          "The new less the old size of each changed file, plus each added file's size, less each removed "
          "one's.")
      .def("__repr__", [](const PyFileTypeTotals& t) {
        // size_change is a signed sum: one added 100-byte file and one changed file shrinking from
        // 50 to 30 give 100 − 20 = 80.
        return fmt::format("<quillfen.FileTypeTotals {} size_change={}>", t.totals().type, t.totals().size_change);
      });

  py::class_<PyFileDiff>(module, "FileDiff", "One DAT's two versions compared file by file.")
      .def_property_readonly(
          "dat", [](const PyFileDiff& f) { return std::string(dat::dat_name(f.dat)); }, "'portal' or 'cell'.")
      .def_property_readonly(
          "counts", [](const PyFileDiff& f) { return change_counts(f.files().counts); }, "The files per ChangeClass.")
      .def_property_readonly(
          "changes",
          [](const PyFileDiff& f) {
            // Each view holds an index into `listed`, so the list follows the order of `listed`.
            py::list list(f.files().listed.size());
            for (std::size_t i = 0; i < f.files().listed.size(); ++i) list[i] = py::cast(PyFileChange{f.result, f.dat, i});
            return list;
          },
          "A FileChange per file that is not unchanged, ascending by id.")
      .def_property_readonly(
          "by_type",
          [](const PyFileDiff& f) {
            // Keys are inserted in by_type's order, which is the order the dict keeps; each value
            // is a view by index.
            py::dict dict;
            for (std::size_t i = 0; i < f.files().by_type.size(); ++i) {
              dict[py::str(f.files().by_type[i].type)] = py::cast(PyFileTypeTotals{f.result, f.dat, i});
            }
            return dict;
          },
          "The FileTypeTotals per type name, in byte order of the names.")
      .def("__repr__", [](const PyFileDiff& f) {
        // The counts include Unchanged, unlike the `changes` list.
        const audit::ChangeCounts& c = f.files().counts;
        return fmt::format("<quillfen.FileDiff {} added={} removed={} changed={} unchanged={}>", dat::dat_name(f.dat),
                           c.count(audit::ChangeClass::Added), c.count(audit::ChangeClass::Removed),
                           c.count(audit::ChangeClass::Changed), c.count(audit::ChangeClass::Unchanged));
      });
}

// These register the views for the surface and landblock levels.
void bind_level_parts(py::module_& module) {
  py::class_<PySurfaceChange>(module, "SurfaceChange",
                              "A surface a landblock of either world reaches that is not unchanged: its class, "
                              "what each world makes of it and how far its new image is from the old.")
      .def_property_readonly(
          "id", [](const PySurfaceChange& s) { return s.surface().id; }, "The surface id.")
      .def_property_readonly(
          "change", [](const PySurfaceChange& s) { return surface_class_object(s.surface().change); },
          "The SurfaceClass.")
      .def_property_readonly(
          "old", [](const PySurfaceChange& s) { return side_object(s.surface().id, s.surface().old_side); },
          "The old world's SurfaceAudit, a SurfaceFailure with its reason, or None where the old world does not "
          "reach it.")
      .def_property_readonly(
          "new", [](const PySurfaceChange& s) { return side_object(s.surface().id, s.surface().new_side); },
          "The same for the new world.")
      .def_property_readonly(
          "psnr",
          [](const PySurfaceChange& s) -> py::object {
            // A missing PSNR becomes None, and a present one becomes a Python float.
            return s.surface().psnr ? py::object(py::float_(*s.surface().psnr)) : py::none();
          },
          "The new RGBA image against the old in decibels (peak 255, over all four channels); None when the "
          "images are identical, of different sizes, or one side does not decode.")
      .def("__repr__", [](const PySurfaceChange& s) {
        // The class is written by its name, next to the id in eight hex digits.
        return fmt::format("<quillfen.SurfaceChange 0x{:08X} {}>", s.surface().id,
                           audit::surface_class_name(s.surface().change));
      });

  // `key` is the number and `landblock` is its text form, as the documents write it.
  py::class_<PyLandblockChange>(module, "LandblockChange",
                                "A landblock that is not unchanged: added, removed, or changed (it gained or lost "
                                "surfaces, one of its surfaces is not unchanged, or its dominant category changed).")
      .def_property_readonly(
          "key", [](const PyLandblockChange& l) { return l.landblock().key; }, "The landblock key.")
      .def_property_readonly(
          "landblock", [](const PyLandblockChange& l) { return audit::key_text(l.landblock().key); },
          "The key as the documents write it, e.g. '0xA9B4'.")
      .def_property_readonly(
          "change", [](const PyLandblockChange& l) { return change_class_object(l.landblock().change); },
          "The ChangeClass.")
      .def_property_readonly(
          "gained", [](const PyLandblockChange& l) { return l.landblock().gained; },
          "The surfaces it reaches in the new world only, ascending.")
      .def_property_readonly(
          "lost", [](const PyLandblockChange& l) { return l.landblock().lost; },
          "The surfaces it reaches in the old world only, ascending.")
      .def_property_readonly(
          "surfaces",
          [](const PyLandblockChange& l) {
            // The landblock's `surfaces` array is indexed by each SurfaceClass's numeric value.
            // Unchanged is skipped, so the dict has one key per other class, with possibly empty
            // lists.
            py::dict dict;
            for (const audit::SurfaceClass change : audit::kSurfaceClasses) {
              if (change == audit::SurfaceClass::Unchanged) continue;
              dict[surface_class_object(change)] = l.landblock().surfaces[static_cast<std::size_t>(change)];
            }
            return dict;
          },
          "The surfaces it reaches in both worlds, per SurfaceClass but Unchanged, each list ascending.")
      .def_property_readonly(
          "old_dominant", [](const PyLandblockChange& l) { return optional_category(l.landblock().old_dominant); },
          "The Category with most decoded surfaces in the old world; None where nothing decodes or the landblock "
          "is not present.")
      .def_property_readonly(
          "new_dominant", [](const PyLandblockChange& l) { return optional_category(l.landblock().new_dominant); },
          "The same in the new world.")
      .def("__repr__", [](const PyLandblockChange& l) {
        // gained and lost are shown as counts, not as lists.
        return fmt::format("<quillfen.LandblockChange {} {} gained={} lost={}>", audit::key_text(l.landblock().key),
                           audit::change_class_name(l.landblock().change), l.landblock().gained.size(),
                           l.landblock().lost.size());
      });
}

}  // namespace

// The part types are registered first, then WorldDiff and the module function.
void bind_diff(py::module_& module) {
  bind_file_parts(module);
  bind_level_parts(module);

  py::class_<PyWorldDiff>(
      module, "WorldDiff",
      "What changed between two versions of a world, at three levels: the files of both DATs, the surfaces the "
      "landblocks reach, and the landblocks. Each level counts every item and lists those that differ; "
      "to_json() and patch_notes() are the diff.json and diff.md `quillfen diff` writes.")
      .def_property_readonly(
          "portal_files", [](const PyWorldDiff& d) { return PyFileDiff{d.result, dat::DatKind::Portal}; },
          "The portal DATs compared file by file (a FileDiff).")
      .def_property_readonly(
          "cell_files", [](const PyWorldDiff& d) { return PyFileDiff{d.result, dat::DatKind::Cell}; },
          "The cell DATs compared file by file (a FileDiff).")
      .def_property_readonly(
          "surfaces", [](const PyWorldDiff& d) { return view_list<PySurfaceChange>(d.result, d.result->listed_surfaces); },
          "A SurfaceChange per surface that is not unchanged, ascending by id.")
      .def_property_readonly(
          "landblocks",
          [](const PyWorldDiff& d) { return view_list<PyLandblockChange>(d.result, d.result->listed_landblocks); },
          "A LandblockChange per landblock that is not unchanged, ascending by key.")
      .def_property_readonly(
          "surface_counts", [](const PyWorldDiff& d) { return surface_counts(d.result->diff.surface_counts()); },
          "The surfaces per SurfaceClass, unchanged included.")
      .def_property_readonly(
          "landblock_counts", [](const PyWorldDiff& d) { return change_counts(d.result->diff.landblock_counts()); },
          "The landblocks per ChangeClass, unchanged included.")
      .def_property_readonly(
          "budget_refusal", [](const PyWorldDiff& d) { return d.result->diff.budget_refusal; },
          "Why some files were skipped (a DAT's work budget ran out: a damaged or forged file), or None.")
      .def_property_readonly(
          "old_portal_dat", [](const PyWorldDiff& d) { return d.old_portal_dat; }, "The old portal DAT's path as given.")
      .def_property_readonly(
          "old_cell_dat", [](const PyWorldDiff& d) { return d.old_cell_dat; }, "The old cell DAT's path as given.")
      .def_property_readonly(
          "new_portal_dat", [](const PyWorldDiff& d) { return d.new_portal_dat; }, "The new portal DAT's path as given.")
      .def_property_readonly(
          "new_cell_dat", [](const PyWorldDiff& d) { return d.new_cell_dat; }, "The new cell DAT's path as given.")
      .def(
          "any_listed", [](const PyWorldDiff& d) { return d.result->diff.any_listed(); },
          "Whether any level lists anything: what makes `quillfen diff` exit with 1.")
      .def(
          "to_json",
          [](const PyWorldDiff& d) {
            // Both documents are built from the stored diff and the paths captured when it ran, so
            // they need neither the Dats nor a run.
            return document([&] { return audit::serialize_diff_doc(d.result->diff, d.result->paths); });
          },
          "diff.json as `quillfen diff` writes it for the same DAT paths, byte for byte.")
      .def(
          "patch_notes",
          [](const PyWorldDiff& d) { return document([&] { return audit::patch_notes(d.result->diff, d.result->paths); }); },
          "diff.md, the patch notes in Markdown, as `quillfen diff` writes them for the same DAT paths.")
      .def("__repr__", [](const PyWorldDiff& d) {
        // The files figure adds the listed counts of both DATs.
        const audit::WorldDiff& diff = d.result->diff;
        return fmt::format("<quillfen.WorldDiff files={} surfaces={} landblocks={} listed>",
                           diff.portal_files.counts.listed() + diff.cell_files.counts.listed(),
                           diff.surface_counts().listed(), diff.landblock_counts().listed());
      });

  // `landblocks` and `jobs` default to None, which means no landblock limit and job_count's
  // default thread count.
  module.def("diff_worlds", &diff_worlds, py::arg("old_portal"), py::arg("old_cell"), py::arg("new_portal"),
             py::arg("new_cell"), py::arg("landblocks") = py::none(), py::arg("jobs") = py::none(),
             "Compares two versions of a world as `quillfen diff` does: every file of both DATs, the surfaces "
             "the landblocks of either world reach (audit records and images), and the landblocks. "
             "`landblocks` (keys) limits the surfaces and landblocks to those landblocks; the files are always "
             "compared whole. Runs on `jobs` threads (default: the number of cores); the result does not depend "
             "on the thread count. Each DAT opened without a work_budget gets the diff's own (the audit's and "
             "the file's length again, for the diff reads every file once more). The GIL is released while it "
             "works. Raises AuditError when the landblocks need more discovery than the limits allow.");
}

}  // namespace quillfen::python
