// Block chains: the same data split across blocks at every position, chains that end
// early, chains that go on, loop or run off the file, and chains of 4-byte blocks read as
// a directory node, as a file and through get_files' windows.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/internal/block_reader.hpp"
#include "quillfen/dat/internal/database_internals.hpp"
#include "support/dat_image.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::dat {
namespace {

using testing::DatImage;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return out;
}

DatDatabase open_image(const DatImage& image) {
  static int serial = 0;
  static testing::TempDir dir;
  const auto path = dir / ("chain-" + std::to_string(serial++) + ".dat");
  image.write(path);
  auto db = DatDatabase::open(path);
  EXPECT_TRUE(db) << db.error().message();
  return std::move(*db);
}

enum class Layout { Consecutive, Reversed, Scattered };

struct SplitCase {
  std::uint32_t block_size;
  Layout layout;
};

class ChainSplitTest : public ::testing::TestWithParam<SplitCase> {};

// Every size from 1 to three blocks and a bit, so the data ends at every position of a block.
TEST_P(ChainSplitTest, ReassemblesTheDataWhateverTheSplit) {
  const auto [block, layout] = GetParam();
  const std::uint32_t payload = block - 4;
  for (std::uint32_t size = 1; size <= 3 * payload + 2; ++size) {
    DatImage image(block);
    const std::uint32_t count = (size + payload - 1) / payload;
    std::vector<std::uint32_t> blocks(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t slot = layout == Layout::Consecutive ? i
                                 : layout == Layout::Reversed  ? count - 1 - i
                                                               : (i * 5) % 11 + 2 * (i / 11) * 11;
      blocks[i] = 4096 + slot * block;
    }
    const Bytes data = pattern(size);
    image.put_chain(blocks, data);
    image.reserve_file(4096 + 64 * block);
    const DatDatabase db = open_image(image);
    const auto read = DatDatabaseInternals::read_file_data(db, blocks[0], size);
    ASSERT_TRUE(read) << "size " << size << ": " << read.error().message();
    ASSERT_EQ(*read, data) << "size " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChainSplitTest,
                         ::testing::Values(SplitCase{5, Layout::Consecutive}, SplitCase{8, Layout::Reversed},
                                           SplitCase{16, Layout::Consecutive}, SplitCase{16, Layout::Scattered},
                                           SplitCase{64, Layout::Reversed}, SplitCase{256, Layout::Consecutive}));

TEST(BlockChainTest, SizeZeroReadsNothing) {
  DatImage image(1024);
  const DatDatabase db = open_image(image);
  const auto read = DatDatabaseInternals::read_file_data(db, 0xFFFFFFF0, 0);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
}

TEST(BlockChainTest, SecondBlockGivesTheRestWhetherOrNotItLinksOn) {
  for (const std::uint32_t second_link : {0u, 0x7FFFFFF0u}) {
    DatImage image(1024);
    const Bytes data = pattern(2000);
    const std::uint32_t blocks[] = {1024, 3072};
    image.put_chain(blocks, data);
    image.put_u32(3072, second_link);  // a chain that goes on is not followed
    const DatDatabase db = open_image(image);
    EXPECT_EQ(*DatDatabaseInternals::read_file_data(db, 1024, 2000), data) << second_link;
  }
}

TEST(BlockChainTest, LastBlockSuppliesEverythingContiguously) {
  DatImage image(64);
  const Bytes data = pattern(500);
  const std::uint32_t blocks[] = {1024};
  image.put_chain(blocks, data);  // link 0, then 500 bytes straight through later "blocks"
  const DatDatabase db = open_image(image);
  EXPECT_EQ(*DatDatabaseInternals::read_file_data(db, 1024, 500), data);
}

TEST(BlockChainTest, ChainEndingEarlyInsideAConsecutiveRunReadsOnContiguously) {
  DatImage image(16);
  const Bytes data = pattern(100);
  // Three linked blocks, then the third is the last and holds 76 bytes straight on.
  const std::uint32_t blocks[] = {1024, 1040, 1056};
  image.put_chain(blocks, data);
  image.reserve_file(4096);
  const DatDatabase db = open_image(image);
  EXPECT_EQ(*DatDatabaseInternals::read_file_data(db, 1024, 100), data);
}

TEST(BlockChainTest, ChainRunningOffTheFileIsAnIoError) {
  DatImage image(64);
  const std::uint32_t blocks[] = {1024, 1088};
  image.put_chain(blocks, pattern(80));
  image.put_u32(1088, 0x00100000);  // links far past the end
  const DatDatabase db = open_image(image);
  const auto read = DatDatabaseInternals::read_file_data(db, 1024, 200);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "IO error: failed to fill whole buffer");
}

TEST(BlockChainTest, LoopWithDataRepeatsItUntilTheSizeIsIn) {
  DatImage image(8);
  image.put_u32(1024, 1024);  // links to itself
  image.put_bytes(1028, Bytes{1, 2, 3, 4});
  image.reserve_file(2048);
  const DatDatabase db = open_image(image);
  EXPECT_EQ(*DatDatabaseInternals::read_file_data(db, 1024, 12), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(BlockChainTest, LoopThatCarriesNoDataIsCutOff) {
  DatImage image(4);  // blocks with a link and no payload
  image.put_u32(1024, 1028);
  image.put_u32(1028, 1024);
  image.reserve_file(4096);
  const DatDatabase db = open_image(image);
  const auto read = DatDatabaseInternals::read_file_data(db, 1024, 16);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().get_if<dat_error::Corruption>(), nullptr) << read.error().debug();
}

// ---- chains of 4-byte blocks, which carry no payload ----
//
// Every block before the last is only a link; the last (link 0) supplies every byte,
// contiguously. Such a chain is followed to its last block however long it is; one that
// loops never gets there and is Corruption, found within a few turns of the loop.

enum class Order { Ascending, LastBlockFirst, Scattered };

struct LinkOnlyCase {
  const char* name;
  std::uint32_t links;  // blocks before the last, or in all when the chain loops
  Order order = Order::Ascending;
  std::optional<std::uint32_t> loops_to = std::nullopt;  // the block the final link returns to, by index
  std::uint32_t file_length = 16384;
  bool too_long = false;  // a loop so long that the block bound ends it before it is seen
};

void PrintTo(const LinkOnlyCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t kRootNode = 1024;  // a last block holding the root, up to 2744
constexpr std::uint32_t kBefore = 2800;    // a small file just before the chain
constexpr std::uint32_t kChainBase = 3072;
constexpr std::uint32_t kFileSize = 100;
const Bytes kSmall = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58};

struct PlacedChain {
  std::uint32_t first = 0;
  std::uint32_t end = 0;  // past its last byte, rounded up to a block
};

// Writes the chain of `c` from kChainBase, its last block (if any) followed by `data`.
PlacedChain place_link_only_chain(DatImage& image, const LinkOnlyCase& c, std::span<const std::uint8_t> data) {
  const std::uint32_t n = c.links;
  std::vector<std::uint32_t> blocks(n);
  std::uint32_t last = kChainBase + 4 * n;
  std::uint32_t end = last + (c.loops_to ? 0 : 4 + static_cast<std::uint32_t>(data.size()));
  for (std::uint32_t i = 0; i < n; ++i) {
    switch (c.order) {
      case Order::Ascending:
        blocks[i] = kChainBase + 4 * i;
        break;
      case Order::Scattered:  // n is not a multiple of 3, so every slot is taken once
        blocks[i] = kChainBase + 4 * ((i * 3) % n);
        break;
      case Order::LastBlockFirst: {
        last = kChainBase;
        const std::uint32_t after_data = (kChainBase + 4 + static_cast<std::uint32_t>(data.size()) + 3) / 4 * 4;
        blocks[i] = after_data + 4 * (n - 1 - i);
        end = after_data + 4 * n;
        break;
      }
    }
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i) image.put_u32(blocks[i], blocks[i + 1]);
  if (c.loops_to) {
    image.put_u32(blocks[n - 1], blocks[*c.loops_to]);
  } else {
    if (n > 0) image.put_u32(blocks[n - 1], last);
    image.put_u32(last, 0);
    image.put_bytes(last + 4, data);
  }
  image.reserve_file(c.file_length);
  return {n > 0 ? blocks[0] : last, (end + 3) / 4 * 4};
}

std::string loop_message(const LinkOnlyCase& c, std::uint32_t first) {
  return fmt::format("Corruption detected: block chain through 0x{:08X} has more than {} blocks, more than the file "
                     "can hold",
                     first, c.file_length / 4 + 1);
}

// A loop ends with the bound's report, and says where it came back unless the bound
// ended the walk first.
void expect_loop_error(const LinkOnlyCase& c, std::uint32_t first, const DatError& error) {
  const std::string message = error.message();
  if (c.too_long) {
    EXPECT_EQ(message, loop_message(c, first));
  } else {
    EXPECT_TRUE(message.starts_with(loop_message(c, first) + ": it comes back to block 0x")) << message;
  }
}

std::string describe(const DatDatabase::FileResult& result) {
  if (!result) return "error: " + result.error().message();
  return "bytes: " + std::string(result->begin(), result->end());
}

// Three files side by side: kSmall before the chain, the chain, kSmall after it.
struct FilesAroundAChain {
  DatImage image{4};
  PlacedChain chain;
  std::uint32_t after = 0;
};

FilesAroundAChain files_around(const LinkOnlyCase& c) {
  FilesAroundAChain f;
  f.chain = place_link_only_chain(f.image, c, pattern(kFileSize));
  f.after = f.chain.end;
  for (const std::uint32_t at : {kBefore, f.after}) {
    f.image.put_u32(at, 0);
    f.image.put_bytes(at + 4, kSmall);
  }
  const auto small = static_cast<std::uint32_t>(kSmall.size());
  const std::vector<DatFileEntry> entries = {testing::entry(1, kBefore, small), testing::entry(2, f.chain.first, kFileSize),
                                             testing::entry(3, f.after, small)};
  const std::uint32_t root[] = {kRootNode};
  f.image.put_chain(root, testing::node_bytes({}, entries));
  f.image.header.root_offset = kRootNode;
  f.image.reserve_file(c.file_length);
  return f;
}

DatDatabase open_with_budget(const DatImage& image, std::uint64_t budget) {
  static int serial = 0;
  static testing::TempDir dir;
  const auto path = dir / ("link-only-" + std::to_string(serial++) + ".dat");
  image.write(path);
  auto db = DatDatabase::open(path, {.work_budget = budget});
  EXPECT_TRUE(db) << db.error().message();
  return std::move(*db);
}

class LinkOnlyChainTest : public ::testing::TestWithParam<LinkOnlyCase> {};

TEST_P(LinkOnlyChainTest, AsADirectoryNode) {
  const LinkOnlyCase& c = GetParam();
  DatImage image(4);
  image.put_u32(kRootNode, 0);  // the one file the node lists
  image.put_bytes(kRootNode + 4, kSmall);
  const std::vector<DatFileEntry> listed = {testing::entry(0x77, kRootNode, static_cast<std::uint32_t>(kSmall.size()))};
  const auto node = testing::node_bytes({}, listed);
  const PlacedChain chain = place_link_only_chain(image, c, node);
  image.header.root_offset = chain.first;
  static testing::TempDir dir;
  const auto path = dir / (std::string(c.name) + ".dat");
  image.write(path);
  const auto db = DatDatabase::open(path);
  if (c.loops_to) {
    ASSERT_FALSE(db);
    expect_loop_error(c, chain.first, db.error());
    return;
  }
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(db->files().size(), 1u);
  EXPECT_EQ(*db->get_file(0x77), kSmall);
}

TEST_P(LinkOnlyChainTest, AsAFile) {
  const LinkOnlyCase& c = GetParam();
  const FilesAroundAChain f = files_around(c);
  const DatDatabase db = open_with_budget(f.image, 1 << 20);
  const auto read = db.get_file(2);
  if (c.loops_to) {
    ASSERT_FALSE(read);
    expect_loop_error(c, f.chain.first, read.error());
    // Each block passed costs its link word: a loop is given up within a few turns of it.
    EXPECT_LE(db.work_budget().spent(), kFileSize + 4 * 4 * std::uint64_t{c.links});
    return;
  }
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, pattern(kFileSize));
  // Each link word is read once.
  EXPECT_EQ(db.work_budget().spent(), kFileSize + 4 * std::uint64_t{c.links});
}

// get_files serves the chain from the window it reads for the three files, when the
// chain lies whole in it, and gives get_file's results and budget, also when the budget
// runs out among the chain's link words.
TEST_P(LinkOnlyChainTest, ThroughGetFilesWindows) {
  const LinkOnlyCase& c = GetParam();
  const FilesAroundAChain f = files_around(c);
  const std::uint64_t all = 2 * kSmall.size() + kFileSize + 4 * 4 * std::uint64_t{c.links};
  const std::uint64_t runs_out = kSmall.size() + kFileSize + 4 * (c.links / 2) + 2;
  for (const std::uint64_t budget : {all, runs_out}) {
    SCOPED_TRACE(budget);
    const DatDatabase one_by_one = open_with_budget(f.image, budget);
    std::vector<std::string> expected;
    for (const DatFileEntry& e : one_by_one.files()) expected.push_back(describe(one_by_one.get_file(e.id)));
    const DatDatabase together = open_with_budget(f.image, budget);
    std::vector<std::string> got;
    together.get_files(together.files().entries(),
                       [&](const DatFileEntry&, DatDatabase::FileResult&& result) { got.push_back(describe(result)); });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(together.work_budget().spent(), one_by_one.work_budget().spent());
    EXPECT_EQ(together.work_budget().refused(), one_by_one.work_budget().refused());
  }

  testing::TempDir dir;
  f.image.write(dir / "window.dat");
  auto reader = BlockReader::open(dir / "window.dat");
  ASSERT_TRUE(reader);
  reader->set_block_size(4);
  Bytes window(f.after + 4 + kSmall.size() - kBefore);
  ASSERT_TRUE(reader->read_exact_at(kBefore, window));
  Bytes from_window(kFileSize);
  const auto served = reader->read_chain_from(window, kBefore, f.chain.first, from_window);
  if (c.loops_to) {
    EXPECT_FALSE(served);  // left to read_chain, which reports it
    return;
  }
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, c.links);
  EXPECT_EQ(from_window, pattern(kFileSize));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LinkOnlyChainTest,
    ::testing::Values(LinkOnlyCase{.name = "LastBlockAlone", .links = 0},
                      LinkOnlyCase{.name = "OneLinkFirst", .links = 1},
                      LinkOnlyCase{.name = "TwoLinksFirst", .links = 2},
                      LinkOnlyCase{.name = "ThreeLinksFirst", .links = 3},
                      LinkOnlyCase{.name = "ManyLinksFirst", .links = 500},
                      LinkOnlyCase{.name = "ScatteredLinks", .links = 8, .order = Order::Scattered},
                      LinkOnlyCase{.name = "LastBlockBeforeTheFirst", .links = 3, .order = Order::LastBlockFirst},
                      LinkOnlyCase{.name = "SelfLink", .links = 1, .loops_to = 0},
                      LinkOnlyCase{.name = "LoopOfFour", .links = 4, .loops_to = 0},
                      LinkOnlyCase{.name = "LoopAfterFiveBlocks", .links = 8, .loops_to = 5},
                      LinkOnlyCase{.name = "ScatteredLoopAfterSixtyBlocks", .links = 100, .order = Order::Scattered,
                                   .loops_to = 60},
                      // 1025 blocks in a loop: Brent's method sees it after 3072 steps, the
                      // bound of 8192 / 4 + 1 blocks ends the walk first.
                      LinkOnlyCase{.name = "LongerThanTheFileHolds", .links = 1025, .loops_to = 0, .file_length = 8192,
                                   .too_long = true}),
    [](const auto& test) { return std::string(test.param.name); });

// The link words of blocks without payload are paid for as they are read, so files that
// share one long chain of them cannot multiply its cost past the work budget.
TEST(LinkOnlyChainBudgetTest, EachBlockBeforeTheLastTakesItsLinkWord) {
  const FilesAroundAChain f = files_around(LinkOnlyCase{.name = "ThreeLinksFirst", .links = 3});
  const DatDatabase db = open_with_budget(f.image, kFileSize + 4 * 3 - 1);
  const auto read = db.get_file(2);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "Other error: work budget spent: block chain through 0x00000C00 links on from block 0x00000C08, which "
            "carries no payload, and 3 of 111 bytes are left");
  EXPECT_EQ(db.work_budget().spent(), kFileSize + 4 * 2);
  EXPECT_TRUE(db.work_budget().refused());
  // Outside the budget the same chain reads in full.
  EXPECT_EQ(*DatDatabaseInternals::read_file_data(db, f.chain.first, kFileSize), pattern(kFileSize));
}

}  // namespace
}  // namespace quillfen::dat
