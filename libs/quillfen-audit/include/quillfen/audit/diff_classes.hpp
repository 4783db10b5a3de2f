// The classes a diff of two worlds puts its items in, with the names its documents use.
// Files and landblocks are added, removed, changed or unchanged; a surface can also be
// repacked (a record of its decode chain changed, what it decodes to did not), now
// failing or fixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillfen::audit {

enum class ChangeClass : std::uint8_t { Added, Removed, Changed, Unchanged };
inline constexpr std::size_t kChangeClassCount = 4;

enum class SurfaceClass : std::uint8_t { Added, Removed, Changed, Repacked, NowFailing, Fixed, Unchanged };
inline constexpr std::size_t kSurfaceClassCount = 7;

// "added", "removed", "changed", "unchanged".
std::string_view change_class_name(ChangeClass change);
// "added", "removed", "changed", "repacked", "now-failing", "fixed", "unchanged".
std::string_view surface_class_name(SurfaceClass change);

// Every class, in the order the documents list them.
inline constexpr std::array<ChangeClass, kChangeClassCount> kChangeClasses = {
    ChangeClass::Added, ChangeClass::Removed, ChangeClass::Changed, ChangeClass::Unchanged};
inline constexpr std::array<SurfaceClass, kSurfaceClassCount> kSurfaceClasses = {
    SurfaceClass::Added,      SurfaceClass::Removed, SurfaceClass::Changed,  SurfaceClass::Repacked,
    SurfaceClass::NowFailing, SurfaceClass::Fixed,   SurfaceClass::Unchanged};

// How many items fall in each class.
template <class Class, std::size_t N>
class ClassCounts {
 public:
  void add(Class change, std::uint64_t count = 1) { counts_[static_cast<std::size_t>(change)] += count; }
  std::uint64_t count(Class change) const { return counts_[static_cast<std::size_t>(change)]; }
  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const std::uint64_t n : counts_) sum += n;
    return sum;
  }
  // Items that a diff lists: all but the unchanged ones.
  std::uint64_t listed() const { return total() - count(Class::Unchanged); }

  ClassCounts& operator+=(const ClassCounts& other) {
    for (std::size_t i = 0; i < N; ++i) counts_[i] += other.counts_[i];
    return *this;
  }
  bool operator==(const ClassCounts&) const = default;

 private:
  std::array<std::uint64_t, N> counts_{};
};

using ChangeCounts = ClassCounts<ChangeClass, kChangeClassCount>;
using SurfaceCounts = ClassCounts<SurfaceClass, kSurfaceClassCount>;

}  // namespace quillfen::audit
