// The command line of `quillfen ls` and its run: open the chosen DATs, walk their indexes
// and stream the lines (nothing is read but the directories).
#include "quillfen-command/ls_command.hpp"

#include <fmt/format.h>

#include "quillfen-command/ls_lines.hpp"
#include "quillfen-command/ls_summary.hpp"
#include "quillfen-command/stream_writer.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/progress_line.hpp"

namespace quillfen::cmd {
namespace {

constexpr std::string_view kName = "ls";
constexpr std::string_view kUsageArgs = "[OPTIONS] [ID | ID-ID]...";

// Every usage error goes out with the subcommand name and its usage line, so the caller prints it
// and exits instead of running.
CliExit usage(std::string_view message) { return subcommand_usage_error(kName, kUsageArgs, message); }

std::string type_choices() {
  // Builds "name, name, ..., or unknown-XX" from every known type slot; both the --type help and
  // its error message use it.
  std::string names;
  for (std::size_t slot = 0; slot < kKnownTypes; ++slot) names += fmt::format("{}, ", type_slot_name(slot));
  return names + "or unknown-XX";
}

// Each chosen DAT with its kind, the portal DAT first.
std::vector<std::pair<dat::DatKind, const dat::DatDatabase*>> listed(const ChosenDats& dats) {
  // Portal comes before cell, which fixes the order of the whole listing and of the summary; a DAT
  // that was not opened is simply left out.
  std::vector<std::pair<dat::DatKind, const dat::DatDatabase*>> out;
  if (dats.portal) out.emplace_back(dat::DatKind::Portal, &*dats.portal);
  if (dats.cell) out.emplace_back(dat::DatKind::Cell, &*dats.cell);
  return out;
}

std::expected<void, tool::RunError> write_summary(const ChosenDats& dats, const LsOptions& options, std::FILE* out,
                                                  bool columns) {
  // There is one DatTotals per listed DAT, filled from the selected entries only. The output is
  // appended in one piece, so with --json it is a single document rather than JSON Lines.
  std::vector<DatTotals> totals;
  for (const auto& [kind, database] : listed(dats)) {
    DatTotals& these = totals.emplace_back();
    these.dat = kind;
    for_each_selected(kind, database->files(), options.selection,
                      [&these](dat::DatKind, const dat::DatFileEntry& entry, std::size_t) { these.add(entry); });
  }
  StreamWriter writer(out);
  writer.append(options.json ? summary_json(totals) : summary_text(totals, columns));
  return writer.finish();
}

std::expected<void, tool::RunError> write_lines(const ChosenDats& dats, const LsOptions& options, std::FILE* out,
                                                bool columns) {
  // --json takes precedence over the terminal check, and aligned columns are used only when
  // `columns` is true.
  const LineStyle style = options.json ? LineStyle::Json : columns ? LineStyle::Columns : LineStyle::Tabs;
  ColumnWidths widths;
  // Aligned output walks the indexes twice: first to widen ColumnWidths over every selected line,
  // so that the header and all lines share final widths. Only directory entries are read, so the
  // extra walk costs no file data.
  if (style == LineStyle::Columns) {
    for (const auto& [kind, database] : listed(dats)) {
      for_each_selected(kind, database->files(), options.selection,
                        [&widths](dat::DatKind, const dat::DatFileEntry& entry, std::size_t slot) {
                          widths.fit(type_slot_name(slot), entry);
                        });
    }
  }
  StreamWriter writer(out);
  if (style == LineStyle::Columns) append_column_header(writer.buffer(), widths);
  for (const auto& [kind, database] : listed(dats)) {
    for_each_selected(kind, database->files(), options.selection,
                      [&](dat::DatKind dat, const dat::DatFileEntry& entry, std::size_t slot) {
                        // Each line is appended to the writer's buffer and flushed once the buffer
                        // is full, so memory stays bounded even for a listing of nearly a million
                        // lines.
                        std::string& text = writer.buffer();
                        switch (style) {
                          case LineStyle::Json: append_json_line(text, dat, entry, type_slot_name(slot)); break;
                          case LineStyle::Tabs: append_tab_line(text, dat, entry, type_slot_name(slot)); break;
                          case LineStyle::Columns:
                            append_column_line(text, dat, entry, type_slot_name(slot), widths);
                            break;
                        }
                        writer.flush_if_full();
                      });
  }
  // finish() writes whatever is still buffered, and its result is returned as the run's result.
  return writer.finish();
}

}  // namespace

std::variant<LsOptions, CliExit> parse_ls(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Lists the files of the DATs, one line each, ascending by DAT (portal first) then id: the DAT, the id, the "
      "type name by the id conventions, the stored size, \"compressed\" when stored compressed, the version and "
      "the timestamp. Aligned on a terminal, tab-separated elsewhere.");
  DatOptions dat_options;
  dat_options.add_to(*app);
  // "both" is the default, so without --dat both DATs are listed.
  std::string dat = "both";
  std::vector<std::string> types;
  std::vector<std::string> ids;
  LsOptions options;
  app->add_option("--dat", dat, "Which DATs to list: portal, cell or both")->type_name("DAT")->capture_default_str();
  app->add_option("--type", types, "List only files of this type (repeatable): " + type_choices())
      ->type_name("NAME")
      // One name each time, so that the ids after it stay ids.
      ->allow_extra_args(false);
  app->add_flag("--summary", options.summary, "Print the files and stored bytes per DAT and type instead");
  app->add_flag("--json", options.json,
                "Write JSON Lines, one object per file (with --summary: one JSON document)");
  app->add_option("ID", ids, "Files to list: hexadecimal ids and inclusive ranges such as 08000100-080001FF "
                             "(default: every file)")
      ->type_name("");
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  options.paths = dat_options.paths();
  const auto choice = parse_dat_choice(dat, true);
  if (!choice) return usage(fmt::format("--dat: invalid value '{}': expected portal, cell or both", dat));
  options.dats = *choice;
  for (const std::string& name : types) {
    const auto slot = type_slot_of_name(name);
    if (!slot) return usage(fmt::format("--type: unknown type '{}': expected {}", name, type_choices()));
    // Each --type sets one slot bit, so naming the same type twice has no further effect.
    options.selection.types.set(*slot);
  }
  std::vector<tool::IdRange> ranges;
  // Each ID argument may itself be an id list. A parse failure becomes a usage error that names
  // the bad item; otherwise every range is collected and merged once at the end.
  for (const std::string& item : ids) {
    auto parsed = tool::parse_id_list("ID", item);
    if (!parsed) return usage(parsed.error());
    ranges.insert(ranges.end(), parsed->begin(), parsed->end());
  }
  options.selection.ranges = tool::merge_id_ranges(ranges);
  return options;
}

std::expected<void, tool::RunError> run_ls(const LsOptions& options, std::FILE* out, bool columns) {
  // The DATs are opened only after parsing succeeds, and a failure to open one comes back as the
  // run's error.
  auto dats = open_chosen_dats(options.paths, options.dats);
  if (!dats) return std::unexpected(dats.error());
  return options.summary ? write_summary(*dats, options, out, columns) : write_lines(*dats, options, out, columns);
}

Command ls_command() {
  return Command{kName, "List the files of the DATs", [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
                   return tool::run_or_exit(parse_ls(args), [](const LsOptions& options) {
                     // Columns versus tabs is decided here, by whether stdout is a terminal.
                     return exit_status(run_ls(options, stdout, tool::is_terminal(stdout)));
                   });
                 }};
}

}  // namespace quillfen::cmd
