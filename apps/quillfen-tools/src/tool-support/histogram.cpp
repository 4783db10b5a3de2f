// The histogram's lines.
#include "tool-support/histogram.hpp"

#include <fmt/format.h>

namespace quillfen::tool {

// The heading comes first, then one line per category in the order for_each visits them.
std::vector<std::string> histogram_lines(const audit::CategoryCounts& counts) {
  std::vector<std::string> lines;
  lines.reserve(counts.size() + 1);
  lines.emplace_back("Category histogram:");
  counts.for_each([&lines](audit::SurfaceCategory category, std::uint64_t count) {
    // "{:>8}" right-aligns the count in eight columns, so counts up to 99999999 line up; a wider
    // count pushes its name to the right.
    lines.push_back(fmt::format("  {:>8} {}", count, quillfen::dat::surface_classify::display_name(category)));
  });
  return lines;
}

}  // namespace quillfen::tool
