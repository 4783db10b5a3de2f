// Opening DAT files built by hand: the header, the directory walk and file lookup.
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/internal/dat_layout.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "quillfen/dat/write/lrs_compress.hpp"
#include "support/dat_image.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::dat {
namespace {

using testing::DatImage;
using testing::entry;
using testing::node_bytes;
using testing::TempDir;

// Block size large enough that every node fits one block.
constexpr std::uint32_t kBlock = 2048;

// Writes the image to a new file in one directory that every call shares. A counter numbers the
// files so no two calls reuse a name. It then opens that path with the default options and hands
// the result, error or not, back to the test.
std::expected<DatDatabase, DatError> open_image(const DatImage& image) {
  static int serial = 0;
  static TempDir dir;
  const auto path = dir / ("image-" + std::to_string(serial++) + ".dat");
  image.write(path);
  return DatDatabase::open(path);
}

// Lists ids in the order files() iterates them. The tests expect ascending ids whatever order the
// directory stored them in: entries 9, 3, 9, 1 come back as 1, 3, 9.
std::vector<std::uint32_t> ids(const DatDatabase& db) {
  std::vector<std::uint32_t> out;
  for (const auto& e : db.files()) out.push_back(e.id);
  return out;
}

// Stores the node as a chain of one block at offset. When count is given it is written as the
// node's entry count in place of entries.size(), so a node can claim more entries than it carries.
void put_node(DatImage& image, std::uint32_t offset, std::vector<std::uint32_t> branches,
              std::vector<DatFileEntry> entries, std::optional<std::uint32_t> count = std::nullopt) {
  const std::uint32_t chain[] = {offset};
  image.put_chain(chain, node_bytes(branches, entries, count));
}

// Returns the text of the outermost frame of a BinRead error. Any other error kind, or an empty
// frame list, gives "", so the comparison fails with a readable diff instead of dereferencing
// null.
std::string first_frame(const DatError& error) {
  const auto* bin = error.get_if<dat_error::BinRead>();
  if (bin == nullptr || bin->error.frames().empty()) return "";
  return bin->error.frames()[0].text;
}

TEST(DatHeaderTest, AnyMagicAndVersionsOpenWithAnEmptyDirectory) {
  DatImage image(kBlock);
  // These header fields are not checked on open: any magic, engine version and version string are
  // accepted and read back as written.
  image.header.magic = 0xDEADBEEF;
  image.header.engine_version = 77;
  image.header.version_string = {'x', 'y'};
  const auto bytes = image.bytes();
  // An image with nothing but its header is 400 bytes, the full header length that the
  // short-header cases below count against.
  ASSERT_EQ(bytes.size(), 400u);
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  // With no node written, the directory comes out empty.
  EXPECT_EQ(db->files().size(), 0u);
  EXPECT_EQ(db->header().magic, 0xDEADBEEFu);
  EXPECT_EQ(db->header().version_string[1], 'y');
}

struct ShortHeaderCase {
  std::size_t file_size;
  std::string frame;
};

class ShortHeaderTest : public ::testing::TestWithParam<ShortHeaderCase> {};

TEST_P(ShortHeaderTest, ReportsTheFirstFieldThatFailsToRead) {
  TempDir dir;
  // A zero-filled file of the case's length. Zero bytes are enough, because the failure comes from
  // running out of data, not from any value.
  std::vector<std::uint8_t> bytes(GetParam().file_size, 0);
  testing::write_file_bytes(dir / "short.dat", bytes);
  auto db = DatDatabase::open(dir / "short.dat");
  ASSERT_FALSE(db);
  ASSERT_NE(db.error().get_if<dat_error::BinRead>(), nullptr) << db.error().debug();
  // The first frame names the header field whose read ran past the end of the file.
  EXPECT_EQ(first_frame(db.error()), GetParam().frame);
  // Every truncation reports the same cause, whichever field it hits.
  EXPECT_EQ(db.error().get_if<dat_error::BinRead>()->error.cause_message(), "failed to fill whole buffer");
}

// Sizes 0 and 320 both stop at 'magic'. Size 399 is one byte short of the 400-byte header and
// stops at its last field, 'version_minor'.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortHeaderTest,
                         ::testing::Values(ShortHeaderCase{0, "While parsing field 'magic' in DatHeader"},
                                           ShortHeaderCase{320, "While parsing field 'magic' in DatHeader"},
                                           ShortHeaderCase{325, "While parsing field 'block_size' in DatHeader"},
                                           ShortHeaderCase{380, "While parsing field 'version_string' in DatHeader"},
                                           ShortHeaderCase{399, "While parsing field 'version_minor' in DatHeader"}));

TEST(DatDatabaseTest, MissingPathIsAPathError) {
  // A directory that does not exist makes the open fail before any read, as a PathError.
  auto db = DatDatabase::open("/nonexistent/dir/client_portal.dat");
  ASSERT_FALSE(db);
  ASSERT_NE(db.error().get_if<dat_error::PathError>(), nullptr);
  // The message carries the path and the strerror text, and causes() holds just that text.
  EXPECT_EQ(db.error().message(),
            std::string("Failed to open file at /nonexistent/dir/client_portal.dat: ") + std::strerror(ENOENT));
  EXPECT_EQ(db.error().causes(), std::vector<std::string>{std::strerror(ENOENT)});
}

TEST(DatDatabaseTest, FifoFailsInsteadOfWaitingForAWriter) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
  // If opening a FIFO with no writer waited for one, this test would hang. Instead the open fails,
  // and the failure is reported as BinRead.
  auto db = DatDatabase::open(dir / "pipe.dat");
  ASSERT_FALSE(db);
  EXPECT_NE(db.error().get_if<dat_error::BinRead>(), nullptr) << db.error().debug();
}

TEST(DirectoryTest, LeafRootIgnoresItsLaterBranches) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // A zero first branch makes the node a leaf, so the 4096 branch is never followed and entry 9
  // never appears.
  put_node(image, 2048, {0, 4096}, {entry(1, 0, 0), entry(2, 0, 0)});
  put_node(image, 4096, {}, {entry(9, 0, 0)});
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(ids(*db), (std::vector<std::uint32_t>{1, 2}));
}

TEST(DirectoryTest, VisitsEntryCountPlusOneBranches) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // With two entries the walk follows only branches 0 to 2. Entries lie between the children, so
  // the ids come out 10, 20, 30, 40, 50.
  put_node(image, 2048, {4096, 6144, 8192, 10240}, {entry(20, 0, 0), entry(40, 0, 0)});
  put_node(image, 4096, {}, {entry(10, 0, 0)});
  put_node(image, 6144, {}, {entry(30, 0, 0)});
  put_node(image, 8192, {}, {entry(50, 0, 0)});
  put_node(image, 10240, {}, {entry(60, 0, 0)});  // slot 3: beyond count + 1
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(ids(*db), (std::vector<std::uint32_t>{10, 20, 30, 40, 50}));
}

TEST(DirectoryTest, RootWithNoEntriesVisitsOnlyItsFirstBranch) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // Zero entries means count + 1 = 1 branch, so 6144 and id 6 are never visited.
  put_node(image, 2048, {4096, 6144}, {});
  put_node(image, 4096, {}, {entry(5, 0, 0)});
  put_node(image, 6144, {}, {entry(6, 0, 0)});
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(ids(*db), std::vector<std::uint32_t>{5});
}

TEST(DirectoryTest, LaterDuplicatesInPreOrderWin) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // Pre-order: root (7 -> size 1), child A (7 -> size 2, 3), child B (7 -> size 3).
  put_node(image, 2048, {4096, 6144}, {entry(7, 0, 1)});
  put_node(image, 4096, {}, {entry(3, 0, 0), entry(7, 0, 2)});
  put_node(image, 6144, {}, {entry(7, 0, 3), entry(8, 0, 0)});
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  // Id 7 appears once in the index, and its size is the one inserted last in pre-order: child B's
  // 3.
  EXPECT_EQ(ids(*db), (std::vector<std::uint32_t>{3, 7, 8}));
  EXPECT_EQ(db->files().find(7)->size, 3u);
}

TEST(DirectoryTest, KeysOutOfOrderStillIndexWithTheLastInsertionWinning) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // Keys need no order inside a node. Id 9 is stored twice, and the second copy (size 3) replaces
  // the first.
  put_node(image, 2048, {}, {entry(9, 0, 1), entry(3, 0, 2), entry(9, 0, 3), entry(1, 0, 4)});
  auto db = open_image(image);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(ids(*db), (std::vector<std::uint32_t>{1, 3, 9}));
  EXPECT_EQ(db->files().find(9)->size, 3u);
}

TEST(DirectoryTest, MoreThan61EntriesFailsAtTheFirstMissingEntry) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // One entry is written but the count says 62. Reading the 62nd entry goes past the space a node
  // holds, and the error names that entry's bit_flags field.
  put_node(image, 2048, {}, {entry(1, 0, 0)}, 62);
  auto db = open_image(image);
  ASSERT_FALSE(db);
  EXPECT_EQ(first_frame(db.error()), "While parsing field 'bit_flags' in DatFileEntry");
}

TEST(DirectoryTest, NodePastTheEndOfTheFileIsAnIoError) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  // Only 100 bytes exist at the root offset, fewer than a node needs.
  image.put_bytes(2048, std::vector<std::uint8_t>(100, 0));
  auto db = open_image(image);
  ASSERT_FALSE(db);
  // A node that cannot be read whole is an Io error, not a BinRead one.
  ASSERT_NE(db.error().get_if<dat_error::Io>(), nullptr) << db.error().debug();
  EXPECT_EQ(db.error().message(), "IO error: failed to fill whole buffer");
}

// A file of one node whose branch points past its end: the node count bound (one node
// here) must not hide the read error of the node that is not there.
TEST(DirectoryTest, BranchPastTheEndOfAOneNodeFileIsAnIoError) {
  DatImage image(kBlock);
  image.header.root_offset = 400;
  // 0x00100000 lies far beyond the end of this image.
  put_node(image, 400, {0x00100000}, {});
  // Keeps the file shorter than two nodes, so the node count bound alone would allow just one node
  // here.
  ASSERT_LT(image.bytes().size(), 2 * kNodeSize);
  auto db = open_image(image);
  ASSERT_FALSE(db);
  ASSERT_NE(db.error().get_if<dat_error::Io>(), nullptr) << db.error().debug();
  EXPECT_EQ(db.error().message(), "IO error: failed to fill whole buffer");
}

// root_branch is the first branch of the root at 2048, and child_branch is the first branch of the
// node at 4096.
struct LoopCase {
  const char* name;
  std::uint32_t root_branch;
  std::uint32_t child_branch;
};

class DirectoryLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(DirectoryLoopTest, BranchesThatLoopAreCorruption) {
  DatImage image(kBlock);
  image.header.root_offset = 2048;
  put_node(image, 2048, {GetParam().root_branch}, {});
  put_node(image, 4096, {GetParam().child_branch}, {});
  // Padding the file to 64 blocks puts both nodes well inside it, so what the walk meets is the
  // loop and not a short read.
  image.reserve_file(64 * kBlock);
  auto db = open_image(image);
  ASSERT_FALSE(db);
  // Only the error kind is checked: each loop shape must end as Corruption rather than repeat
  // without end.
  ASSERT_NE(db.error().get_if<dat_error::Corruption>(), nullptr) << db.error().debug();
}

// RootToItself never reaches 4096, so its child branch of 0 goes unused. ChildToRoot goes from
// 2048 to 4096 and back. ChildToItself loops at 4096.
INSTANTIATE_TEST_SUITE_P(Shapes, DirectoryLoopTest,
                         ::testing::Values(LoopCase{"RootToItself", 2048, 0}, LoopCase{"ChildToRoot", 4096, 2048},
                                           LoopCase{"ChildToItself", 4096, 4096}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DirectoryTest, TreesDeeperThanTheLimitAreCorruption) {
  // kMaxDirectoryDepth + 1 levels is the deepest tree that opens; one level more is refused.
  for (const std::size_t levels : {kMaxDirectoryDepth + 1, kMaxDirectoryDepth + 2}) {
    DatImage image(kBlock);
    image.header.root_offset = 2048;
    for (std::size_t i = 0; i < levels; ++i) {
      // Node i sits at 2048·(i + 1), one block after the previous node, and branches to the next.
      // The last node has a zero branch, which ends the chain.
      const auto offset = static_cast<std::uint32_t>(2048 * (i + 1));
      const bool last = i + 1 == levels;
      put_node(image, offset, {last ? 0 : offset + 2048}, {entry(static_cast<std::uint32_t>(i + 1), 0, 0)});
    }
    auto db = open_image(image);
    if (levels == kMaxDirectoryDepth + 1) {
      ASSERT_TRUE(db) << db.error().message();
      // Each level carries one distinct id, 1 to levels, so the index holds one entry per node.
      EXPECT_EQ(db->files().size(), levels);
    } else {
      ASSERT_FALSE(db);
      EXPECT_NE(db.error().get_if<dat_error::Corruption>(), nullptr);
    }
  }
}

// Overlapping nodes are distinct offsets, so only the file length bounds how many a
// directory can name: length / 1716 nodes open, one more is corruption.
TEST(DirectoryTest, NoMoreNodesThanTheFileLengthHolds) {
  constexpr std::uint32_t kNodes = 10;
  for (const std::uint32_t children : {kNodes - 1, kNodes}) {
    DatImage image(kBlock);
    image.header.root_offset = 2048;
    std::vector<std::uint32_t> branches;
    std::vector<DatFileEntry> entries;
    for (std::uint32_t i = 0; i < children; ++i) {
      branches.push_back(8192 + 8 * i);  // empty leaves in zero bytes, 8 bytes apart
      entries.push_back(entry(i + 1, 0, 0));
    }
    // The root lists one entry per child, so count + 1 branch slots are walked.
    put_node(image, 2048, branches, entries);
    // kNodeSize · 10 = 17160 bytes, which is room for 10 nodes under the length bound.
    image.reserve_file(kNodeSize * kNodes);
    auto db = open_image(image);
    // The root plus 9 children is 10 nodes and opens; the root plus 10 children is 11 nodes and
    // fails.
    if (children + 1 == kNodes) {
      ASSERT_TRUE(db) << db.error().message();
      EXPECT_EQ(db->files().size(), children);
    } else {
      ASSERT_FALSE(db);
      EXPECT_NE(db.error().get_if<dat_error::Corruption>(), nullptr) << db.error().debug();
    }
  }
}

// With 4-byte blocks each node's chain may pass any number of link-only blocks, each
// bounded by the file on its own; nodes whose chains share one long run of them must not
// multiply it. Here each child passes its own block and 1500 shared ones: two children
// (3002 blocks) open, three (4503) pass more blocks than the 16384-byte file holds.
TEST(DirectoryTest, NodeChainsSharingLinkOnlyBlocksPassNoMoreThanTheFileHolds) {
  constexpr std::uint32_t kLength = 16384;
  constexpr std::uint32_t kShared = 8000;
  constexpr std::uint32_t kSharedLinks = 1500;
  constexpr std::uint32_t kChildren = 4000;
  for (const std::uint32_t children : {2u, 3u}) {
    // In a 4-byte image, a block holds nothing but its link word.
    DatImage image(4);
    // 1500 blocks at kShared, each linking to the next, form the shared run of link-only blocks.
    for (std::uint32_t i = 0; i < kSharedLinks; ++i) image.put_u32(kShared + 4 * i, kShared + 4 * (i + 1));
    // The leaf follows the run: a zero link, then the node bytes carrying id 0x50.
    const std::uint32_t leaf = kShared + 4 * kSharedLinks;
    image.put_u32(leaf, 0);
    image.put_bytes(leaf + 4, node_bytes({}, std::vector{entry(0x50, 0, 0)}));
    std::vector<std::uint32_t> branches;
    std::vector<DatFileEntry> entries;
    for (std::uint32_t c = 0; c < children; ++c) {
      // Each child's branch is its own block, whose link points into the shared run, so every
      // child reaches the same leaf.
      image.put_u32(kChildren + 4 * c, kShared);
      branches.push_back(kChildren + 4 * c);
      // There is one entry fewer than children, so count + 1 equals the number of children and
      // every branch is walked.
      if (c + 1 < children) entries.push_back(entry(0x10 + c, 0, 0));
    }
    // The root is also a block with a zero link, followed by its node bytes.
    image.put_u32(1024, 0);
    image.put_bytes(1028, node_bytes(branches, entries));
    image.header.root_offset = 1024;
    image.reserve_file(kLength);
    const auto db = open_image(image);
    if (children == 2) {
      ASSERT_TRUE(db) << db.error().message();
      // Both children reach the same leaf, so 0x50 appears once beside the root's 0x10.
      EXPECT_EQ(ids(*db), (std::vector<std::uint32_t>{0x10, 0x50}));
    } else {
      ASSERT_FALSE(db);
      // 0x00000FA8 is 4000 + 4·2, the branch of the third child, which is the node where the
      // running total passes the bound.
      EXPECT_EQ(db.error().message(),
                "Corruption detected: directory node 0x00000FA8: the chains of the nodes read so far pass more than "
                "4097 blocks without payload, more than the file can hold");
    }
  }
}

class FileLookupTest : public ::testing::Test {
 protected:
  // Entry 0x11 is compressed (last argument 1) and holds the packed form of 300 bytes of 0x41.
  // Entry 0x12 is compressed but empty, with an offset near the top of the 32-bit range. Entry
  // 0x13 claims 0x7FFFFFFF bytes from the chain at 4096.
  void SetUp() override {
    DatImage image(kBlock);
    image.header.root_offset = 2048;
    const std::vector<std::uint8_t> plain = {1, 2, 3, 4, 5};
    const auto packed = write::compress_lrs(std::vector<std::uint8_t>(300, 0x41));
    put_node(image, 2048, {},
             {entry(0x10, 4096, 5), entry(0x11, 6144, static_cast<std::uint32_t>(packed.size()), 1),
              entry(0x12, 0xFFFFFF00, 0, 1), entry(0x13, 4096, 0x7FFFFFFF)});
    const std::uint32_t plain_chain[] = {4096};
    image.put_chain(plain_chain, plain);
    const std::uint32_t packed_chain[] = {6144};
    image.put_chain(packed_chain, packed);
    // Pads the file to 8192 bytes, the length that 0x13's size is measured against.
    image.reserve_file(8192);
    db_ = std::make_unique<DatDatabase>(std::move(*open_image(image)));
  }
  std::unique_ptr<DatDatabase> db_;
};

TEST_F(FileLookupTest, ReturnsStoredAndDecompressedBytes) {
  // Stored entries come back as the chain's bytes; compressed ones are expanded to their 300
  // bytes.
  EXPECT_EQ(*db_->get_file(0x10), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(*db_->get_file(0x11), std::vector<std::uint8_t>(300, 0x41));
}

TEST_F(FileLookupTest, EmptyEntryReadsNothingEvenWhenCompressed) {
  // A size of 0 returns an empty result without reading at 0xFFFFFF00 and without decompressing.
  const auto bytes = db_->get_file(0x12);
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_TRUE(bytes->empty());
}

TEST_F(FileLookupTest, AbsentIdIsNotFound) {
  const auto bytes = db_->get_file(0x2F);
  ASSERT_FALSE(bytes);
  // The missing id is printed as eight uppercase hex digits.
  EXPECT_EQ(bytes.error().message(), "File ID 0000002F not found in provider");
}

TEST_F(FileLookupTest, SizeBeyondTheFileFailsWithoutAllocatingIt) {
  const auto bytes = db_->get_file(0x13);
  ASSERT_FALSE(bytes);
  // The oversized read fails as a short read of the file, the same error as a node past the end.
  EXPECT_EQ(bytes.error().message(), "IO error: failed to fill whole buffer");
}

TEST_F(FileLookupTest, IndexAnswersRanges) {
  // Both bounds are inclusive: 0x11 to 0x12 holds two entries, and the first is 0x11.
  const auto range = db_->files().range(0x11, 0x12);
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(range[0].id, 0x11u);
  // A range above the last id, or one whose low bound exceeds its high bound, is empty.
  EXPECT_TRUE(db_->files().range(0x14, 0xFFFFFFFF).empty());
  EXPECT_TRUE(db_->files().range(0x12, 0x11).empty());
}

// ---- the work budget of file lookups ----

// Files that share one chain, as a crafted directory may list them: a stored chain of 100
// bytes under 0x20 and 0x21, and a compressed one under 0x30 and 0x31 whose stream
// declares 300 bytes.
class WorkBudgetLookupTest : public ::testing::Test {
 protected:
  // Builds the same image on every call, writes it to a new numbered file and opens it with only
  // the budget changed, so tests can compare budgets on identical data.
  std::expected<DatDatabase, DatError> open_with_budget(std::uint64_t budget) {
    DatImage image(kBlock);
    image.header.root_offset = 2048;
    const auto packed_size = static_cast<std::uint32_t>(packed_.size());
    put_node(image, 2048, {},
             {entry(0x20, 4096, 100), entry(0x21, 4096, 100), entry(0x30, 6144, packed_size, 1),
              entry(0x31, 6144, packed_size, 1)});
    const std::uint32_t plain_chain[] = {4096};
    image.put_chain(plain_chain, std::vector<std::uint8_t>(100, 7));
    const std::uint32_t packed_chain[] = {6144};
    image.put_chain(packed_chain, packed_);
    image.reserve_file(8192);
    static TempDir dir;
    static int serial = 0;
    const auto path = dir / ("budget-" + std::to_string(serial++) + ".dat");
    image.write(path);
    return DatDatabase::open(path, {.work_budget = budget});
  }
  // Compressed once per fixture. Its size is both the stored size of 0x30 and 0x31 and part of
  // what reading them costs.
  const std::vector<std::uint8_t> packed_ = write::compress_lrs(std::vector<std::uint8_t>(300, 0x42));
};

TEST_F(WorkBudgetLookupTest, ReadsUntilTheBudgetIsUsedUpExactly) {
  // Each stored read costs its 100 bytes, so a budget of 250 allows two reads.
  auto db = open_with_budget(250);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_TRUE(db->get_file(0x20));
  EXPECT_TRUE(db->get_file(0x21));
  const auto third = db->get_file(0x20);
  ASSERT_FALSE(third);
  // The refused read names the bytes it still needs and what is left: 250 − 200 = 50.
  EXPECT_EQ(third.error().message(), "Other error: work budget spent: file 00000020 needs 100 more bytes, 50 of 250 are left");
  // A refused read is not charged, so spent stays at 200.
  EXPECT_EQ(db->work_budget().spent(), 200u);

  auto exact = open_with_budget(200);
  // With exactly 200, the second read takes the budget to zero and the third is refused.
  ASSERT_TRUE(exact);
  EXPECT_TRUE(exact->get_file(0x20));
  EXPECT_TRUE(exact->get_file(0x21));
  EXPECT_FALSE(exact->get_file(0x20));
  EXPECT_EQ(exact->work_budget().left(), 0u);
  // Absent ids, empty entries and sizes beyond the file cost nothing and fail as before.
  EXPECT_EQ(exact->get_file(0x99).error().message(), "File ID 00000099 not found in provider");
}

TEST_F(WorkBudgetLookupTest, CompressedFilesAlsoPayForTheirDeclaredOutput) {
  // A compressed read costs its stored bytes plus the 300 bytes its stream declares.
  const std::uint64_t one = packed_.size() + 300;
  auto db = open_with_budget(2 * one);
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_EQ(*db->get_file(0x30), std::vector<std::uint8_t>(300, 0x42));
  EXPECT_EQ(*db->get_file(0x31), std::vector<std::uint8_t>(300, 0x42));
  // Two reads spend the budget to the byte, so a third is refused.
  EXPECT_EQ(db->work_budget().spent(), 2 * one);
  EXPECT_FALSE(db->get_file(0x30));

  // The stored bytes are read, then the expansion does not fit: the read is spent.
  auto short_of_output = open_with_budget(packed_.size() + 299);
  ASSERT_TRUE(short_of_output);
  const auto refused = short_of_output->get_file(0x30);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Other error: work budget spent: file 00000030 needs 300 more bytes, 299 of " +
                std::to_string(packed_.size() + 299) + " are left");
}

TEST_F(WorkBudgetLookupTest, DefaultsToAMultipleOfTheFileLength) {
  // For this 8192-byte file, the default equals kMinWorkBudget.
  const auto db = open_with_budget(default_work_budget(8192));
  ASSERT_TRUE(db);
  EXPECT_EQ(db->work_budget().limit(), kMinWorkBudget);
}

TEST_F(WorkBudgetLookupTest, ARestartWithAnotherLimitStartsAfresh) {
  auto db = open_with_budget(250);
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->get_file(0x20));
  EXPECT_TRUE(db->get_file(0x21));
  EXPECT_FALSE(db->get_file(0x20));
  // Restarting sets a new limit and clears both what was spent and the refused flag.
  db->restart_work_budget(100);  // one file's worth, nothing refused
  EXPECT_EQ(db->work_budget().limit(), 100u);
  EXPECT_FALSE(db->work_budget().refused());
  EXPECT_TRUE(db->get_file(0x20));
  // With a limit of 100, one 100-byte read fits and the next is refused.
  EXPECT_FALSE(db->get_file(0x21));
  db->restart_work_budget(300);
  // A limit of 300 allows three 100-byte reads and leaves nothing.
  for (const std::uint32_t id : {0x20u, 0x21u, 0x20u}) EXPECT_TRUE(db->get_file(id)) << id;
  EXPECT_EQ(db->work_budget().left(), 0u);
}

}  // namespace
}  // namespace quillfen::dat
