// The live progress line: drawn in place while it lives, cleared when it goes, nothing at
// all when disabled; and durations as a clock shows them.
#include "tool-support/progress_line.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace quillfen::tool {
namespace {

TEST(ClockTextTest, MinutesAndSecondsThenHours) {
  EXPECT_EQ(clock_text(0.0), "0:00");
  EXPECT_EQ(clock_text(7.9), "0:07");
  EXPECT_EQ(clock_text(725.0), "12:05");
  EXPECT_EQ(clock_text(3725.0), "1:02:05");
  EXPECT_EQ(clock_text(-3.0), "0:00");
}

std::string drawn_by(bool enabled, int redraws_at_least) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  std::atomic<int> calls{0};
  {
    const ProgressLine line(out, enabled, [&calls] { return "  done " + std::to_string(++calls); },
                            std::chrono::milliseconds(2));
    for (int i = 0; i < 500 && calls.load() < redraws_at_least; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::fclose(out);
  std::string drawn(text, size);
  std::free(text);
  return drawn;
}

TEST(ProgressLineTest, RedrawsInPlaceAndClearsTheLineWhenItGoes) {
  const std::string drawn = drawn_by(true, 2);
  EXPECT_TRUE(drawn.starts_with("\r  done 1\x1b[K\r  done 2\x1b[K")) << drawn;
  EXPECT_TRUE(drawn.ends_with("\x1b[K\r\x1b[K")) << drawn;
}

TEST(ProgressLineTest, DisabledItDrawsNothing) { EXPECT_EQ(drawn_by(false, 0), ""); }

}  // namespace
}  // namespace quillfen::tool
