// The diff of two worlds: every class of every level on a crafted pair (diff_worlds.hpp),
// each side of each surface what its own world's audit says, the same answer whatever
// the threads, and only what changed discovered and decoded twice.
#include "quillfen/audit/world_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audit/diff_worlds.hpp"
#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "support/temp_dir.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

using namespace testing::diff_world;

// One world written to disk and opened.
struct OpenWorld {
  // Writes the pair with the given layout into its own directory, created if absent, and opens
  // both files.
  OpenWorld(const quillfen::testing::DatPair& pair, const std::filesystem::path& dir,
            const quillfen::testing::DatLayout& layout = {}) {
    std::filesystem::create_directories(dir);
    pair.write(dir / "portal.dat", dir / "cell.dat", layout);
    // Held by unique_ptr so the databases keep their address, since world() hands out references
    // to them.
    portal = std::make_unique<dat::DatDatabase>(std::move(*dat::DatDatabase::open(dir / "portal.dat")));
    cell = std::make_unique<dat::DatDatabase>(std::move(*dat::DatDatabase::open(dir / "cell.dat")));
  }
  // Refers to both databases, so this OpenWorld has to outlive every DiffWorld it returns.
  DiffWorld world() { return {*portal, *cell}; }

  std::unique_ptr<dat::DatDatabase> portal;
  std::unique_ptr<dat::DatDatabase> cell;
};

// Sees how much of the work was done twice.
struct CountingObserver final : WorldDiffObserver {
  // Keeps only the second count of each phase: how many landblocks were discovered a second time,
  // and how many surfaces were decoded on both sides.
  void discovery_finished(std::size_t, std::size_t again) override { rediscovered = again; }
  void decoding_finished(std::size_t twice) override { decoded_twice = twice; }
  std::size_t rediscovered = 0;
  std::size_t decoded_twice = 0;
};

// Both worlds are written once for the whole suite, into old and new under one temporary
// directory. TearDownTestSuite deletes the worlds before the directory they live in.
class WorldDiffTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new quillfen::testing::TempDir;
    old_ = new OpenWorld(old_world(), dir_->path() / "old");
    new_ = new OpenWorld(new_world(), dir_->path() / "new");
  }
  static void TearDownTestSuite() {
    delete old_;
    delete new_;
    delete dir_;
  }

  // Uses EXPECT rather than ASSERT, which cannot return a value from here: a failed diff is
  // recorded and an empty WorldDiff returned, so later checks fail instead of crashing.
  static WorldDiff diff(std::size_t threads, const WorldDiffOptions& options = {}, WorldDiffObserver* observer = nullptr) {
    quillfen::testing::ThreadExecutor executor(threads);
    auto result = diff_worlds(old_->world(), new_->world(), options, executor, observer);
    EXPECT_TRUE(result.has_value());
    return result ? std::move(*result) : WorldDiff{};
  }

  static inline quillfen::testing::TempDir* dir_ = nullptr;
  static inline OpenWorld* old_ = nullptr;
  static inline OpenWorld* new_ = nullptr;
};

// Only listed changes are mapped; unchanged files appear in the counts alone, so an id absent here
// is unchanged or in neither DAT.
std::map<std::uint32_t, ChangeClass> file_classes(const FileDiff& files) {
  std::map<std::uint32_t, ChangeClass> classes;
  for (const FileChange& change : files.listed) classes[change.id] = change.change;
  return classes;
}

// Twelve portal files are listed: seven changed, five added and none removed. The old files plus
// five equal the unchanged ones plus the twelve, so every other old file counts as unchanged
// however it was stored.
TEST_F(WorldDiffTest, FilesAreAddedRemovedOrChangedByTheirContentsAlone) {
  const WorldDiff d = diff(2);
  using C = ChangeClass;
  const std::map<std::uint32_t, ChangeClass> portal = {
      {gfx(2), C::Changed},        {setup(2), C::Changed},      {palette(10), C::Changed},
      {palette(11), C::Changed},   {listing(6), C::Added},      {listing(9), C::Added},
      {texture(2), C::Changed},    {texture(3), C::Changed},    {texture(4), C::Changed},
      {texture(5), C::Added},      {texture(9), C::Added},      {surface(9), C::Added}};
  EXPECT_EQ(file_classes(d.portal_files), portal);
  // 0x6666 loses both of its records, 0x7777 gains a landblock record, and of 0x1111 only cell
  // 0x0100 differs.
  const std::map<std::uint32_t, ChangeClass> cell = {{0x11110100, C::Changed},
                                                     {0x66660100, C::Removed},
                                                     {0x6666FFFE, C::Removed},
                                                     {0x7777FFFE, C::Added}};
  EXPECT_EQ(file_classes(d.cell_files), cell);
  // The DatPair stores every third file compressed, so many files moved in and out of
  // compression between the two; none of them counts.
  EXPECT_EQ(d.portal_files.counts.count(C::Unchanged) + d.portal_files.listed.size(),
            old_->portal->files().size() + 5);
}

TEST_F(WorldDiffTest, AChangedFileShowsItsTypeTotalsAndSizes) {
  const WorldDiff d = diff(1);
  const auto texture_totals = std::find_if(d.portal_files.by_type.begin(), d.portal_files.by_type.end(),
                                           [](const FileTypeTotals& t) { return t.type == "Texture"; });
  ASSERT_NE(texture_totals, d.portal_files.by_type.end());
  // Nine Texture files across both worlds: 2 added, 3 changed and 4 unchanged.
  EXPECT_EQ(texture_totals->counts.count(ChangeClass::Added), 2u);
  EXPECT_EQ(texture_totals->counts.count(ChangeClass::Changed), 3u);
  EXPECT_EQ(texture_totals->counts.count(ChangeClass::Unchanged), 4u);
  // grey(80) as A8R8G8B8 holds 3 more bytes a pixel, the cut texture 20 fewer, and the
  // two new 8 x 8 A8 textures their whole records.
  const auto size = [](const ft::Texture& t) { return static_cast<std::int64_t>(quillfen::testing::packed(t).size()); };
  // 3 * 64 = 192 more bytes, less 20, is 172, plus the two new records in full.
  EXPECT_EQ(texture_totals->size_change, 3 * 64 - 20 + 2 * size(grey(0)));
  std::vector<std::string> names;
  for (const FileTypeTotals& t : d.portal_files.by_type) names.push_back(t.type);
  // The per-type totals are ordered by type name.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  const auto cut = std::find_if(d.portal_files.listed.begin(), d.portal_files.listed.end(),
                                [](const FileChange& c) { return c.id == texture(4); });
  ASSERT_NE(cut, d.portal_files.listed.end());
  // The cut texture is listed with both sizes: its old packed record and 20 bytes less.
  EXPECT_EQ(cut->old_size, size(grey(100)));
  EXPECT_EQ(cut->new_size, size(grey(100)) - 20);
}

// Eleven surfaces across both worlds, each in one class. Surface 6 fails in both worlds for
// different reasons and so is Changed, while 11 is Repacked like 3.
TEST_F(WorldDiffTest, SurfacesAreClassedByReachAndWhatTheyDecodeTo) {
  const WorldDiff d = diff(2);
  using S = SurfaceClass;
  const std::map<std::uint32_t, SurfaceClass> expected = {
      {surface(1), S::Unchanged}, {surface(2), S::Changed},    {surface(3), S::Repacked}, {surface(4), S::NowFailing},
      {surface(5), S::Fixed},     {surface(6), S::Changed},    {surface(7), S::Unchanged}, {surface(8), S::Removed},
      {surface(9), S::Added},     {surface(10), S::Changed},   {surface(11), S::Repacked}};
  std::map<std::uint32_t, SurfaceClass> got;
  for (const SurfaceDiff& s : d.surfaces) got[s.id] = s.change;
  EXPECT_EQ(got, expected);

  const auto find = [&d](std::uint32_t id) { return *std::find_if(d.surfaces.begin(), d.surfaces.end(), [id](const SurfaceDiff& s) { return s.id == id; }); };
  const SurfaceDiff two = find(surface(2));
  // Worked: 140^2 = 19600 on three of four bytes gives an MSE of 14700, and 65025 / 14700 is about
  // 4.42, so about 6.46 dB.
  ASSERT_TRUE(two.psnr.has_value());
  // Every pixel went from 60 to 200 in three channels, alpha stayed: MSE 140^2 * 3 / 4.
  EXPECT_NEAR(*two.psnr, 10.0 * std::log10(255.0 * 255.0 / (140.0 * 140.0 * 0.75)), 1e-4);
  // Repacked means the same image, so no PSNR is given.
  EXPECT_FALSE(find(surface(3)).psnr.has_value());
  // A removed surface has no new side and an added one no old side; a side holds an audit or, as
  // for 6, a failure text.
  EXPECT_FALSE(find(surface(8)).new_side.has_value());
  EXPECT_FALSE(find(surface(9)).old_side.has_value());
  EXPECT_EQ(find(surface(6)).old_side->failure, "SurfaceTexture 0x05000006: File ID 05000006 not found in provider");
  EXPECT_EQ(find(surface(6)).new_side->failure, "Texture 0x06000006: File ID 06000006 not found in provider");
  EXPECT_TRUE(find(surface(4)).old_side->audit.has_value());
  EXPECT_FALSE(find(surface(4)).new_side->audit.has_value());
}

TEST_F(WorldDiffTest, LandblocksShowWhatTheyGainedLostAndWhichOfTheirSurfacesChanged) {
  const WorldDiff d = diff(2);
  std::map<std::uint16_t, const LandblockDiff*> by_key;
  for (const LandblockDiff& l : d.landblocks) by_key[l.key] = &l;
  // Seven keys over both worlds: 1111, 2222, 3333, 5555, 6666, 7777 and 8888.
  ASSERT_EQ(by_key.size(), 7u);
  EXPECT_EQ(by_key[0x5555]->change, ChangeClass::Unchanged);
  // A removed landblock lists every surface it reached as lost and has no new dominant surface.
  EXPECT_EQ(by_key[0x6666]->change, ChangeClass::Removed);
  EXPECT_EQ(by_key[0x6666]->lost, (std::vector<std::uint32_t>{surface(1), surface(7)}));
  EXPECT_FALSE(by_key[0x6666]->new_dominant.has_value());
  EXPECT_EQ(by_key[0x7777]->change, ChangeClass::Added);
  EXPECT_EQ(by_key[0x7777]->gained, (std::vector<std::uint32_t>{surface(1), surface(7)}));

  const LandblockDiff& first = *by_key[0x1111];
  EXPECT_EQ(first.change, ChangeClass::Changed);
  EXPECT_EQ(first.lost, std::vector<std::uint32_t>{surface(8)});
  EXPECT_TRUE(first.gained.empty());
  // surfaces holds one id list per SurfaceClass, indexed by the class's value.
  EXPECT_EQ(first.surfaces[static_cast<std::size_t>(SurfaceClass::Changed)], std::vector<std::uint32_t>{surface(2)});
  EXPECT_EQ(first.surfaces[static_cast<std::size_t>(SurfaceClass::Repacked)], std::vector<std::uint32_t>{surface(3)});
  EXPECT_TRUE(first.surfaces[static_cast<std::size_t>(SurfaceClass::Removed)].empty());  // it is in `lost`

  // Its cell records are the same, but its model's record is not: discovered again.
  EXPECT_EQ(by_key[0x2222]->gained, std::vector<std::uint32_t>{surface(9)});
  // 8888 likewise gains surface 1 through a model record that differs.
  EXPECT_EQ(by_key[0x8888]->gained, std::vector<std::uint32_t>{surface(1)});
  // Discovered once, yet two of its surfaces changed.
  EXPECT_EQ(by_key[0x3333]->change, ChangeClass::Changed);
  EXPECT_TRUE(by_key[0x3333]->gained.empty() && by_key[0x3333]->lost.empty());
}

TEST_F(WorldDiffTest, OnlyWhatChangedIsDiscoveredAndDecodedTwice) {
  CountingObserver observer;
  diff(2, {}, &observer);
  // 1111 (a cell), 2222 and 8888 (a model) and 7777 (new); 3333 and 5555 are shared.
  EXPECT_EQ(observer.rediscovered, 4u);
  // The surfaces both worlds reach whose decode chain has a file that differs.
  EXPECT_EQ(observer.decoded_twice, 7u);
}

TEST_F(WorldDiffTest, TheAnswerDoesNotDependOnTheThreads) {
  const DiffPaths paths{{"a", "b"}, {"c", "d"}};
  // Fixed paths keep the paths out of the comparison, so only the diff itself is compared between
  // one thread and four.
  const std::string one = serialize_diff_doc(diff(1), paths);
  EXPECT_EQ(serialize_diff_doc(diff(4), paths), one);
  WorldDiffOptions tight;
  tight.pixel_budget = 200;  // three 8 x 8 textures a side
  EXPECT_EQ(serialize_diff_doc(diff(4, tight), paths), serialize_diff_doc(diff(1, tight), paths));
}

// Each side of each surface is what that world's own audit makes of it, the pixel budget
// spent the same way, however small.
TEST_F(WorldDiffTest, EachSideIsWhatItsWorldsAuditSays) {
  // Once with the largest budget and once with 150 pixels, each side is checked against its own
  // world's audit run under the same budget.
  for (const std::uint64_t budget : {kMaxDecodedPixels, std::uint64_t{150}}) {
    WorldDiffOptions options;
    options.pixel_budget = budget;
    const WorldDiff d = diff(3, options);
    for (const bool old_side : {true, false}) {
      OpenWorld& world = old_side ? *old_ : *new_;
      WorldAuditOptions audit_options;
      audit_options.pixel_budget = budget;
      quillfen::testing::ThreadExecutor executor(3);
      // The landblocks present in that world's cell DAT are the ones its audit covers.
      const auto keys = present_keys(world.cell->files());
      const WorldAudit audited = std::move(*audit_world(*world.portal, *world.cell, keys, audit_options, executor));
      std::size_t reached = 0;
      for (const SurfaceDiff& s : d.surfaces) {
        const auto& side = old_side ? s.old_side : s.new_side;
        // No side means the surface is not reached in this world.
        if (!side) continue;
        const auto found = std::find_if(audited.surfaces.begin(), audited.surfaces.end(),
                                        [&s](const AuditedSurface& a) { return a.id == s.id; });
        ASSERT_NE(found, audited.surfaces.end()) << std::hex << s.id;
        EXPECT_EQ(side->audit, found->audit) << std::hex << s.id << " budget " << budget;
        EXPECT_EQ(side->failure, found->failure) << std::hex << s.id << " budget " << budget;
        ++reached;
      }
      // Together with the find above, this makes the diff's sides and that world's audited
      // surfaces one and the same set.
      EXPECT_EQ(reached, audited.surfaces.size());
    }
  }
}

// 0x9999 is in neither world and drops out. The surfaces shrink to those that 1111 and 7777 reach,
// while both file lists keep everything they had: 4 cell changes and 12 portal changes.
TEST_F(WorldDiffTest, TheLandblockListLimitsSurfacesAndLandblocksButNotFiles) {
  WorldDiffOptions options;
  options.landblocks = std::vector<std::uint16_t>{0x1111, 0x7777, 0x9999};
  const WorldDiff d = diff(2, options);
  std::vector<std::uint16_t> keys;
  for (const LandblockDiff& l : d.landblocks) keys.push_back(l.key);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x1111, 0x7777}));
  std::vector<std::uint32_t> ids;
  for (const SurfaceDiff& s : d.surfaces) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{surface(1), surface(2), surface(3), surface(7), surface(8)}));
  EXPECT_EQ(d.cell_files.listed.size(), 4u);
  EXPECT_EQ(d.portal_files.listed.size(), 12u);
}

// Diffed once against the same open world and once against a copy written separately. No change is
// listed, every surface is Unchanged, and nothing is discovered or decoded twice.
TEST(WorldDiffAgainstItself, ListsNothing) {
  quillfen::testing::TempDir dir;
  OpenWorld a(old_world(), dir.path() / "a");
  OpenWorld b(old_world(), dir.path() / "a-again");
  quillfen::testing::ThreadExecutor executor(2);
  for (DiffWorld other : {a.world(), b.world()}) {
    CountingObserver observer;
    const auto d = diff_worlds(a.world(), other, {}, executor, &observer);
    ASSERT_TRUE(d.has_value());
    EXPECT_FALSE(d->any_listed());
    EXPECT_EQ(d->surface_counts().count(SurfaceClass::Unchanged), d->surfaces.size());
    EXPECT_EQ(observer.rediscovered, 0u);
    EXPECT_EQ(observer.decoded_twice, 0u);
  }
}

// The same records with another block size, other files compressed and another order
// of writing: every file lies elsewhere, and nothing differs.
TEST(WorldDiffOfLayouts, DirectoryLayoutBlockSizeAndCompressionDoNotCount) {
  quillfen::testing::TempDir dir;
  OpenWorld a(new_world(), dir.path() / "a");
  // Blocks of 1024 bytes, every second file compressed, and files written in reverse order.
  OpenWorld b(new_world(), dir.path() / "b", {.block_size = 1024, .compress_every = 2, .reverse_order = true});
  // The two portal.dat files must differ in their bytes, or this test would show nothing.
  ASSERT_NE(quillfen::testing::read_file_bytes(dir.path() / "a" / "portal.dat"),
            quillfen::testing::read_file_bytes(dir.path() / "b" / "portal.dat"));
  quillfen::testing::ThreadExecutor executor(2);
  const auto d = diff_worlds(a.world(), b.world(), {}, executor);
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(d->any_listed());
  // Every file of both DATs counts as unchanged.
  EXPECT_EQ(d->portal_files.counts.count(ChangeClass::Unchanged), a.portal->files().size());
  EXPECT_EQ(d->cell_files.counts.count(ChangeClass::Unchanged), a.cell->files().size());
}

TEST(WorldDiffLimits, ADiscoveryBeyondTheLimitsIsAnError) {
  quillfen::testing::TempDir dir;
  OpenWorld a(old_world(), dir.path() / "a");
  OpenWorld b(new_world(), dir.path() / "b");
  quillfen::testing::ThreadExecutor executor(2);
  WorldDiffOptions options;
  // A pair limit of 2 is below what these worlds reach, so the diff returns the TooManyPairs error
  // rather than a result.
  options.limits.max_pairs = 2;
  const auto d = diff_worlds(a.world(), b.world(), options, executor);
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error().kind, WorldAuditError::Kind::TooManyPairs);
}

}  // namespace
}  // namespace quillfen::audit
