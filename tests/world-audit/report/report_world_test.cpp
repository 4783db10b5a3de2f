// The report's world after a check: the decoded surfaces no landblock reaches merged in
// id order, the landblocks' indices moved past them, and each thumbnail in its new slot.
#include "world-audit/report/report_world.hpp"

#include <gtest/gtest.h>

namespace quillfen::world {
namespace {

// Checks how ReportWorld folds a second audit of unreached surfaces into a checked world. With no
// second audit, or one whose surfaces all failed to decode, it hands back the audit's own world
// and thumbnail store by address. Otherwise the decoded unreached surfaces are merged by id, each
// landblock's surface indices are renumbered to the merged positions, and thumbnails are
// re-slotted to match. A surface counts as decoded when it carries an audit; image_of makes a
// one-pixel grey image whose shade marks which thumbnail came from it.
AuditedSurface surface(std::uint32_t id, bool decoded, std::vector<std::uint16_t> users = {}) {
  AuditedSurface s{id, std::nullopt, std::nullopt, decoded ? "" : "broken", std::move(users)};
  if (decoded) {
    s.audit = audit::SurfaceAudit{};
    s.audit->id = id;
  }
  return s;
}

// A single opaque pixel with all three colour channels set to shade, so the first byte of the
// resulting thumbnail identifies its source.
audit::SurfaceImage image_of(std::uint8_t shade) {
  audit::SurfaceImage image;
  image.image = {1, 1, {shade, shade, shade, 255}};
  return image;
}

TEST(ReportWorld, WithoutUnreachedSurfacesItIsTheAuditsOwn) {
  WorldAudit world;
  world.surfaces = {surface(0x08000002, true, {0x0101})};
  tool::ThumbnailStore thumbnails(1);
  ReportWorld shown(world, thumbnails);
  // Comparing addresses shows the audit's own world and store are handed back, not a copy.
  EXPECT_EQ(&shown.world(), &world);
  EXPECT_EQ(&shown.thumbnails(), &thumbnails);
  EXPECT_TRUE(shown.unreached().empty());

  WorldAudit nothing_decoded;
  nothing_decoded.surfaces = {surface(0x08000001, false)};
  tool::ThumbnailStore none(1);
  // This form takes the unreached audit and its thumbnails; its only surface failed to decode, so
  // nothing is left to merge.
  ReportWorld still(world, thumbnails, nothing_decoded, none);
  EXPECT_EQ(&still.world(), &world) << "a failed unreached surface is the check's finding, not the gallery's";
}

TEST(ReportWorld, MergesTheUnreachedInIdOrder) {
  WorldAudit world;
  // Indices 0 to 2 are 0x08000002, 0x08000004 (not decoded, so it has no thumbnail) and
  // 0x08000006.
  world.surfaces = {surface(0x08000002, true, {0x0101}), surface(0x08000004, false, {0x0101, 0x0102}),
                    surface(0x08000006, true, {0x0102})};
  world.landblocks = {{0x0101, {0, 1}}, {0x0102, {1, 2}}};
  world.skipped.push_back(audit::SkippedRecord{});
  tool::ThumbnailStore thumbnails(3);
  thumbnails.sample(0, image_of(2));
  thumbnails.sample(2, image_of(6));
  WorldAudit unreached;
  // 0x08000003 failed to decode, so it is dropped; the other three are merged between and after
  // the checked ids.
  unreached.surfaces = {surface(0x08000001, true), surface(0x08000003, false), surface(0x08000005, true),
                        surface(0x08000009, true)};
  tool::ThumbnailStore unreached_thumbnails(4);
  unreached_thumbnails.sample(0, image_of(1));
  unreached_thumbnails.sample(2, image_of(5));
  unreached_thumbnails.sample(3, image_of(9));

  ReportWorld shown(world, thumbnails, unreached, unreached_thumbnails);
  std::vector<std::uint32_t> ids;
  for (const AuditedSurface& s : shown.world().surfaces) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x08000001, 0x08000002, 0x08000004, 0x08000005, 0x08000006, 0x08000009}));
  // The unreached ids 0x08000001, 0x08000005 and 0x08000009 land at merged positions 0, 3 and 5.
  EXPECT_EQ(std::vector<std::uint32_t>(shown.unreached().begin(), shown.unreached().end()),
            (std::vector<std::uint32_t>{0, 3, 5}));
  ASSERT_EQ(shown.world().landblocks.size(), 2u);
  // Old index 0 (0x08000002) is now 1 and old index 1 (0x08000004) is now 2, so {0, 1} becomes {1,
  // 2}.
  EXPECT_EQ(shown.world().landblocks[0].surfaces, (std::vector<std::uint32_t>{1, 2}));
  // Old indices 1 and 2 map to merged positions 2 and 4.
  EXPECT_EQ(shown.world().landblocks[1].surfaces, (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(shown.world().skipped.size(), 1u);
  // Each thumbnail in its surface's new slot; the audit's own is left as it was.
  for (const auto& [index, shade] : std::vector<std::pair<std::size_t, std::uint8_t>>{{0, 1}, {1, 2}, {3, 5}, {4, 6}, {5, 9}}) {
    const tool::Thumbnail* thumb = shown.thumbnails().find(index);
    ASSERT_NE(thumb, nullptr) << index;
    EXPECT_EQ((*thumb)[0], shade) << index;
  }
  // Slot 2 is 0x08000004, which never had a thumbnail to move.
  EXPECT_EQ(shown.thumbnails().find(2), nullptr);
  // The merge builds a new world and leaves the input's surfaces untouched.
  EXPECT_EQ(world.surfaces.size(), 3u);
}

}  // namespace
}  // namespace quillfen::world
