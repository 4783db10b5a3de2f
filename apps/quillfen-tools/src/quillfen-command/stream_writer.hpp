// Standard output for a subcommand whose output is its whole result: text gathered into
// large pieces and written as each fills, so a listing of a million lines streams in a
// few hundred writes. A failed write is the run's error, not a lost line.
#pragma once

#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

class StreamWriter {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  explicit StreamWriter(std::FILE* out);

  // Where the next text goes; call flush_if_full() after appending.
  std::string& buffer() { return buffer_; }
  void append(std::string_view text) { buffer_ += text; }
  // Writes the piece once it holds kPieceBytes; false after a failed write.
  bool flush_if_full() { return buffer_.size() < kPieceBytes || flush_piece(); }
  // Writes what is left and flushes the stream: "write standard output" with the system
  // error when any write failed.
  std::expected<void, tool::RunError> finish();

 private:
  bool flush_piece();

  std::FILE* out_;
  std::string buffer_;
  int error_ = 0;  // errno of the first failed write
};

}  // namespace quillfen::cmd
