// What every landblock costs (`quillfen size`'s library call) on the full-scale sample
// world against the world audit in the same run, on one thread and on two: the costs
// convert each Texture once and measure nothing, so they should stay within 1.5 times the
// audit. And the audit followed by the costs taken from its discovery, as
// `quillfen-world-audit --costs` runs them.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include "quillfen/audit/landblock_costs.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "support/bench_main.hpp"
#include "support/sample_worlds.hpp"
#include "tool-support/tbb_executor.hpp"

namespace quillfen::bench {
namespace {

// The baseline: the world audit of every landblock, as quillfen-world-audit runs it.
void BM_WorldAudit(benchmark::State& state) {
  OpenWorld& world = full_world();
  const auto threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads);
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(static_cast<std::size_t>(threads));
      benchmark::DoNotOptimize(audit::audit_world(world.portal, world.cell, world.keys, {}, executor)->surfaces.size());
    });
  }
}
BENCHMARK(BM_WorldAudit)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandblockCosts(benchmark::State& state) {
  OpenWorld& world = full_world();
  const auto threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads);
  std::uint64_t memory = 0;
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(static_cast<std::size_t>(threads));
      memory = audit::landblock_costs(world.portal, world.cell, world.keys, executor)->totals.texture_memory;
    });
  }
  state.counters["landblocks"] = static_cast<double>(world.keys.size());
  state.counters["texture_memory"] = static_cast<double>(memory);
}
BENCHMARK(BM_LandblockCosts)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldAuditThenCosts(benchmark::State& state) {
  OpenWorld& world = full_world();
  const auto threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads);
  audit::WorldAuditOptions options;
  options.keep_models = true;
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(static_cast<std::size_t>(threads));
      const auto audited = audit::audit_world(world.portal, world.cell, world.keys, options, executor);
      world.portal.restart_work_budget();
      world.cell.restart_work_budget();
      benchmark::DoNotOptimize(
          audit::landblock_costs(*audited, world.portal, world.cell, world.keys, executor)->totals.texture_memory);
    });
  }
}
BENCHMARK(BM_WorldAuditThenCosts)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillfen::bench

int main(int argc, char** argv) { return quillfen::bench::run_benchmarks(argc, argv); }
