// The pixel budget spent again in ascending id order. Threads reach a shared budget in no
// fixed order, so when it ran out, which decodes it refused depends on timing. Replaying
// it in id order, as a single thread spends it, says which decodes that order admits, and
// which of them met another fate in the run and must be decoded again with exactly the
// budget the order gives them. The world audit, the diff (each of its sides) and the
// check's Texture conversions use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit {

// What one decode asked of its pixel budget.
struct PixelFate {
  std::uint64_t texture_pixels = 0;  // 0 for a solid colour or a failure before the texture
  bool over_budget = false;
};

// The fate of a decode, from what it gave.
PixelFate pixel_fate(const std::expected<SurfaceImage, SurfaceError>& decoded);

// Whether any decode of the run was refused by the budget.
bool any_over_budget(std::span<const PixelFate* const> fates);

class BudgetReplay {
 public:
  // `fates[i]` is the fate of item i in the run, or null where item i asks nothing of
  // this budget; `budget` is the whole budget.
  BudgetReplay(std::span<const PixelFate* const> fates, std::uint64_t budget);

  // Whether the replay gives item i another fate than the run did.
  bool differs(std::size_t i) const { return differs_[i] != 0; }
  // The budget that gives item i, decoded alone, the fate the replay gives it.
  std::uint64_t exact_budget(std::size_t i) const { return exact_[i]; }
  // The items that differ, ascending.
  std::vector<std::size_t> differing() const;

 private:
  std::vector<std::uint8_t> differs_;
  std::vector<std::uint64_t> exact_;
};

}  // namespace quillfen::audit
