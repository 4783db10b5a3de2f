// The skeleton of every program's main(): the console and the heap set up first, the
// command line parsed, help and usage text printed with their statuses, the run, and an
// allocation failure outside the DAT library reported as a run error.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "tool-support/cli_support.hpp"
#include "tool-support/console.hpp"

namespace quillfen::tool {

// A run the command line asked for: returns the exit status.
using Run = std::function<int()>;
using ParseCommandLine = std::function<std::variant<Run, CliExit>(std::span<const std::string> args)>;

// The run of a parsed command line, or what to print instead: how every program's and
// subcommand's command line becomes what program_main takes.
template <class Cli, class RunCli>
std::variant<Run, CliExit> run_or_exit(std::variant<Cli, CliExit> parsed, RunCli run) {
  if (auto* exit = std::get_if<CliExit>(&parsed)) return std::move(*exit);
  return Run([cli = std::get<Cli>(std::move(parsed)), run = std::move(run)] { return run(cli); });
}

// Call from main(). Help or version text that could not be written to standard output is
// a failure of its own ("Error: write standard output"), not a success.
int program_main(int argc, char** argv, const ParseCommandLine& parse);

}  // namespace quillfen::tool
