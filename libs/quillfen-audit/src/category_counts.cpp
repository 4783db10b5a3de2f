// Category counts and the name order the documents use.
#include "quillfen/audit/category_counts.hpp"

#include <algorithm>

namespace quillfen::audit {
namespace {

namespace sc = dat::surface_classify;

// Lists every category from index 0 to kCategoryCount−1, then sorts them by display name. This is
// the order the documents write categories in.
std::array<SurfaceCategory, kCategoryCount> sorted_by_name() {
  std::array<SurfaceCategory, kCategoryCount> categories{};
  for (std::size_t i = 0; i < kCategoryCount; ++i) categories[i] = static_cast<SurfaceCategory>(i);
  std::sort(categories.begin(), categories.end(),
            [](SurfaceCategory a, SurfaceCategory b) { return sc::display_name(a) < sc::display_name(b); });
  return categories;
}

}  // namespace

std::span<const SurfaceCategory, kCategoryCount> categories_by_name() {
  // Built once, on first use. The function-local static is initialised exactly once even when
  // several threads call it.
  static const std::array<SurfaceCategory, kCategoryCount> categories = sorted_by_name();
  return categories;
}

// An exact, case-sensitive linear match on display names. An unknown name gives nullopt.
std::optional<SurfaceCategory> category_from_name(std::string_view name) {
  for (const SurfaceCategory category : categories_by_name()) {
    if (sc::display_name(category) == name) return category;
  }
  return std::nullopt;
}

// Counts the categories with a nonzero count, not the surfaces. serialize_audit_doc uses it to
// size its reserve.
std::size_t CategoryCounts::size() const {
  return static_cast<std::size_t>(std::count_if(counts_.begin(), counts_.end(), [](std::uint64_t n) { return n > 0; }));
}

std::uint64_t CategoryCounts::total() const {
  std::uint64_t sum = 0;
  for (const std::uint64_t n : counts_) sum += n;
  return sum;
}

// The strict comparison keeps the earliest category in for_each order among equal counts. Because
// best_count starts at 0, all-zero counts give nullopt.
std::optional<SurfaceCategory> CategoryCounts::dominant() const {
  std::optional<SurfaceCategory> best;
  std::uint64_t best_count = 0;
  for_each([&](SurfaceCategory category, std::uint64_t n) {
    if (n > best_count) {
      best = category;
      best_count = n;
    }
  });
  return best;
}

}  // namespace quillfen::audit
