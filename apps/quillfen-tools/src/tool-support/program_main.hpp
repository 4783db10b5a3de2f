// The skeleton of every program's main(): the console and the heap set up first, the
// command line parsed, help and usage text printed with their statuses, the run, and an
// allocation failure outside the DAT library reported as a run error.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <variant>

#include "tool-support/cli_support.hpp"
#include "tool-support/console.hpp"

namespace quillfen::tool {

// A run the command line asked for: returns the exit status.
using Run = std::function<int()>;
using ParseCommandLine = std::function<std::variant<Run, CliExit>(std::span<const std::string> args)>;

// Call from main(). Help or version text that could not be written to standard output is
// a failure of its own ("Error: write standard output"), not a success.
int program_main(int argc, char** argv, const ParseCommandLine& parse);

}  // namespace quillfen::tool
