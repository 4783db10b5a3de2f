// Id lists: ids and ranges in the order given, merged on request; a bad item is named in
// the error with its option.
#include "tool-support/id_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfen::tool {
namespace {

// Each good case pairs a text with the IdRange items expected back, in input order. A single id
// comes back as a range from itself to itself.
struct ListCase {
  const char* name;
  const char* text;
  std::vector<IdRange> items;
};

class IdListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(IdListTest, GivesTheItemsInTheirOrder) {
  // The option name passed first becomes the prefix of every error message, as the error cases
  // below show.
  const auto items = parse_id_list("--surfaces", GetParam().text);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(*items, GetParam().items);
}

// 0x and 0X prefixes and mixed-case digits are all accepted, and 0XffFFffFF reaches the top 32-bit
// value ~0u. "KeptAsGiven" shows that the parser neither sorts nor merges overlaps and repeats.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdListTest,
    ::testing::Values(ListCase{"OneId", "08000123", {{0x08000123, 0x08000123}}},
                      ListCase{"Prefixed", "0x8000123,0XffFFffFF", {{0x08000123, 0x08000123}, {~0u, ~0u}}},
                      ListCase{"ShortId", "7", {{7, 7}}},
                      ListCase{"Range", "08000100-0x080001FF", {{0x08000100, 0x080001FF}}},
                      ListCase{"KeptAsGiven", "9,1-3,2", {{9, 9}, {1, 3}, {2, 2}}}),
    [](const ::testing::TestParamInfo<ListCase>& c) { return std::string(c.param.name); });

struct BadCase {
  const char* name;
  const char* text;
  const char* error;
};

class IdListErrorTest : public ::testing::TestWithParam<BadCase> {};

// The shared tail of every malformed-item message; only a backwards range gets its own explanation
// instead.
constexpr std::string_view kExpected =
    "expected an id of 1 to 8 hexadecimal digits (0x08000123) or an inclusive range (08000100-080001FF)";

// An error that ends in ": " says what an item must look like.
TEST_P(IdListErrorTest, NamesTheOptionAndTheItem) {
  const auto items = parse_id_list("--textures", GetParam().text);
  ASSERT_FALSE(items);
  std::string expected = GetParam().error;
  if (expected.ends_with(": ")) expected += kExpected;
  EXPECT_EQ(items.error(), expected);
}

// An empty text and an empty item between commas both fail with the item shown as ''. Nine digits
// exceed the 1 to 8 digit limit, and a leading sign or a range with no end is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdListErrorTest,
    ::testing::Values(
        BadCase{"Empty", "", "--textures: invalid item '': "},
        BadCase{"EmptyItem", "1,,2", "--textures: invalid item '': "},
        BadCase{"NineDigits", "123456789", "--textures: invalid item '123456789': "},
        BadCase{"NotHex", "0x0600000G", "--textures: invalid item '0x0600000G': "},
        BadCase{"Sign", "+6", "--textures: invalid item '+6': "},
        BadCase{"OpenRange", "6-", "--textures: invalid item '6-': "},
        BadCase{"Backwards", "7-6", "--textures: invalid item '7-6': the range ends before it starts"}),
    [](const ::testing::TestParamInfo<BadCase>& c) { return std::string(c.param.name); });

TEST(IdListMergeTest, JoinsOverlappingAndAdjacentRanges) {
  // The ranges come back sorted and joined wherever they overlap or touch. {1,3}, {2,5} and {6,6}
  // become {1,6} because 6 directly follows 5. {9,9} and {11,12} stay apart because 10 lies
  // between them. {~0u,~0u} is absorbed into the range already ending at ~0u.
  const std::vector<IdRange> items = {{9, 9}, {1, 3}, {2, 5}, {6, 6}, {11, 12}, {0xFFFFFFF0, ~0u}, {~0u, ~0u}};
  EXPECT_EQ(merge_id_ranges(items), (std::vector<IdRange>{{1, 6}, {9, 9}, {11, 12}, {0xFFFFFFF0, ~0u}}));
  // An empty input gives an empty result.
  EXPECT_TRUE(merge_id_ranges({}).empty());
}

}  // namespace
}  // namespace quillfen::tool
