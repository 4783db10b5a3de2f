// The world run's progress text; the line itself is tool-support's.
#include "world-audit/progress.hpp"

#include <fmt/format.h>

namespace quillfen::world {

using tool::clock_text;

// Builds the world run's progress line from the audit counters, read with relaxed loads.
// ProgressLine records when the run began and when the current phase began. text is called from
// the drawing thread. The first time it sees a nonzero surfaces_total, it switches to the decode
// phase and restarts the phase clock. progress_text then turns the counts and the two times into a
// rate and the time left.
std::string progress_text(std::size_t landblocks_done, std::size_t landblocks_total, std::size_t surfaces_done,
                          std::size_t surfaces_total, std::chrono::duration<double> elapsed,
                          std::chrono::duration<double> phase_elapsed) {
  // Discovery counts landblocks; once the surfaces are known the decode pass counts them.
  const bool decoding = surfaces_total > 0;
  const double done = static_cast<double>(decoding ? surfaces_done : landblocks_done);
  const double total = static_cast<double>(decoding ? surfaces_total : landblocks_total);
  const double seconds = phase_elapsed.count();
  // Rate and time left come from the current phase's own count and clock. For example, 1200 of
  // 22500 landblocks after 0.3 s of discovery gives 4000/s and 21300 / 4000 = 5.3 s left. With no
  // time passed or nothing done, the rate is 0 and the time left is "?".
  const double rate = seconds > 0 ? done / seconds : 0.0;
  const std::string left = rate > 0 ? clock_text((total - done) / rate) : "?";
  return fmt::format("  landblocks {}/{}  surfaces {}/{}  {:.0f}/s  elapsed {}  left {}", landblocks_done,
                     landblocks_total, surfaces_done, surfaces_total, rate, clock_text(elapsed.count()), left);
}

ProgressLine::ProgressLine(std::FILE* out, const AuditCounters& counters, bool enabled,
                           std::chrono::steady_clock::time_point run_start, std::chrono::milliseconds redraw_every)
    : counters_(counters),
      start_(run_start),
      phase_start_(std::chrono::steady_clock::now()),
      decoding_(counters.surfaces_total.load(std::memory_order_relaxed) > 0),
      line_(out, enabled, [this] { return text(); }, redraw_every) {}

std::string ProgressLine::text() {
  const auto now = std::chrono::steady_clock::now();
  const std::size_t surfaces_total = counters_.surfaces_total.load(std::memory_order_relaxed);
  // Restarting the phase clock here keeps discovery's time out of the decode rate; once set,
  // decoding_ never turns off again.
  if (!decoding_ && surfaces_total > 0) {
    decoding_ = true;
    phase_start_ = now;
  }
  return progress_text(counters_.landblocks_done.load(std::memory_order_relaxed),
                       counters_.landblocks_total.load(std::memory_order_relaxed),
                       counters_.surfaces_done.load(std::memory_order_relaxed), surfaces_total, now - start_,
                       now - phase_start_);
}

}  // namespace quillfen::world
