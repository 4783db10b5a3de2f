// The pixel budget replayed in id order: which items the order admits, which met another
// fate in a run, and the budget that gives each its replayed fate alone.
#include "budget_replay.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillfen::audit {
namespace {

TEST(BudgetReplayTest, AdmitsInIdOrderAndNamesTheItemsWhoseFateDiffers) {
  // A budget of 100. In id order: 0 (60) is admitted, 1 (solid) asks nothing, 2 (50) is
  // refused, 3 (no claim), 4 (40) is admitted. The run, in another order, refused 0 and
  // admitted 2.
  const std::vector<PixelFate> fates{{60, true}, {0, false}, {50, false}, {70, true}, {40, false}};
  const std::vector<const PixelFate*> claims{&fates[0], &fates[1], &fates[2], nullptr, &fates[4]};
  EXPECT_TRUE(any_over_budget(claims));
  const BudgetReplay replay(claims, 100);
  EXPECT_EQ(replay.differing(), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(replay.exact_budget(0), 60u);  // admitted: exactly its pixels
  EXPECT_EQ(replay.exact_budget(2), 0u);   // refused: nothing
  EXPECT_EQ(replay.exact_budget(4), 40u);
  EXPECT_FALSE(replay.differs(1));
  EXPECT_FALSE(replay.differs(3));  // no claim, whatever its fate says
  EXPECT_FALSE(replay.differs(4));
}

TEST(BudgetReplayTest, ARunThatNeverReachedTheBudgetHasNothingToRedo) {
  const std::vector<PixelFate> fates{{10, false}, {20, false}};
  const std::vector<const PixelFate*> claims{&fates[0], &fates[1]};
  EXPECT_FALSE(any_over_budget(claims));
  EXPECT_TRUE(BudgetReplay(claims, 30).differing().empty());
  // One pixel short: the second is refused in id order, so it differs.
  EXPECT_EQ(BudgetReplay(claims, 29).differing(), std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace quillfen::audit
