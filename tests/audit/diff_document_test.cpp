// diff.json: its exact layout for a diff with nothing listed, its members and their order
// for one with every kind of entry, and the same bytes however many threads write it.
#include "quillfen/audit/diff_document.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

// The new cell path carries a lone 0xFF byte, which is not valid UTF-8; the document is expected
// to write it as U+FFFD (see the "new" cell_dat check in the listing test).
const DiffPaths kPaths{{"old/portal.dat", "old/cell.dat"}, {"new/portal.dat", "new/cell\xff.dat"}};

// Only id and category vary, so two records built with the same arguments compare equal.
SurfaceAudit record(std::uint32_t id, SurfaceCategory category) {
  SurfaceAudit audit;
  audit.id = id;
  audit.category = category;
  audit.surface_type = 2;
  audit.width = 4;
  audit.height = 4;
  audit.mean_rgb = {0.5f, 0.25f, 0.125f};
  return audit;
}

// Builds a diff with at least one entry of each kind the document lists: a changed and an added
// portal file, a removed cell file, four surfaces of different classes, and one changed landblock.
// A second landblock is left at its defaults and is expected not to be listed.
WorldDiff every_kind() {
  WorldDiff diff;
  diff.portal_files.dat = dat::DatKind::Portal;
  diff.portal_files.counts.add(ChangeClass::Unchanged, 7);
  diff.portal_files.counts.add(ChangeClass::Changed);
  diff.portal_files.counts.add(ChangeClass::Added);
  // Entries are id, class, old size and new size; a missing size is written as null. The "type" is
  // expected from the id alone: 0x06 gives "Texture", 0x08 "Surface", and 0x12 "unknown-12".
  diff.portal_files.listed = {{0x06000001, ChangeClass::Changed, 100, std::nullopt},
                              {0x08000009, ChangeClass::Added, std::nullopt, 24}};
  // The per-type total with a size change of -100, read back under by_type.Texture.
  FileTypeTotals textures{"Texture", {}, -100};
  textures.counts.add(ChangeClass::Changed);
  diff.portal_files.by_type = {textures};
  diff.cell_files.dat = dat::DatKind::Cell;
  diff.cell_files.counts.add(ChangeClass::Removed);
  diff.cell_files.listed = {{0x1234FFFF, ChangeClass::Removed, 200, std::nullopt}};
  // The NowFailing entry's new side has no record, only a reason, so it is written as an object
  // holding just "reason". The Added entry has no old side, so "old" is null.
  diff.surfaces = {
      {0x08000001, SurfaceClass::Unchanged, SurfaceOutcome{record(0x08000001, SurfaceCategory::Stone), ""},
       SurfaceOutcome{record(0x08000001, SurfaceCategory::Stone), ""}, std::nullopt},
      {0x08000002, SurfaceClass::Changed, SurfaceOutcome{record(0x08000002, SurfaceCategory::Stone), ""},
       SurfaceOutcome{record(0x08000002, SurfaceCategory::Wood), ""}, 21.5f},
      {0x08000003, SurfaceClass::NowFailing, SurfaceOutcome{record(0x08000003, SurfaceCategory::Wood), ""},
       SurfaceOutcome{std::nullopt, "Texture 0x06000003: \"cut\""}, std::nullopt},
      {0x08000009, SurfaceClass::Added, std::nullopt, SurfaceOutcome{record(0x08000009, SurfaceCategory::Metal), ""},
       std::nullopt},
  };
  LandblockDiff changed;
  changed.key = 0xA9B4;
  changed.change = ChangeClass::Changed;
  changed.gained = {0x08000009};
  // Per-class surface lists are indexed by the SurfaceClass value. Only the Changed slot is
  // filled; the other listed classes come out as empty arrays.
  changed.surfaces[static_cast<std::size_t>(SurfaceClass::Changed)] = {0x08000002};
  // Only the old dominant category is set, so "new" under dominant_category is expected to be
  // null.
  changed.old_dominant = SurfaceCategory::Stone;
  LandblockDiff same;
  same.key = 0xA9B5;
  diff.landblocks = {changed, same};
  return diff;
}

// Checks the exact bytes: two-space indentation, counts in the order added, removed, changed,
// unchanged, and zero for every class never added.
TEST(DiffDocumentTest, NothingListedIsTheseExactLines) {
  WorldDiff diff;
  diff.portal_files.dat = dat::DatKind::Portal;
  diff.cell_files.dat = dat::DatKind::Cell;
  diff.portal_files.counts.add(ChangeClass::Unchanged, 3);
  const std::string text = serialize_diff_doc(diff, {{"p", "c"}, {"p", "c"}});
  EXPECT_TRUE(text.starts_with(
      "{\n  \"format_version\": 1,\n  \"old\": {\n    \"portal_dat\": \"p\",\n    \"cell_dat\": \"c\"\n  },\n"
      "  \"new\": {\n    \"portal_dat\": \"p\",\n    \"cell_dat\": \"c\"\n  },\n  \"counts\": {\n    \"files\": {\n"
      "      \"portal\": {\n        \"added\": 0,\n        \"removed\": 0,\n        \"changed\": 0,\n"
      "        \"unchanged\": 3\n      },\n"))
      << text;
  // Every list is present even when empty, and by_type is an empty object rather than being left
  // out.
  EXPECT_NE(text.find("\n  \"files\": {\n    \"portal\": {\n      \"added\": [],\n      \"removed\": [],\n"
                      "      \"changed\": [],\n      \"by_type\": {}\n    },"),
            std::string::npos)
      << text;
  // The document ends with surfaces, landblocks and warnings, each empty here, followed by a
  // closing brace and a newline.
  EXPECT_TRUE(text.ends_with("\n  \"surfaces\": [],\n  \"landblocks\": [],\n  \"warnings\": []\n}\n")) << text;
}

TEST(DiffDocumentTest, ListsEveryItemThatDiffersWithTheMemberNamesReadersUse) {
  const std::string text = serialize_diff_doc(every_kind(), kPaths);
  const auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["new"]["cell_dat"], "new/cell\xEF\xBF\xBD.dat");
  // Unchanged was added with a count of 7, and changed and added were each added once, giving 1,
  // 0, 1, 7.
  EXPECT_EQ(doc["counts"]["files"]["portal"], (nlohmann::json{{"added", 1}, {"removed", 0}, {"changed", 1}, {"unchanged", 7}}));
  EXPECT_EQ(doc["counts"]["surfaces"]["now-failing"], 1);
  EXPECT_EQ(doc["counts"]["surfaces"]["unchanged"], 1);
  EXPECT_EQ(doc["counts"]["landblocks"]["changed"], 1);
  EXPECT_EQ(doc["files"]["portal"]["changed"],
            nlohmann::json::parse(R"([{"id": "0x06000001", "type": "Texture", "old_size": 100, "new_size": null}])"));
  EXPECT_EQ(doc["files"]["portal"]["added"],
            nlohmann::json::parse(R"([{"id": "0x08000009", "type": "Surface", "size": 24}])"));
  EXPECT_EQ(doc["files"]["cell"]["removed"],
            nlohmann::json::parse(R"([{"id": "0x1234FFFF", "type": "unknown-12", "size": 200}])"));
  EXPECT_EQ(doc["files"]["portal"]["by_type"]["Texture"]["size_change"], -100);
  // One line an entry.
  EXPECT_NE(text.find("        {\"id\": \"0x06000001\", \"type\": \"Texture\", \"old_size\": 100, \"new_size\": null}"),
            std::string::npos);

  const auto& surfaces = doc["surfaces"];
  ASSERT_EQ(surfaces.size(), 3u);  // the unchanged one is counted, not listed
  EXPECT_EQ(surfaces[0]["did"], "0x08000002");
  EXPECT_EQ(surfaces[0]["class"], "changed");
  EXPECT_EQ(surfaces[0]["old"]["category"], "Stone");
  EXPECT_EQ(surfaces[0]["new"]["category"], "Wood");
  EXPECT_EQ(surfaces[0]["psnr"], 21.5);
  EXPECT_EQ(surfaces[1]["new"], (nlohmann::json{{"reason", "Texture 0x06000003: \"cut\""}}));
  EXPECT_TRUE(surfaces[1]["psnr"].is_null());
  EXPECT_TRUE(surfaces[2]["old"].is_null());

  ASSERT_EQ(doc["landblocks"].size(), 1u);
  const auto& landblock = doc["landblocks"][0];
  EXPECT_EQ(landblock["landblock"], "0xA9B4");
  EXPECT_EQ(landblock["gained"], nlohmann::json{"0x08000009"});
  EXPECT_EQ(landblock["lost"], nlohmann::json::array());
  EXPECT_EQ(landblock["surfaces"]["changed"], nlohmann::json{"0x08000002"});
  EXPECT_EQ(landblock["surfaces"]["repacked"], nlohmann::json::array());
  EXPECT_FALSE(landblock["surfaces"].contains("unchanged"));
  EXPECT_EQ(landblock["dominant_category"], (nlohmann::json{{"old", "Stone"}, {"new", nullptr}}));
}

// Enough files and landblocks for the lists to be written in many runs and batches.
TEST(DiffDocumentTest, TheSameBytesWhateverTheThreadsAndInPieces) {
  // 50000 extra cell files and 3000 landblocks make the lists long enough to be written in several
  // pieces.
  WorldDiff diff = every_kind();
  for (std::uint32_t i = 0; i < 50000; ++i) {
    diff.cell_files.listed.push_back({0x20000000 + i, ChangeClass::Changed, i, i + 1});
  }
  for (std::uint32_t k = 0; k < 3000; ++k) {
    LandblockDiff landblock;
    // The largest key is 0xB000 + 2999 = 0xBBB7, which still fits in 16 bits.
    landblock.key = static_cast<std::uint16_t>(0xB000 + k);
    landblock.change = ChangeClass::Changed;
    // Each landblock gains k % 500 surfaces, so list lengths vary from 0 to 499.
    for (std::uint32_t s = 0; s < k % 500; ++s) landblock.gained.push_back(0x08001000 + s);
    diff.landblocks.push_back(std::move(landblock));
  }
  const std::string whole = serialize_diff_doc(diff, kPaths);
  std::string pieces;
  std::size_t count = 0;
  testing::ThreadExecutor threads(3);
  // The sink appends each piece in the order it arrives. Matching `whole` byte for byte shows that
  // the pieces come in document order whatever thread produced them.
  ASSERT_TRUE(write_diff_doc(
      diff, kPaths,
      [&](std::string&& piece) {
        pieces += piece;
        ++count;
        return true;
      },
      threads));
  EXPECT_EQ(pieces, whole);
  // More than two calls shows the output really was split into pieces rather than handed over
  // whole.
  EXPECT_GT(count, 2u);
  EXPECT_TRUE(nlohmann::json::accept(whole));
}

TEST(DiffDocumentTest, ASinkThatRefusesStopsTheWriting) {
  SerialExecutor serial;
  std::size_t calls = 0;
  // On the first call calls becomes 1 and 1 > 99 is false, so the sink refuses. write_diff_doc
  // must return false without calling the sink again.
  EXPECT_FALSE(write_diff_doc(every_kind(), kPaths, [&](std::string&&) { return ++calls > 99; }, serial));
  EXPECT_EQ(calls, 1u);
}

}  // namespace
}  // namespace quillfen::audit
