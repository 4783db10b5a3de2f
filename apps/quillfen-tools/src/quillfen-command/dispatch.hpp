// The command line of `quillfen`: the subcommand and its arguments, `help`, `help CMD`,
// `--help` and `--version`, in the manner of git and cargo.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "quillfen-command/command.hpp"

namespace quillfen::cmd {

// Every subcommand, in the order `quillfen help` lists them.
std::span<const Command> commands();

// Parses the arguments after the program name against `table`.
std::variant<Run, CliExit> parse_command_line(std::span<const std::string> args, std::span<const Command> table);

// The text of `quillfen help`: what the program does, its usage and its subcommands.
std::string overview_help(std::span<const Command> table);

}  // namespace quillfen::cmd
