// A world audit's phases, one after the other, and the policy that makes a run whose
// work budget ran out independent of timing: it is redone on one thread.
#include "quillfen/audit/world_audit.hpp"

#include <fmt/format.h>

#include <utility>

#include "quillfen/audit/world_decode.hpp"
#include "quillfen/audit/world_discovery.hpp"

namespace quillfen::audit {
namespace {

std::expected<WorldAudit, WorldAuditError> audit_once(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                      std::span<const std::uint16_t> keys,
                                                      const WorldAuditOptions& options, Executor& executor,
                                                      WorldAuditObserver& observer, AuditCounters& counters) {
  observer.discovery_started(keys.size(), executor.concurrency(), counters);
  auto found = discover_world(keys, portal, cell, executor, counters, options.limits);
  if (!found) return std::unexpected(std::move(found).error());
  WorldAudit world = index_world(std::move(*found));
  observer.discovery_finished(world.surfaces.size());

  counters.surfaces_total.store(world.surfaces.size());
  observer.decoding_started(world.surfaces.size(), counters);
  const std::uint64_t pixel_budget = options.pixel_budget.value_or(world_pixel_budget(portal.file_length()));
  decode_world(world, portal, pixel_budget, options.on_image, executor, counters);
  observer.decoding_finished();
  return world;
}

}  // namespace

std::expected<void, std::string> check_work_budgets(const dat::DatDatabase& portal, const dat::DatDatabase& cell) {
  for (const auto& [name, dat] : {std::pair{"portal", &portal}, std::pair{"cell", &cell}}) {
    const dat::WorkBudget& budget = dat->work_budget();
    if (budget.refused()) {
      return std::unexpected(fmt::format(
          "the {} DAT's files cost more to read and expand than its work budget of {} bytes allows (a damaged or "
          "forged file)",
          name, budget.limit()));
    }
  }
  return {};
}

std::expected<WorldAudit, WorldAuditError> audit_world(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys,
                                                       const WorldAuditOptions& options, Executor& executor,
                                                       WorldAuditObserver* observer) {
  WorldAuditObserver silent;
  WorldAuditObserver& watch = observer != nullptr ? *observer : silent;
  // The observer may read the counters until this function returns, on the way out of a
  // failed pass too, so they live here rather than in the pass.
  AuditCounters first_pass;
  AuditCounters one_thread_pass;
  auto world = audit_once(portal, cell, keys, options, executor, watch, first_pass);
  if (!world) return world;
  auto checked = check_work_budgets(portal, cell);
  if (!checked && executor.concurrency() > 1) {
    // Which lookups the shared budget refused depended on how the threads met; one thread
    // makes them in a fixed order, so the result is the same whatever the executor.
    watch.rerun_on_one_thread(checked.error());
    portal.restart_work_budget();
    cell.restart_work_budget();
    SerialExecutor one_thread;
    world = audit_once(portal, cell, keys, options, one_thread, watch, one_thread_pass);
    if (!world) return world;
    checked = check_work_budgets(portal, cell);
  }
  if (!checked) world->budget_refusal = std::move(checked).error();
  return world;
}

}  // namespace quillfen::audit
