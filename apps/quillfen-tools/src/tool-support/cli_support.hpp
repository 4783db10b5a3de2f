// What every program's command line shares: the exit statuses, the answer of a command
// line that is not a run, and the checked number parser.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillfen::tool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitUsage = 2;

// What the command line asks for when it is not a run: the text to print on standard
// output (help, version) or standard error (a usage error), and the exit status.
struct CliExit {
  int status = 0;
  std::string out_text;
  std::string err_text;
};

// "error: {message}", the usage line and the pointer to --help, with status 2.
CliExit usage_error(std::string_view message, std::string_view usage_line);

// A u32 option value: one optional leading '+' and decimal digits, at most 4294967295.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// The most worker threads a --jobs option takes.
inline constexpr std::uint32_t kMaxJobs = 1024;

// The default of --jobs: the number of cores, within 1 and kMaxJobs.
std::uint32_t default_jobs();

// A --jobs value: a whole number from 1 to kMaxJobs, or the text of the usage error.
std::expected<std::uint32_t, std::string> parse_jobs(std::string_view text);

}  // namespace quillfen::tool
