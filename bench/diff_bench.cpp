// quillfen diff against the world audit it builds on, in one run: the full-scale sample
// world against its --patch copy (about 1% of its textures edited) and against an
// unrelated world of the same size (another seed), each diff with its documents built in
// memory, beside the world audit of the same world with its documents. The phases of each
// diff are timed through its observer. The worlds are generated once into the bench data
// directory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/patch_notes.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "quillfen/dat/database.hpp"
#include "sample-world/world.hpp"
#include "support/bench_dats.hpp"
#include "support/bench_main.hpp"
#include "support/sample_worlds.hpp"
#include "tool-support/tbb_executor.hpp"

namespace quillfen::bench {
namespace {

using namespace quillfen::audit;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 2;

struct WorldFiles {
  std::filesystem::path portal;
  std::filesystem::path cell;
};

// A full-scale sample world, written on first use.
WorldFiles sample_world(const std::string& name, std::uint64_t seed, bool patch) {
  const std::filesystem::path dir =
      generated_world(name, {.out_dir = {}, .seed = seed, .scale = sample::WorldScale::Full, .design = {}, .patch = patch});
  return {dir / "client_portal.dat", dir / "client_cell_1.dat"};
}

WorldFiles full_world() { return sample_world("full-world", 1, false); }

// The other side of each diff: 0 the patched copy, 1 the unrelated world.
WorldFiles other_world(std::int64_t which) {
  return which == 0 ? sample_world("full-world-patch", 1, true) : sample_world("full-world-seed2", 2, false);
}

dat::DatDatabase open_dat(const std::filesystem::path& path, bool for_diff) {
  dat::DatOpenOptions options;
  if (for_diff) options.work_budget = diff_work_budget(std::filesystem::file_size(path));
  auto db = dat::DatDatabase::open(path, options);
  if (!db) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), db.error().message().c_str());
    std::exit(1);
  }
  return std::move(*db);
}

// Counts the bytes of a document handed over in pieces.
TextSink byte_counter(std::uint64_t& bytes) {
  return [&bytes](std::string&& piece) {
    bytes += piece.size();
    return true;
  };
}

// The world audit as quillfen-world-audit runs it, its documents built in memory: the
// baseline of the diffs.
void BM_WorldAudit(benchmark::State& state) {
  const WorldFiles files = full_world();
  tbb::task_arena arena(kThreads);
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(kThreads);
      dat::DatDatabase portal = open_dat(files.portal, false);
      dat::DatDatabase cell = open_dat(files.cell, false);
      const std::vector<std::uint16_t> keys = present_keys(cell.files());
      const WorldAudit audit = std::move(*audit_world(portal, cell, keys, {}, executor));
      const WorldSummary summary = summarize(audit, executor);
      std::uint64_t bytes = 0;
      const AuditedPaths paths{files.portal, files.cell};
      write_world_doc(summary, paths, "0", byte_counter(bytes));
      write_surfaces_doc(audit, byte_counter(bytes), executor);
      write_warnings_doc(audit, byte_counter(bytes));
      benchmark::DoNotOptimize(bytes);
    });
  }
}
BENCHMARK(BM_WorldAudit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time of each phase, as the observer sees them begin and end.
class PhaseClock final : public WorldDiffObserver {
 public:
  void files_started(dat::DatKind) override { mark(); }
  void files_finished(const FileDiff& files) override { add(files.dat == dat::DatKind::Portal ? "portal_files_ms" : "cell_files_ms"); }
  void discovery_started(std::size_t, std::size_t, const AuditCounters&) override { mark(); }
  void discovery_finished(std::size_t, std::size_t) override { add("discovery_ms"); }
  void decoding_started(std::size_t, const AuditCounters&) override { mark(); }
  void decoding_finished(std::size_t) override { add("decoding_ms"); }
  void landblocks_and_documents_done() { add("landblocks_documents_ms"); }

  std::map<std::string, double> totals;

 private:
  void mark() { at_ = Clock::now(); }
  void add(const std::string& phase) {
    totals[phase] += std::chrono::duration<double, std::milli>(Clock::now() - at_).count();
    at_ = Clock::now();
  }
  Clock::time_point at_ = Clock::now();
};

// The whole diff as `quillfen diff` runs it (without --html), its documents built in
// memory.
void BM_Diff(benchmark::State& state) {
  const WorldFiles old_files = full_world();
  const WorldFiles new_files = other_world(state.range(0));
  tbb::task_arena arena(kThreads);
  PhaseClock clock;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    arena.execute([&] {
      tool::TbbExecutor executor(kThreads);
      dat::DatDatabase old_portal = open_dat(old_files.portal, true);
      dat::DatDatabase old_cell = open_dat(old_files.cell, true);
      dat::DatDatabase new_portal = open_dat(new_files.portal, true);
      dat::DatDatabase new_cell = open_dat(new_files.cell, true);
      const WorldDiff diff =
          std::move(*diff_worlds({old_portal, old_cell}, {new_portal, new_cell}, {}, executor, &clock));
      const DiffPaths paths{{old_files.portal, old_files.cell}, {new_files.portal, new_files.cell}};
      bytes = 0;
      write_diff_doc(diff, paths, byte_counter(bytes), executor);
      bytes += patch_notes(diff, paths).size();
      clock.landblocks_and_documents_done();
    });
  }
  for (const auto& [phase, total] : clock.totals) {
    state.counters[phase] = total / static_cast<double>(state.iterations());
  }
  state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel(state.range(0) == 0 ? "against its --patch copy" : "against an unrelated world");
}
BENCHMARK(BM_Diff)->Arg(0)->Arg(1)->ArgName("unrelated")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillfen::bench

int main(int argc, char** argv) { return quillfen::bench::run_benchmarks(argc, argv); }
