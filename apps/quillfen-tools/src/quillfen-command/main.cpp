// quillfen: looks inside a world's DAT files, exports their images, checks a world and
// compares two versions of it, one subcommand each.
#include "quillfen-command/dispatch.hpp"
#include "tool-support/program_main.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  return tool::program_main(argc, argv, [](std::span<const std::string> args) {
    return cmd::parse_command_line(args, cmd::commands());
  });
}
