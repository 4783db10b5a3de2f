// The check's options, its console lines and its exit status; the checking itself is
// the audit library's check_world.
#include "quillfen-command/check_command.hpp"

#include <fmt/format.h>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen-command/check_console.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/cli_options.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/file_output.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/version.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

using tool::RunError;

// The name is shared by the parser, usage_error and check_command, so the table entry and every
// usage error show the same subcommand name; kUsageArgs is the argument line those errors print.
constexpr std::string_view kName = "check";
constexpr std::string_view kUsageArgs =
    "[--landblocks LIST] [--out FILE] [--fail-on error|warning|info] [--jobs N] [--quiet]";

// Every usage error parse_check_cli finds after parsing comes back through here, so each one
// carries the subcommand's name and argument line.
CliExit usage_error(std::string_view message) { return subcommand_usage_error(kName, kUsageArgs, message); }

// The phases on the console.
class ConsoleObserver final : public audit::CheckObserver {
 public:
  explicit ConsoleObserver(tool::Console& console) : console_(console) {}
  // The total is the sum of both counts. For example, 100 portal and 250 cell records on 4 threads
  // print "Checking 350 records (100 portal, 250 cell) on 4 threads...".
  void records_started(std::size_t portal_records, std::size_t cell_records, std::size_t threads) override {
    console_.line("Checking {} records ({} portal, {} cell) on {} threads...", portal_records + cell_records,
                  portal_records, cell_records, threads);
  }
  void reach_started(std::size_t landblocks) override {
    console_.line("Following what {} landblocks reach...", landblocks);
  }
  // Called when the library repeats the check on one thread; the library's reason leads the line.
  void rerun_on_one_thread(std::string_view reason) override {
    console_.line("  {}: checking again on one thread, so that what it refuses does not depend on timing", reason);
  }

 private:
  // Held by reference: the observer lives only inside check, and check's caller owns the console.
  tool::Console& console_;
};

// An explicit --landblocks list is used exactly as given. Without one, the keys are the landblocks
// present among the cell DAT's files. Either list goes to check_world unchanged.
std::vector<std::uint16_t> keys_to_check(const CheckCli& cli, const dat::DatDatabase& cell) {
  if (cli.landblocks) return *cli.landblocks;
  return audit::present_keys(cell.files());
}

// The library names the limit; the way out is an option of ours.
RunError check_error(const audit::CheckError& error) {
  // Only TooManyFindings keeps the library's message bare. Every other kind gets the --landblocks
  // advice appended, so a message M becomes "M; check fewer landblocks at a time with
  // --landblocks".
  if (error.kind == audit::CheckError::Kind::TooManyFindings) return RunError{error.message, {}};
  return RunError{fmt::format("{}; check fewer landblocks at a time with --landblocks", error.message), {}};
}

std::expected<audit::CheckReport, RunError> check(const CheckCli& cli, tool::Console& console) {
  // A --out path that names one of the DATs is refused before either DAT is opened, so the run
  // fails without reading or writing anything.
  if (cli.out) {
    if (auto refused = tool::refuse_dat_as_output(cli.dats, *cli.out); !refused) return std::unexpected(refused.error());
  }
  // One executor, sized by --jobs, serves both the opening of the DATs and check_world.
  tool::TbbExecutor executor(cli.jobs);
  auto dats = tool::open_dats(cli.dats, console, executor);
  if (!dats) return std::unexpected(dats.error());
  // This must follow open_dats: when --landblocks is absent, the keys come from the opened cell
  // DAT.
  const std::vector<std::uint16_t> keys = keys_to_check(cli, dats->cell);
  ConsoleObserver observer(console);
  // The empty braces pass check_world its default options. The observer is a local of this call,
  // so the pointer stays valid for the whole check.
  auto report = audit::check_world(dats->portal, dats->cell, keys, {}, executor, &observer);
  if (!report) return std::unexpected(check_error(report.error()));
  // A budget refusal does not fail the run: the report still comes back, and the refused files
  // appear among its findings.
  if (report->budget_refusal) console.line("  warn: {}; the files it refused are findings", *report->budget_refusal);
  if (cli.out) {
    const audit::AuditedPaths paths{cli.dats.portal_dat, cli.dats.cell_dat};
    const audit::ToolName tool{"quillfen check", tool::project_version()};
    // Parent directories are made only after the check succeeded, so a failed check leaves no new
    // directories behind.
    tool::create_parent_directories(*cli.out);
    // The document is streamed to the sink in pieces rather than built whole. A failed write ends
    // the run with its error, even though the check itself succeeded.
    auto written = tool::write_streamed_output(*cli.out, [&](const audit::TextSink& sink) {
      return audit::write_check_doc(*report, paths, tool, sink);
    });
    if (!written) return std::unexpected(written.error());
  }
  return std::move(*report);
}

}  // namespace

std::variant<CheckCli, CliExit> parse_check_cli(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Checks a world: reads and decodes every record of both DATs, checks every reference, and finds the records no "
      "landblock reaches. Exit status: 0 when no finding is at or above --fail-on, 1 when some are, 2 for a usage or "
      "run error.");
  // Each option first writes into a local. The values are checked and copied into CheckCli only
  // after parse_subcommand accepted the arguments.
  DatOptions dats;
  dats.add_to(*app);
  tool::LandblocksOption landblocks;
  std::string out;
  // "error" is the default, and capture_default_str makes the help show it.
  std::string fail_on = "error";
  tool::JobsOption jobs;
  bool quiet = false;
  landblocks.add_to(*app,
                    "Landblocks where reach starts: hexadecimal keys and inclusive ranges, e.g. A9B4,A000-A0FF "
                    "(default: every landblock the cell DAT holds); every record is checked whatever it says");
  // The option pointer is kept so that an --out given with an empty path can be told apart from no
  // --out at all.
  auto* out_option = app->add_option("--out", out, "Also write the findings as a JSON document")->type_name("FILE");
  app->add_option("--fail-on", fail_on, "The least severity that makes the exit status 1: error, warning or info")
      ->type_name("SEVERITY")
      ->capture_default_str();
  jobs.add_to(*app);
  app->add_flag("--quiet", quiet, "Print only the error findings, and a run error");
  // Help and parse errors return here as the CliExit to print, before any value below is checked.
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  CheckCli cli;
  cli.dats = dats.paths();
  cli.quiet = quiet;
  // The checks run in the order --fail-on, --jobs, --landblocks, --out; only the first bad value
  // is reported.
  const auto severity = audit::severity_from_name(fail_on);
  if (!severity) {
    return usage_error(fmt::format("--fail-on: invalid value '{}': expected error, warning or info", fail_on));
  }
  cli.fail_on = *severity;
  const auto jobs_value = jobs.value();
  if (!jobs_value) return usage_error(jobs_value.error());
  cli.jobs = *jobs_value;
  auto keys = landblocks.value();
  if (!keys) return usage_error(keys.error());
  cli.landblocks = std::move(*keys);
  // Presence is decided by count(), not by out.empty(): an empty --out path is a usage error,
  // while leaving --out out keeps cli.out absent.
  if (out_option->count() > 0) {
    if (out.empty()) return usage_error("--out: the path is empty");
    cli.out = out;
  }
  return cli;
}

int run_check(const CheckCli& cli, std::FILE* err) {
  tool::Console console(err, cli.quiet);
  std::expected<audit::CheckReport, RunError> report;
  // The check runs inside run_with_threads with cli.jobs. The lambda stores its result in report,
  // which is read only after run_with_threads returns.
  tool::run_with_threads(cli.jobs, [&] { report = check(cli, console); });
  if (!report) {
    console.error(tool::format_error_report(report.error()));
    // Any run error, whether from opening, checking or writing, gives status 2, whatever the
    // findings.
    return kCheckTrouble;
  }
  // With --quiet, only the error findings are listed; otherwise the counts and the first findings
  // of each rule. Both kinds of line are sent through console.error.
  const std::vector<std::string> lines = cli.quiet ? check_error_lines(*report) : check_summary_lines(*report);
  for (const std::string& line : lines) console.error(line + '\n');
  if (cli.out) console.line("Wrote check: {}", cli.out->native());
  // The status does not depend on --quiet. For example, --fail-on warning with one warning and no
  // errors returns 1, while the quiet lines list no finding.
  return report->any_at_or_above(cli.fail_on) ? kCheckFindings : tool::kExitSuccess;
}

Command check_command() {
  return Command{kName, "Check every record and reference of a world, and find what no landblock reaches",
                 [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
                   // The parse result and the run are handed to run_or_exit; the run always writes
                   // to stderr.
                   return tool::run_or_exit(parse_check_cli(args),
                                            [](const CheckCli& cli) { return run_check(cli, stderr); });
                 }};
}

}  // namespace quillfen::cmd
