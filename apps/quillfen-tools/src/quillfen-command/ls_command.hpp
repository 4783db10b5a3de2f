// `quillfen ls`: the files of the DATs, one line each, ascending by DAT then id; or, with
// --summary, their count and stored bytes per DAT and type.
#pragma once

#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <variant>

#include "quillfen-command/command.hpp"
#include "quillfen-command/dat_choice.hpp"
#include "quillfen-command/ls_selection.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

struct LsOptions {
  tool::DatPaths paths;
  DatChoice dats = DatChoice::Both;
  LsSelection selection;
  bool summary = false;
  bool json = false;
};

// The arguments after "ls"; help and usage errors come back as what to print.
std::variant<LsOptions, CliExit> parse_ls(std::span<const std::string> args);

// Writes the listing to `out`: aligned columns when `out` is a terminal (`columns`),
// tab-separated fields otherwise, JSON Lines with --json.
std::expected<void, tool::RunError> run_ls(const LsOptions& options, std::FILE* out, bool columns);

Command ls_command();

}  // namespace quillfen::cmd
