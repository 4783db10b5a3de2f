// `quillfen size`: what each landblock costs (files, stored bytes, texture memory, models,
// placements) with the audit library's landblock_costs. The table goes to standard output,
// the largest landblocks by texture memory first; --json writes the document there
// instead, --out to a file as well. Exit status 0, 1 for a run error, 2 for a usage error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillfen-command/command.hpp"
#include "tool-support/output_guard.hpp"

namespace quillfen::cmd {

struct SizeCli {
  tool::DatPaths dats;
  std::optional<std::vector<std::uint16_t>> landblocks;  // absent: every present landblock
  std::optional<std::filesystem::path> out;
  bool json = false;
  std::size_t top = 20;
  std::uint32_t jobs = 1;
};

// The arguments after `size`: the options, or what to print instead and the status.
std::variant<SizeCli, CliExit> parse_size_cli(std::span<const std::string> args);

// The whole run: the table or document on `out` (a terminal gets aligned columns), the
// loading lines and a run error on `err`; returns the exit status.
int run_size(const SizeCli& cli, std::FILE* out, std::FILE* err, bool columns);

Command size_command();

}  // namespace quillfen::cmd
