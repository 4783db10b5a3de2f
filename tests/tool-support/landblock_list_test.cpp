// The --landblocks list: keys and ranges in, ascending distinct keys out; a bad item is
// named in the error.
#include "tool-support/landblock_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfen::tool {
namespace {

// Each good case pairs a text with the keys expected back, ascending and with duplicates removed.
struct ListCase {
  const char* name;
  const char* text;
  std::vector<std::uint16_t> keys;
};

class LandblockListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LandblockListTest, GivesTheKeysAscending) {
  const auto keys = parse_landblock_list(GetParam().text);
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(*keys, GetParam().keys);
}

// A range yields every key it covers, both ends included: A0FE-0xA101 gives A0FE, A0FF, A100 and
// A101. Overlaps and repeats collapse, so 3-5,4,1-3 gives 1 to 5 once each. A range whose two ends
// are equal gives one key.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandblockListTest,
    ::testing::Values(ListCase{"OneKey", "A9B4", {0xA9B4}}, ListCase{"Prefixed", "0xa9b4,0X0012", {0x0012, 0xA9B4}},
                      ListCase{"ShortKey", "7", {0x0007}},
                      ListCase{"Range", "A0FE-0xA101", {0xA0FE, 0xA0FF, 0xA100, 0xA101}},
                      ListCase{"OverlapsAndRepeats", "3-5,4,1-3", {1, 2, 3, 4, 5}},
                      ListCase{"SingleKeyRange", "FFFF-FFFF", {0xFFFF}}),
    [](const ::testing::TestParamInfo<ListCase>& c) { return std::string(c.param.name); });

// 0-FFFF expands to all 0x10000 keys and stops at FFFF as its last.
TEST(LandblockListTest, TheWholeKeySpaceIsOneRange) {
  const auto keys = parse_landblock_list("0-FFFF");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 0x10000u);
  EXPECT_EQ(keys->back(), 0xFFFF);
}

// Each bad case pairs a text with the full error message expected.
struct BadCase {
  const char* name;
  const char* text;
  const char* error;
};

class LandblockListErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(LandblockListErrorTest, NamesTheBadItem) {
  const auto keys = parse_landblock_list(GetParam().text);
  ASSERT_FALSE(keys);
  // The whole message is compared, option name included.
  EXPECT_EQ(keys.error(), GetParam().error);
}


// An empty text or an empty item between commas asks for a key or range in a short message. Any
// other malformed item gets the longer text naming the 1 to 4 digit limit. That covers five
// digits, a bare 0x, a leading space, an open range and a second dash. Only a backwards range gets
// its own explanation.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandblockListErrorTest,
    ::testing::Values(
        BadCase{"Empty", "", "--landblocks: invalid item '': expected a key such as A9B4 or a range such as A000-A0FF"},
        BadCase{"EmptyItem", "A9B4,,A9B5",
                "--landblocks: invalid item '': expected a key such as A9B4 or a range such as A000-A0FF"},
        BadCase{"NotHex", "A9B4,A9G4", "--landblocks: invalid item 'A9G4': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"TooLong", "1A9B4", "--landblocks: invalid item '1A9B4': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"BarePrefix", "0x", "--landblocks: invalid item '0x': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"Space", "A9B4, A9B5", "--landblocks: invalid item ' A9B5': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"OpenRange", "A000-", "--landblocks: invalid item 'A000-': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"TwoDashes", "1-2-3", "--landblocks: invalid item '1-2-3': expected a key of 1 to 4 hexadecimal digits (A9B4) or an inclusive range (A000-A0FF)"},
        BadCase{"Backwards", "A0FF-A000", "--landblocks: invalid item 'A0FF-A000': the range ends before it starts"}),
    [](const ::testing::TestParamInfo<BadCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quillfen::tool
