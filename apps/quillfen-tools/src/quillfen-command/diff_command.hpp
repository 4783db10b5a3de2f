// `quillfen diff`: what changed between two versions of a world, from its files through
// its surfaces to its landblocks. The comparison is the audit library's (world_diff.hpp);
// this is its command line, its console and its exit status, which is diff's: 0 when
// nothing differs, 1 when something does, 2 for trouble (a usage error or a run error).
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillfen-command/command.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

inline constexpr int kDiffNothingListed = 0;
inline constexpr int kDiffSomethingListed = 1;
inline constexpr int kDiffTrouble = 2;

struct DiffCli {
  tool::DatPaths old_world;
  tool::DatPaths new_world;
  std::filesystem::path out_dir;
  std::optional<std::vector<std::uint16_t>> landblocks;  // absent: every landblock
  std::uint32_t jobs = 1;
  bool html = false;
  bool quiet = false;
};

// Parses the arguments after `diff`; help and usage errors come back as what to print.
std::variant<DiffCli, CliExit> parse_diff_cli(std::span<const std::string> args);

// The entry of `diff` in the table of subcommands.
Command diff_command();

// The run, its outputs written into cli.out_dir: whether any level lists something.
std::expected<bool, tool::RunError> run_diff(const DiffCli& cli, tool::Console& console);

// run_diff on cli.jobs threads, with the error report: the exit status.
int run_diff_tool(const DiffCli& cli, std::FILE* err);

}  // namespace quillfen::cmd
