// The file level of a diff: contents alone decide, whatever the layout; unreadable files
// compare by their errors; thousands of files across the slices give what comparing them
// one by one gives, whatever the threads.
#include "quillfen/audit/file_diff.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "quillfen/dat/write/lrs_compress.hpp"
#include "support/dat_image.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

using Bytes = std::vector<std::uint8_t>;
using quillfen::testing::DatImage;
using quillfen::testing::entry;

constexpr std::uint32_t kBlock = 64;
constexpr std::uint32_t kRoot = 1024;

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return out;
}

// A DAT of hand-laid chains: `files` maps an id to its chain (blocks, data, flags); ids
// with an empty block list get an entry that points past the end of the file.
struct Chain {
  std::vector<std::uint32_t> blocks;
  Bytes data;
  std::uint32_t flags = 0;
};

dat::DatDatabase hand_laid(const std::map<std::uint32_t, Chain>& files, const std::filesystem::path& path) {
  DatImage image(kBlock);
  std::vector<dat::DatFileEntry> entries;
  for (const auto& [id, chain] : files) {
    if (chain.blocks.empty()) {
      entries.push_back(entry(id, 0x7FFFF000, 100));
      continue;
    }
    image.put_chain(chain.blocks, chain.data);
    entries.push_back(entry(id, chain.blocks.front(), static_cast<std::uint32_t>(chain.data.size()), chain.flags));
  }
  image.header.root_offset = kRoot;
  const std::uint32_t root[] = {kRoot};
  image.put_chain(root, quillfen::testing::node_bytes({}, entries));
  image.reserve_file(16384);
  image.write(path);
  auto db = dat::DatDatabase::open(path);
  EXPECT_TRUE(db) << db.error().message();
  return std::move(*db);
}

TEST(FileDiffTest, ContentsDecideNotWhereOrHowTheyAreStored) {
  quillfen::testing::TempDir dir;
  const Bytes same = pattern(150, 1);
  const Bytes repeated(300, 0x41);
  const dat::DatDatabase old_dat = hand_laid(
      {
          {0x10, {{4096, 4160, 4224}, same}},                                  // unchanged, moved
          {0x20, {{4288}, dat::write::compress_lrs(repeated), 1}},             // compressed, then not
          {0x30, {{}, {}}},                                                    // unreadable on both sides
          {0x40, {{}, {}}},                                                    // unreadable, then fine
          {0x50, {{4352}, pattern(20, 5)}},                                    // changed
          {0x60, {{4416}, pattern(30, 6)}},                                    // removed
      },
      dir / "old.dat");
  const dat::DatDatabase new_dat = hand_laid(
      {
          {0x10, {{8192, 6144, 7168}, same}},
          {0x20, {{5120, 5184, 5248, 5312, 5376, 5440}, repeated}},
          {0x30, {{}, {}}},
          {0x40, {{4480}, pattern(40, 4)}},
          {0x50, {{4352}, pattern(21, 5)}},
          {0x70, {{4544}, pattern(10, 7)}},                                    // added
      },
      dir / "new.dat");
  SerialExecutor serial;
  const FileDiff diff = diff_files(old_dat, new_dat, dat::DatKind::Portal, serial);
  const std::vector<FileChange> expected = {
      {0x40, ChangeClass::Changed, std::nullopt, 40},
      {0x50, ChangeClass::Changed, 20, 21},
      {0x60, ChangeClass::Removed, 30, std::nullopt},
      {0x70, ChangeClass::Added, std::nullopt, 10},
  };
  EXPECT_EQ(diff.listed, expected);
  EXPECT_EQ(diff.counts.count(ChangeClass::Unchanged), 3u);
  EXPECT_TRUE(diff.differs(0x40));
  EXPECT_FALSE(diff.differs(0x20));
  EXPECT_FALSE(diff.differs(0x99));  // in neither DAT
  EXPECT_TRUE(diff.differs_in(0x41, 0x60));
  EXPECT_FALSE(diff.differs_in(0x71, 0xFFFFFFFF));
  // Every id here is of no known type: one total for "unknown-00", with the unreadable
  // side counted as no bytes.
  ASSERT_EQ(diff.by_type.size(), 1u);
  EXPECT_EQ(diff.by_type[0].type, "unknown-00");
  EXPECT_EQ(diff.by_type[0].size_change, 40 + 1 - 30 + 10);
}

// Ten thousand files, a few of them edited, compared across many slices.
TEST(FileDiffTest, ManySlicesGiveWhatComparingFileByFileGives) {
  quillfen::testing::TempDir dir;
  quillfen::testing::DatPair old_pair;
  quillfen::testing::DatPair new_pair;
  std::map<std::uint32_t, ChangeClass> expected;
  for (std::uint32_t n = 0; n < 10000; ++n) {
    const std::uint32_t id = 0x06000000 + n * 3;
    // Sizes that put a few large files among the small ones, past the slices' byte bound.
    const Bytes data = pattern(n % 2000 == 0 ? std::size_t{2} << 20 : 16 + n % 50, static_cast<std::uint8_t>(n));
    old_pair.portal_raw(id, data);
    if (n % 11 == 0) {
      expected[id] = ChangeClass::Removed;
      continue;
    }
    Bytes edited = data;
    if (n % 7 == 0) {
      edited[edited.size() / 2] ^= 1;
      expected[id] = ChangeClass::Changed;
    }
    new_pair.portal_raw(id, edited);
    if (n % 13 == 0) {
      new_pair.portal_raw(id + 1, pattern(8, 1));
      expected[id + 1] = ChangeClass::Added;
    }
  }
  old_pair.write(dir / "old.dat", dir / "old-cell.dat", {.block_size = 256, .compress_every = 5});
  new_pair.write(dir / "new.dat", dir / "new-cell.dat", {.block_size = 1024, .compress_every = 3});
  const auto old_dat = dat::DatDatabase::open(dir / "old.dat");
  const auto new_dat = dat::DatDatabase::open(dir / "new.dat");
  ASSERT_TRUE(old_dat && new_dat);

  SerialExecutor serial;
  const FileDiff one = diff_files(*old_dat, *new_dat, dat::DatKind::Portal, serial);
  std::map<std::uint32_t, ChangeClass> got;
  for (const FileChange& change : one.listed) got[change.id] = change.change;
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(std::is_sorted(one.listed.begin(), one.listed.end(),
                             [](const FileChange& a, const FileChange& b) { return a.id < b.id; }));
  EXPECT_EQ(one.counts.total(), old_dat->files().size() + one.counts.count(ChangeClass::Added));

  testing::ThreadExecutor threads(3);
  EXPECT_EQ(diff_files(*old_dat, *new_dat, dat::DatKind::Portal, threads), one);
}

}  // namespace
}  // namespace quillfen::audit
