// The check (`quillfen check`'s library call) on the full-scale sample world against the
// world audit in the same run, on one thread and on two, and how the check grows with the
// number of landblocks (reach) while the records to read stay the same.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"
#include "sample-world/world.hpp"
#include "support/bench_dats.hpp"
#include "support/sample_worlds.hpp"
#include "support/bench_main.hpp"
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

// The check: every record of both DATs, reach from every landblock (or from the first
// `landblocks` of them).
void run_check(benchmark::State& state, int threads, std::size_t landblocks) {
  OpenWorld& world = full_world();
  const std::span<const std::uint16_t> keys(world.keys.data(), std::min(landblocks, world.keys.size()));
  tbb::task_arena arena(threads);
  std::size_t findings = 0;
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(static_cast<std::size_t>(threads));
      findings = audit::check_world(world.portal, world.cell, keys, {}, executor)->findings.size();
    });
  }
  state.counters["landblocks"] = static_cast<double>(keys.size());
  state.counters["records"] = static_cast<double>(world.portal.files().size() + world.cell.files().size());
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_Check(benchmark::State& state) {
  run_check(state, static_cast<int>(state.range(0)), SIZE_MAX);
}
BENCHMARK(BM_Check)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Reach from fewer landblocks: the records are read all the same, and the portal records
// no landblock reaches become findings of their own.
void BM_CheckReachFrom(benchmark::State& state) {
  run_check(state, 2, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_CheckReachFrom)->Arg(1)->Arg(1000)->Arg(22500)->ArgName("landblocks")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillfen::bench

int main(int argc, char** argv) { return quillfen::bench::run_benchmarks(argc, argv); }
