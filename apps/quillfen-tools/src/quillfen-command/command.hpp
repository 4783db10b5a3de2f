// One subcommand of `quillfen`: its name, the line `quillfen help` shows for it, and its
// command line, which gives the run or what to print instead (help, a usage error).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tool-support/cli_support.hpp"
#include "tool-support/program_main.hpp"

namespace quillfen::cmd {

using tool::CliExit;
using tool::Run;

using ParseCommand = std::function<std::variant<Run, CliExit>(std::span<const std::string> args)>;

struct Command {
  std::string_view name;
  std::string_view summary;
  ParseCommand parse;  // the arguments after the subcommand's name
};

}  // namespace quillfen::cmd
