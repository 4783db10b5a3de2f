// One landblock in two worlds, from its two surface sets and what the diff made of each
// surface.
#include "quillfen/audit/landblock_diff.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillfen::audit {
namespace {

using Set = std::optional<std::span<const std::uint32_t>>;
// Marks the category of the side where a surface is absent, as on 0x14's new side and 0x15's old
// side.
constexpr auto kNone = SurfaceBrief::kNoCategory;

// Briefs hold categories as raw bytes, so each enumerator is cast before it is placed in a brief
// or compared with one.
std::uint8_t cat(SurfaceCategory category) { return static_cast<std::uint8_t>(category); }

// Surfaces 0x10..0x15 by index: unchanged Stone, unchanged Wood, changed Stone to Wood,
// repacked Wood, removed (old only), added (new only).
const std::vector<SurfaceBrief> kSurfaces = {
    {0x10, SurfaceClass::Unchanged, cat(SurfaceCategory::Stone), cat(SurfaceCategory::Stone)},
    {0x11, SurfaceClass::Unchanged, cat(SurfaceCategory::Wood), cat(SurfaceCategory::Wood)},
    {0x12, SurfaceClass::Changed, cat(SurfaceCategory::Stone), cat(SurfaceCategory::Wood)},
    {0x13, SurfaceClass::Repacked, cat(SurfaceCategory::Wood), cat(SurfaceCategory::Wood)},
    {0x14, SurfaceClass::Removed, cat(SurfaceCategory::Stone), kNone},
    {0x15, SurfaceClass::Added, kNone, cat(SurfaceCategory::Metal)},
};

// A set holds indexes into kSurfaces, not surface ids: {0, 1} names 0x10 and 0x11. The same set on
// both sides, with both surfaces Unchanged, yields Unchanged with nothing gained, lost or listed
// by class.
TEST(LandblockDiffTest, TheSameSurfacesUnchangedIsUnchangedAndListsNothing) {
  const std::vector<std::uint32_t> set = {0, 1};
  const LandblockDiff d = diff_landblock(0xA9B4, Set(set), Set(set), kSurfaces);
  EXPECT_EQ(d.change, ChangeClass::Unchanged);
  EXPECT_TRUE(d.gained.empty() && d.lost.empty());
  for (const auto& list : d.surfaces) EXPECT_TRUE(list.empty());
  // Stone and Wood tie: the first name in byte order.
  EXPECT_EQ(d.old_dominant, SurfaceCategory::Stone);
  EXPECT_EQ(d.new_dominant, SurfaceCategory::Stone);
}

// {1, 3} names 0x11 Unchanged and 0x13 Repacked; one surface outside Unchanged is enough to make
// the landblock Changed, and that surface is listed by its id under its own class.
TEST(LandblockDiffTest, ASurfaceThatIsNotUnchangedChangesIt) {
  const std::vector<std::uint32_t> set = {1, 3};
  const LandblockDiff d = diff_landblock(0xA9B4, Set(set), Set(set), kSurfaces);
  EXPECT_EQ(d.change, ChangeClass::Changed);
  EXPECT_EQ(d.surfaces[static_cast<std::size_t>(SurfaceClass::Repacked)], std::vector<std::uint32_t>{0x13});
  // Both sides count two Wood and nothing else, so the dominant category is the same on each.
  EXPECT_EQ(d.old_dominant, d.new_dominant);
}

// Old side: 0x10 Stone, 0x12 as Stone, 0x14 Stone. New side: 0x10 Stone, 0x12 as Wood, 0x15 Metal.
// Each side uses its own category of 0x12.
TEST(LandblockDiffTest, GainsLossesAndTheDominantCategoryOnEachSide) {
  const std::vector<std::uint32_t> old_set = {0, 2, 4};
  const std::vector<std::uint32_t> new_set = {0, 2, 5};
  const LandblockDiff d = diff_landblock(0x0102, Set(old_set), Set(new_set), kSurfaces);
  EXPECT_EQ(d.change, ChangeClass::Changed);
  // Gained holds the ids in the new set but not the old one, and lost holds the reverse.
  EXPECT_EQ(d.gained, std::vector<std::uint32_t>{0x15});
  EXPECT_EQ(d.lost, std::vector<std::uint32_t>{0x14});
  EXPECT_EQ(d.surfaces[static_cast<std::size_t>(SurfaceClass::Changed)], std::vector<std::uint32_t>{0x12});
  // The ones it gained and lost are named there only.
  EXPECT_TRUE(d.surfaces[static_cast<std::size_t>(SurfaceClass::Removed)].empty());
  EXPECT_TRUE(d.surfaces[static_cast<std::size_t>(SurfaceClass::Added)].empty());
  EXPECT_EQ(d.old_dominant, SurfaceCategory::Stone);  // three Stone
  EXPECT_EQ(d.new_dominant, SurfaceCategory::Metal);  // Metal, Stone, Wood: a tie, Metal first
}

// A side given as nullopt makes the landblock Added or Removed. Every surface of the other side
// then goes to lost or gained rather than to the per-class lists, and the missing side has no
// dominant category.
TEST(LandblockDiffTest, PresentOnOneSideOnlyIsAddedOrRemovedWithAllItsSurfaces) {
  const std::vector<std::uint32_t> set = {4};
  const LandblockDiff removed = diff_landblock(0x0001, Set(set), std::nullopt, kSurfaces);
  EXPECT_EQ(removed.change, ChangeClass::Removed);
  EXPECT_EQ(removed.lost, std::vector<std::uint32_t>{0x14});
  for (const auto& list : removed.surfaces) EXPECT_TRUE(list.empty());
  EXPECT_EQ(removed.old_dominant, SurfaceCategory::Stone);
  EXPECT_FALSE(removed.new_dominant.has_value());

  // An empty set is still a present side, so the landblock is Added, but with nothing to count it
  // has no dominant category.
  const std::vector<std::uint32_t> failing = {};
  const LandblockDiff added = diff_landblock(0x0002, std::nullopt, Set(failing), kSurfaces);
  EXPECT_EQ(added.change, ChangeClass::Added);
  EXPECT_FALSE(added.new_dominant.has_value());  // nothing decodes: null, as in world.json
}

// brief_surfaces writes kNone for a side that has no outcome, or whose outcome carries no audit.
// Here the new side has only the message "gone", so its category is kNone, while the old side's
// audit gives Lava.
TEST(LandblockDiffTest, BriefsCarryTheClassAndEachSidesCategory) {
  SurfaceDiff reached_twice{0x08000001, SurfaceClass::NowFailing, SurfaceOutcome{SurfaceAudit{}, ""},
                            SurfaceOutcome{std::nullopt, "gone"}, std::nullopt};
  reached_twice.old_side->audit->category = SurfaceCategory::Lava;
  // An Added surface has no old side, so its old category is kNone.
  const SurfaceDiff added{0x08000002, SurfaceClass::Added, std::nullopt, SurfaceOutcome{}, std::nullopt};
  const std::vector<SurfaceBrief> briefs = brief_surfaces(std::vector<SurfaceDiff>{reached_twice, added});
  ASSERT_EQ(briefs.size(), 2u);
  EXPECT_EQ(briefs[0].old_category, cat(SurfaceCategory::Lava));
  EXPECT_EQ(briefs[0].new_category, kNone);
  EXPECT_EQ(briefs[0].change, SurfaceClass::NowFailing);
  EXPECT_EQ(briefs[1].old_category, kNone);
}

}  // namespace
}  // namespace quillfen::audit
