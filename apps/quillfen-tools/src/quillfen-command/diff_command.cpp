// `quillfen diff`: the command line, the four DATs opened two at a time, the library's
// diff_worlds with the console as its observer, diff.json and diff.md (and the page)
// written at once, and the totals of each level.
#include "quillfen-command/diff_command.hpp"

#include <fmt/format.h>

#include <array>

#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/patch_notes.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "quillfen-command/diff_page.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/cli_options.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/parallel_jobs.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

using tool::RunError;

// The name is shared by the parser, its usage errors and diff_command.
constexpr std::string_view kName = "diff";
constexpr std::string_view kUsageArgs =
    "--old-portal P1 --old-cell C1 --new-portal P2 --new-cell C2 --out-dir DIR [--html] [--landblocks LIST] "
    "[--jobs N] [--quiet]";

// The four classes always appear in this order, for example "3 added, 0 removed, 12 changed, 940
// unchanged".
std::string change_totals(const audit::ChangeCounts& counts) {
  return fmt::format("{} added, {} removed, {} changed, {} unchanged", counts.count(audit::ChangeClass::Added),
                     counts.count(audit::ChangeClass::Removed), counts.count(audit::ChangeClass::Changed),
                     counts.count(audit::ChangeClass::Unchanged));
}

// The classes follow the order of kSurfaceClasses, joined by commas, each count before its class
// name.
std::string surface_totals(const audit::SurfaceCounts& counts) {
  std::string text;
  for (const audit::SurfaceClass change : audit::kSurfaceClasses) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", counts.count(change), audit::surface_class_name(change));
  }
  return text;
}

// The diff's phases on the console, and the thumbnails of the page sampled as the
// surfaces decode (kept only with --html).
class ConsoleObserver final : public audit::WorldDiffObserver {
 public:
  // threads is only printed. html decides whether discovery_finished makes room for thumbnails.
  ConsoleObserver(tool::Console& console, bool html, std::size_t threads)
      : console_(console), html_(html), threads_(threads) {}

  void files_started(dat::DatKind dat) override {
    console_.line("Comparing the files of the {} DATs...", dat::dat_name(dat));
  }
  void files_finished(const audit::FileDiff& files) override { console_.line("  {}", change_totals(files.counts)); }
  void discovery_started(std::size_t old_landblocks, std::size_t new_landblocks, const audit::AuditCounters&) override {
    console_.line("Discovering surfaces of {} old and {} new landblocks on {} threads...", old_landblocks,
                  new_landblocks, threads_);
  }
  // Both thumbnail stores are reset here to the number of surfaces found, or to 0 without --html,
  // which drops anything sampled before.
  void discovery_finished(std::size_t surfaces, std::size_t rediscovered) override {
    console_.line("  found {} unique surface DIDs; {} landblocks discovered again in the new world", surfaces,
                  rediscovered);
    thumbnails_.reset(html_ ? surfaces : 0);
  }
  void decoding_started(std::size_t surfaces, const audit::AuditCounters&) override {
    console_.line("Decoding {} surfaces...", surfaces);
  }
  void decoding_finished(std::size_t decoded_twice) override {
    console_.line("  {} decoded in each world apart, the rest once", decoded_twice);
  }
  void rerun_on_one_thread(std::string_view reason) override {
    console_.line("  {}: comparing again on one thread, so that what it refuses does not depend on timing", reason);
  }

  // Returned by reference: run_diff hands this store's sampler to the library and later passes the
  // same stores to the page.
  DiffThumbnails& thumbnails() { return thumbnails_; }

 private:
  tool::Console& console_;
  bool html_;
  std::size_t threads_;
  DiffThumbnails thumbnails_;
};

// The library's errors say which limit was reached; the way out is an option of ours.
RunError diff_error(const audit::WorldAuditError& error) {
  // Unlike check_error, every error kind gets the --landblocks advice appended.
  return RunError{fmt::format("{}; compare fewer landblocks at a time with --landblocks", error.message), {}};
}

audit::DiffPaths diff_paths(const DiffCli& cli) {
  return {{cli.old_world.portal_dat, cli.old_world.cell_dat}, {cli.new_world.portal_dat, cli.new_world.cell_dat}};
}

// A directory whose outputs would land on one of the DATs is refused before anything is
// written (the page checks its own files).
std::expected<void, RunError> prepare_out_dir(const DiffCli& cli) {
  // The directory is made first. Then diff.json and diff.md under it are each tested against all
  // four DATs, and the first clash returns.
  if (auto made = tool::make_directory(cli.out_dir); !made) return made;
  for (const std::string_view name : {audit::kDiffDoc, audit::kPatchNotesDoc}) {
    for (const tool::DatPaths* dats : {&cli.old_world, &cli.new_world}) {
      if (auto refused = tool::refuse_dat_as_output(*dats, cli.out_dir / name); !refused) return refused;
    }
  }
  return {};
}

void print_totals(tool::Console& console, const DiffCli& cli, const audit::WorldDiff& diff) {
  console.line("Totals:");
  console.line("  portal files: {}", change_totals(diff.portal_files.counts));
  console.line("  cell files:   {}", change_totals(diff.cell_files.counts));
  console.line("  surfaces:     {}", surface_totals(diff.surface_counts()));
  console.line("  landblocks:   {}", change_totals(diff.landblock_counts()));
  // A budget refusal is reported but does not fail the run; the refused files were left out of the
  // diff.
  if (diff.budget_refusal) console.line("  warn: {}; the files it refused were skipped", *diff.budget_refusal);
  // With --html the page's path is appended, so the line names all three outputs.
  const std::string page = cli.html ? fmt::format(", {}", kDiffPage) : "";
  console.line("Wrote {}: {}, {}{}", cli.out_dir.native(), audit::kDiffDoc, audit::kPatchNotesDoc, page);
}

}  // namespace

std::variant<DiffCli, CliExit> parse_diff_cli(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Compares two versions of a world: the files of both DATs, the surfaces the landblocks reach (their audit "
      "records and images) and the landblocks. Writes DIR/diff.json and the patch notes DIR/diff.md. Exit status: 0 "
      "when nothing differs, 1 when something does, 2 for trouble.");
  // The flags write straight into cli; the string and list options are copied in after parsing.
  DiffCli cli;
  std::string old_portal;
  std::string old_cell;
  std::string new_portal;
  std::string new_cell;
  std::string out_dir;
  tool::LandblocksOption landblocks;
  tool::JobsOption jobs;
  // All five paths are required, so a missing one ends in parse_subcommand's usage error.
  app->add_option("--old-portal", old_portal, "The old world's portal DAT")->type_name("P1")->required();
  app->add_option("--old-cell", old_cell, "The old world's cell DAT")->type_name("C1")->required();
  app->add_option("--new-portal", new_portal, "The new world's portal DAT")->type_name("P2")->required();
  app->add_option("--new-cell", new_cell, "The new world's cell DAT")->type_name("C2")->required();
  app->add_option("--out-dir", out_dir, "Directory for diff.json and diff.md")->type_name("DIR")->required();
  app->add_flag("--html", cli.html, "Also write DIR/diff-report/index.html: the changes to look at in a browser");
  landblocks.add_to(*app,
                    "Compare the surfaces and landblocks of these landblocks only: hexadecimal keys and inclusive "
                    "ranges, e.g. A9B4,A000-A0FF (the files are always compared whole)");
  jobs.add_to(*app);
  app->add_flag("--quiet", cli.quiet, "Print errors only");
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  cli.old_world = {old_portal, old_cell};
  cli.new_world = {new_portal, new_cell};
  cli.out_dir = out_dir;
  const auto jobs_value = jobs.value();
  // --jobs is checked before --landblocks; only the first bad value is reported.
  if (!jobs_value) return subcommand_usage_error(kName, kUsageArgs, jobs_value.error());
  cli.jobs = *jobs_value;
  auto keys = landblocks.value();
  if (!keys) return subcommand_usage_error(kName, kUsageArgs, keys.error());
  cli.landblocks = std::move(*keys);
  return cli;
}

Command diff_command() {
  return {kName, "Compare two versions of a world: files, surfaces and landblocks",
          [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
            return tool::run_or_exit(parse_diff_cli(args),
                                     [](const DiffCli& cli) { return run_diff_tool(cli, tool::lossy_standard_error()); });
          }};
}

std::expected<bool, RunError> run_diff(const DiffCli& cli, tool::Console& console) {
  // One executor serves the opening, the diff and the writing of diff.json.
  tool::TbbExecutor executor(cli.jobs);
  const tool::OpenDatsOptions old_options{"old ", audit::diff_work_budget};
  const tool::OpenDatsOptions new_options{"new ", audit::diff_work_budget};
  // Both worlds open under the diff's work budget, the old pair first; a failure there stops the
  // run before the new pair is opened.
  auto old_dats = tool::open_dats(cli.old_world, console, executor, old_options);
  if (!old_dats) return std::unexpected(old_dats.error());
  auto new_dats = tool::open_dats(cli.new_world, console, executor, new_options);
  if (!new_dats) return std::unexpected(new_dats.error());
  // The output directory is prepared only after all four DATs opened and before the diff runs, so
  // a clash with a DAT is found without paying for the diff.
  if (auto prepared = prepare_out_dir(cli); !prepared) return std::unexpected(prepared.error());

  ConsoleObserver observer(console, cli.html, executor.concurrency());
  audit::WorldDiffOptions options;
  options.landblocks = cli.landblocks;
  // The sampler is installed only with --html; otherwise on_image stays unset and no thumbnail is
  // sampled.
  if (cli.html) options.on_image = observer.thumbnails().sampler();
  auto diffed = audit::diff_worlds({old_dats->portal, old_dats->cell}, {new_dats->portal, new_dats->cell}, options,
                                   executor, &observer);
  if (!diffed) return std::unexpected(diff_error(diffed.error()));
  const audit::WorldDiff& diff = *diffed;

  const audit::DiffPaths paths = diff_paths(cli);
  // The three outputs are independent jobs handed to run_jobs. Without --html, the page job
  // succeeds at once.
  const std::array<tool::Job, 3> jobs{
      [&]() -> tool::JobResult {
        return tool::write_streamed_output(cli.out_dir / audit::kDiffDoc, [&](const audit::TextSink& sink) {
          return audit::write_diff_doc(diff, paths, sink, executor);
        });
      },
      [&] { return tool::write_output(cli.out_dir / audit::kPatchNotesDoc, audit::patch_notes(diff, paths)); },
      [&]() -> tool::JobResult {
        if (!cli.html) return {};
        return write_diff_page(cli.out_dir, diff, paths, observer.thumbnails());
      },
  };
  // The totals print only after every output was written; a failed write returns its error
  // instead.
  if (auto written = tool::run_jobs(jobs); !written) return std::unexpected(written.error());
  print_totals(console, cli, diff);
  // The result is true when any level lists something, which run_diff_tool turns into exit status
  // 1.
  return diff.any_listed();
}

int run_diff_tool(const DiffCli& cli, std::FILE* err) {
  tool::Console console(err, cli.quiet);
  std::expected<bool, RunError> result;
  tool::run_with_threads(cli.jobs, [&] { result = run_diff(cli, console); });
  if (!result) {
    console.error(tool::format_error_report(result.error()));
    return kDiffTrouble;
  }
  return *result ? kDiffSomethingListed : kDiffNothingListed;
}

}  // namespace quillfen::cmd
