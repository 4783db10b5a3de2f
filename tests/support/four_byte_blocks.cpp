// Rewriting a DAT with 4-byte blocks: files first, then each directory node after its
// children, so that every offset a node holds is known when it is written.
#include "support/four_byte_blocks.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/internal/dat_layout.hpp"
#include "quillfen/dat/internal/database_internals.hpp"
#include "support/dat_image.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t load_u32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void store_u32(Bytes& bytes, std::size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

class Rechain {
 public:
  explicit Rechain(const dat::DatDatabase& db) : db_(db) {}

  Bytes run() {
    image_.header = db_.header();
    image_.header.block_size = 4;
    image_.header.root_offset = node(db_.header().root_offset);
    image_.header.file_size = end_;
    image_.reserve_file(end_);
    return image_.bytes();
  }

 private:
  Bytes read(std::uint32_t offset, std::uint32_t size) const {
    auto bytes = dat::DatDatabaseInternals::read_file_data(db_, offset, size);
    if (!bytes) throw std::runtime_error("the DAT to store again does not read: " + bytes.error().message());
    return std::move(*bytes);
  }

  // Stores `data` as one chain at the end of the file; returns its first block.
  std::uint32_t chain(std::span<const std::uint8_t> data) {
    const std::uint32_t links = chains_ % 4;
    const bool last_first = chains_ % 3 == 2;
    ++chains_;
    const std::uint32_t base = end_;
    const auto data_size = static_cast<std::uint32_t>(data.size());
    const std::uint32_t last = last_first ? base : base + 4 * links;
    const std::uint32_t first_link = last_first ? (base + 4 + data_size + 3) / 4 * 4 : base;
    std::vector<std::uint32_t> blocks;
    for (std::uint32_t i = 0; i < links; ++i) {
      // Ascending, or descending towards the last block when it lies first.
      blocks.push_back(first_link + 4 * (last_first ? links - 1 - i : i));
    }
    blocks.push_back(last);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) image_.put_u32(blocks[i], blocks[i + 1]);
    image_.put_u32(last, 0);
    image_.put_bytes(last + 4, data);
    const std::uint32_t chain_end = last_first ? first_link + 4 * links : last + 4 + data_size;
    end_ = (chain_end + 3) / 4 * 4;
    return blocks.front();
  }

  std::uint32_t node(std::uint32_t offset) {
    if (offset == 0) return 0;
    Bytes bytes = read(offset, dat::kNodeSize);
    const std::uint32_t count = std::min<std::uint32_t>(load_u32(bytes, dat::kBranchSlots * 4), dat::kMaxNodeEntries);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = dat::kBranchSlots * 4 + 4 + i * dat::kEntrySize;
      const std::uint32_t size = load_u32(bytes, at + 12);
      store_u32(bytes, at + 8, size == 0 ? 0 : chain(read(load_u32(bytes, at + 8), size)));
    }
    // The slots a reader visits keep their children; the others are cleared.
    const bool leaf = load_u32(bytes, 0) == 0;
    const std::uint32_t visited = leaf ? 0 : std::min<std::uint32_t>(count + 1, dat::kBranchSlots);
    for (std::uint32_t s = 0; s < dat::kBranchSlots; ++s) {
      store_u32(bytes, 4 * s, s < visited ? node(load_u32(bytes, 4 * s)) : 0);
    }
    return chain(bytes);
  }

  const dat::DatDatabase& db_;
  DatImage image_{4};
  std::uint32_t end_ = 1024;  // past the header
  std::uint32_t chains_ = 0;
};

}  // namespace

std::vector<std::uint8_t> with_four_byte_blocks(std::span<const std::uint8_t> image) {
  TempDir dir;
  write_file_bytes(dir / "source.dat", image);
  const auto db = dat::DatDatabase::open(dir / "source.dat");
  if (!db) throw std::runtime_error("the DAT to store again does not open: " + db.error().message());
  return Rechain(*db).run();
}

}  // namespace quillfen::testing
