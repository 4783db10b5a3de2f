// DatSink: what it counts, and the messages of the writer's and the records' failures.
#include "sample-world/dat_sink.hpp"

#include <gtest/gtest.h>

#include "quillfen/dat/file_type/env_cell.hpp"

#include "support/temp_dir.hpp"

namespace quillfen::sample {
namespace {

// Both adds take the same 1000 bytes and only the second is flagged for compression, so
// compressed_files counts just the flagged add while content_bytes sums the lengths handed in,
// 1000 + 1000 = 2000.
TEST(DatSinkTest, CountsFilesCompressionAndBytes) {
  const quillfen::testing::TempDir dir;
  auto sink = DatSink::create(dir / "a.dat", 256);
  ASSERT_TRUE(sink);
  const std::vector<std::uint8_t> data(1000, 7);
  ASSERT_TRUE(sink->add(1, data));
  ASSERT_TRUE(sink->add(2, data, true));
  ASSERT_TRUE(sink->finish());
  EXPECT_EQ(sink->file_count(), 2u);
  EXPECT_EQ(sink->compressed_files(), 1u);
  EXPECT_EQ(sink->content_bytes(), 2000u);
  EXPECT_EQ(sink->path(), dir / "a.dat");
}

TEST(DatSinkTest, FailuresNameTheFile) {
  const quillfen::testing::TempDir dir;
  // The parent directory "no" is never created, so the open fails at create and the error names
  // the path it tried.
  const auto missing = DatSink::create(dir / "no" / "a.dat", 256);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Failed to open file at ")) << missing.error();

  auto sink = DatSink::create(dir / "a.dat", 256);
  ASSERT_TRUE(sink);
  const std::vector<std::uint8_t> data = {1, 2, 3};
  // A repeated ID is accepted by add and only reported by finish, whose error is prefixed with
  // "finish" and the DAT's path.
  ASSERT_TRUE(sink->add(5, data));
  ASSERT_TRUE(sink->add(5, data));
  const Status finished = sink->finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), "finish " + (dir / "a.dat").string() + ": Duplicate File ID 00000005 detected");
}

// A record its layout cannot hold is an error, and nothing is stored for it.
TEST(DatSinkTest, RecordsThatCannotBePackedAreErrors) {
  const quillfen::testing::TempDir dir;
  auto sink = DatSink::create(dir / "a.dat", 256);
  ASSERT_TRUE(sink);
  // Surface count 256 is one past the 255 its count field holds, so packing fails; the error
  // carries the file ID in hex, the DAT's path and the record's own message, and file_count stays
  // 0.
  dat::file_type::env_cell::EnvCell cell;
  cell.surfaces.assign(256, 1);
  const Status added = sink->add_record(0xA9B40100, cell);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error(), "pack file 0xA9B40100 for " + (dir / "a.dat").string() +
                               ": EnvCell: surfaces holds 256 entries, more than its count field can hold (255)");
  EXPECT_EQ(sink->file_count(), 0u);
}

}  // namespace
}  // namespace quillfen::sample
