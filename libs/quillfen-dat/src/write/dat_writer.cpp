// Block chains and the B-tree directory of a DAT file, written sequentially.
#include "quillfen/dat/write/dat_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/internal/dat_layout.hpp"
#include "quillfen/dat/internal/dat_writer_layout.hpp"
#include "quillfen/dat/internal/file_handle.hpp"
#include "quillfen/dat/write/lrs_compress.hpp"

namespace quillfen::dat::write {
namespace {

// Once the pending buffer reaches 4 MiB it is written out, which bounds how much of the file sits
// in memory.
constexpr std::size_t kFlushThreshold = std::size_t{4} << 20;
// Offsets, sizes and the file size are stored as 32-bit values, so no block may end past this.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;

// pwrite writes at an absolute offset, so the file position does not matter. Short writes are
// resumed, and EINTR retries the same call. A write of zero bytes becomes an error, so the loop
// cannot spin forever.
std::expected<void, DatError> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError::write_zero());
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A directory node as planned before any offset is known.
struct PlannedNode {
  // A leaf's entries sit in this list in ascending id order. In an inner node, entry k separates
  // child k from child k+1.
  std::vector<std::uint32_t> entry_indices;  // into the sorted entry list
  std::vector<std::size_t> children;         // indices into the node list
};

// Largest number of entries a full tree of `height` levels holds: 62^height - 1.
std::uint64_t capacity(unsigned height) {
  std::uint64_t cap = 0;
  for (unsigned h = 0; h < height; ++h) cap = cap * kBranchSlots + kMaxNodeEntries;
  return cap;
}

// Builds the subtree over entries [first, first + count) with every leaf `height` levels
// down, children filled as evenly as possible; nodes are appended in pre-order.
std::size_t plan_subtree(std::vector<PlannedNode>& nodes, std::uint32_t first, std::uint32_t count, unsigned height) {
  // The index is taken before any recursion, so a parent always comes before its children, and the
  // root of the whole tree is node 0.
  const std::size_t index = nodes.size();
  nodes.emplace_back();
  // At the last level every entry goes into this node. The caller picks the height so that the
  // count fits within capacity(1).
  if (height <= 1) {
    for (std::uint32_t i = 0; i < count; ++i) nodes[index].entry_indices.push_back(first + i);
    return index;
  }
  const std::uint64_t child_capacity = capacity(height - 1);
  // This is the rounded-up (count + 1) / (child_capacity + 1), because c children with c - 1
  // separators hold c * (child_capacity + 1) - 1 entries. For example, with child_capacity 61 and
  // count 100: (100 + 1 + 61) / 62 = 2.
  std::uint64_t children = (count + 1 + child_capacity) / (child_capacity + 1);
  // There are at least two children, so an inner node always splits, and no more than the slots a
  // node stores.
  children = std::clamp<std::uint64_t>(children, 2, kBranchSlots);
  // Capping at count + 1 keeps the number of separators at or below count, so `below` cannot go
  // negative.
  children = std::min<std::uint64_t>(children, std::uint64_t{count} + 1);
  const auto separators = static_cast<std::uint32_t>(children - 1);
  const std::uint32_t below = count - separators;
  const auto base = static_cast<std::uint32_t>(below / children);
  // The first `extra` children each take one more entry. With count 100 and 2 children there is 1
  // separator, below is 99, base is 49 and extra is 1. The sizes are 50 and 49, and the separator
  // is entry first + 50.
  const auto extra = static_cast<std::uint32_t>(below % children);
  std::uint32_t next = first;
  for (std::uint64_t c = 0; c < children; ++c) {
    const std::uint32_t size = base + (c < extra ? 1u : 0u);
    const std::size_t child = plan_subtree(nodes, next, size, height - 1);
    nodes[index].children.push_back(child);
    next += size;
    // Taking the entry just after each child as its separator keeps an in-order walk in sorted id
    // order.
    if (c + 1 < children) nodes[index].entry_indices.push_back(next++);
  }
  return index;
}

}  // namespace

// The pending buffer holds file bytes [flushed_to, end), so flushed_to + pending.size() == end
// holds after each call. write_chain relies on this to place blocks inside the buffer.
struct DatWriter::State {
  State(detail::FileHandle opened, DatWriterOptions chosen) : file(std::move(opened)), options(chosen) {}

  // Appends `data` as one block chain; returns the offset of its first block.
  std::expected<std::uint32_t, DatError> write_chain(std::span<const std::uint8_t> data);
  std::expected<void, DatError> flush();
  std::expected<void, DatError> write_directory(std::vector<DatFileEntry>& sorted, std::uint32_t& root);

  detail::FileHandle file;
  DatWriterOptions options;
  std::uint64_t end = 0;             // file offset where the next block goes
  std::uint64_t flushed_to = 0;      // bytes of the file already written
  std::vector<std::uint8_t> pending; // blocks not yet written
  std::vector<DatFileEntry> entries;
  // When set, each chain's blocks are laid out in reverse inside their span, and the head is the
  // highest block.
  bool descending_chains = false;  // see quillfen/dat/internal/dat_writer_layout.hpp
  // Set at the start of finish, so even a failed finish cannot be repeated.
  bool finished = false;
};

DatWriter::DatWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
DatWriter::DatWriter(DatWriter&&) noexcept = default;
DatWriter& DatWriter::operator=(DatWriter&&) noexcept = default;
DatWriter::~DatWriter() = default;

std::size_t DatWriter::file_count() const { return state_->entries.size(); }

std::expected<DatWriter, DatError> DatWriter::create(const std::filesystem::path& path, DatWriterOptions options) {
  // Each block starts with a 4-byte next-block offset, so a block size of 4 or less leaves no
  // payload.
  if (options.block_size <= 4) {
    return std::unexpected(dat_error::Other{fmt::format("block size {} leaves no room for data", options.block_size)});
  }
  int fd = -1;
  do {
    // O_TRUNC discards any old contents. The header is written last, by finish.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(dat_error::PathError{path, IoError::from_errno(errno)});
  auto state = std::make_unique<State>(detail::FileHandle(fd), options);
  // The first block starts after the header, on a block boundary.
  const std::uint64_t header_end = kHeaderOffset + kHeaderSize;
  // The header end is rounded up to a whole block. For example, a header ending at 100 with
  // 64-byte blocks puts the first block at 128.
  state->end = (header_end + options.block_size - 1) / options.block_size * options.block_size;
  // These zeros reserve the header area, so the first flush writes from offset 0. finish later
  // overwrites the header at kHeaderOffset.
  state->pending.assign(static_cast<std::size_t>(state->end), 0);
  return DatWriter(std::move(state));
}

std::expected<DatWriter, DatError> DatWriterInternals::create_with_descending_chains(const std::filesystem::path& path,
                                                                                   DatWriterOptions options) {
  auto writer = DatWriter::create(path, options);
  // The flag is only set on a writer that opened successfully, and before any file is added.
  if (writer) writer->state_->descending_chains = true;
  return writer;
}

std::expected<void, DatError> DatWriter::add_file(std::uint32_t id, std::span<const std::uint8_t> bytes,
                                                  FileOptions file_options) {
  std::vector<std::uint8_t> compressed;
  // `compressed` outlives the span that points into it. The size limit and the stored size both
  // apply to the compressed bytes.
  if (file_options.compress) {
    compressed = compress_lrs(bytes);
    bytes = compressed;
  }
  if (bytes.size() > kMaxFileSize) return std::unexpected(dat_error::Other{"file larger than 4 GiB"});
  DatFileEntry entry;
  entry.bit_flags = file_options.compress ? DatFileEntry::kCompressed : 0;
  entry.id = id;
  entry.size = static_cast<std::uint32_t>(bytes.size());
  entry.timestamp = file_options.timestamp;
  entry.version = file_options.version;
  // An empty file writes no chain, and its entry keeps DatFileEntry's own offset value.
  if (!bytes.empty()) {
    auto offset = state_->write_chain(bytes);
    if (!offset) return std::unexpected(std::move(offset).error());
    entry.offset = *offset;
  }
  // Entries stay in the order they were added. Sorting and the duplicate-id check wait for finish.
  state_->entries.push_back(entry);
  return {};
}

std::expected<std::uint32_t, DatError> DatWriter::State::write_chain(std::span<const std::uint8_t> data) {
  const std::uint64_t block = options.block_size;
  const std::uint64_t payload = block - 4;
  // The number of blocks is the rounded-up data size over the payload. With 1024-byte blocks the
  // payload is 1020, so 2500 bytes take 3 blocks and the last one holds 460 bytes.
  const std::uint64_t blocks = (data.size() + payload - 1) / payload;
  const std::uint64_t base = end;
  // The limit is checked before anything changes, so a refused chain leaves the writer as it was.
  if (base + blocks * block > kMaxFileSize) {
    return std::unexpected(dat_error::Other{"DAT file would pass 4 GiB, the reach of its 32-bit offsets"});
  }
  // Block i goes at base + i * block. When descending, the order is mirrored, so block 0 lands in
  // the last slot of the span.
  const auto slot = [&](std::uint64_t i) {
    return descending_chains ? base + (blocks - 1 - i) * block : base + i * block;
  };
  const std::size_t start = pending.size();
  pending.resize(start + static_cast<std::size_t>(blocks * block), 0);
  for (std::uint64_t i = 0; i < blocks; ++i) {
    // Because pending begins where file offset base maps to `start`, a file offset becomes a
    // buffer position by subtracting base.
    std::uint8_t* out = pending.data() + start + (slot(i) - base);
    // The next pointer is the absolute file offset of the following block, written little-endian.
    // The last block of a chain stores 0.
    const auto next = static_cast<std::uint32_t>(i + 1 < blocks ? slot(i + 1) : 0);
    for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(next >> (8 * b));
    const std::size_t from = static_cast<std::size_t>(i * payload);
    // Only the last block can be short. Its tail keeps the zeros from resize.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(payload), data.size() - from);
    std::copy_n(data.data() + from, n, out + 4);
  }
  end = base + blocks * block;
  if (pending.size() >= kFlushThreshold) {
    if (auto r = flush(); !r) return std::unexpected(std::move(r).error());
  }
  return static_cast<std::uint32_t>(slot(0));
}

// If the write fails, pending is kept and flushed_to is unchanged, so `end` still matches.
std::expected<void, DatError> DatWriter::State::flush() {
  if (auto r = write_all_at(file.fd(), pending, flushed_to); !r) return r;
  flushed_to += pending.size();
  pending.clear();
  return {};
}

std::expected<void, DatError> DatWriter::State::write_directory(std::vector<DatFileEntry>& sorted, std::uint32_t& root) {
  root = 0;
  if (sorted.empty()) return {};
  unsigned height = 1;
  while (capacity(height) < sorted.size()) ++height;
  std::vector<PlannedNode> nodes;
  plan_subtree(nodes, 0, static_cast<std::uint32_t>(sorted.size()), height);

  // Nodes are stored in pre-order, each in its own chain of equal length.
  const std::uint64_t payload = options.block_size - 4;
  // Each node is padded to kNodeSize, so every node chain takes the same node_span. That lets node
  // i's offset be computed as first + i * node_span before anything is written. This works because
  // write_chain appends chains back to back from `end`.
  const std::uint64_t node_blocks = (kNodeSize + payload - 1) / payload;
  const std::uint64_t node_span = node_blocks * options.block_size;
  const std::uint64_t first = end;
  // Where each node's chain starts: its first block, the last of its span when reversed.
  const std::uint64_t first_block = descending_chains ? (node_blocks - 1) * options.block_size : 0;
  const auto node_offset = [&](std::size_t i) { return static_cast<std::uint32_t>(first + i * node_span + first_block); };
  // The whole directory is checked against the limit up front, so none of it is written when it
  // cannot fit.
  if (first + nodes.size() * node_span > kMaxFileSize) {
    return std::unexpected(dat_error::Other{"DAT file would pass 4 GiB, the reach of its 32-bit offsets"});
  }
  for (const PlannedNode& node : nodes) {
    ByteWriter w;
    for (std::size_t s = 0; s < kBranchSlots; ++s) {
      // Unused child slots hold 0, as does every slot of a leaf.
      w.write_u32_le(s < node.children.size() ? node_offset(node.children[s]) : 0);
    }
    w.write_u32_le(static_cast<std::uint32_t>(node.entry_indices.size()));
    for (const std::uint32_t e : node.entry_indices) sorted[e].pack(w);
    // The padding makes each node chain exactly node_blocks long, which the precomputed offsets
    // assume.
    w.write_zeros(kNodeSize - w.size());
    auto offset = write_chain(w.bytes());
    if (!offset) return std::unexpected(std::move(offset).error());
  }
  // The root is node 0 because plan_subtree appends each node before its children.
  root = node_offset(0);
  return {};
}

// The directory is written after every data chain, and then everything pending is flushed. The
// header goes last, over the reserved zeros, with the final size and root.
std::expected<void, DatError> DatWriter::finish() {
  State& state = *state_;
  if (state.finished) return std::unexpected(dat_error::Other{"DatWriter::finish called twice"});
  state.finished = true;
  std::vector<DatFileEntry> sorted = std::move(state.entries);
  // The sort need not be stable, because any two equal ids are rejected just below.
  std::sort(sorted.begin(), sorted.end(), [](const DatFileEntry& a, const DatFileEntry& b) { return a.id < b.id; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].id == sorted[i - 1].id) return std::unexpected(dat_error::DuplicateId{sorted[i].id});
  }
  std::uint32_t root = 0;
  if (auto r = state.write_directory(sorted, root); !r) return r;
  if (auto r = state.flush(); !r) return r;

  DatHeader header = state.options.header;
  header.block_size = state.options.block_size;
  // `end` fits in 32 bits because every chain, including the directory, was checked against
  // kMaxFileSize.
  header.file_size = static_cast<std::uint32_t>(state.end);
  header.root_offset = root;
  // Every block written is part of a chain, so the free list is left empty.
  header.free_head = header.free_tail = header.free_count = 0;
  ByteWriter w;
  header.pack(w);
  return write_all_at(state.file.fd(), w.bytes(), kHeaderOffset);
}

}  // namespace quillfen::dat::write
