// audit_world: every landblock audited at once on all cores, each unique surface decoded
// once; the result's rows, surfaces and warnings as objects or records, and the program's
// documents.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include "audit_binding.hpp"
#include "audit_records.hpp"
#include "dat_binding.hpp"
#include "python_enums.hpp"
#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "quillfen/version.hpp"
#include "record_values.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world_arguments.hpp"
#include "world_progress.hpp"

namespace quillfen::python {
namespace {

namespace sc = dat::surface_classify;

// A finished world audit, shared by the Python objects that show parts of it.
struct WorldResult {
  audit::WorldAudit audit;
  audit::WorldSummary summary;
  // The portal and cell DAT paths. They are passed to serialize_world_doc and landblock_doc when
  // those documents are written.
  audit::AuditedPaths paths;
  std::vector<std::size_t> decoded;  // indices into audit.surfaces of those that decoded
  std::vector<std::size_t> failed;   // and of those that did not
};
using Shared = std::shared_ptr<const WorldResult>;

// What audit_world hands to Python: the shared result, plus the path objects taken from the two
// PyDat arguments. portal_dat and cell_dat return these path objects.
struct PyWorldAudit {
  Shared result;
  py::object portal_dat;
  py::object cell_dat;
};

// A view of one part of a result.
struct LandblockRow {
  // Each view holds a shared_ptr to the result. The result therefore outlives the WorldAudit
  // object for as long as any row, surface or warning taken from it is still alive.
  Shared result;
  std::size_t index;  // into audit.landblocks and summary.landblocks
};
struct WorldSurface {
  Shared result;
  std::size_t index;  // into audit.surfaces, of a surface that decoded
  // This dereference relies on index coming from decoded. Every entry there has audit set, so the
  // property getters read *surface().audit without checking it.
  const audit::AuditedSurface& surface() const { return result->audit.surfaces[index]; }
};
struct SurfaceWarning {
  Shared result;
  std::size_t index;  // into audit.surfaces, of a surface that failed
  // index comes from failed, so the properties read only id, failure and landblocks and never read
  // audit.
  const audit::AuditedSurface& surface() const { return result->audit.surfaces[index]; }
};

// The audit and its summary on `jobs` threads: the program's own calls.
std::expected<WorldResult, audit::WorldAuditError> audit_on_threads(DatHandle& portal, DatHandle& cell,
                                                                    const std::optional<std::vector<std::uint16_t>>& keys,
                                                                    std::size_t jobs,
                                                                    audit::WorldAuditObserver* observer) {
  std::vector<std::uint16_t> all;
  // all is filled only when no keys were given, with every landblock key that the cell DAT holds.
  if (!keys) all = audit::present_keys(cell.db().files());
  std::expected<WorldResult, audit::WorldAuditError> result;
  // The lambda writes result through a reference. Both run_with_threads and the TbbExecutor get
  // the same jobs count, so audit_world and summarize run on that one thread count.
  tool::run_with_threads(static_cast<std::uint32_t>(jobs), [&] {
    tool::TbbExecutor executor(jobs);
    auto audited = audit::audit_world(portal.db(), cell.db(), keys ? *keys : all, {}, executor, observer);
    // On an audit error, the error is stored and the lambda returns. Nothing is then summarised or
    // indexed.
    if (!audited) {
      result = std::unexpected(std::move(audited).error());
      return;
    }
    // The summary and both index lists start empty and are filled below. paths records the two
    // handles' paths for the documents.
    WorldResult world{std::move(*audited), {}, {portal.path(), cell.path()}, {}, {}};
    world.summary = audit::summarize(world.audit, executor);
    // Splits the surfaces by whether their audit is set. For example, with surfaces 0 to 3 where
    // only surface 2 failed, decoded becomes [0, 1, 3] and failed becomes [2]. Both lists stay
    // ascending because i only increases.
    for (std::size_t i = 0; i < world.audit.surfaces.size(); ++i) {
      (world.audit.surfaces[i].audit ? world.decoded : world.failed).push_back(i);
    }
    result = std::move(world);
  }, tool::ThreadCap::Arena);
  return result;
}

// Every argument is checked before any work starts. landblocks becomes sorted distinct keys, or
// nullopt, meaning every present key. jobs becomes a thread count, and progress must be callable
// or None.
PyWorldAudit audit_world(const PyDat& portal, const PyDat& cell, const py::object& landblocks, const py::object& jobs,
                         const py::object& progress) {
  std::optional<std::vector<std::uint16_t>> keys;
  if (!landblocks.is_none()) keys = landblock_keys(landblocks);
  const std::size_t threads = job_count(jobs);
  // A non-callable progress raises TypeError here, before the audit runs. Otherwise it would fail
  // only at the first report.
  if (!progress.is_none() && !PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");

  // Both handles are held by shared_ptr for the rest of the call, across both the threaded and the
  // reporting paths.
  const std::shared_ptr<DatHandle> p = portal.usable();
  const std::shared_ptr<DatHandle> c = cell.usable();
  std::optional<DatRun> run;
  std::expected<WorldResult, audit::WorldAuditError> result;
  {
    // Without a callback, the whole audit runs inside this block with the GIL released. Other
    // Python threads keep running meanwhile.
    const py::gil_scoped_release nogil;
    run.emplace(*p, *c);
    if (progress.is_none()) result = audit_on_threads(*p, *c, keys, threads, nullptr);
  }
  // With a callback, the audit runs on run_reporting_progress's worker thread. This thread waits
  // between reports and calls progress from here.
  if (!progress.is_none()) {
    ProgressWatch watch;
    run_reporting_progress(
        [&] {
          // StopWatch calls watch.stop() whenever the lambda exits, whether by return or by
          // exception. This keeps now() from reading counters that belonged to an audit_world call
          // that has already returned.
          struct StopWatch {
            ProgressWatch& watch;
            ~StopWatch() { watch.stop(); }
          } stop{watch};
          result = audit_on_threads(*p, *c, keys, threads, &watch);
        },
        watch, progress);
  }
  // The DatRun ends here on both paths, before any error is raised or the result is wrapped.
  run.reset();
  if (!result) raise_audit_error(result.error());
  // The result is moved once into a const shared object. Every view taken from it shares that
  // object afterwards.
  return PyWorldAudit{std::make_shared<const WorldResult>(std::move(*result)), portal.path, cell.path};
}

py::object optional_category(const std::optional<sc::SurfaceCategory>& category) {
  return category ? category_object(*category) : py::none();
}

// A binary search by key. It requires audit.landblocks to be ascending by key. The key is compared
// as a long long, so a negative or oversized Python int simply matches nothing rather than
// wrapping: with keys [3, 7], asking for 5 lands on 7, and 70000 lands past the end; both raise
// KeyError.
std::size_t landblock_index(const WorldResult& result, long long key) {
  const auto& landblocks = result.audit.landblocks;
  const auto found = std::ranges::lower_bound(landblocks, key, {}, [](const audit::AuditedLandblock& landblock) {
    return static_cast<long long>(landblock.key);
  });
  if (found == landblocks.end() || found->key != key) {
    throw py::key_error(fmt::format("landblock {} was not audited", key));
  }
  return static_cast<std::size_t>(found - landblocks.begin());
}

// Flat rows for a DataFrame: one column per value, counts per category by name.
py::list landblock_records(const WorldResult& result) {
  // Built from summary.landblocks only. Every row gets the same set of columns, which is what lets
  // them form one DataFrame.
  py::list rows;
  for (const audit::LandblockSummary& row : result.summary.landblocks) {
    py::dict record;
    record["landblock"] = row.key;
    record["surfaces"] = row.found;
    record["decoded"] = row.decoded;
    record["failed"] = row.failed;
    // Absent values become None rather than a missing key. A landblock with nothing decoded
    // therefore still has dominant_category and the three mean columns.
    record["dominant_category"] =
        row.dominant ? py::object(py::str(std::string(sc::display_name(*row.dominant)))) : py::none();
    const char* channels[] = {"mean_r", "mean_g", "mean_b"};
    for (std::size_t i = 0; i < 3; ++i) {
      record[channels[i]] = row.mean_rgb ? py::object(py::float_((*row.mean_rgb)[i])) : py::none();
    }
    // Adds one column per category, in categories_by_name order, including categories with a count
    // of zero. This way every row carries every category column.
    for (const sc::SurfaceCategory category : audit::categories_by_name()) {
      record[py::str(std::string(sc::display_name(category)))] = row.category_counts.count(category);
    }
    rows.append(std::move(record));
  }
  return rows;
}

py::list surface_records(const WorldResult& result) {
  py::list rows;
  for (const std::size_t index : result.decoded) {
    const audit::AuditedSurface& surface = result.audit.surfaces[index];
    const audit::SurfaceAudit& a = *surface.audit;
    py::dict record;
    record["id"] = a.id;
    record["category"] = std::string(sc::display_name(a.category));
    record["surface_type"] = a.surface_type;
    const char* means[] = {"mean_r", "mean_g", "mean_b"};
    const char* deviations[] = {"std_r", "std_g", "std_b"};
    for (std::size_t i = 0; i < 3; ++i) record[means[i]] = a.mean_rgb[i];
    for (std::size_t i = 0; i < 3; ++i) record[deviations[i]] = a.std_dev[i];
    record["luminance"] = a.luminance;
    record["variance"] = a.variance;
    record["dominant_hue"] = a.dominant_hue;
    record["saturation"] = a.saturation;
    record["width"] = a.width;
    record["height"] = a.height;
    record["solid"] = a.solid;
    // In this table texture_format stays the raw int code. The WorldSurface property, by contrast,
    // maps the code through texture_format_object.
    record["texture_format"] = surface.texture_format ? py::object(py::int_(*surface.texture_format)) : py::none();
    // This column holds how many audited landblocks use the surface, not which ones.
    record["landblock_count"] = surface.landblocks.size();
    rows.append(std::move(record));
  }
  return rows;
}

// Rows are built only for surfaces in failed. reason is the failure text stored with the surface.
py::list warning_records(const WorldResult& result) {
  py::list rows;
  for (const std::size_t index : result.failed) {
    const audit::AuditedSurface& surface = result.audit.surfaces[index];
    py::dict record;
    record["id"] = surface.id;
    record["reason"] = surface.failure;
    record["landblock_count"] = surface.landblocks.size();
    rows.append(std::move(record));
  }
  return rows;
}

// Preallocates the list to the index count and fills it in the same order. Each View shares the
// result and keeps one index.
template <class View>
py::list view_list(const Shared& result, const std::vector<std::size_t>& indices) {
  py::list list(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) list[i] = py::cast(View{result, indices[i]});
  return list;
}

// The SurfaceAudit fields become properties generically, from Record<SurfaceAudit>::fields. A
// field added to that record appears on WorldSurface with no change here.
void bind_world_surface(py::module_& module) {
  py::class_<WorldSurface> cls(module, "WorldSurface",
                               "A surface of a world audit that decoded: its audit entry (the attributes of "
                               "SurfaceAudit), its Texture's format and the landblocks that use it.");
  // The audit entry's fields, read from the result.
  const auto add = [&cls](const auto& field) {
    // Each property captures its field descriptor by value. It converts the field's value through
    // to_python in Object form, using the field's style and no owner handle.
    cls.def_property_readonly(field.name, [field](const WorldSurface& view) {
      return to_python(field.get(*view.surface().audit), field.style, Form::Object, py::handle());
    });
  };
  // std::apply expands the fields tuple, and the fold calls add once per field, in the tuple's
  // order.
  std::apply([&](const auto&... field) { (add(field), ...); }, Record<audit::SurfaceAudit>::fields);
  cls.def_property_readonly(
         "stats", [](const WorldSurface& view) { return stats_of(*view.surface().audit); }, "The statistics as a Stats.")
      .def_property_readonly(
          "texture_format",
          [](const WorldSurface& view) -> py::object {
            const auto& format = view.surface().texture_format;
            return format ? texture_format_object(*format) : py::none();
          },
          "The TextureFormat of its Texture (an int for a code of no known format); None for a solid colour.")
      .def_property_readonly(
          "landblocks", [](const WorldSurface& view) { return key_list(view.surface().landblocks); },
          "The audited landblocks that use it, ascending.")
      .def("__repr__", [](const WorldSurface& view) {
        const audit::AuditedSurface& surface = view.surface();
        return fmt::format("<quillfen.WorldSurface 0x{:08X} {} {} x {} used by {} landblocks>", surface.id,
                           sc::display_name(surface.audit->category), surface.audit->width, surface.audit->height,
                           surface.landblocks.size());
      });
}

void bind_world_parts(py::module_& module) {
  // phase is a string_view, so the property builds a std::string from it before returning it to
  // Python.
  py::class_<AuditProgress>(module, "AuditProgress",
                            "Where a world audit stands: its phase ('discovery' counts landblocks, 'decoding' "
                            "surfaces), how many are done and how many there are.")
      .def_property_readonly("phase", [](const AuditProgress& p) { return std::string(p.phase); })
      .def_readonly("done", &AuditProgress::done)
      .def_readonly("total", &AuditProgress::total)
      .def("__repr__", [](const AuditProgress& p) {
        return fmt::format("AuditProgress(phase='{}', done={}, total={})", p.phase, p.done, p.total);
      });

  // Every property except surface_ids reads summary.landblocks[row.index], while surface_ids reads
  // audit.landblocks[row.index]. Both lists are addressed with the same index, so they must hold
  // the same landblocks in the same order.
  py::class_<LandblockRow>(module, "LandblockRow",
                           "One landblock of a world audit, as world.json lists it: the surfaces found, decoded and "
                           "failed, the category histogram, the dominant category and the mean colour.")
      .def_property_readonly(
          "key", [](const LandblockRow& row) { return row.result->summary.landblocks[row.index].key; },
          "The landblock key.")
      .def_property_readonly(
          "landblock", [](const LandblockRow& row) { return audit::key_text(row.result->summary.landblocks[row.index].key); },
          "The key as the documents write it, e.g. '0xA9B4'.")
      .def_property_readonly(
          "found", [](const LandblockRow& row) { return row.result->summary.landblocks[row.index].found; },
          "Surfaces discovery found.")
      .def_property_readonly(
          "decoded", [](const LandblockRow& row) { return row.result->summary.landblocks[row.index].decoded; },
          "Surfaces that decoded.")
      .def_property_readonly(
          "failed", [](const LandblockRow& row) { return row.result->summary.landblocks[row.index].failed; },
          "Surfaces that did not.")
      .def_property_readonly(
          "category_counts",
          [](const LandblockRow& row) { return category_dict(row.result->summary.landblocks[row.index].category_counts); },
          "Decoded surfaces per Category, in byte order of the names.")
      .def_property_readonly(
          "dominant",
          [](const LandblockRow& row) { return optional_category(row.result->summary.landblocks[row.index].dominant); },
          "The Category with the most decoded surfaces (the first name among equals); None when none decoded.")
      .def_property_readonly(
          "mean_rgb",
          [](const LandblockRow& row) -> py::object {
            const auto& mean = row.result->summary.landblocks[row.index].mean_rgb;
            return mean ? py::object(py::make_tuple((*mean)[0], (*mean)[1], (*mean)[2])) : py::none();
          },
          "The mean of its decoded surfaces' mean colours (0..1); None when none decoded.")
      .def_property_readonly(
          "surface_ids",
          [](const LandblockRow& row) {
            const WorldResult& result = *row.result;
            py::list ids;
            // Each landblock's surfaces entry holds indices into audit.surfaces, which are turned
            // into surface ids here.
            for (const std::uint32_t index : result.audit.landblocks[row.index].surfaces) {
              ids.append(result.audit.surfaces[index].id);
            }
            return ids;
          },
          "Every surface it uses, ascending.")
      .def("__repr__", [](const LandblockRow& row) {
        // When nothing decoded, dominant is empty and the repr prints the word None.
        const audit::LandblockSummary& s = row.result->summary.landblocks[row.index];
        return fmt::format("<quillfen.LandblockRow {} found={} decoded={} failed={} dominant={}>",
                           audit::key_text(s.key), s.found, s.decoded, s.failed,
                           s.dominant ? sc::display_name(*s.dominant) : std::string_view("None"));
      });

  bind_world_surface(module);

  py::class_<SurfaceWarning>(module, "SurfaceWarning",
                             "A surface of a world audit that did not decode: the reason, and the landblocks that "
                             "use it.")
      .def_property_readonly(
          "id", [](const SurfaceWarning& view) { return view.surface().id; }, "The surface id.")
      .def_property_readonly(
          "reason", [](const SurfaceWarning& view) { return view.surface().failure; }, "Why it did not decode.")
      .def_property_readonly(
          "landblocks", [](const SurfaceWarning& view) { return key_list(view.surface().landblocks); },
          "The audited landblocks that use it, ascending.")
      .def("__repr__", [](const SurfaceWarning& view) {
        // The {:?} spec writes the reason as a quoted, escaped string.
        return fmt::format("<quillfen.SurfaceWarning 0x{:08X} {:?}>", view.surface().id, view.surface().failure);
      });
}

}  // namespace

// The view classes are registered first, ahead of the WorldAudit properties that cast results to
// them.
void bind_world_audit(py::module_& module) {
  bind_world_parts(module);

  py::class_<PyWorldAudit>(
      module, "WorldAudit",
      "The audit of many landblocks in one run: the landblocks' rows, the surfaces that decoded and the warnings "
      "of those that did not, the totals, and the documents quillfen-world-audit writes.")
      .def_property_readonly(
          "landblocks",
          [](const PyWorldAudit& world) {
            // Builds one LandblockRow per summary entry. Each row holds the shared result and its
            // own index.
            py::list rows(world.result->summary.landblocks.size());
            for (std::size_t i = 0; i < world.result->summary.landblocks.size(); ++i) {
              rows[i] = py::cast(LandblockRow{world.result, i});
            }
            return rows;
          },
          "A LandblockRow per audited landblock, ascending by key.")
      .def_property_readonly(
          "surfaces", [](const PyWorldAudit& world) { return view_list<WorldSurface>(world.result, world.result->decoded); },
          "A WorldSurface per unique surface that decoded, ascending by id.")
      .def_property_readonly(
          "warnings",
          [](const PyWorldAudit& world) { return view_list<SurfaceWarning>(world.result, world.result->failed); },
          "A SurfaceWarning per unique surface that did not decode, ascending by id.")
      .def_property_readonly(
          "unique_surfaces", [](const PyWorldAudit& world) { return world.result->summary.unique_surfaces; },
          "Unique surfaces the landblocks use.")
      .def_property_readonly(
          "decoded", [](const PyWorldAudit& world) { return world.result->summary.decoded; },
          "Unique surfaces that decoded.")
      .def_property_readonly(
          "failed", [](const PyWorldAudit& world) { return world.result->summary.failed; },
          "Unique surfaces that did not.")
      .def_property_readonly(
          "category_counts", [](const PyWorldAudit& world) { return category_dict(world.result->summary.category_counts); },
          "Unique decoded surfaces per Category, in byte order of the names.")
      .def_property_readonly(
          "budget_refusal", [](const PyWorldAudit& world) { return world.result->audit.budget_refusal; },
          "Why some files were skipped (a DAT's work budget ran out: a damaged or forged file), or None.")
      .def_property_readonly(
          "portal_dat", [](const PyWorldAudit& world) { return world.portal_dat; }, "The portal DAT's path as given.")
      .def_property_readonly(
          "cell_dat", [](const PyWorldAudit& world) { return world.cell_dat; }, "The cell DAT's path as given.")
      .def(
          "landblock",
          [](const PyWorldAudit& world, long long key) {
            // landblock_index raises KeyError for a key that was not audited, before any row is
            // built.
            return LandblockRow{world.result, landblock_index(*world.result, key)};
          },
          py::arg("key"), "The row of landblock `key`; KeyError when it was not audited.")
      .def(
          "to_records",
          [](const PyWorldAudit& world, const std::string& table) {
            // Every branch returns a py::list. A name other than the three tables raises
            // ValueError, with the name quoted in the message.
            if (table == "landblocks") return landblock_records(*world.result);
            if (table == "surfaces") return surface_records(*world.result);
            if (table == "warnings") return warning_records(*world.result);
            throw py::value_error("table must be 'landblocks', 'surfaces' or 'warnings', not '" + table + "'");
          },
          py::arg("table") = "landblocks",
          "One table as a list of flat dicts, ready for pandas.DataFrame. 'landblocks': landblock, surfaces, "
          "decoded, failed, dominant_category, mean_r, mean_g, mean_b and a count per category name; 'surfaces': "
          "id, category, surface_type, mean_r/g/b, std_r/g/b, luminance, variance, dominant_hue, saturation, "
          "width, height, solid, texture_format, landblock_count; 'warnings': id, reason, landblock_count.")
      .def(
          "world_json",
          [](const PyWorldAudit& world) {
            // document runs the serialiser with the GIL released. The lambda reads only the const
            // C++ result and touches no Python object.
            return document([&] {
              return audit::serialize_world_doc(world.result->summary, world.result->paths, QUILLFEN_VERSION_STRING);
            });
          },
          "world.json as quillfen-world-audit writes it for the same DAT paths.")
      .def(
          "surfaces_json",
          [](const PyWorldAudit& world) {
            return document([&] { return audit::serialize_surfaces_doc(world.result->audit); });
          },
          "surfaces.json as quillfen-world-audit writes it.")
      .def(
          "warnings_json",
          [](const PyWorldAudit& world) {
            return document([&] { return audit::serialize_warnings_doc(world.result->audit); });
          },
          "warnings.json as quillfen-world-audit writes it.")
      .def(
          "landblock_json",
          [](const PyWorldAudit& world, long long key) {
            // The lookup runs while the GIL is still held, so a missing key raises KeyError before
            // the GIL is released for serialising.
            const std::size_t index = landblock_index(*world.result, key);
            return document([&] {
              return audit::serialize_audit_doc(audit::landblock_doc(world.result->audit, index, world.result->paths));
            });
          },
          py::arg("key"),
          "Landblock `key`'s document, as surface-classify-audit (and quillfen-world-audit --per-landblock) "
          "writes it; KeyError when it was not audited.")
      .def("__repr__", [](const PyWorldAudit& world) {
        const audit::WorldSummary& s = world.result->summary;
        return fmt::format("<quillfen.WorldAudit landblocks={} unique_surfaces={} decoded={} failed={}>",
                           s.landblocks.size(), s.unique_surfaces, s.decoded, s.failed);
      });

  module.def("audit_world", &audit_world, py::arg("portal"), py::arg("cell"), py::arg("landblocks") = py::none(),
             py::arg("jobs") = py::none(), py::arg("progress") = py::none(),
             "Audits many landblocks at once as quillfen-world-audit does: `landblocks` (keys; default every "
             "landblock the cell DAT holds), on `jobs` threads (default: the number of cores). The result does "
             "not depend on the thread count. `progress`, when given, is called with an AuditProgress a few "
             "times a second and at the end of each phase, on the calling thread; the GIL is released while the "
             "audit works. Raises AuditError when the landblocks reach more than the audit's limits allow.");
}

}  // namespace quillfen::python
