// How the robustness suite runs each program on a DAT pair in a directory (portal.dat and
// cell.dat) under the suite's caps, and what every run of it must leave behind: status 0
// or 1 (2 where the program has it) in time, an "Error:" report on failure, each output
// complete or as an earlier run left it, no temporary file. Shared by the crafted-files
// harness and each program's tests of hostile surroundings.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "robustness/damaged_world.hpp"
#include "robustness/tool_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {

// surface-classify-audit (run_tool_in of tool_run.hpp): out/audit.json and out/sheet.ppm.
namespace classify_run {
inline constexpr std::string_view kPreviousJson = "{\"previous\": true}";
inline constexpr std::string_view kPreviousSheet = "P6\n1 1\n255\nabc";
// A P6 file whose pixel bytes are all there: header, then exactly width x height x 3.
bool complete_ppm(const std::filesystem::path& path);
// Outputs of an earlier run, which a failed run must leave as they are.
void place_previous_outputs(const TempDir& dir);
void expect_clean_end(const TempDir& dir, const ToolRun& run);
nlohmann::json audit_json(const TempDir& dir);
}  // namespace classify_run

// quillfen-world-audit into out/.
namespace world_run {
inline constexpr std::string_view kOutputs[] = {"world.json", "surfaces.json", "warnings.json", "material-map.png",
                                                "colour-map.png"};
inline constexpr std::string_view kPrevious = "previous";
inline constexpr int kJobs = 2;
ProcessResult run_world(const TempDir& dir, const ToolRunOptions& options = {}, int jobs = kJobs);
void place_previous_outputs(const TempDir& dir);
void expect_clean_end(const TempDir& dir, const ProcessResult& result);
nlohmann::json world_json(const TempDir& dir);
}  // namespace world_run

// quillfen check into out/check.json.
namespace check_run {
inline constexpr std::string_view kPrevious = "previous";
ProcessResult run_check(const TempDir& dir, int jobs = 2);
void expect_clean_end(const TempDir& dir, const ProcessResult& result);
nlohmann::json check_json(const TempDir& dir);
}  // namespace check_run

// quillfen diff --html of two pairs into out/, over a diff.json and diff.md of an earlier run.
namespace diff_run {
inline constexpr std::string_view kPrevious = "previous";
void write_world(const std::filesystem::path& dir, const DatImages& images);
ProcessResult run_diff(const TempDir& dir, const std::filesystem::path& old_dir, const std::filesystem::path& new_dir);
void expect_clean_end(const TempDir& dir, const ProcessResult& result);
}  // namespace diff_run

// The quillfen command's ls, show and export.
namespace quillfen_run {
void write_images(const std::filesystem::path& dir, const DatImages& images);
// `quillfen ARGS[0] --portal-dat ... --cell-dat ... ARGS[1...]`.
ProcessResult run_quillfen(const TempDir& dir, std::vector<std::string> args);
// ls, show of every record of the small world and of ids it lacks, and export with each
// choice of what to write: each ends cleanly, and the DATs stay as they were.
void run_every_subcommand(const TempDir& dir);
}  // namespace quillfen_run

}  // namespace quillfen::testing
