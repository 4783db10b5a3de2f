// A live progress line: a run's counts, redrawn in place a few times a second while the
// work goes on. Only drawn on a terminal; anywhere else a run prints nothing between its
// phases.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace quillfen::tool {

// "0:07", "12:05", "1:02:05": a duration as a clock shows it; negative counts as zero.
std::string clock_text(double seconds);

// Whether `stream` is a terminal, where progress lines and aligned columns belong.
bool is_terminal(std::FILE* stream);

class ProgressLine {
 public:
  // Called on the line's own thread for the text to draw.
  using Text = std::function<std::string()>;

  // Draws `text()` on `out` every `redraw_every` from a thread of its own while it lives,
  // if `enabled`.
  ProgressLine(std::FILE* out, bool enabled, Text text,
               std::chrono::milliseconds redraw_every = std::chrono::milliseconds(250));
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Stops drawing and clears the line.
  ~ProgressLine();

 private:
  std::FILE* out_;
  Text text_;
  std::jthread ticker_;
};

}  // namespace quillfen::tool
