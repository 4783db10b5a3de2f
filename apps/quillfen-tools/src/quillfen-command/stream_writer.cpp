// Buffered writes to standard output.
#include "quillfen-command/stream_writer.hpp"

#include <cerrno>
#include <cstring>

namespace quillfen::cmd {

// Room past one piece is reserved up front, so appends that bring the buffer to a flush do not
// have to grow it.
StreamWriter::StreamWriter(std::FILE* out) : out_(out) { buffer_.reserve(kPieceBytes + 4096); }

// Once a write has failed, later pieces are dropped without writing, and the first error is kept.
// errno is cleared first so that a short write that sets no errno is recorded as EIO.
bool StreamWriter::flush_piece() {
  if (error_ == 0 && !buffer_.empty()) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) error_ = errno != 0 ? errno : EIO;
  }
  buffer_.clear();
  return error_ == 0;
}

// The final piece is written and the stream flushed. The first error from either step is reported
// as "write standard output", with the system's text for it as the cause.
std::expected<void, tool::RunError> StreamWriter::finish() {
  flush_piece();
  if (error_ == 0) {
    errno = 0;
    if (std::fflush(out_) != 0) error_ = errno != 0 ? errno : EIO;
  }
  if (error_ != 0) return std::unexpected(tool::RunError{"write standard output", {std::strerror(error_)}});
  return {};
}

}  // namespace quillfen::cmd
