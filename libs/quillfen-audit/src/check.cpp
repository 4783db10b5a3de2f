// A check's phases, one after the other, and the policy that makes a check whose work
// budget ran out independent of timing: it is redone on one thread, as a world audit is.
#include "quillfen/audit/check.hpp"

#include <algorithm>
#include <utility>

#include "check_duplicates.hpp"
#include "check_reach.hpp"
#include "quillfen/audit/budget_rerun.hpp"
#include "check_records.hpp"
#include "quillfen/audit/world_audit.hpp"

namespace quillfen::audit {
namespace {

// Counts this DAT's entries whose id maps to a known record kind for the DAT's kind. The observer
// gets these as the totals of the records phase.
std::size_t records_of_known_type(const dat::DatDatabase& dat, dat::DatKind kind) {
  return static_cast<std::size_t>(std::count_if(dat.files().begin(), dat.files().end(), [kind](const auto& entry) {
    return dat::record_kind(kind, entry.id) != dat::RecordKind::Unknown;
  }));
}

// One pass of the phases in order: read the records, add duplicate findings, then settle the
// findings over the reach. Any failure returns at once with its error.
std::expected<CheckReport, CheckError> check_once(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                  std::span<const std::uint16_t> keys, const CheckOptions& options,
                                                  Executor& executor, CheckObserver& observer) {
  observer.records_started(records_of_known_type(portal, dat::DatKind::Portal),
                           records_of_known_type(cell, dat::DatKind::Cell), executor.concurrency());
  // Without an explicit budget, it is derived from the portal DAT's file length, as the world
  // audit derives it.
  const std::uint64_t pixel_budget = options.pixel_budget.value_or(world_pixel_budget(portal.file_length()));
  auto graph = check_detail::read_records(portal, cell, keys, pixel_budget, options.limits.max_findings, executor);
  if (!graph) return std::unexpected(std::move(graph).error());

  // Duplicate findings join the graph before settling, so settle_findings limits and orders them
  // along with the rest.
  check_detail::add_duplicate_findings(*graph, portal, executor);

  observer.reach_started(keys.size());
  CheckReport report;
  // The report lists exactly the landblocks asked for, in the order given.
  report.landblocks.assign(keys.begin(), keys.end());
  report.records_checked = graph->records_checked;
  auto findings = check_detail::settle_findings(*graph, portal.files(), options.limits, executor);
  if (!findings) return std::unexpected(std::move(findings).error());
  report.findings = std::move(*findings);
  return report;
}

}  // namespace

std::expected<CheckReport, CheckError> check_world(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                   std::span<const std::uint16_t> keys, const CheckOptions& options,
                                                   Executor& executor, CheckObserver* observer) {
  // A local observer stands in when none is given, so the phases never test for null.
  CheckObserver silent;
  CheckObserver& watch = observer != nullptr ? *observer : silent;
  // The pass runs on whichever executor the policy hands it (`on`), so a rerun can use a
  // one-thread executor. A rerun is reported to the observer with its reason.
  auto report = run_independent_of_timing(
      portal, cell, executor, [&](Executor& on) { return check_once(portal, cell, keys, options, on, watch); },
      [&](std::string_view reason) { watch.rerun_on_one_thread(reason); });
  // finished is called only on success, and only once, after any rerun.
  if (!report) return report;
  watch.finished(*report);
  return report;
}

}  // namespace quillfen::audit
