// The progress line is redrawn with a carriage return and cleared to the end of the line,
// so it never leaves a trace in the lines printed after it.
#include "tool-support/progress_line.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace quillfen::tool {

std::string clock_text(double seconds) {
  const auto whole = static_cast<long long>(seconds < 0 ? 0 : seconds);
  if (whole >= 3600) return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

ProgressLine::ProgressLine(std::FILE* out, bool enabled, Text text, std::chrono::milliseconds redraw_every)
    : out_(out), text_(std::move(text)) {
  if (!enabled) return;
  ticker_ = std::jthread([this, redraw_every](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Wakes early when a stop is requested; the predicate alone would say "go on".
    while (!stop.stop_requested()) {
      wake.wait_for(lock, stop, redraw_every, [] { return false; });
      if (stop.stop_requested()) break;
      std::fputs(("\r" + text_() + "\x1b[K").c_str(), out_);
      std::fflush(out_);
    }
  });
}

ProgressLine::~ProgressLine() {
  if (!ticker_.joinable()) return;
  ticker_.request_stop();
  ticker_.join();
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
}

}  // namespace quillfen::tool
