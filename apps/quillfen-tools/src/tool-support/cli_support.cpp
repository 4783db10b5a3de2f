// Numbers are taken as text and parsed here: CLI11 would read "010" as octal and accept
// "0x10" or " 7".
#include "tool-support/cli_support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

namespace quillfen::tool {

CliExit usage_error(std::string_view message, std::string_view usage_line) {
  // Status kExitUsage (2) with nothing for standard output; the message, the usage line and the
  // --help pointer each end in a newline.
  return CliExit{kExitUsage, "", fmt::format("error: {}\n{}\nRun with --help for more information.\n", message, usage_line)};
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  // Only one '+' is dropped, and before the empty check, so "+" alone is rejected and a second '+'
  // fails as a non-digit.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit accumulator never overflows: "4294967296" fails at
    // its last digit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t default_jobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  // A count of 0 (unknown) gives 1, and 2048 cores would give kMaxJobs (1024).
  return cores == 0 ? 1 : std::min<std::uint32_t>(cores, kMaxJobs);
}

std::expected<std::uint32_t, std::string> parse_jobs(std::string_view text) {
  const auto jobs = parse_decimal_u32(text);
  // Zero, non-numbers and values over kMaxJobs share one message quoting the text as given.
  if (!jobs || *jobs == 0 || *jobs > kMaxJobs) {
    return std::unexpected(
        fmt::format("--jobs: invalid value '{}': expected a whole number from 1 to {}", text, kMaxJobs));
  }
  return *jobs;
}

}  // namespace quillfen::tool
