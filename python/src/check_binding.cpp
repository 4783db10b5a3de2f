// check_world: every record of both DATs read and decoded, every reference checked, and
// what the audited landblocks reach, as `quillfen check` runs it; the findings as objects
// or records, the counts, and the program's document.
#include <algorithm>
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
#include "quillfen/audit/check.hpp"
#include "quillfen/audit/check_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/version.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world_arguments.hpp"

namespace quillfen::python {
namespace {

// The program whose document to_json writes.
constexpr audit::ToolName kCheckTool{"quillfen check", QUILLFEN_VERSION_STRING};

// One immutable result is shared by the report and every Finding view. `paths` keeps the DAT paths
// that to_json writes into the document.
struct CheckResult {
  audit::CheckReport report;
  audit::AuditedPaths paths;
};
using Shared = std::shared_ptr<const CheckResult>;

// portal_dat and cell_dat are the caller's path objects, returned unchanged by the properties of
// the same name.
struct PyCheckReport {
  Shared result;
  py::object portal_dat;
  py::object cell_dat;
};

// A view of one finding of a result.
struct PyFinding {
  Shared result;
  std::size_t index;
  // finding() always reads through the shared result. The index comes from the report's own
  // findings list, where the views are made.
  const audit::Finding& finding() const { return result->report.findings[index]; }
};

// The check on `jobs` threads, from every present landblock when no keys are given: the
// program's own calls. check_world reruns on one thread when a budget ran out.
std::expected<audit::CheckReport, audit::CheckError> check_on_threads(
    DatHandle& portal, DatHandle& cell, const std::optional<std::vector<std::uint16_t>>& keys, std::size_t jobs) {
  std::vector<std::uint16_t> all;
  // With no keys given, the roots are every landblock present among the cell DAT's files.
  // Otherwise `all` stays empty and unused.
  if (!keys) all = audit::present_keys(cell.db().files());
  std::expected<audit::CheckReport, audit::CheckError> result;
  // The executor is built inside the callback, so the check runs within what run_with_threads sets
  // up for `jobs` threads under the arena cap.
  tool::run_with_threads(static_cast<std::uint32_t>(jobs), [&] {
    tool::TbbExecutor executor(jobs);
    result = audit::check_world(portal.db(), cell.db(), keys ? *keys : all, {}, executor);
  }, tool::ThreadCap::Arena);
  return result;
}

PyCheckReport check_world(const PyDat& portal, const PyDat& cell, const py::object& landblocks,
                          const py::object& jobs) {
  std::optional<std::vector<std::uint16_t>> keys;
  // None leaves `keys` unset, which check_on_threads turns into every present landblock. A given
  // sequence is converted here, before run_on.
  if (!landblocks.is_none()) keys = landblock_keys(landblocks);
  const std::size_t threads = job_count(jobs);
  auto checked = run_on(portal, cell, [&](DatHandle& p, DatHandle& c) -> std::expected<CheckResult, audit::CheckError> {
    auto report = check_on_threads(p, c, keys, threads);
    if (!report) return std::unexpected(std::move(report).error());
    // The paths stored with the report come from the open handles, for the document that to_json
    // writes.
    return CheckResult{std::move(*report), {p.path(), c.path()}};
  });
  // A failed check goes to raise_audit_error, and the report is only built from a value.
  if (!checked) raise_audit_error(checked.error());
  return PyCheckReport{std::make_shared<const CheckResult>(std::move(*checked)), portal.path, cell.path};
}

// A missing id becomes None, and a present one becomes a Python int.
py::object optional_id(const std::optional<std::uint32_t>& id) { return id ? py::object(py::int_(*id)) : py::none(); }

py::object field_object(const audit::Finding& finding) {
  return finding.field ? py::object(py::str(std::string(audit::field_name(*finding.field)))) : py::none();
}

// Flat rows for a DataFrame, one per finding.
py::list finding_records(const audit::CheckReport& report) {
  py::list rows;
  for (const audit::Finding& finding : report.findings) {
    py::dict record;
    record["rule"] = std::string(audit::rule_name(finding.rule));
    record["severity"] = std::string(audit::severity_name(finding.severity));
    record["dat"] = std::string(dat::dat_name(finding.dat));
    record["id"] = finding.id;
    record["type"] = audit::finding_type_name(finding);
    record["message"] = finding.message;
    record["field"] = field_object(finding);
    record["target"] = optional_id(finding.target);
    record["landblock_count"] = finding.landblocks.size();
    rows.append(std::move(record));
  }
  return rows;
}

// The files checked per RecordKind, in byte order of the type names, as the document lists them.
py::dict records_checked(const audit::RecordCounts& counts) {
  std::vector<dat::RecordKind> kinds;
  // Every index below counts.size() is taken as a RecordKind, so each kind appears, even with a
  // count of 0.
  for (std::size_t k = 0; k < counts.size(); ++k) kinds.push_back(static_cast<dat::RecordKind>(k));
  // string_view compares characters lexicographically, and Python dicts keep insertion order. So
  // the dict's keys come out in byte order of the type names.
  std::ranges::sort(kinds, {}, [](dat::RecordKind kind) { return dat::record_kind_name(kind); });
  py::dict dict;
  for (const dat::RecordKind kind : kinds) dict[record_kind_object(kind)] = counts[static_cast<std::size_t>(kind)];
  return dict;
}

// Every property reads through finding(), so none copies a Finding at bind time. Each read
// converts the current field.
void bind_finding(py::module_& module) {
  py::class_<PyFinding>(module, "Finding",
                        "One finding of a check: the rule that made it, its severity, the record it is about (for "
                        "a reference, the record that names it), the field and the id a reference names, and the "
                        "audited landblocks that reach the record.")
      .def_property_readonly(
          "rule", [](const PyFinding& f) { return check_rule_object(f.finding().rule); }, "The CheckRule.")
      .def_property_readonly(
          "severity", [](const PyFinding& f) { return severity_object(f.finding().severity); }, "The Severity.")
      .def_property_readonly(
          "dat", [](const PyFinding& f) { return std::string(dat::dat_name(f.finding().dat)); },
          "The DAT that holds the record: 'portal' or 'cell'.")
      .def_property_readonly(
          "id", [](const PyFinding& f) { return f.finding().id; }, "The record the finding is about.")
      .def_property_readonly(
          "type", [](const PyFinding& f) { return audit::finding_type_name(f.finding()); },
          "The record's type name as `quillfen ls` gives it, e.g. 'Texture' or 'unknown-7F'.")
      .def_property_readonly(
          "message", [](const PyFinding& f) { return f.finding().message; },
          "The library's error text, e.g. why a record does not decode; '' where there is none.")
      .def_property_readonly(
          "field", [](const PyFinding& f) { return field_object(f.finding()); },
          "For a reference, the field that names the target, e.g. 'surfaces[]'; otherwise None.")
      .def_property_readonly(
          "target", [](const PyFinding& f) { return optional_id(f.finding().target); },
          "For a reference, the id the field names; otherwise None.")
      .def_property_readonly(
          "landblocks", [](const PyFinding& f) { return key_list(f.finding().landblocks); },
          "The audited landblocks that reach the record, ascending (possibly none).")
      .def_property_readonly(
          "surfaces", [](const PyFinding& f) { return f.finding().surfaces; },
          "The Surface records whose references lead to the record, ascending: the record itself when it is "
          "one, none when it is above the surfaces (a model or a cell).")
      .def_property_readonly(
          "ids", [](const PyFinding& f) { return f.finding().group; },
          "For a duplicate, every id of its group, ascending (the finding's own id first); otherwise [].")
      .def_property_readonly(
          "wasted_bytes",
          [](const PyFinding& f) -> py::object {
            const auto& wasted = f.finding().wasted_bytes;
            // A finding without a wasted-byte count gives None rather than 0.
            return wasted ? py::object(py::int_(*wasted)) : py::none();
          },
          "For a duplicate, the stored bytes of every copy but the first; otherwise None.")
      .def_property_readonly(
          "description", [](const PyFinding& f) { return audit::describe_finding(f.finding()); },
          "The finding in one sentence that says why it was made, e.g. 'Texture 0x06000182 default_palette_id "
          "names 0x04FFFFFE, which the portal DAT does not hold'.")
      .def("__repr__", [](const PyFinding& f) {
        const audit::Finding& finding = f.finding();
        return fmt::format("<quillfen.Finding {} {}: {}>", audit::rule_name(finding.rule),
                           audit::severity_name(finding.severity), audit::describe_finding(finding));
      });
}

}  // namespace

// Finding is bound first, so its class exists when CheckReport's properties cast PyFinding values.
void bind_check(py::module_& module) {
  bind_finding(module);

  py::class_<PyCheckReport>(
      module, "CheckReport",
      "The check of a world: its findings in the document's order (rule, id, field, target), their counts per "
      "rule and severity, the files checked per record type, and the document `quillfen check --out` writes.")
      .def_property_readonly(
          "findings",
          [](const PyCheckReport& check) {
            // The list is sized up front and filled by index. Every PyFinding shares the same
            // result pointer.
            py::list list(check.result->report.findings.size());
            for (std::size_t i = 0; i < check.result->report.findings.size(); ++i) {
              list[i] = py::cast(PyFinding{check.result, i});
            }
            return list;
          },
          "A Finding per finding, ordered by rule name, then id, field and target.")
      .def_property_readonly(
          "landblocks", [](const PyCheckReport& check) { return key_list(check.result->report.landblocks); },
          "The audited landblocks, where reach starts, ascending.")
      .def_property_readonly(
          "records_checked", [](const PyCheckReport& check) { return records_checked(check.result->report.records_checked); },
          "The files checked per RecordKind, failures included, in byte order of the names.")
      .def_property_readonly(
          "records_total", [](const PyCheckReport& check) { return check.result->report.records_total(); },
          "The files checked in all.")
      .def_property_readonly(
          "counts",
          [](const PyCheckReport& check) {
            py::dict dict;
            // The counts follow check_rules(), so every rule gets a key, including those with no
            // findings.
            for (const audit::CheckRule rule : audit::check_rules()) {
              dict[check_rule_object(rule)] = check.result->report.count(rule);
            }
            return dict;
          },
          "The findings per CheckRule, every rule with its count (0 included), in byte order of the names.")
      .def_property_readonly(
          "severity_counts",
          [](const PyCheckReport& check) {
            py::dict dict;
            // The order is fixed here (error, warning, info) rather than taken from the enum.
            for (const audit::Severity severity :
                 {audit::Severity::Error, audit::Severity::Warning, audit::Severity::Info}) {
              dict[severity_object(severity)] = check.result->report.count(severity);
            }
            return dict;
          },
          "The findings per Severity, error first.")
      .def_property_readonly(
          "unreached_surfaces",
          [](const PyCheckReport& check) { return audit::unreached_surfaces(check.result->report); },
          "The Surface records no audited landblock reaches, ascending.")
      .def_property_readonly(
          "budget_refusal", [](const PyCheckReport& check) { return check.result->report.budget_refusal; },
          "Why some files were skipped (a DAT's work budget ran out: a damaged or forged file; the files it "
          "refused are findings), or None.")
      .def_property_readonly(
          "portal_dat", [](const PyCheckReport& check) { return check.portal_dat; }, "The portal DAT's path as given.")
      .def_property_readonly(
          "cell_dat", [](const PyCheckReport& check) { return check.cell_dat; }, "The cell DAT's path as given.")
      .def(
          "any_at_or_above",
          [](const PyCheckReport& check, const py::object& severity) {
            // severity_from_object takes either a Severity or its name, as the docstring says.
            return check.result->report.any_at_or_above(severity_from_object(severity));
          },
          py::arg("severity"),
          "Whether some finding is of `severity` (a Severity or its name) or above: what makes `quillfen check "
          "--fail-on SEVERITY` exit with 1.")
      .def(
          "to_records", [](const PyCheckReport& check) { return finding_records(check.result->report); },
          "The findings as a list of flat dicts, ready for pandas.DataFrame: rule, severity, dat, id, type, "
          "message, field, target, landblock_count.")
      .def(
          "to_json",
          [](const PyCheckReport& check) {
            return document([&] {
              // The document is built from the stored report and paths with kCheckTool, so it
              // names the same program and version as `quillfen check`.
              return audit::serialize_check_doc(check.result->report, check.result->paths, kCheckTool);
            });
          },
          "The document `quillfen check --out` writes for the same DAT paths, byte for byte.")
      .def("__repr__", [](const PyCheckReport& check) {
        const audit::CheckReport& r = check.result->report;
        // The counts in the repr are records_total, all findings, then each severity.
        return fmt::format("<quillfen.CheckReport records={} findings={} errors={} warnings={} info={}>",
                           r.records_total(), r.findings.size(), r.count(audit::Severity::Error),
                           r.count(audit::Severity::Warning), r.count(audit::Severity::Info));
      });

  // landblocks and jobs default to None. check_world treats None as every present landblock and as
  // the count job_count gives.
  module.def("check_world", &check_world, py::arg("portal"), py::arg("cell"), py::arg("landblocks") = py::none(),
             py::arg("jobs") = py::none(),
             "Checks a world as `quillfen check` does: reads and decodes every record of both DATs, checks every "
             "reference, and finds the portal records that no landblock of `landblocks` (keys; default every "
             "landblock the cell DAT holds) reaches; every record is checked whatever `landblocks` says. Runs on "
             "`jobs` threads (default: the number of cores); the findings do not depend on the thread count. The "
             "GIL is released while it works. Raises AuditError when the findings or the reach exceed the "
             "check's limits.");
}

}  // namespace quillfen::python
