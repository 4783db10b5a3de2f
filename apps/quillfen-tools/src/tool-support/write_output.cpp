// Outputs through ReplacingFile, with their errors as run errors.
#include "tool-support/write_output.hpp"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "tool-support/file_output.hpp"

namespace quillfen::tool {
namespace {

// Writes run outputs through ReplacingFile and turns each IoError or filesystem error into a
// RunError. Its text names the action and the path, and its cause is the system message. The byte
// and text overloads both go through write_whole_file. The streamed writer creates the file, feeds
// it each piece, and commits only if no write failed.
RunError write_error(const std::filesystem::path& path, const IoError& error) {
  return RunError{fmt::format("write {}", path.native()), {error.message()}};
}

}  // namespace

std::expected<void, RunError> write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (auto written = write_whole_file(path, bytes); !written) return std::unexpected(write_error(path, written.error()));
  return {};
}

std::expected<void, RunError> write_output(const std::filesystem::path& path, std::string_view bytes) {
  // Views the text's bytes as unsigned bytes without copying them, so the text must stay alive for
  // the call.
  return write_output(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<void, RunError> write_streamed_output(const std::filesystem::path& path,
                                                    const std::function<bool(const audit::TextSink&)>& produce) {
  auto file = ReplacingFile::create(path);
  if (!file) return std::unexpected(write_error(path, file.error()));
  std::optional<IoError> failure;
  // The sink's return value tells the producer whether to go on: once a write has failed, it
  // returns false.
  produce([&](std::string&& piece) {
    if (auto written = file->write_all(piece); !written) failure = std::move(written).error();
    return !failure;
  });
  // Commits only when no piece failed, so a failed stream never replaces the path's previous file.
  if (!failure) {
    if (auto committed = file->commit(); !committed) failure = std::move(committed).error();
  }
  if (failure) return std::unexpected(write_error(path, *failure));
  return {};
}

std::expected<void, RunError> make_directory(const std::filesystem::path& dir) {
  std::error_code error;
  // The error_code overload reports a failure instead of throwing it, and an existing directory is
  // not an error.
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(RunError{fmt::format("create directory {}", dir.native()), {error.message()}});
  return {};
}

}  // namespace quillfen::tool
