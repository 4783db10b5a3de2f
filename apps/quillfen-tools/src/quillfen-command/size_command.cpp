// The size's options and its outputs; the counting itself is the audit library's
// landblock_costs.
#include "quillfen-command/size_command.hpp"

#include <fmt/format.h>

#include "quillfen/audit/costs_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen-command/size_table.hpp"
#include "quillfen-command/stream_writer.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/cli_options.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/dat_pair.hpp"
#include "tool-support/error_report.hpp"
#include "tool-support/file_output.hpp"
#include "tool-support/landblock_list.hpp"
#include "tool-support/progress_line.hpp"
#include "tool-support/tbb_executor.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

using tool::RunError;

constexpr std::string_view kName = "size";
constexpr std::string_view kUsageArgs = "[--landblocks LIST] [--json] [--out FILE] [--top N] [--jobs N]";

CliExit usage_error(std::string_view message) { return subcommand_usage_error(kName, kUsageArgs, message); }

// An explicit --landblocks list is used exactly as given. Otherwise the keys come from the
// landblocks present in the cell DAT's file index.
std::vector<std::uint16_t> keys_to_size(const SizeCli& cli, const dat::DatDatabase& cell) {
  if (cli.landblocks) return *cli.landblocks;
  return audit::present_keys(cell.files());
}

// The order of steps matters: refuse a DAT path as output, open both DATs, choose the keys,
// measure, then write --out. The costs are returned even after the file is written, so the caller
// can still print the table or document.
std::expected<audit::WorldCosts, RunError> measure(const SizeCli& cli, tool::Console& console) {
  if (cli.out) {
    // The output path is checked before any DAT is opened, so a clash with an input DAT is
    // reported before any loading work.
    if (auto refused = tool::refuse_dat_as_output(cli.dats, *cli.out); !refused) return std::unexpected(refused.error());
  }
  tool::TbbExecutor executor(cli.jobs);
  auto dats = tool::open_dats(cli.dats, console, executor);
  if (!dats) return std::unexpected(dats.error());
  const std::vector<std::uint16_t> keys = keys_to_size(cli, dats->cell);
  console.line("Measuring {} landblocks on {} threads...", keys.size(), executor.concurrency());
  // All chosen landblocks are measured in one call on the executor's threads. A failure is
  // reported with a hint to measure fewer landblocks at a time.
  auto costs = audit::landblock_costs(dats->portal, dats->cell, keys, executor);
  if (!costs) {
    return std::unexpected(
        RunError{fmt::format("{}; measure fewer landblocks at a time with --landblocks", costs.error().message), {}});
  }
  if (cli.out) {
    const audit::AuditedPaths paths{cli.dats.portal_dat, cli.dats.cell_dat};
    // Missing parent directories are created first so that the streamed write can create FILE
    // itself.
    tool::create_parent_directories(*cli.out);
    auto written = tool::write_streamed_output(*cli.out, [&](const audit::TextSink& sink) {
      return audit::write_costs_doc(*costs, paths, sink);
    });
    if (!written) return std::unexpected(written.error());
    console.line("Wrote sizes: {}", cli.out->native());
  }
  return std::move(*costs);
}

}  // namespace

std::variant<SizeCli, CliExit> parse_size_cli(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Measures what each landblock costs: its cell files, the portal files it reaches, the video memory of the "
      "textures it decodes (and the part no other landblock shares), its models and placements. Prints the "
      "landblocks with the most texture memory first. Exit status: 0, 1 for a run error, 2 for a usage error.");
  DatOptions dats;
  dats.add_to(*app);
  tool::LandblocksOption landblocks;
  std::string out;
  bool json = false;
  // The default of 20 is also what --top shows in help, via capture_default_str.
  std::size_t top = 20;
  tool::JobsOption jobs;
  landblocks.add_to(*app,
                    "Landblocks to measure: hexadecimal keys and inclusive ranges, e.g. A9B4,A000-A0FF (default: "
                    "every landblock the cell DAT holds)");
  app->add_flag("--json", json, "Write the JSON document, every landblock, to standard output instead of the table");
  // The option pointer is kept so that "--out given with an empty path" (count > 0, empty string)
  // can be told apart from "--out not given".
  auto* out_option = app->add_option("--out", out, "Also write the JSON document to FILE")->type_name("FILE");
  app->add_option("--top", top, "Landblocks in the table, the most texture memory first")
      ->type_name("N")
      ->capture_default_str();
  jobs.add_to(*app);
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  SizeCli cli;
  cli.dats = dats.paths();
  cli.json = json;
  cli.top = top;
  const auto jobs_value = jobs.value();
  // The jobs and landblock values are validated only after parsing; a bad value becomes a usage
  // error, which the help text gives exit status 2.
  if (!jobs_value) return usage_error(jobs_value.error());
  cli.jobs = *jobs_value;
  auto keys = landblocks.value();
  if (!keys) return usage_error(keys.error());
  cli.landblocks = std::move(*keys);
  if (out_option->count() > 0) {
    if (out.empty()) return usage_error("--out: the path is empty");
    cli.out = out;
  }
  return cli;
}

// Loading lines and errors go to `err`, and only the result goes to `out`. measure runs inside
// run_with_threads with the requested job count, and its result is passed out through the captured
// `costs`.
int run_size(const SizeCli& cli, std::FILE* out, std::FILE* err, bool columns) {
  tool::Console console(err, false);
  std::expected<audit::WorldCosts, RunError> costs;
  tool::run_with_threads(cli.jobs, [&] { costs = measure(cli, console); });
  if (!costs) {
    console.error(tool::format_error_report(costs.error()));
    return tool::kExitRunError;
  }
  StreamWriter writer(out);
  // The JSON document is streamed in pieces, each appended to the writer and flushed once the
  // buffer is full. Write failures are kept in the writer and surface in finish() below.
  if (cli.json) {
    audit::write_costs_doc(*costs, {cli.dats.portal_dat, cli.dats.cell_dat}, [&writer](std::string&& piece) {
      writer.append(piece);
      return writer.flush_if_full();
    });
  } else {
    // The table is built whole in memory, then written in one append.
    writer.append(size_table(*costs, cli.top, columns));
  }
  // finish() writes what is still buffered and flushes the stream. Any write error recorded along
  // the way becomes a run error with status 1.
  if (auto finished = writer.finish(); !finished) {
    console.error(tool::format_error_report(finished.error()));
    return tool::kExitRunError;
  }
  return tool::kExitSuccess;
}

Command size_command() {
  return Command{kName, "Measure what each landblock costs: files, bytes, texture memory",
                 [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
                   auto parsed = parse_size_cli(args);
                   if (auto* exit = std::get_if<CliExit>(&parsed)) return std::move(*exit);
                   // Parsing happens now, but measuring is deferred to the returned run, which
                   // owns its own copy of the parsed options. Aligned columns are chosen only when
                   // standard output is a terminal.
                   return [cli = std::get<SizeCli>(std::move(parsed))] {
                     return run_size(cli, stdout, stderr, tool::is_terminal(stdout));
                   };
                 }};
}

}  // namespace quillfen::cmd
