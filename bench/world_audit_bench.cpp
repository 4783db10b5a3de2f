// The world audit's phases on the full-scale sample world, the whole run on one thread
// and on two, and how the run grows with the number of landblocks and with the number of
// unique surfaces (sample worlds of three sizes each, generated once into the bench data
// directory).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "world_decode.hpp"
#include "world_discovery.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "quillfen/dat/database.hpp"
#include "sample-world/world.hpp"
#include "support/bench_dats.hpp"
#include "support/bench_main.hpp"
#include "support/sample_worlds.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world-audit/world_maps.hpp"

namespace quillfen::bench {
namespace {

using namespace quillfen::audit;
using world::colour_map;
using world::material_map;

// The full-scale design with `grid` landblocks a side and `surfaces` filler surfaces.
OpenWorld& shaped_world(std::uint32_t grid, std::uint32_t surfaces) {
  sample::ScaleDesign design = sample::scale_design(sample::WorldScale::Full);
  design.grid = grid;
  design.filler.surfaces = surfaces;
  return sample_world(fmt::format("world-grid{}-surfaces{}", grid, surfaces), design);
}

// The program's own call: the library's audit_world on oneTBB with `threads` threads.
WorldAudit run_world(OpenWorld& world, int threads) {
  tbb::task_arena arena(threads);
  WorldAudit audit;
  arena.execute([&] {
    tool::TbbExecutor executor(static_cast<std::size_t>(threads));
    audit = std::move(*audit_world(world.portal, world.cell, world.keys, {}, executor));
  });
  return audit;
}

// The whole audit and its summary, on one thread or two.
void BM_WorldAudit(benchmark::State& state) {
  OpenWorld& world = full_world();
  const auto threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const WorldAudit audit = run_world(world, threads);
    benchmark::DoNotOptimize(summarize(audit).decoded);
  }
  state.counters["landblocks"] = static_cast<double>(world.keys.size());
}
BENCHMARK(BM_WorldAudit)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the time of a two-thread run goes.
void BM_PhaseDiscover(benchmark::State& state) {
  const OpenWorld& world = full_world();
  tbb::task_arena arena(2);
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(2);
      AuditCounters counters;
      benchmark::DoNotOptimize(
          discover_world(world.keys, world.portal, world.cell, executor, counters)->surface_ids.size());
    });
  }
}
BENCHMARK(BM_PhaseDiscover)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhaseIndex(benchmark::State& state) {
  const OpenWorld& world = full_world();
  tbb::task_arena arena(2);
  DiscoveredWorld found;
  arena.execute([&] {
    tool::TbbExecutor executor(2);
    AuditCounters counters;
    found = std::move(*discover_world(world.keys, world.portal, world.cell, executor, counters));
  });
  for (auto _ : state) {
    state.PauseTiming();
    DiscoveredWorld copy = found;
    state.ResumeTiming();
    benchmark::DoNotOptimize(index_world(std::move(copy)).surfaces.size());
  }
}
BENCHMARK(BM_PhaseIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhaseDecode(benchmark::State& state) {
  const OpenWorld& world = full_world();
  tbb::task_arena arena(2);
  tool::TbbExecutor executor(2);
  WorldAudit indexed;
  arena.execute([&] {
    AuditCounters counters;
    indexed = index_world(std::move(*discover_world(world.keys, world.portal, world.cell, executor, counters)));
  });
  const std::uint64_t pixel_budget = world_pixel_budget(world.portal.file_length());
  for (auto _ : state) {
    arena.execute([&] {
      AuditCounters counters;
      decode_world(indexed, world.portal, pixel_budget, {}, executor, counters);
    });
  }
  state.counters["surfaces"] = static_cast<double>(indexed.surfaces.size());
}
BENCHMARK(BM_PhaseDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outputs, each built in memory (writing them is the file system's part).
void BM_PhaseOutputs(benchmark::State& state) {
  const WorldAudit audit = run_world(full_world(), 2);
  const std::string which[] = {"summary", "world.json", "surfaces.json", "maps"};
  const auto output = static_cast<std::size_t>(state.range(0));
  const WorldSummary summary = summarize(audit);
  const AuditedPaths paths{"portal.dat", "cell.dat"};
  for (auto _ : state) {
    switch (output) {
      case 0: benchmark::DoNotOptimize(summarize(audit).decoded); break;
      case 1: benchmark::DoNotOptimize(serialize_world_doc(summary, paths, "0").size()); break;
      case 2: benchmark::DoNotOptimize(serialize_surfaces_doc(audit).size()); break;
      default:
        benchmark::DoNotOptimize(material_map(summary).rgb.size() + colour_map(summary).rgb.size());
        break;
    }
  }
  state.SetLabel(which[output]);
}
BENCHMARK(BM_PhaseOutputs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Growth with landblocks: grids of 40, 80 and 150 landblocks a side (1,600 to 22,500
// landblocks), the filler's surfaces as at full scale.
void BM_GrowthLandblocks(benchmark::State& state) {
  OpenWorld& world = shaped_world(static_cast<std::uint32_t>(state.range(0)), 12000);
  std::size_t surfaces = 0;
  for (auto _ : state) surfaces = run_world(world, 2).surfaces.size();
  state.counters["landblocks"] = static_cast<double>(world.keys.size());
  state.counters["surfaces"] = static_cast<double>(surfaces);
}
BENCHMARK(BM_GrowthLandblocks)->Arg(40)->Arg(80)->Arg(150)->ArgName("grid")->Unit(benchmark::kMillisecond)->UseRealTime();

// Growth with unique surfaces: 3,000, 6,000 and 12,000 filler surfaces on a grid of 80.
void BM_GrowthSurfaces(benchmark::State& state) {
  OpenWorld& world = shaped_world(80, static_cast<std::uint32_t>(state.range(0)));
  std::size_t surfaces = 0;
  for (auto _ : state) surfaces = run_world(world, 2).surfaces.size();
  state.counters["landblocks"] = static_cast<double>(world.keys.size());
  state.counters["surfaces"] = static_cast<double>(surfaces);
}
BENCHMARK(BM_GrowthSurfaces)->Arg(3000)->Arg(6000)->Arg(12000)->ArgName("filler")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillfen::bench

int main(int argc, char** argv) { return quillfen::bench::run_benchmarks(argc, argv); }
