// landblock_costs: what each landblock costs, as `quillfen size` measures it, as the
// rows of its document: one flat dict per landblock, exact bytes.
#include <tbb/task_arena.h>

#include <optional>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "audit_binding.hpp"
#include "dat_binding.hpp"
#include "python_errors.hpp"
#include "quillfen/audit/landblock_costs.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world_arguments.hpp"

namespace quillfen::python {
namespace {

// Copies each field of the LandblockCost into a dict under the same name. failed_textures becomes
// a list holding one {id, reason} dict per entry of cost.failed_textures, in that order, and is an
// empty list when nothing failed.
py::dict cost_row(const audit::LandblockCost& cost) {
  py::dict row;
  row["landblock"] = cost.landblock;
  row["cell_files"] = cost.cell_files;
  row["cell_bytes"] = cost.cell_bytes;
  row["portal_files"] = cost.portal_files;
  row["portal_bytes"] = cost.portal_bytes;
  row["texture_memory"] = cost.texture_memory;
  row["exclusive_texture_memory"] = cost.exclusive_texture_memory;
  row["models"] = cost.models;
  row["placements"] = cost.placements;
  row["triangles"] = cost.triangles;
  py::list failed;
  for (const audit::FailedTexture& texture : cost.failed_textures) {
    py::dict entry;
    entry["id"] = texture.id;
    entry["reason"] = texture.reason;
    failed.append(std::move(entry));
  }
  row["failed_textures"] = std::move(failed);
  return row;
}

// `landblocks` None measures every landblock the cell DAT holds; otherwise only the keys
// landblock_keys reads from it. Both DATs are used inside one run_on, so they are locked as one
// run with fresh work budgets and without the GIL.
py::list landblock_costs(const PyDat& portal, const PyDat& cell, const py::object& landblocks, const py::object& jobs) {
  std::optional<std::vector<std::uint16_t>> keys;
  if (!landblocks.is_none()) keys = landblock_keys(landblocks);
  const std::size_t threads = job_count(jobs);
  auto measured = run_on(portal, cell, [&](DatHandle& p, DatHandle& c) {
    // With explicit keys, `all` stays empty and unused. Without them, the present keys are read
    // here, inside the run, because they come from the cell DAT's index.
    const std::vector<std::uint16_t> all = keys ? std::vector<std::uint16_t>{} : audit::present_keys(c.db().files());
    std::expected<audit::WorldCosts, audit::WorldAuditError> result;
    // The arena is sized to `threads`, and the executor is made inside arena.execute, so the
    // audit's TBB work runs within that arena's concurrency.
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
      tool::TbbExecutor executor(threads);
      result = audit::landblock_costs(p.db(), c.db(), keys ? *keys : all, executor);
    });
    return result;
  });
  // This is reached only after run_on has returned, so the GIL is held again when the error is
  // raised or the rows are built.
  if (!measured) raise_audit_error(measured.error());
  py::list rows;
  // One row per measured landblock, in the order the audit's result lists them.
  for (const audit::LandblockCost& cost : measured->landblocks) rows.append(cost_row(cost));
  return rows;
}

}  // namespace

// Registered as `_landblock_costs`; `landblocks` and `jobs` default to None, which select all
// present landblocks and job_count's default.
void bind_costs(py::module_& module) {
  module.def("_landblock_costs", &landblock_costs, py::arg("portal"), py::arg("cell"), py::arg("landblocks") = py::none(),
             py::arg("jobs") = py::none(),
             "The rows of landblock_costs, as dicts: see quillfen.landblock_costs.");
}

}  // namespace quillfen::python
