// The command line of surface-classify-audit: options, help, and usage errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "tool-support/cli_support.hpp"

namespace quillfen::classify_audit {

using tool::CliExit;

struct Cli {
  std::filesystem::path portal_dat;
  std::filesystem::path cell_dat;
  std::string landblock;  // as typed; parsed after the command line is accepted
  std::filesystem::path out;
  std::optional<std::filesystem::path> contact_sheet;
  std::uint32_t tile = 64;
  std::uint32_t cols = 10;
};

// Parses the arguments after the program name.
std::variant<Cli, CliExit> parse_cli(std::span<const std::string> args);

}  // namespace quillfen::classify_audit
