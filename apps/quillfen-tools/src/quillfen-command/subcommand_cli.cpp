// Subcommand command lines with CLI11, in the single tool's manner.
#include "quillfen-command/subcommand_cli.hpp"

#include <fmt/format.h>

#include <vector>

#include "tool-support/console.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/default_paths.hpp"
#include "tool-support/error_report.hpp"

namespace quillfen::cmd {

// The defaults come from tool::default_portal_dat and tool::default_cell_dat, so a subcommand run
// without either option uses the same DAT paths as the rest of the tool.
DatOptions::DatOptions() : portal(tool::default_portal_dat().string()), cell(tool::default_cell_dat().string()) {}

void DatOptions::add_to(CLI::App& app) {
  // capture_default_str lets --help show the default paths the constructor filled in.
  app.add_option("--portal-dat", portal, "Path to the portal DAT")->type_name("PORTAL_DAT")->capture_default_str();
  app.add_option("--cell-dat", cell, "Path to the cell DAT")->type_name("CELL_DAT")->capture_default_str();
}

tool::DatPaths DatOptions::paths() const { return {portal, cell}; }

std::unique_ptr<CLI::App> subcommand_app(std::string_view name, std::string_view description) {
  // The app's name is "quillfen NAME", and parse_subcommand strips that prefix off again to build
  // its usage line.
  auto app = std::make_unique<CLI::App>(std::string(description), fmt::format("quillfen {}", name));
  app->get_formatter()->column_width(34);
  return app;
}

CliExit subcommand_usage_error(std::string_view name, std::string_view usage_args, std::string_view message) {
  return tool::usage_error(message, fmt::format("Usage: quillfen {} {}", name, usage_args));
}

std::optional<CliExit> parse_subcommand(CLI::App& app, std::span<const std::string> args, std::string_view usage_args) {
  // CLI11 takes a vector of arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Asking for --help is not a usage error: the help text comes back with the success status.
    return CliExit{tool::kExitSuccess, app.help(), ""};
  } catch (const CLI::ParseError& e) {
    // This recovers NAME from the "quillfen NAME" form that subcommand_app gives every app, so the
    // usage line names the subcommand.
    const std::string name = app.get_name().substr(std::string_view("quillfen ").size());
    return subcommand_usage_error(name, usage_args, e.what());
  }
  return std::nullopt;
}

int exit_status(const std::expected<void, tool::RunError>& run) {
  // A successful run prints nothing here; only a failed run writes its report.
  if (run) return tool::kExitSuccess;
  tool::Console(tool::lossy_standard_error(), false).error(tool::format_error_report(run.error()));
  return tool::kExitRunError;
}

}  // namespace quillfen::cmd
