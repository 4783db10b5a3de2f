// Running the real audit binary on a DAT pair under resource limits, and checking what
// the run left behind: the DATs untouched, and no file but the two outputs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "robustness/damaged_world.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {

// Sanitizer builds do the same work a few times slower.
#ifdef QUILLFEN_SANITIZED
inline constexpr std::uint64_t kSanitizerSlowdown = 3;
#else
inline constexpr std::uint64_t kSanitizerSlowdown = 1;
#endif

// Limits of every run: far above what the small world needs, far below what an
// unbounded allocation or loop would reach. They measure the run's own work, processor
// time and memory, and not the wall clock, which grows with whatever else keeps the
// machine busy. Memory is address space, or for sanitizer builds (whose shadow memory
// reserves terabytes of it) the resident set at the same figure: that leaves room for
// their shadow of what is touched and their quarantine, and a case that must stay below
// a cap (a sheet larger than its memory) still shows that it does.
inline constexpr std::uint64_t kRunMemoryBytes = 2ull << 30;
inline constexpr std::uint64_t kRunCpuSeconds = 20 * kSanitizerSlowdown;
// Only a backstop against a run that hangs without working (waiting on a pipe, say); a
// run that works is ended by the processor-time cap first, even on a loaded machine.
inline constexpr std::chrono::seconds kRunBackstop{5 * kRunCpuSeconds};
// What a run of the small world costs, crafted DATs included, when every bound holds: a
// fraction of this.
inline constexpr double kQuickRunCpuSeconds = 2.0 * kSanitizerSlowdown;

struct ToolRun {
  ProcessResult result;
  bool dats_unchanged = false;        // same bytes, same modification times
  bool only_outputs_written = false;  // nothing in the directory but the DATs and outputs
  std::string unexpected_files;
};

struct ToolRunOptions {
  std::vector<std::string> sheet_args = {"--tile", "16"};  // with --contact-sheet
  std::vector<std::string> extra_args;                      // after the standard ones
  std::optional<mode_t> umask;
  bool contact_sheet = true;
  // The output paths; by default dir/out/audit.json and dir/out/sheet.ppm.
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> sheet;
  StreamTarget stdout_target = StreamTarget::Capture;
  StreamTarget stderr_target = StreamTarget::Capture;
  std::optional<std::uint64_t> file_size_bytes;  // RLIMIT_FSIZE
  std::uint64_t memory_bytes = kRunMemoryBytes;  // address space (sanitizer builds: resident set)
};

// Writes the DATs into `dir` as read-only files (0444) and runs the tool on them with
// --out dir/out/audit.json and, unless told otherwise, --contact-sheet dir/out/sheet.ppm.
ToolRun run_tool_on(const TempDir& dir, const DatImages& images, const ToolRunOptions& options = {});

// The same for DATs already written to dir/portal.dat and dir/cell.dat (large sparse
// files, say), which are made read-only first.
ToolRun run_tool_in(const TempDir& dir, const ToolRunOptions& options = {});

// The limits and streams of a run as `options` sets them, for running other programs
// under the same caps.
ProcessOptions capped_process_options(const ToolRunOptions& options);

std::string read_text(const std::filesystem::path& path);

}  // namespace quillfen::testing
