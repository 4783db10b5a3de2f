// The command line of quillfen-world-audit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tool-support/cli_support.hpp"

namespace quillfen::world {

using tool::CliExit;

struct WorldCli {
  std::filesystem::path portal_dat;
  std::filesystem::path cell_dat;
  std::filesystem::path out_dir;                     // empty only with --list
  std::optional<std::vector<std::uint16_t>> landblocks;  // absent: every present landblock
  std::uint32_t jobs = 1;
  bool per_landblock = false;
  bool html = false;    // also write DIR/report, the report to open in a browser
  bool images = false;  // and every decoded surface as a PNG in DIR/report/images (implies html)
  bool check = false;   // also check every record and write DIR/check.json
  bool costs = false;   // also measure each landblock's costs and write DIR/costs.json
  bool scenes = false;  // and the scenes of landblocks in 3D in the report (implies html)
  std::optional<std::vector<std::uint16_t>> scene_landblocks;  // absent: every audited landblock
  bool list = false;
  bool quiet = false;
};

// Parses the arguments after the program name. --help and --version, like usage errors,
// come back as what to print and the exit status. --jobs defaults to the number of cores.
std::variant<WorldCli, CliExit> parse_world_cli(std::span<const std::string> args);

}  // namespace quillfen::world
