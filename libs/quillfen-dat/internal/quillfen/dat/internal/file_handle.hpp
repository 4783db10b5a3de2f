// An open file descriptor, closed on destruction: what the database and the writer hold
// their file by. An implementation detail of theirs: not installed.
#pragma once

#include <utility>

namespace quillfen::dat::detail {

// An open read-only file descriptor, closed on destruction.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace quillfen::dat::detail
