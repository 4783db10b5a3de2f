// The number parser every program's options share.
#include "tool-support/cli_support.hpp"

#include <gtest/gtest.h>

namespace quillfen::tool {
namespace {

// Leading zeros and one leading plus are accepted; 4294967296 is one past the u32 maximum, and a
// trailing space or any minus sign, even on zero, is rejected.
TEST(ParseDecimalU32Test, AcceptsOnlyPlusAndDigits) {
  EXPECT_EQ(parse_decimal_u32("0"), 0u);
  EXPECT_EQ(parse_decimal_u32("010"), 10u);
  EXPECT_EQ(parse_decimal_u32("+7"), 7u);
  EXPECT_EQ(parse_decimal_u32("00000000000000000004294967295"), 4294967295u);
  EXPECT_FALSE(parse_decimal_u32("4294967296"));
  EXPECT_FALSE(parse_decimal_u32("7 "));
  EXPECT_FALSE(parse_decimal_u32("-0"));
}

}  // namespace
}  // namespace quillfen::tool
