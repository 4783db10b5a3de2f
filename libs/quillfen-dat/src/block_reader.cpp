// Positioned reads and block chains. A chain stored in consecutive blocks, as writers lay
// them out, is gathered with one vectored read; anything else is followed block by block.
#include "quillfen/dat/internal/block_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace quillfen::dat {
namespace {

std::uint32_t load_u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Blocks gathered by one vectored read: two iovecs a block, well under IOV_MAX.
constexpr std::size_t kBlocksPerRun = 256;

// Brent's cycle detection on the blocks of a chain: the walk is compared with a block it
// saved, which moves on to the current block each time the steps since reach the next
// power of two. A loop is found within a few turns of it. A visited set would need memory
// for every block, and Floyd's method walks the chain twice; this needs neither, so a
// chain that does not loop costs one read of each of its link words and nothing more.
class LoopWatch {
 public:
  explicit LoopWatch(std::uint32_t first) : saved_(first) {}

  // Notes that the walk has moved on to `block`; true when the chain has come back to a
  // block it passed before.
  bool back_at(std::uint32_t block) {
    if (block == saved_) return true;
    if (++since_saved_ == power_) {
      saved_ = block;
      power_ *= 2;
      since_saved_ = 0;
    }
    return false;
  }

 private:
  std::uint32_t saved_;
  std::uint64_t power_ = 1;
  std::uint64_t since_saved_ = 0;
};

}  // namespace

detail::FileHandle& detail::FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

detail::FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<BlockReader, DatError> BlockReader::open(const std::filesystem::path& path) {
  int fd = -1;
  // Non-blocking only for the open itself: a FIFO given as a DAT path would otherwise wait
  // for a writer forever. Its reads then fail like those of any file that is not a DAT.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(dat_error::PathError{path, IoError::from_errno(errno)});
  detail::FileHandle file(fd);
  if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(IoError::from_errno(errno));
  return BlockReader(std::move(file), static_cast<std::uint64_t>(st.st_size));
}

std::expected<void, DatError> BlockReader::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(file_.fd(), out.data() + done, out.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError::unexpected_eof());
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, DatError> BlockReader::read_chain(std::uint32_t offset, std::span<std::uint8_t> out,
                                                     WorkBudget* links) const {
  if (out.empty()) return {};
  // No chain can deliver more bytes than the file holds without looping over itself.
  if (out.size() > file_length_) return std::unexpected(IoError::unexpected_eof());
  auto progress = read_contiguous_run(offset, out);
  if (!progress) return std::unexpected(std::move(progress).error());
  if (!*progress) return {};
  return read_block_by_block(**progress, out, links);
}

std::expected<std::optional<BlockReader::Progress>, DatError> BlockReader::read_contiguous_run(
    std::uint32_t offset, std::span<std::uint8_t> out) const {
  const std::uint32_t payload = block_size_ - 4;  // wraps for block sizes below 4, as the format does
  Progress at{offset, 0};
  if (payload == 0) return at;

  std::array<std::array<std::uint8_t, 4>, kBlocksPerRun> links{};
  std::array<iovec, 2 * kBlocksPerRun> iov{};
  while (true) {
    const std::size_t remaining = out.size() - at.filled;
    const std::size_t blocks = std::min<std::size_t>((remaining + payload - 1) / payload, kBlocksPerRun);
    const std::uint64_t last_chunk = remaining - static_cast<std::uint64_t>(blocks - 1) * payload;
    const std::uint64_t run_bytes = static_cast<std::uint64_t>(blocks - 1) * block_size_ + 4 +
                                    std::min<std::uint64_t>(last_chunk, payload);
    // Block offsets are 32-bit; a run that would wrap or pass the end of the file is left
    // to the block-by-block walk, which reports exactly where the chain fails.
    if (static_cast<std::uint64_t>(at.offset) + static_cast<std::uint64_t>(blocks - 1) * block_size_ >
            0xFFFFFFFBu ||
        at.offset + run_bytes > file_length_) {
      return at;
    }
    for (std::size_t i = 0; i < blocks; ++i) {
      const std::size_t chunk = std::min<std::size_t>(payload, remaining - i * payload);
      iov[2 * i] = {links[i].data(), 4};
      iov[2 * i + 1] = {out.data() + at.filled + i * payload, chunk};
    }
    ssize_t n;
    do {
      n = ::preadv(file_.fd(), iov.data(), static_cast<int>(2 * blocks), static_cast<off_t>(at.offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<std::uint64_t>(n) != run_bytes) return at;

    for (std::size_t i = 0; i < blocks; ++i) {
      const std::size_t chunk = std::min<std::size_t>(payload, out.size() - at.filled);
      const std::uint32_t next = load_u32_le(links[i].data());
      // The block that completes the file ends the chain whatever its link says.
      if (at.filled + chunk == out.size()) return std::nullopt;
      // A last block (link 0) supplies the rest contiguously: let the block walk read it.
      if (next == 0) return at;
      at.filled += chunk;
      const std::uint32_t successor = at.offset + block_size_;
      at.offset = next;
      if (next != successor) return at;
    }
  }
}

std::expected<void, DatError> BlockReader::read_block_by_block(Progress at, std::span<std::uint8_t> out,
                                                             WorkBudget* links) const {
  const std::uint32_t payload = block_size_ - 4;
  if (payload == 0) return read_link_only_chain(at.offset, out, links);
  // Every block but the last gives `payload` bytes, so a chain needs at most
  // remaining / payload blocks before its last; one that loops stops there too, having
  // repeated its data. A chain of distinct blocks also has no more blocks than the file.
  const std::uint64_t remaining = out.size() - at.filled;
  const std::uint64_t needed = (remaining + payload - 1) / payload;
  const std::uint64_t max_blocks = std::min(needed, max_distinct_blocks() - 1) + 1;
  const std::uint32_t first = at.offset;
  for (std::uint64_t visited = 0;; ++visited) {
    if (visited >= max_blocks) return std::unexpected(too_many_blocks(first, max_blocks));
    std::array<std::uint8_t, 4> link{};
    if (auto r = read_exact_at(at.offset, link); !r) return r;
    const std::uint32_t next = load_u32_le(link.data());
    const std::uint32_t data_offset = at.offset + 4;  // 32-bit, wrapping
    if (next == 0) return read_exact_at(data_offset, out.subspan(at.filled));
    const std::size_t chunk = std::min<std::size_t>(payload, out.size() - at.filled);
    if (auto r = read_exact_at(data_offset, out.subspan(at.filled, chunk)); !r) return r;
    at.filled += chunk;
    at.offset = next;
    if (at.filled == out.size()) return {};
  }
}

// Blocks of 4 bytes are all link: every block before the last only leads on, and the last
// (link 0) supplies the whole size contiguously. Such a chain is walked to its last block,
// however long, unless it loops: then it never reaches one.
std::expected<void, DatError> BlockReader::read_link_only_chain(std::uint32_t first, std::span<std::uint8_t> out,
                                                                WorkBudget* links) const {
  const std::uint64_t max_blocks = max_distinct_blocks();
  std::uint32_t at = first;
  LoopWatch loop(first);
  for (std::uint64_t visited = 0;; ++visited) {
    if (visited >= max_blocks) return std::unexpected(too_many_blocks(first, max_blocks));
    std::array<std::uint8_t, 4> link{};
    if (auto r = read_exact_at(at, link); !r) return r;
    const std::uint32_t next = load_u32_le(link.data());
    if (next == 0) return read_exact_at(static_cast<std::uint32_t>(at + 4), out);  // 32-bit, wrapping
    if (links != nullptr && !links->take(4)) {
      return std::unexpected(dat_error::Other{fmt::format(
          "work budget spent: block chain through 0x{:08X} links on from block 0x{:08X}, which carries no "
          "payload, and {} of {} bytes are left",
          first, at, links->left(), links->limit())});
    }
    at = next;
    if (loop.back_at(at)) {
      return std::unexpected(dat_error::Corruption{
          fmt::format("block chain through 0x{:08X} has more than {} blocks, more than the file can hold: it comes "
                      "back to block 0x{:08X}",
                      first, max_blocks, at)});
    }
  }
}

std::uint64_t BlockReader::max_distinct_blocks() const {
  return file_length_ / std::max<std::uint32_t>(block_size_, 1) + 1;
}

DatError BlockReader::too_many_blocks(std::uint32_t first, std::uint64_t max_blocks) {
  return dat_error::Corruption{
      fmt::format("block chain through 0x{:08X} has more than {} blocks, more than the file can hold", first, max_blocks)};
}

std::optional<std::uint64_t> BlockReader::read_chain_from(std::span<const std::uint8_t> window,
                                                          std::uint64_t window_offset, std::uint32_t offset,
                                                          std::span<std::uint8_t> out) const {
  const std::uint32_t payload = block_size_ - 4;
  if (out.empty()) return 0;
  if (block_size_ < 4) return std::nullopt;
  const std::uint64_t window_end = window_offset + window.size();
  // Copies `bytes` bytes at file offset `at` into `to`, if the window holds them all.
  const auto copy = [&](std::uint64_t at, std::uint8_t* to, std::size_t bytes) {
    if (at < window_offset || at + bytes > window_end) return false;
    std::memcpy(to, window.data() + (at - window_offset), bytes);
    return true;
  };
  // A chain served here has no more blocks than its size needs or, without payload, than
  // the window holds; a longer one or one that loops is left to read_chain, which reports
  // it, as is a block whose offset would wrap.
  std::uint64_t blocks_left = payload == 0 ? window.size() / 4 + 1 : (out.size() + payload - 1) / payload;
  std::uint64_t link_only = 0;
  std::size_t filled = 0;
  std::uint32_t at = offset;
  LoopWatch loop(offset);
  while (blocks_left-- > 0) {
    if (at > 0xFFFFFFFBu) return std::nullopt;
    std::array<std::uint8_t, 4> link{};
    if (!copy(at, link.data(), link.size())) return std::nullopt;
    const std::uint32_t next = load_u32_le(link.data());
    if (next == 0) {
      if (!copy(std::uint64_t{at} + 4, out.data() + filled, out.size() - filled)) return std::nullopt;
      return link_only;
    }
    if (payload == 0) {
      ++link_only;
      if (loop.back_at(next)) return std::nullopt;
    } else {
      const std::size_t chunk = std::min<std::size_t>(payload, out.size() - filled);
      if (!copy(std::uint64_t{at} + 4, out.data() + filled, chunk)) return std::nullopt;
      filled += chunk;
      if (filled == out.size()) return link_only;
    }
    at = next;
  }
  return std::nullopt;
}

}  // namespace quillfen::dat
