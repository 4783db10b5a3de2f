// quillfen-world-audit: audits every landblock of a pair of DAT files in one run.
#include <variant>

#include "tool-support/program_main.hpp"
#include "world-audit/world_cli.hpp"
#include "world-audit/world_run.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  return tool::program_main(argc, argv, [](std::span<const std::string> args) -> std::variant<tool::Run, tool::CliExit> {
    auto parsed = world::parse_world_cli(args);
    if (auto* exit = std::get_if<tool::CliExit>(&parsed)) return std::move(*exit);
    // The console is stderr itself (the progress line asks whether it is a terminal); its
    // lines go through stdio, which reports a failed write rather than throwing it.
    return [cli = std::get<world::WorldCli>(std::move(parsed))] { return world::run_world_tool(cli, stdout, stderr); };
  });
}
