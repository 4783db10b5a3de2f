// How many surfaces fall in each material category. The documents list categories in
// byte order of their display names, so that is the order they are visited in here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::audit {

using dat::surface_classify::SurfaceCategory;

inline constexpr std::size_t kCategoryCount = 13;

// Every category, in byte order of the display name ("Brick", "Cloth", ... "Wood").
std::span<const SurfaceCategory, kCategoryCount> categories_by_name();

// The category whose display name is `name`; absent for a name no category has.
std::optional<SurfaceCategory> category_from_name(std::string_view name);

class CategoryCounts {
 public:
  void add(SurfaceCategory category, std::uint64_t count = 1) { counts_[slot(category)] += count; }
  std::uint64_t count(SurfaceCategory category) const { return counts_[slot(category)]; }

  // The number of categories with at least one surface.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  std::uint64_t total() const;

  // Calls each(category, count) for every category with at least one surface, in byte
  // order of the display names.
  template <class Each>
  void for_each(Each&& each) const {
    for (const SurfaceCategory category : categories_by_name()) {
      if (const std::uint64_t n = count(category); n > 0) each(category, n);
    }
  }

  // The category with the most surfaces, the first in byte order of the names among
  // equals; absent when there are none.
  std::optional<SurfaceCategory> dominant() const;

  bool operator==(const CategoryCounts&) const = default;

 private:
  static std::size_t slot(SurfaceCategory category) { return static_cast<std::size_t>(category) % kCategoryCount; }

  std::array<std::uint64_t, kCategoryCount> counts_{};
};

}  // namespace quillfen::audit
