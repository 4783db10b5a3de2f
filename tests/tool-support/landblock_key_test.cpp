// Landblock text to key, with the exact parse errors.
#include "tool-support/landblock_key.hpp"

#include <gtest/gtest.h>

namespace quillfen::tool {
namespace {

// A text and the 16-bit key it must parse to.
struct KeyCase {
  const char* text;
  std::uint16_t key;
};

class LandblockKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LandblockKeyTest, Parses) {
  const auto key = parse_landblock_key(GetParam().text);
  ASSERT_TRUE(key) << GetParam().text;
  EXPECT_EQ(*key, GetParam().key);
}

// A leading '+', either case of digit, some repeated prefixes and leading zeros are all accepted.
// A value wider than 16 bits keeps only its low 16 bits, so 0x1A9B4 gives 0xA9B4 and FFFFFFFF
// gives 0xFFFF.
INSTANTIATE_TEST_SUITE_P(Texts, LandblockKeyTest,
                         ::testing::Values(KeyCase{"A9B4", 0xA9B4}, KeyCase{"a9b4", 0xA9B4}, KeyCase{"0xA9B4", 0xA9B4},
                                           KeyCase{"0XA9B4", 0xA9B4}, KeyCase{"0x0xA9B4", 0xA9B4},
                                           KeyCase{"+A9B4", 0xA9B4}, KeyCase{"0x1A9B4", 0xA9B4}, KeyCase{"12", 0x0012},
                                           KeyCase{"0x0X12", 0x0012}, KeyCase{"0X0X0X12", 0x0012},
                                           KeyCase{"FFFFFFFF", 0xFFFF}, KeyCase{"000000000000A9B4", 0xA9B4}));

struct ErrorCase {
  const char* text;
  const char* cause;
};

class LandblockKeyErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LandblockKeyErrorTest, FailsWithTheIntegerParseErrorAsCause) {
  const auto key = parse_landblock_key(GetParam().text);
  ASSERT_FALSE(key) << GetParam().text;
  // Every failure carries the same message, with the integer parser's text as its only cause.
  EXPECT_EQ(key.error(), (RunError{"parse hex landblock", {GetParam().cause}}));
}

// The three cause texts expected word for word from the integer parse.
constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kInvalid = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";

// "0x" and "0x0X" leave no digits, so they give the empty-string cause. "0X0x12" is invalid, so
// not every run of prefixes is stripped. "100000000" overflows 32 bits and is refused rather than
// truncated. "FFFFFFFFFG" overflows on its ninth digit before the G is reached. "FFFFFFFFG" has
// only eight digits, so the G is met first.
INSTANTIATE_TEST_SUITE_P(Texts, LandblockKeyErrorTest,
                         ::testing::Values(ErrorCase{"", kEmpty}, ErrorCase{"0x", kEmpty}, ErrorCase{"0x0X", kEmpty},
                                           ErrorCase{"-1", kInvalid}, ErrorCase{"0xG1", kInvalid},
                                           ErrorCase{"+", kInvalid}, ErrorCase{"-", kInvalid},
                                           ErrorCase{"0X0x12", kInvalid}, ErrorCase{"++1", kInvalid},
                                           ErrorCase{" A9B4", kInvalid}, ErrorCase{"100000000", kTooLarge},
                                           ErrorCase{"FFFFFFFFFG", kTooLarge}, ErrorCase{"FFFFFFFFG", kInvalid}));

}  // namespace
}  // namespace quillfen::tool
