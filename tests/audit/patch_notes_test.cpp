// The patch notes: totals first, then the lists a person reads, each entry with its id
// and reason, long lists capped with a pointer to diff.json, and paths that cannot break
// the Markdown.
#include "quillfen/audit/patch_notes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillfen::audit {
namespace {

// The two DAT paths of each world, old first, which the header prints as code spans.
const DiffPaths kPaths{{"old/portal.dat", "old/cell.dat"}, {"new/portal.dat", "new/cell.dat"}};

// A decoded outcome with an empty error text. Every sample surface is 64 x 32, so each listed
// entry ends in "64 x 32".
SurfaceOutcome decodes(std::uint32_t id, SurfaceCategory category) {
  SurfaceAudit audit;
  audit.id = id;
  audit.category = category;
  audit.width = 64;
  audit.height = 32;
  return {audit, ""};
}

// One entry per surface class plus two changed landblocks. 0x08000002 keeps its category and
// 0x08000007 is repacked, so both count in the totals yet appear in no list. 0xA9B5 keeps Wood as
// its dominant material, so it counts as changed but is not listed.
WorldDiff sample() {
  WorldDiff diff;
  diff.portal_files.dat = dat::DatKind::Portal;
  diff.cell_files.dat = dat::DatKind::Cell;
  // By the table below, these counts put 2 in the Portal row's third column and 40 in its fourth,
  // and 9 in the fourth column for Cell files.
  diff.portal_files.counts.add(ChangeClass::Changed, 2);
  diff.portal_files.counts.add(ChangeClass::Unchanged, 40);
  diff.cell_files.counts.add(ChangeClass::Unchanged, 9);
  diff.surfaces = {
      {0x08000001, SurfaceClass::Changed, decodes(0x08000001, SurfaceCategory::Wood),
       decodes(0x08000001, SurfaceCategory::Generic), 12.5f},
      {0x08000002, SurfaceClass::Changed, decodes(0x08000002, SurfaceCategory::Wood),
       decodes(0x08000002, SurfaceCategory::Wood), 30.0f},  // the same category: not in the list
      {0x08000003, SurfaceClass::Added, std::nullopt, decodes(0x08000003, SurfaceCategory::Stone), std::nullopt},
      {0x08000004, SurfaceClass::Removed, decodes(0x08000004, SurfaceCategory::Sand), std::nullopt, std::nullopt},
      {0x08000005, SurfaceClass::NowFailing, decodes(0x08000005, SurfaceCategory::Metal),
       SurfaceOutcome{std::nullopt, "Texture 0x06000005: cut\nshort"}, std::nullopt},
      {0x08000006, SurfaceClass::Fixed, SurfaceOutcome{std::nullopt, "Texture 0x06000006: missing"},
       decodes(0x08000006, SurfaceCategory::Snow), std::nullopt},
      {0x08000007, SurfaceClass::Repacked, decodes(0x08000007, SurfaceCategory::Snow),
       decodes(0x08000007, SurfaceCategory::Snow), std::nullopt},
  };
  LandblockDiff landblock;
  landblock.key = 0xA9B4;
  landblock.change = ChangeClass::Changed;
  landblock.gained = {0x08000003};
  // surfaces holds one id list per SurfaceClass. Together with gained, these give the entry's "1
  // gained, 1 changed".
  landblock.surfaces[static_cast<std::size_t>(SurfaceClass::Changed)] = {0x08000001};
  landblock.old_dominant = SurfaceCategory::Wood;
  landblock.new_dominant = SurfaceCategory::Stone;
  LandblockDiff same_dominant = landblock;
  same_dominant.key = 0xA9B5;
  same_dominant.new_dominant = SurfaceCategory::Wood;
  diff.landblocks = {landblock, same_dominant};
  return diff;
}

TEST(PatchNotesTest, TotalsFirstThenEachListWithIdsAndReasons) {
  const std::string notes = patch_notes(sample(), kPaths);
  EXPECT_TRUE(notes.starts_with("# Patch notes\n\n- Old world: `old/portal.dat` and `old/cell.dat`\n"
                                "- New world: `new/portal.dat` and `new/cell.dat`\n\n## Totals\n"))
      << notes;
  EXPECT_NE(notes.find("| Portal files | 0 | 0 | 2 | 40 |\n| Cell files | 0 | 0 | 0 | 9 |\n| Landblocks | 0 | 0 | 2 | 0 |\n"),
            std::string::npos)
      << notes;
  // "2 changed" counts 0x08000001 and 0x08000002; no surface has the unchanged class, so that
  // count is 0.
  EXPECT_NE(notes.find("Surfaces: 1 added, 1 removed, 2 changed, 1 repacked, 1 now-failing, 1 fixed, 0 unchanged.\n"),
            std::string::npos)
      << notes;
  // Lists appear in this order, each heading with its count. The repacked surface, the surface
  // whose category held and the landblock whose material held add no entry.
  const std::string lists =
      "\n## Landblocks whose dominant material changed (1)\n\n"
      "- 0xA9B4: Wood → Stone (surfaces: 1 gained, 1 changed)\n"
      "\n## Surfaces whose category changed (1)\n\n"
      "- 0x08000001: Wood → Generic\n"
      "\n## Surfaces added (1)\n\n"
      "- 0x08000003: new: Stone, 64 x 32\n"
      "\n## Surfaces removed (1)\n\n"
      "- 0x08000004: was Sand, 64 x 32\n"
      "\n## Surfaces now failing (1)\n\n"
      "- 0x08000005: Texture 0x06000005: cut?short (was Metal, 64 x 32)\n"
      "\n## Surfaces fixed (1)\n\n"
      "- 0x08000006: now Snow, 64 x 32 (failed: Texture 0x06000006: missing)\n";
  // ends_with also proves that nothing follows the last list.
  EXPECT_TRUE(notes.ends_with(lists)) << notes;
}

TEST(PatchNotesTest, LongListsStopWithAPointerToTheDocument) {
  WorldDiff diff = sample();
  // Thirty more added surfaces bring the added list to 31.
  for (std::uint32_t i = 0; i < 30; ++i) {
    diff.surfaces.push_back({0x08001000 + i, SurfaceClass::Added, std::nullopt,
                             decodes(0x08001000 + i, SurfaceCategory::Dirt), std::nullopt});
  }
  // With a cap of 5, the heading keeps the full 31. The entries stop after 0x08000003 and four new
  // ones, and 31 - 5 = 26 are left to the pointer line.
  const std::string notes = patch_notes(diff, kPaths, 5);
  EXPECT_NE(notes.find("## Surfaces added (31)\n\n- 0x08000003: new: Stone, 64 x 32\n"), std::string::npos) << notes;
  EXPECT_NE(notes.find("- 0x08001003: new: Dirt, 64 x 32\n- and 26 more: see diff.json\n"), std::string::npos)
      << notes;
  // The sixth added entry appears nowhere in the notes.
  EXPECT_EQ(notes.find("0x08001004"), std::string::npos);
}

// With only unchanged files no list has an entry, so the notes end with one sentence.
TEST(PatchNotesTest, NothingListedSaysSo) {
  WorldDiff diff;
  diff.portal_files.counts.add(ChangeClass::Unchanged, 3);
  const std::string notes = patch_notes(diff, kPaths);
  EXPECT_TRUE(notes.ends_with("\nNothing changed.\n")) << notes;
  // No heading appears without a title after its marker.
  EXPECT_EQ(notes.find("##  "), std::string::npos);
}

// A path may hold backticks, line breaks and bytes that are not UTF-8.
TEST(PatchNotesTest, PathsStayOneCodeSpanOfValidText) {
  // The first old path holds backtick runs of one and two, so it needs a fence of three. "`edge`"
  // begins and ends with a backtick, so its fence of two is padded with a space on each side. A
  // line break becomes "?", and byte 0xFF, not valid UTF-8, becomes U+FFFD as EF BF BD.
  const DiffPaths odd{{"a`b``c.dat", "new\nline.dat"}, {"`edge`", "bad\xff.dat"}};
  const std::string notes = patch_notes(WorldDiff{}, odd);
  EXPECT_NE(notes.find("- Old world: ```a`b``c.dat``` and `new?line.dat`\n"), std::string::npos) << notes;
  EXPECT_NE(notes.find("- New world: `` `edge` `` and `bad\xEF\xBF\xBD.dat`\n"), std::string::npos) << notes;
}

}  // namespace
}  // namespace quillfen::audit
