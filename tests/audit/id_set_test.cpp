// The id set: the ids ascending and distinct whatever their types, and each id's index in
// that list, for ids inside the bitmap and for the others on either side of it.
#include "id_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillfen::audit {
namespace {

using dat::ids::RecordType;

// One parameter set: `name` labels the case, `first` and `last` are the record types handed to the
// IdSet constructor, and `added` holds the ids in the order they are added, repeats and ids of
// other types included.
struct SetCase {
  const char* name;
  RecordType first;
  RecordType last;
  std::vector<std::uint32_t> added;
};

// Makes a failing case print as its name instead of a dump of its fields.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class IdSetTest : public ::testing::TestWithParam<SetCase> {};

// The expected list is every added id, sorted and without repeats, whichever type it has; then
// each id's position in that list must be what index_of returns for it.
TEST_P(IdSetTest, GivesTheIdsAscendingAndEachOnesIndex) {
  IdSet set(GetParam().first, GetParam().last);
  for (const std::uint32_t id : GetParam().added) set.add(id);
  std::vector<std::uint32_t> expected = GetParam().added;
  std::ranges::sort(expected);
  // std::unique only drops neighbouring repeats, so the sort must come first: RepeatsOfOneType's
  // seven ids become 0x01000000, 0x01000001, 0x0100003F, 0x01000040, 0x01FFFFFF.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

  // The indexes are queried only after finish, against the list it returned.
  const std::vector<std::uint32_t> ids = set.finish();
  ASSERT_EQ(ids, expected);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(set.index_of(ids[i]), i) << std::hex << ids[i];
}

// OthersOnBothSides mixes GfxObj ids with ids below 0x01000000 and at or above 0x02000000, repeats
// included.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdSetTest,
    ::testing::Values(
        SetCase{"Empty", RecordType::GfxObj, RecordType::GfxObj, {}},
        SetCase{"RepeatsOfOneType", RecordType::GfxObj, RecordType::GfxObj,
                {0x01000040, 0x01000001, 0x01000040, 0x01FFFFFF, 0x01000000, 0x0100003F, 0x01000001}},
        SetCase{"TwoTypes", RecordType::GfxObj, RecordType::SetupModel,
                {0x02000007, 0x01000007, 0x02FFFFFF, 0x01ABCDEF, 0x02000007}},
        SetCase{"OthersOnBothSides", RecordType::GfxObj, RecordType::GfxObj,
                {0x08000001, 0x00000000, 0x01000005, 0xFFFFFFFF, 0x00FFFFFF, 0x02000000, 0x01000005, 0x08000001}},
        SetCase{"OnlyOthers", RecordType::Surface, RecordType::Surface, {0x01000002, 0x0100001, 0x07FFFFFF}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::audit
