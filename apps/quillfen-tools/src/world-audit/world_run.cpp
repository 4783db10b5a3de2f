// The run: open both DATs (at once), choose the landblocks, audit them with the library's
// audit_world, write the outputs and summarise. Every console line goes through Console,
// so --quiet leaves only errors; the phase lines and the progress line are the run's
// observer of the audit.
#include "world-audit/world_run.hpp"

#include <unistd.h>

#include <tbb/global_control.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/histogram.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/thumbnail_store.hpp"
#include "tool-support/version.hpp"
#include "tool-support/write_output.hpp"
#include "world-audit/progress.hpp"
#include "world-audit/report/report_writer.hpp"
#include "world-audit/world_maps.hpp"
#include "world-audit/world_outputs.hpp"

namespace quillfen::world {
namespace {

using audit::WorldAudit;
using audit::WorldSummary;

tool::DatPaths dat_paths(const WorldCli& cli) { return {cli.portal_dat, cli.cell_dat}; }

// The list is the run's whole result, so unlike a console line a failure to write it is
// an error.
std::expected<void, RunError> print_list(const dat::DatDatabase& cell, std::FILE* out) {
  std::string text;
  for (const audit::LandblockPresence& landblock : audit::present_landblocks(cell.files())) {
    text += fmt::format("0x{:04X} cells={} info={}\n", landblock.key, landblock.interior_cells,
                        landblock.has_info ? "yes" : "no");
  }
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    return std::unexpected(RunError{"write the landblock list to standard output", {std::strerror(errno)}});
  }
  return {};
}

std::vector<std::uint16_t> keys_to_audit(const WorldCli& cli, const dat::DatDatabase& cell) {
  if (cli.landblocks) return *cli.landblocks;
  std::vector<std::uint16_t> keys;
  for (const audit::LandblockPresence& landblock : audit::present_landblocks(cell.files())) {
    keys.push_back(landblock.key);
  }
  return keys;
}

// A directory whose outputs would land on one of the DATs is refused before anything is
// written.
std::expected<void, RunError> prepare_out_dir(const WorldCli& cli) {
  if (auto made = tool::make_directory(cli.out_dir); !made) return made;
  for (const std::string_view name :
       {audit::kWorldDoc, audit::kSurfacesDoc, audit::kWarningsDoc, kMaterialMap, kColourMap}) {
    if (auto refused = tool::refuse_dat_as_output(dat_paths(cli), cli.out_dir / name); !refused) return refused;
  }
  return {};
}

// The audit's phases on the console: a line as each begins and ends, and the live
// progress line between them on a terminal. With --html it also keeps the thumbnail store
// the report samples the decoded images into; a rerun starts it afresh.
class ConsoleObserver final : public audit::WorldAuditObserver {
 public:
  ConsoleObserver(tool::Console& console, bool html)
      : console_(console),
        html_(html),
        draw_progress_(!console.quiet() && ::isatty(::fileno(console.stream())) == 1),
        started_(std::chrono::steady_clock::now()) {}

  void discovery_started(std::size_t landblocks, std::size_t threads, const audit::AuditCounters& counters) override {
    console_.line("Discovering surfaces of {} landblocks on {} threads...", landblocks, threads);
    progress_.emplace(console_.stream(), counters, draw_progress_, started_);
  }
  void discovery_finished(std::size_t surfaces) override {
    progress_.reset();
    console_.line("  found {} unique surface DIDs", surfaces);
    thumbnails_ = std::make_unique<tool::ThumbnailStore>(html_ ? surfaces : 0);
  }
  void decoding_started(std::size_t surfaces, const audit::AuditCounters& counters) override {
    console_.line("Decoding {} surfaces...", surfaces);
    progress_.emplace(console_.stream(), counters, draw_progress_, started_);
  }
  void decoding_finished() override { progress_.reset(); }
  void rerun_on_one_thread(std::string_view reason) override {
    console_.line("  {}: auditing again on one thread, so that what it refuses does not depend on timing", reason);
  }

  // The hook that samples each decoded image into the current store.
  audit::OnImage sampler() {
    return [this](std::size_t surface_index, const audit::SurfaceImage& surface) {
      thumbnails_->sample(surface_index, surface);
    };
  }
  tool::ThumbnailStore& thumbnails() { return *thumbnails_; }

 private:
  tool::Console& console_;
  bool html_;
  bool draw_progress_;
  std::chrono::steady_clock::time_point started_;
  std::optional<ProgressLine> progress_;
  std::unique_ptr<tool::ThumbnailStore> thumbnails_ = std::make_unique<tool::ThumbnailStore>(0);
};

// The library's errors say which limit was reached; the way out is an option of ours.
RunError audit_error(const audit::WorldAuditError& error) {
  return RunError{fmt::format("{}; audit fewer landblocks at a time with --landblocks", error.message), {}};
}

void print_summary(tool::Console& console, const WorldCli& cli, const WorldSummary& summary) {
  console.line("Summary:");
  console.line("  landblocks:      {}", summary.landblocks.size());
  console.line("  unique surfaces: {}", summary.unique_surfaces);
  console.line("  decoded:         {}", summary.decoded);
  console.line("  failed:          {}", summary.failed);
  for (const std::string& line : tool::histogram_lines(summary.category_counts)) console.line("{}", line);
  const std::string per_landblock =
      cli.per_landblock ? fmt::format(", {}/ ({} documents)", audit::kLandblockDocsDir, summary.landblocks.size()) : "";
  const std::string report = cli.html ? fmt::format(", {}", kReportPage) : "";
  console.line("Wrote {}: {}, {}, {}, {}, {}{}{}", cli.out_dir.native(), audit::kWorldDoc, audit::kSurfacesDoc,
               audit::kWarningsDoc, kMaterialMap, kColourMap, per_landblock, report);
}

}  // namespace

std::expected<void, RunError> run_world_audit(const WorldCli& cli, tool::Console& console, std::FILE* out) {
  tool::TbbExecutor executor(cli.jobs);
  auto dats = tool::open_dats(dat_paths(cli), console, executor);
  if (!dats) return std::unexpected(dats.error());
  if (cli.list) return print_list(dats->cell, out);
  if (auto prepared = prepare_out_dir(cli); !prepared) return prepared;

  const std::vector<std::uint16_t> keys = keys_to_audit(cli, dats->cell);
  ConsoleObserver observer(console, cli.html);
  audit::WorldAuditOptions options;
  // The report's thumbnails are sampled as the surfaces decode: no image is kept for it.
  if (cli.html) options.on_image = observer.sampler();
  auto audited = audit::audit_world(dats->portal, dats->cell, keys, options, executor, &observer);
  if (!audited) return std::unexpected(audit_error(audited.error()));
  const WorldAudit& world = *audited;
  const WorldSummary summary = audit::summarize(world, executor);
  console.line("  decoded {}, failed {}", summary.decoded, summary.failed);
  if (summary.failed > 0) {
    console.line("  warn: {} surfaces failed to decode (reasons in {})", summary.failed, audit::kWarningsDoc);
  }
  if (world.budget_refusal) console.line("  warn: {}; the files it refused were skipped", *world.budget_refusal);

  console.line("Writing outputs to {}...", cli.out_dir.native());
  const audit::AuditedPaths paths{cli.portal_dat, cli.cell_dat};
  // The report is written beside the documents: it keeps the cores busy while the long
  // surfaces.json is written. Errors are reported in a fixed order all the same.
  std::expected<void, RunError> outputs;
  std::expected<void, RunError> report;
  const ReportInputs report_inputs{world, summary, paths, observer.thumbnails(), tool::project_version()};
  tbb::parallel_invoke([&] { outputs = write_world_outputs(cli.out_dir, world, summary, paths, executor); },
                       [&] {
                         if (cli.html) report = write_report(cli.out_dir, report_inputs);
                       });
  if (!outputs) return outputs;
  if (cli.per_landblock) {
    if (auto written = write_landblock_docs(cli.out_dir, world, paths); !written) return written;
  }
  if (!report) return report;
  print_summary(console, cli, summary);
  return {};
}

int run_world_tool(const WorldCli& cli, std::FILE* out, std::FILE* err) {
  tool::Console console(err, cli.quiet);
  // The arena bounds the threads that run the work; the global control keeps oneTBB from
  // starting more workers than that behind it.
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, cli.jobs);
  tbb::task_arena arena(static_cast<int>(cli.jobs));
  std::expected<void, RunError> result;
  arena.execute([&] { result = run_world_audit(cli, console, out); });
  if (result) return tool::kExitSuccess;
  console.error(tool::format_error_report(result.error()));
  return tool::kExitRunError;
}

}  // namespace quillfen::world
