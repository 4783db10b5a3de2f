// quillfen-world-audit: audits every landblock of a pair of DAT files in one run.
#include <variant>

#include "tool-support/program_main.hpp"
#include "world-audit/world_cli.hpp"
#include "world-audit/world_run.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  return tool::program_main(argc, argv, [](std::span<const std::string> args) -> std::variant<tool::Run, tool::CliExit> {
    // The console is stderr itself (the progress line asks whether it is a terminal); its
    // lines go through stdio, which reports a failed write rather than throwing it.
    return tool::run_or_exit(world::parse_world_cli(args),
                             [](const world::WorldCli& cli) { return world::run_world_tool(cli, stdout, stderr); });
  });
}
