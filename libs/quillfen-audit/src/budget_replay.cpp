// The pixel budget replayed in ascending id order.
#include "budget_replay.hpp"

#include <algorithm>

namespace quillfen::audit {

// A solid colour costs no pixels, and a successful decode is never over budget. A failure reports
// what its error recorded.
PixelFate pixel_fate(const std::expected<SurfaceImage, SurfaceError>& decoded) {
  if (decoded) return {decoded->solid ? 0 : std::uint64_t{decoded->image.width} * decoded->image.height, false};
  return {decoded.error().texture_pixels, decoded.error().over_budget};
}

bool any_over_budget(std::span<const PixelFate* const> fates) {
  return std::any_of(fates.begin(), fates.end(), [](const PixelFate* f) { return f != nullptr && f->over_budget; });
}

// Spends the budget in index order, as one thread would. Null or zero-pixel items keep differs 0
// and exact 0.
BudgetReplay::BudgetReplay(std::span<const PixelFate* const> fates, std::uint64_t budget)
    : differs_(fates.size(), 0), exact_(fates.size(), 0) {
  std::uint64_t left = budget;
  for (std::size_t i = 0; i < fates.size(); ++i) {
    const PixelFate* fate = fates[i];
    if (fate == nullptr || fate->texture_pixels == 0) continue;
    const bool admitted = fate->texture_pixels <= left;
    if (admitted) left -= fate->texture_pixels;
    // A difference means the replay admitted what the run refused, or refused what it admitted.
    // With budget 100, a 60-pixel item refused in the run is admitted here, so it differs, with an
    // exact budget of 60.
    differs_[i] = admitted == fate->over_budget;
    // A refused item gets 0, so decoding it alone with that budget refuses it again.
    exact_[i] = admitted ? fate->texture_pixels : 0;
  }
}

std::vector<std::size_t> BudgetReplay::differing() const {
  std::vector<std::size_t> items;
  for (std::size_t i = 0; i < differs_.size(); ++i) {
    if (differs_[i] != 0) items.push_back(i);
  }
  return items;
}

}  // namespace quillfen::audit
