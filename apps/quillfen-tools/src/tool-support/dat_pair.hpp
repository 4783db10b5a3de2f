// Opening the two DATs of a run, with the loading lines every program prints.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::tool {

struct OpenDats {
  dat::DatDatabase portal;
  dat::DatDatabase cell;
};

// Opens the portal DAT, then the cell DAT, with the lines "Loading portal dat: {path}",
// "  portal files: {n}", then the same for the cell DAT; the first DAT that fails ends
// them with its error, and a cell DAT after a failed portal DAT is not opened.
std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console);

// The same with both indexes read at once on `executor` when it has more than one thread
// (a large cell DAT's directory takes as long to walk as the portal DAT's). The lines
// and the error are the same, whatever finished first.
std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console, audit::Executor& executor);

// How a run that opens more than one pair names them and what each may cost.
struct OpenDatsOptions {
  // Put before "portal dat" and "cell dat" in the loading lines: "old " gives
  // "Loading old portal dat: {path}".
  std::string_view label;
  // Each DAT's work budget from the length of its file; absent: the library's default.
  std::function<std::uint64_t(std::uint64_t file_length)> work_budget;
};
std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console, audit::Executor& executor,
                                            const OpenDatsOptions& options);

}  // namespace quillfen::tool
