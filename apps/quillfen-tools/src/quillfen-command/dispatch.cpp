// Dispatch to the subcommand named first; everything after it is the subcommand's own.
#include "quillfen-command/dispatch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "tool-support/version.hpp"

namespace quillfen::cmd {
namespace {

// Shared by every usage error and by the overview help.
constexpr const char* kUsageLine = "Usage: quillfen <COMMAND> [OPTIONS]";

// Exits with kExitUsage, leaving the first text empty and putting the message, the usage line and
// a pointer to `quillfen help` in the second.
CliExit usage_error(std::string_view message) {
  return CliExit{tool::kExitUsage, "",
                 fmt::format("error: {}\n{}\nRun 'quillfen help' for the commands.\n", message, kUsageLine)};
}

// A linear search for the exact name. It returns null when no command matches, and the first match
// when names repeat.
const Command* find(std::span<const Command> table, std::string_view name) {
  const auto found = std::find_if(table.begin(), table.end(), [name](const Command& c) { return c.name == name; });
  return found == table.end() ? nullptr : &*found;
}

// `quillfen help CMD` is `quillfen CMD --help`.
std::variant<Run, CliExit> help_for(std::span<const Command> table, std::string_view name) {
  // An unknown name is a usage error. A known one runs its own parser on just "--help", so the
  // output is whatever that parser gives for --help.
  const Command* command = find(table, name);
  if (command == nullptr) return usage_error(fmt::format("no such command '{}'", name));
  const std::vector<std::string> help{"--help"};
  return command->parse(help);
}

}  // namespace

std::string overview_help(std::span<const Command> table) {
  // Starting at 4 keeps the "help" row, which is added after the table, in line even when every
  // command name is shorter.
  std::size_t width = 4;  // "help"
  for (const Command& command : table) width = std::max(width, command.name.size());
  std::string text =
      "Looks inside a world's portal and cell DAT files: lists their files, prints records, exports images,\n"
      "checks a world for broken and unreached records, and compares two versions of a world.\n\n";
  text += fmt::format("{}\n\nCommands:\n", kUsageLine);
  for (const Command& command : table) text += fmt::format("  {:<{}}  {}\n", command.name, width, command.summary);
  text += fmt::format("  {:<{}}  {}\n", "help", width, "Show the commands, or the options of one");
  text +=
      "\nOptions:\n"
      "  -h,--help    Print this help message and exit\n"
      "  --version    Print the version and exit\n\n"
      "Run 'quillfen help COMMAND' or 'quillfen COMMAND --help' for a command's options.\n";
  return text;
}

std::variant<Run, CliExit> parse_command_line(std::span<const std::string> args, std::span<const Command> table) {
  // With no arguments at all, there is no command to run.
  if (args.empty()) return usage_error("no command given");
  const std::string_view first = args[0];
  // The program's own options are checked first, and they count only when they come before any
  // command name.
  if (first == "--help" || first == "-h") return CliExit{tool::kExitSuccess, overview_help(table), ""};
  if (first == "--version") return CliExit{tool::kExitSuccess, fmt::format("quillfen {}\n", tool::project_version()), ""};
  if (first == "help") {
    if (args.size() == 1) return CliExit{tool::kExitSuccess, overview_help(table), ""};
    // `help` takes at most one command name.
    if (args.size() > 2) return usage_error("help takes one command");
    return help_for(table, args[1]);
  }
  // The only options allowed before the command are --help, -h and --version. The command's
  // options must come after its name.
  if (first.starts_with('-')) return usage_error(fmt::format("unknown option '{}' before the command", first));
  const Command* command = find(table, first);
  if (command == nullptr) return usage_error(fmt::format("no such command '{}'", first));
  // Everything after the name goes to the command's own parser.
  return command->parse(args.subspan(1));
}

}  // namespace quillfen::cmd
