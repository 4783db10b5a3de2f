// A world audit's phases, one after the other, and the two halves it offers on their own
// (the surfaces landblocks reach; the audit of given surfaces); each redone on one thread
// when a work budget ran out (budget_rerun.hpp).
#include "quillfen/audit/world_audit.hpp"

#include <fmt/format.h>

#include <utility>

#include "quillfen/audit/budget_rerun.hpp"
#include "world_decode.hpp"
#include "world_discovery.hpp"

namespace quillfen::audit {
namespace {

// Every surface of `world` decoded once, the observer told before and after.
void decode_phase(WorldAudit& world, const dat::DatDatabase& portal, const WorldAuditOptions& options,
                  Executor& executor, WorldAuditObserver& observer, AuditCounters& counters) {
  // Stored before the observer is told, so counters it reads already hold the total.
  counters.surfaces_total.store(world.surfaces.size());
  observer.decoding_started(world.surfaces.size(), counters);
  // An explicit pixel_budget wins. Otherwise the budget scales with the portal file's length, 16
  // pixels a byte and never below kMaxDecodedPixels.
  const std::uint64_t pixel_budget = options.pixel_budget.value_or(world_pixel_budget(portal.file_length()));
  decode_world(world, portal, pixel_budget, options.on_image, executor, counters);
  observer.decoding_finished();
}

std::expected<WorldAudit, WorldAuditError> audit_once(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                      std::span<const std::uint16_t> keys,
                                                      const WorldAuditOptions& options, Executor& executor,
                                                      WorldAuditObserver& observer, AuditCounters& counters) {
  // The observer gets the counters before discovery fills them, so it can watch landblocks_done
  // rise.
  observer.discovery_started(keys.size(), executor.concurrency(), counters);
  // No model watch is passed; keep_models decides whether each landblock's models are kept.
  auto found = discover_world(keys, portal, cell, executor, counters, options.limits, nullptr, options.keep_models);
  // A discovery error ends the pass before any decode, and discovery_finished is never called for
  // it.
  if (!found) return std::unexpected(std::move(found).error());
  // Turns the sorted surface ids into AuditedSurface entries, each with the ascending keys of the
  // landblocks that reach it.
  WorldAudit world = index_world(std::move(*found));
  observer.discovery_finished(world.surfaces.size());

  decode_phase(world, portal, options, executor, observer, counters);
  return world;
}

std::expected<WorldAudit, WorldAuditError> decode_once(std::span<const std::uint32_t> ids,
                                                       const dat::DatDatabase& portal,
                                                       const WorldAuditOptions& options, Executor& executor,
                                                       WorldAuditObserver& observer, AuditCounters& counters) {
  // No discovery here, so the result has no landblocks and no skipped records.
  WorldAudit world;
  world.surfaces.reserve(ids.size());
  // Each id becomes an entry with no audit, no failure and no landblocks, in the given order; an
  // id given twice is decoded twice.
  for (const std::uint32_t id : ids) world.surfaces.push_back(AuditedSurface{id, std::nullopt, std::nullopt, "", {}});
  decode_phase(world, portal, options, executor, observer, counters);
  return world;
}

// Runs `once(executor, observer, counters)` independent of timing, telling the observer
// of a rerun. The observer may read the counters until this returns, on the way out of a
// failed pass too, so they live here rather than in the pass.
template <class Once>
std::expected<WorldAudit, WorldAuditError> observed_run(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                        Executor& executor, WorldAuditObserver* observer, Once&& once) {
  // With no observer given, a default WorldAuditObserver receives every call.
  WorldAuditObserver silent;
  WorldAuditObserver& watch = observer != nullptr ? *observer : silent;
  // Each pass gets its own counters, so the one-thread pass starts from zero instead of adding to
  // what the first pass left.
  AuditCounters first_pass;
  AuditCounters one_thread_pass;
  bool rerun = false;
  // `rerun` flips only in the reason callback, so any pass started after that callback counts into
  // one_thread_pass.
  return run_independent_of_timing(
      portal, cell, executor, [&](Executor& on) { return once(on, watch, rerun ? one_thread_pass : first_pass); },
      [&](std::string_view reason) {
        watch.rerun_on_one_thread(reason);
        rerun = true;
      });
}

}  // namespace

// Discovery of the surfaces the given landblock keys reach, then their decode, as one observed
// run.
std::expected<WorldAudit, WorldAuditError> audit_world(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys,
                                                       const WorldAuditOptions& options, Executor& executor,
                                                       WorldAuditObserver* observer) {
  return observed_run(portal, cell, executor, observer,
                      [&](Executor& on, WorldAuditObserver& watch, AuditCounters& counters) {
                        return audit_once(portal, cell, keys, options, on, watch, counters);
                      });
}

// Discovery only: no observer, fresh counters each pass, no watch, no kept models, and the rerun
// reason is dropped.
std::expected<ReachedSurfaces, WorldAuditError> reached_surfaces(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                                 std::span<const std::uint16_t> keys,
                                                                 Executor& executor, const DiscoveryLimits& limits) {
  return run_independent_of_timing(
      portal, cell, executor,
      [&](Executor& on) -> std::expected<ReachedSurfaces, WorldAuditError> {
        AuditCounters counters;
        auto found = discover_world(keys, portal, cell, on, counters, limits);
        if (!found) return std::unexpected(std::move(found).error());
        // Only the surface ids are kept; the rest of what discovery found is discarded with
        // `found`.
        return ReachedSurfaces{std::move(found->surface_ids), std::nullopt};
      },
      [](std::string_view) {});
}

// Decodes exactly the given ids without discovery; the cell DAT takes part only through the rerun
// machinery.
std::expected<WorldAudit, WorldAuditError> audit_surfaces(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                          std::span<const std::uint32_t> ids,
                                                          const WorldAuditOptions& options, Executor& executor,
                                                          WorldAuditObserver* observer) {
  return observed_run(portal, cell, executor, observer,
                      [&](Executor& on, WorldAuditObserver& watch, AuditCounters& counters) {
                        return decode_once(ids, portal, options, on, watch, counters);
                      });
}

}  // namespace quillfen::audit
