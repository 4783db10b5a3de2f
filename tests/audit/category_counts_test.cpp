// Category counts: the documents' name order, and the dominant category with its tie rule.
#include "quillfen/audit/category_counts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfen::audit {
namespace {

using SC = SurfaceCategory;

// All 13 names begin with an ASCII capital, so byte order here is alphabetical order.
TEST(CategoryCountsTest, CategoriesByNameAreInByteOrderOfTheirNames) {
  std::vector<std::string> names;
  for (const SC category : categories_by_name()) {
    names.emplace_back(dat::surface_classify::display_name(category));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Brick", "Cloth", "Dirt", "Foliage", "Generic", "Lava", "Metal", "Sand",
                                             "Snow", "Stone", "Tile", "Water", "Wood"}));
}

// The lookup is exact: lowercase "stone" and the empty name both give nullopt.
TEST(CategoryCountsTest, NamesReadBackAndUnknownNamesDoNot) {
  for (const SC category : categories_by_name()) {
    EXPECT_EQ(category_from_name(dat::surface_classify::display_name(category)), category);
  }
  EXPECT_EQ(category_from_name("stone"), std::nullopt);
  EXPECT_EQ(category_from_name(""), std::nullopt);
}

// add without a count adds one, so Brick reaches 2. size counts the distinct categories (3) and
// total sums their counts (7); for_each skips categories never added.
TEST(CategoryCountsTest, VisitsOnlyCountedCategoriesInNameOrder) {
  CategoryCounts counts;
  counts.add(SC::Wood, 3);
  counts.add(SC::Brick);
  counts.add(SC::Stone, 2);
  counts.add(SC::Brick);
  std::vector<std::pair<SC, std::uint64_t>> seen;
  counts.for_each([&seen](SC category, std::uint64_t n) { seen.emplace_back(category, n); });
  EXPECT_EQ(seen, (std::vector<std::pair<SC, std::uint64_t>>{{SC::Brick, 2}, {SC::Stone, 2}, {SC::Wood, 3}}));
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.total(), 7u);
}

struct DominantCase {
  const char* name;
  std::vector<std::pair<SC, std::uint64_t>> counts;
  std::optional<SC> dominant;
};

class DominantTest : public ::testing::TestWithParam<DominantCase> {};

// dominant gives the highest count; among equal counts it gives the first category in name order,
// and an empty set gives nullopt.
TEST_P(DominantTest, MostSurfacesFirstNameAmongEquals) {
  CategoryCounts counts;
  for (const auto& [category, n] : GetParam().counts) counts.add(category, n);
  EXPECT_EQ(counts.dominant(), GetParam().dominant);
}

// Wood, Stone and Water all reach 2, and Stone wins because its name comes first, even though Wood
// was added first.
INSTANTIATE_TEST_SUITE_P(
    Cases, DominantTest,
    ::testing::Values(DominantCase{"None", {}, std::nullopt},
                      DominantCase{"Clear", {{SC::Stone, 1}, {SC::Wood, 4}}, SC::Wood},
                      DominantCase{"TieGoesToTheFirstName", {{SC::Wood, 2}, {SC::Stone, 2}, {SC::Water, 2}}, SC::Stone},
                      DominantCase{"GenericIsNotSpecial", {{SC::Generic, 5}, {SC::Brick, 4}}, SC::Generic}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::audit
