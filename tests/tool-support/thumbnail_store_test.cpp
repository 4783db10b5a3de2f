// The thumbnail store as the decode workers use it: many threads at once, a surface
// decoded again replacing its thumbnail, and thumbnails released once written.
#include "tool-support/thumbnail_store.hpp"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

namespace quillfen::tool {
namespace {

// An 8 x 8 RGBA surface with every byte set to value, so a thumbnail's first and last bytes can be
// checked against it.
audit::SurfaceImage uniform(std::uint8_t value) {
  audit::SurfaceImage surface;
  surface.image = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, value)};
  return surface;
}

TEST(ThumbnailStore, KeepsEachSurfacesThumbnailWhenSampledFromManyThreads) {
  constexpr std::size_t kSurfaces = 2000;
  ThumbnailStore store(kSurfaces);
  const audit::OnImage on_image = store.sampler();
  tbb::parallel_for(std::size_t{0}, kSurfaces, [&](std::size_t i) {
    // Indices with i % 7 == 3 get no image, standing for failed decodes, and must have no
    // thumbnail afterwards.
    if (i % 7 != 3) on_image(i, audit::SurfaceAudit{}, uniform(static_cast<std::uint8_t>(i)));  // every seventh fails
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < kSurfaces; ++i) {
    const Thumbnail* thumbnail = store.find(i);
    if (i % 7 == 3) {
      EXPECT_EQ(thumbnail, nullptr) << i;
      continue;
    }
    ASSERT_NE(thumbnail, nullptr) << i;
    EXPECT_EQ((*thumbnail)[0], static_cast<std::uint8_t>(i));
    EXPECT_EQ(thumbnail->back(), static_cast<std::uint8_t>(i));
    ++kept;
  }
  // size counts only stored thumbnails: 2000 minus the 286 skipped indices, or 1714.
  EXPECT_EQ(store.size(), kept);
}

TEST(ThumbnailStore, ASurfaceDecodedAgainKeepsItsLastThumbnail) {
  ThumbnailStore store(8);
  // A second sample of index 5 replaces the first thumbnail, and size stays 1.
  store.sample(5, uniform(10));
  store.sample(5, uniform(200));
  ASSERT_NE(store.find(5), nullptr);
  EXPECT_EQ((*store.find(5))[0], 200);
  EXPECT_EQ(store.size(), 1u);
}

TEST(ThumbnailStore, ReleasedThumbnailsAreGoneAndIndicesBeyondTheSlotsAreIgnored) {
  // Three slots, so only indices 0 to 2 can be kept; 3 and 9 lie beyond them.
  ThumbnailStore store(3);
  store.sample(1, uniform(1));
  store.sample(2, uniform(2));
  // release empties a slot. Releasing an empty slot or an index past the end does nothing, and
  // sampling past the end stores nothing.
  store.release(1);
  store.release(0);  // never sampled: nothing to do
  store.release(9);
  store.sample(3, uniform(3));
  EXPECT_EQ(store.find(3), nullptr);
  EXPECT_EQ(store.find(1), nullptr);
  EXPECT_NE(store.find(2), nullptr);
  // Only index 2 remains.
  EXPECT_EQ(store.size(), 1u);
}

}  // namespace
}  // namespace quillfen::tool
