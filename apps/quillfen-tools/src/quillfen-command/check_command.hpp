// `quillfen check`: every record of both DATs read and decoded, every reference checked,
// and what the audited landblocks reach, with the audit library's check_world. Its exit
// status gates a DAT pair as a linter's does: 0 when no finding is at or above
// --fail-on, 1 when some are, 2 for a usage or run error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillfen/audit/check.hpp"
#include "quillfen-command/command.hpp"
#include "tool-support/output_guard.hpp"

namespace quillfen::cmd {

inline constexpr int kCheckFindings = 1;  // some finding is at or above --fail-on
inline constexpr int kCheckTrouble = 2;   // a usage error or a run error

struct CheckCli {
  tool::DatPaths dats;
  std::optional<std::vector<std::uint16_t>> landblocks;  // absent: every present landblock
  std::optional<std::filesystem::path> out;
  audit::Severity fail_on = audit::Severity::Error;
  std::uint32_t jobs = 1;
  bool quiet = false;
};

// The arguments after `check`: the options, or what to print instead and the status.
std::variant<CheckCli, CliExit> parse_check_cli(std::span<const std::string> args);

// The whole run with its console lines on `err`; returns the exit status.
int run_check(const CheckCli& cli, std::FILE* err);

// The entry of `check` in the table of subcommands.
Command check_command();

}  // namespace quillfen::cmd
