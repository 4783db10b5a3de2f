// Formatting of the error report.
#include "tool-support/error_report.hpp"

#include <fmt/format.h>

namespace quillfen::tool {

std::string format_error_report(const RunError& error) {
  std::string text = fmt::format("Error: {}\n", error.message);
  if (error.causes.empty()) return text;
  text += "\nCaused by:\n";
  // A single cause is indented by four spaces, not numbered.
  if (error.causes.size() == 1) return text + fmt::format("    {}\n", error.causes.front());
  // Each index is right-aligned in five columns, as in "    0: first cause".
  for (std::size_t i = 0; i < error.causes.size(); ++i) text += fmt::format("{:>5}: {}\n", i, error.causes[i]);
  return text;
}

// Keeps the DAT error's message and its causes in their order.
RunError to_run_error(const dat::DatError& error) { return RunError{error.message(), error.causes()}; }

}  // namespace quillfen::tool
