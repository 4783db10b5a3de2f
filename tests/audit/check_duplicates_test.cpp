// The check's duplicate rules on a portal DAT built by hand: files stored twice, images
// stored twice in different bytes, the groups' wasted bytes, and nothing for look-alikes.
#include <gtest/gtest.h>

#include <vector>

#include "quillfen/audit/check.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/tbb_executor.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;

// An A8 texture 4 pixels high with one byte per pixel, all set to fill. _unknown changes the
// stored bytes; the test relies on it leaving the converted image unchanged.
ft::Texture a8(std::uint8_t fill, std::uint32_t unknown = 0, std::int32_t width = 4) {
  ft::Texture t;
  t._unknown = unknown;
  t.width = width;
  t.height = 4;
  t.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8);
  t.source_data.assign(static_cast<std::size_t>(width) * 4, fill);
  return t;
}

// Writes the pair into a fresh directory and checks it with no audited landblocks and default
// options. Only the two duplicate rules' findings are kept, in report order.
std::vector<Finding> duplicates(const testing::DatPair& pair, std::size_t threads) {
  testing::TempDir dir;
  pair.write(dir / "portal.dat", dir / "cell.dat");
  auto portal = dat::DatDatabase::open(dir / "portal.dat");
  auto cell = dat::DatDatabase::open(dir / "cell.dat");
  tool::TbbExecutor executor(threads);
  auto report = check_world(*portal, *cell, {}, {}, executor);
  EXPECT_TRUE(report.has_value());
  std::vector<Finding> found;
  for (const Finding& finding : report->findings) {
    if (finding.rule == CheckRule::DuplicateFile || finding.rule == CheckRule::DuplicateImage) found.push_back(finding);
  }
  return found;
}

TEST(CheckDuplicates, FindsEachGroupOnceOnItsLowestId) {
  testing::DatPair pair;
  const ft::Palette palette{0x04000001, {0xFF102030, 0xFF405060}};
  pair.portal(0x04000001, palette);
  // The copy stores the same bytes, its inner id 0x04000001 included, so it matches byte for byte.
  pair.portal(0x04000007, palette);  // the same bytes, the stored id included
  pair.portal(0x04000003, palette);
  // One colour differs by a single bit, so this palette joins no group.
  pair.portal(0x04000002, ft::Palette{0x04000002, {0xFF102030, 0xFF405061}});  // one byte apart
  // The same image three times in different bytes (the unknown word differs), and one of
  // the same bytes in another shape.
  pair.portal(0x06000005, a8(9, 1));
  pair.portal(0x06000002, a8(9, 2));
  pair.portal(0x06000009, a8(9, 3));
  // Same fill and same unknown word as 0x06000005, but 8 pixels wide, so the image differs;
  // 0x06000006 differs in fill.
  pair.portal(0x06000004, a8(9, 1, 8));
  pair.portal(0x06000006, a8(10, 1));

  // A separate write of the same pair, read only for the stored size of each id.
  testing::TempDir sizes_dir;
  pair.write(sizes_dir / "portal.dat", sizes_dir / "cell.dat");
  const auto portal = dat::DatDatabase::open(sizes_dir / "portal.dat");
  const auto stored = [&](std::uint32_t id) -> std::uint64_t { return portal->files().find(id)->size; };

  // One thread and four must give the same groups.
  for (const std::size_t threads : {1u, 4u}) {
    const std::vector<Finding> found = duplicates(pair, threads);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].rule, CheckRule::DuplicateFile);
    EXPECT_EQ(found[0].severity, Severity::Info);
    EXPECT_EQ(found[0].id, 0x04000001u);
    EXPECT_EQ(found[0].group, (std::vector<std::uint32_t>{0x04000001, 0x04000003, 0x04000007}));
    // The group is sorted and reported on its lowest id; wasted_bytes adds the stored sizes of
    // every other member.
    EXPECT_EQ(found[0].wasted_bytes, stored(0x04000003) + stored(0x04000007));
    EXPECT_EQ(found[1].rule, CheckRule::DuplicateImage);
    EXPECT_EQ(found[1].severity, Severity::Warning);
    EXPECT_EQ(found[1].id, 0x06000002u);
    EXPECT_EQ(found[1].group, (std::vector<std::uint32_t>{0x06000002, 0x06000005, 0x06000009}));
    EXPECT_EQ(found[1].wasted_bytes, stored(0x06000005) + stored(0x06000009));
    // "2 other Textures" is the group's size minus the one reported.
    EXPECT_EQ(describe_finding(found[1]),
              "Texture 0x06000002 converts to the same image as 2 other Textures, ids 0x06000002, 0x06000005, "
              "0x06000009 (" + std::to_string(*found[1].wasted_bytes) + " bytes wasted)");
  }
}

// One palette and two textures with different fills: nothing is stored twice, so no duplicate
// finding.
TEST(CheckDuplicates, AWorldWithoutCopiesHasNone) {
  testing::DatPair pair;
  pair.portal(0x04000001, ft::Palette{0x04000001, {0xFF102030}});
  pair.portal(0x06000001, a8(1));
  pair.portal(0x06000002, a8(2));
  EXPECT_TRUE(duplicates(pair, 2).empty());
}

}  // namespace
}  // namespace quillfen::audit
