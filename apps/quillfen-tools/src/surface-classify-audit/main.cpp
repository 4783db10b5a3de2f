// surface-classify-audit: audits the surfaces of one landblock of a pair of DAT files.
#include <variant>

#include "surface-classify-audit/cli.hpp"
#include "surface-classify-audit/run.hpp"
#include "tool-support/console.hpp"
#include "tool-support/program_main.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  return tool::program_main(argc, argv, [](std::span<const std::string> args) -> std::variant<tool::Run, tool::CliExit> {
    auto parsed = classify_audit::parse_cli(args);
    if (auto* exit = std::get_if<tool::CliExit>(&parsed)) return std::move(*exit);
    return [cli = std::get<classify_audit::Cli>(std::move(parsed))] {
      return classify_audit::run_tool(cli, tool::lossy_standard_error());
    };
  });
}
