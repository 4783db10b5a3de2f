// Positioned reads of a DAT file and of the block chains stored in it: how a database
// reads, which its users never see. Tests and benchmarks reach it here; it is not installed.
#pragma once

#include "quillfen/common/config.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

#include "quillfen/dat/internal/file_handle.hpp"
#include "quillfen/dat/error.hpp"
#include "quillfen/dat/work_budget.hpp"

namespace quillfen::dat {

class BlockReader {
 public:
  // Opens `path` read-only and notes its length.
  static std::expected<BlockReader, DatError> open(const std::filesystem::path& path);

  std::uint64_t file_length() const { return file_length_; }
  std::uint32_t block_size() const { return block_size_; }
  void set_block_size(std::uint32_t block_size) { block_size_ = block_size; }

  // Fills `out` with the bytes at `offset`; short reads continue, interrupted reads are
  // retried, and the end of the file fails with "failed to fill whole buffer".
  std::expected<void, DatError> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // Fills `out` from the block chain that starts at `offset`. Each block is a 4-byte
  // link to the next block (0 on the last) and block_size - 4 bytes of payload; the last
  // block supplies whatever is still missing, contiguously, whatever the block size. With
  // 4-byte blocks every block but the last carries nothing, and the chain is followed to
  // its last block however long it is; one that comes back to a block it passed, or has
  // more blocks than the file can hold, is Corruption.
  //
  // Those blocks cost a read each and deliver nothing, so the chain's length is not
  // bounded by `out`: when `links` is given, each takes 4 bytes from it, and a block it
  // refuses ends the read with Other.
  std::expected<void, DatError> read_chain(std::uint32_t offset, std::span<std::uint8_t> out,
                                           WorkBudget* links = nullptr) const;

  // Fills `out` as read_chain would, from `window`, the bytes of the file that start at
  // `window_offset`, without reading the file, and returns the number of blocks without
  // payload it walked (what read_chain would take from `links`, 4 bytes each). Returns
  // nothing, with `out` undefined, when the chain does not lie whole inside the window or
  // is anything but well-formed; the caller then reads it with read_chain, which reports
  // what is wrong with it.
  std::optional<std::uint64_t> read_chain_from(std::span<const std::uint8_t> window, std::uint64_t window_offset,
                                               std::uint32_t offset, std::span<std::uint8_t> out) const;

 private:
  BlockReader(detail::FileHandle file, std::uint64_t length) : file_(std::move(file)), file_length_(length) {}

  struct Progress {
    std::uint32_t offset;  // the block to read next
    std::size_t filled;    // bytes of `out` already in place
  };
  // Reads as many blocks as possible with one system call, assuming they follow each
  // other in the file; returns how far the chain got, or nothing when it is complete.
  std::expected<std::optional<Progress>, DatError> read_contiguous_run(std::uint32_t offset,
                                                                      std::span<std::uint8_t> out) const;
  std::expected<void, DatError> read_block_by_block(Progress progress, std::span<std::uint8_t> out,
                                                    WorkBudget* links) const;
  std::expected<void, DatError> read_link_only_chain(std::uint32_t first, std::span<std::uint8_t> out,
                                                     WorkBudget* links) const;
  // The most blocks a chain can have without visiting one twice: as many as fit the file,
  // and its last.
  std::uint64_t max_distinct_blocks() const;
  static DatError too_many_blocks(std::uint32_t first, std::uint64_t max_blocks);

  detail::FileHandle file_;
  std::uint64_t file_length_ = 0;
  std::uint32_t block_size_ = 0;
};

}  // namespace quillfen::dat
