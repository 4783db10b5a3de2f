// Numbers one character per 5 bits, and ascending lists as their distances.
#include "tool-support/compact_numbers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillfen::tool {
namespace {

struct NumberCase {
  std::uint32_t value;
  const char* text;
};

class CompactNumber : public ::testing::TestWithParam<NumberCase> {};

// The length function must agree with the text actually appended, so callers can size a buffer
// before writing.
TEST_P(CompactNumber, IsWrittenInGroupsOfFiveBitsLowestFirst) {
  std::string text;
  append_compact_number(text, GetParam().value);
  EXPECT_EQ(compact_number_length(GetParam().value), text.size());
  EXPECT_EQ(text, GetParam().text);
}

// Worked: 0xFFFFFFFF has 32 bits, which is six full 5-bit groups of 31 and then a last group
// holding the top 2 bits (3), so seven characters.
INSTANTIATE_TEST_SUITE_P(Values, CompactNumber,
                         ::testing::Values(NumberCase{0, "A"}, NumberCase{1, "B"}, NumberCase{31, "f"},
                                           NumberCase{32, "gB"},    // group 0 with more to come, then 1
                                           NumberCase{1023, "/f"},  // 31 + 32, then 31
                                           NumberCase{1024, "ggB"},
                                           NumberCase{0xFFFFFFFF, "//////D"}));

// Worked from the values: 3 is written as is, then 4 - 3 - 1 = 0, 40 - 4 - 1 = 35 and 1100 - 40 -
// 1 = 1059; an empty list appends nothing.
TEST(CompactAscending, WritesTheFirstThenEachDistanceLessOne) {
  std::string text;
  const std::vector<std::uint32_t> values = {3, 4, 40, 1100};
  append_compact_ascending(text, values);
  std::string expected;
  for (const std::uint32_t n : {3u, 0u, 35u, 1059u}) append_compact_number(expected, n);
  EXPECT_EQ(text, expected);
  std::string empty;
  append_compact_ascending(empty, {});
  EXPECT_EQ(empty, "");
}

}  // namespace
}  // namespace quillfen::tool
