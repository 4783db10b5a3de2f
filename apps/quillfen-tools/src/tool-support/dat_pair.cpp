// Opening the two DATs of a run, one after the other or both at once.
#include "tool-support/dat_pair.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "tool-support/error_report.hpp"

namespace quillfen::tool {

std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console) {
  // A one-thread executor, so the call takes the sequential path below.
  audit::SerialExecutor one_thread;
  return open_dats(paths, console, one_thread);
}

std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console, audit::Executor& executor) {
  return open_dats(paths, console, executor, {});
}

std::expected<OpenDats, RunError> open_dats(const DatPaths& paths, Console& console, audit::Executor& executor,
                                            const OpenDatsOptions& options) {
  // Portal at 0, cell at 1; a slot stays empty until its DAT has been opened.
  std::optional<std::expected<dat::DatDatabase, dat::DatError>> dats[2];
  const auto open = [&](std::size_t which) {
    const std::filesystem::path& path = which == 0 ? paths.portal_dat : paths.cell_dat;
    dat::DatOpenOptions open_options;
    // The budget comes from the file's length; when that length cannot be read, the default is
    // kept and the open reports the error.
    if (options.work_budget) {
      // A file whose size cannot be had fails to open, with the error that matters.
      std::error_code error;
      const auto length = std::filesystem::file_size(path, error);
      if (!error) open_options.work_budget = options.work_budget(length);
    }
    dats[which].emplace(dat::DatDatabase::open(path, open_options));
  };
  // With more than one thread both DATs open at once; otherwise only the portal DAT opens now, so
  // a failed portal DAT skips the cell DAT.
  if (executor.concurrency() > 1) {
    executor.for_each(2, open);
  } else {
    open(0);
  }
  auto& portal = *dats[0];
  // Lines print after the opens and in fixed order, so they read the same whichever open finished
  // first.
  console.line("Loading {}portal dat: {}", options.label, paths.portal_dat.native());
  if (!portal) return std::unexpected(to_run_error(portal.error()));
  console.line("  portal files: {}", portal->files().size());
  // Empty only on the sequential path.
  if (!dats[1]) open(1);
  auto& cell = *dats[1];
  console.line("Loading {}cell dat: {}", options.label, paths.cell_dat.native());
  if (!cell) return std::unexpected(to_run_error(cell.error()));
  console.line("  cell files: {}", cell->files().size());
  return OpenDats{std::move(*portal), std::move(*cell)};
}

}  // namespace quillfen::tool
