// surface-classify-audit: audits the surfaces of one landblock of a pair of DAT files.
#include <variant>

#include "surface-classify-audit/cli.hpp"
#include "surface-classify-audit/run.hpp"
#include "tool-support/console.hpp"
#include "tool-support/program_main.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  return tool::program_main(argc, argv, [](std::span<const std::string> args) -> std::variant<tool::Run, tool::CliExit> {
    return tool::run_or_exit(classify_audit::parse_cli(args), [](const classify_audit::Cli& cli) {
      return classify_audit::run_tool(cli, tool::lossy_standard_error());
    });
  });
}
