// What every subcommand's command line shares: its CLI11 app, the two DAT options with the
// single tool's meaning and defaults, and the parse with help and usage errors turned into
// what to print and the exit status.
#pragma once

#include <CLI/CLI.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tool-support/cli_support.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

using tool::CliExit;

// --portal-dat and --cell-dat, as every subcommand takes them.
struct DatOptions {
  std::string portal;
  std::string cell;

  DatOptions();
  void add_to(CLI::App& app);
  tool::DatPaths paths() const;
};

// The app of `quillfen NAME`, whose help starts with `description` (CLI11's apps do not
// move, hence the pointer).
std::unique_ptr<CLI::App> subcommand_app(std::string_view name, std::string_view description);

// "error: {message}", the usage line and the pointer to the subcommand's --help, status 2.
CliExit subcommand_usage_error(std::string_view name, std::string_view usage_args, std::string_view message);

// Parses `args` into the options of `app`: nothing when they were accepted, otherwise the
// help text (status 0) or the usage error (status 2).
std::optional<CliExit> parse_subcommand(CLI::App& app, std::span<const std::string> args, std::string_view usage_args);

// A subcommand run's exit status: 0 when it succeeded, otherwise 1 after its error report
// on standard error.
int exit_status(const std::expected<void, tool::RunError>& run);

}  // namespace quillfen::cmd
