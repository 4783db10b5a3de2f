// One main() for every program.
#include "tool-support/program_main.hpp"

#include <cerrno>
#include <new>
#include <vector>

#include "tool-support/allocator_tuning.hpp"
#include "tool-support/error_report.hpp"

namespace quillfen::tool {
namespace {

int print_exit(const CliExit& exit, const StandardStreams& streams, std::FILE* console) {
  if (!exit.out_text.empty()) {
    auto written = streams.output_was_closed ? std::expected<void, common::IoError>(
                                                   std::unexpected(common::IoError::from_errno(EBADF)))
                                             : write_and_flush(stdout, exit.out_text);
    if (!written) {
      console_write(console, format_error_report(RunError{"write standard output", {written.error().message()}}));
      return kExitRunError;
    }
  }
  console_write(console, exit.err_text);
  return exit.status;
}

}  // namespace

int program_main(int argc, char** argv, const ParseCommandLine& parse) {
  // A reader that goes away is a failed write, reported where it matters, not the end of
  // the run; a closed standard stream is never taken over by a file the run opens.
  const StandardStreams streams = prepare_console();
  keep_large_buffers_in_heap();
  std::FILE* const console = lossy_standard_error();
  // The DAT library turns allocation failures on data it reads into errors of the record;
  // any other one (the process's memory being capped far below what a run needs) ends the
  // run as an error like any other, after the unwinding has removed unfinished outputs.
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parse(args);
    if (const auto* exit = std::get_if<CliExit>(&parsed)) return print_exit(*exit, streams, console);
    return std::get<Run>(parsed)();
  } catch (const std::bad_alloc&) {
    console_write(console, "Error: out of memory\n");
    return kExitRunError;
  }
}

}  // namespace quillfen::tool
