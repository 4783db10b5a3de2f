// `quillfen export`: surfaces decoded exactly as the audit measures them, and Texture
// records on request, written as PNG files with an index.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "quillfen-command/command.hpp"
#include "quillfen-command/export_scenes.hpp"
#include "quillfen-command/export_selection.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

struct ExportOptions {
  tool::DatPaths paths;
  std::filesystem::path out_dir;
  SurfaceChoice surfaces;
  TextureChoice textures;
  SceneOptions scenes;  // models and landblock scenes as glTF files
  std::uint32_t jobs = 1;
  bool quiet = false;
  // The PNG encoder's settings (see docs/PERFORMANCE.md for why these).
  tool::PngEffort effort = tool::PngEffort::Fast;
};

std::variant<ExportOptions, CliExit> parse_export(std::span<const std::string> args);

// The whole run in the calling task arena: open, choose, export, write the index.
std::expected<void, tool::RunError> run_export(const ExportOptions& options, tool::Console& console);

// run_export in an arena of options.jobs threads: the process's exit status, after the
// error report when it failed.
int run_export_tool(const ExportOptions& options);

Command export_command();

}  // namespace quillfen::cmd
