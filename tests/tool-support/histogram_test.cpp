// The histogram's lines: names in byte order, counts right-aligned in eight columns.
#include "tool-support/histogram.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quillfen::tool {
namespace {

using SC = audit::SurfaceCategory;

// Each case lists category counts, added in the order shown, and the exact lines expected back.
// The header line comes first even when nothing was counted.
struct HistogramCase {
  const char* name;
  std::vector<std::pair<SC, std::uint64_t>> counts;
  std::vector<std::string> lines;
};

class HistogramTest : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(HistogramTest, Lines) {
  audit::CategoryCounts counts;
  for (const auto& [category, n] : GetParam().counts) counts.add(category, n);
  // Each line is a two-space indent, then the count right-aligned in eight columns, then the name.
  // So 5 becomes two spaces, seven padding spaces and "5". A nine-digit count such as 123456789
  // runs past the field and is not cut. Names come out in byte order whatever order they were
  // added in.
  EXPECT_EQ(histogram_lines(counts), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramTest,
    ::testing::Values(
        HistogramCase{"Empty", {}, {"Category histogram:"}},
        HistogramCase{"OneStone", {{SC::Stone, 5}}, {"Category histogram:", "         5 Stone"}},
        HistogramCase{"SortedAndWide",
                      {{SC::Wood, 2}, {SC::Brick, 123456789}, {SC::Lava, 12345678}},
                      {"Category histogram:", "  123456789 Brick", "  12345678 Lava", "         2 Wood"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::tool
