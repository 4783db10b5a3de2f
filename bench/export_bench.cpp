// `quillfen export` on the full-scale sample world: the pass over every reached surface on
// one thread and on two, with libspng's default settings and with the fast ones, and
// where the time of one thread goes (reading and converting, measuring, encoding the PNG,
// writing the file). The reached surfaces are discovered once, outside the timing.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen-command/export_pass.hpp"
#include "quillfen-command/export_selection.hpp"
#include "support/bench_dats.hpp"
#include "support/bench_main.hpp"
#include "support/sample_worlds.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/surface_png.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<cmd::ExportItem>& reached_surfaces() {
  static const std::vector<cmd::ExportItem> items = [] {
    OpenWorld& world = full_world();
    tbb::task_arena arena(2);
    std::vector<cmd::ExportItem> found;
    arena.execute([&] {
      tool::TbbExecutor executor(2);
      found = std::move(*cmd::reached_items(world.keys, world.portal, world.cell, executor));
    });
    return found;
  }();
  return items;
}

fs::path out_dir(std::string_view name) {
  const fs::path dir = bench_data_dir() / "export-out" / name;
  fs::create_directories(dir / cmd::kSurfacesDir);
  return dir;
}

tool::PngEffort effort_of(std::int64_t arg) { return arg == 0 ? tool::PngEffort::Default : tool::PngEffort::Fast; }

// The program's pass, as `quillfen export --jobs N` runs it after discovery.
void BM_ExportPass(benchmark::State& state) {
  const OpenWorld& world = full_world();
  const auto threads = static_cast<int>(state.range(0));
  cmd::ExportPlan plan;
  plan.out_dir = out_dir(fmt::format("pass-{}-{}", threads, state.range(1)));
  plan.surfaces = reached_surfaces();
  plan.effort = effort_of(state.range(1));
  plan.tokens = 2 * static_cast<std::size_t>(threads);
  const tool::DatOutputGuard guard({});
  tbb::task_arena arena(threads);
  for (auto _ : state) {
    arena.execute([&] {
      audit::PixelBudget budget(audit::world_pixel_budget(world.portal.file_length()));
      cmd::ExportCounters counters;
      benchmark::DoNotOptimize(cmd::export_images(world.portal, plan, budget, guard, counters)->surfaces.size());
    });
  }
  state.counters["surfaces"] = static_cast<double>(plan.surfaces.size());
  state.SetLabel(plan.effort == tool::PngEffort::Fast ? "fast" : "default");
}
BENCHMARK(BM_ExportPass)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->ArgNames({"threads", "fast"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The pass's steps on one thread, each timed on its own; the counters are seconds of an
// iteration, the shares of the reads (the pipeline's serial stage) and of the encoding, and
// the PNG bytes written.
void BM_ExportSteps(benchmark::State& state) {
  const OpenWorld& world = full_world();
  const tool::PngEffort effort = effort_of(state.range(0));
  const fs::path dir = out_dir(fmt::format("steps-{}", state.range(0)));
  double read = 0;  // the pipeline's serial stage
  double convert = 0;
  double measure = 0;
  double encode = 0;
  double write = 0;
  double png_bytes = 0;
  const auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  for (auto _ : state) {
    audit::PixelBudget budget(audit::world_pixel_budget(world.portal.file_length()));
    for (const cmd::ExportItem& item : reached_surfaces()) {
      const auto t0 = Clock::now();
      const auto source = audit::read_surface_source(item.id, world.portal, budget);
      const auto read_at = Clock::now();
      read += seconds(t0, read_at);
      if (!source) continue;
      const auto image = audit::convert_surface(*source);
      const auto t1 = Clock::now();
      convert += seconds(read_at, t1);
      if (!image) continue;
      const audit::SurfaceAudit measured = audit::surface_audit(item.id, *image, audit::measure_surface(*image));
      const auto t2 = Clock::now();
      const auto text = tool::surface_png_text({item.id, measured.category, image->surface_texture_id,
                                                image->texture_id, image->palette_id});
      const auto png = tool::encode_png(image->image.width, image->image.height, tool::PngChannels::Rgba,
                                        image->image.pixels, effort, text);
      const auto t3 = Clock::now();
      benchmark::DoNotOptimize(tool::write_output(dir / cmd::image_file(cmd::kSurfacesDir, item.id), *png));
      const auto t4 = Clock::now();
      measure += seconds(t1, t2);
      encode += seconds(t2, t3);
      write += seconds(t3, t4);
      png_bytes += static_cast<double>(png->size());
    }
  }
  const double n = static_cast<double>(state.iterations());
  const double total = read + convert + measure + encode + write;
  state.counters["read_s"] = read / n;
  state.counters["convert_s"] = convert / n;
  state.counters["measure_s"] = measure / n;
  state.counters["encode_s"] = encode / n;
  state.counters["write_s"] = write / n;
  state.counters["read_share"] = read / total;
  state.counters["encode_share"] = encode / total;
  state.counters["png_mb"] = png_bytes / n / 1e6;
  state.SetLabel(effort == tool::PngEffort::Fast ? "fast" : "default");
}
BENCHMARK(BM_ExportSteps)->Arg(0)->Arg(1)->ArgName("fast")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace quillfen::bench

int main(int argc, char** argv) { return quillfen::bench::run_benchmarks(argc, argv); }
