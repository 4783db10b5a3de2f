// Writing one output file of a run, whole or not at all, with the run's error texts:
// "write {path}" caused by the system error.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "quillfen/audit/json_stream.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::tool {

std::expected<void, RunError> write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::expected<void, RunError> write_output(const std::filesystem::path& path, std::string_view bytes);

// Writes the pieces that `produce` hands to its sink (the audit's documents stream so), as they come; the path keeps its
// previous file until the document is complete.
std::expected<void, RunError> write_streamed_output(const std::filesystem::path& path,
                                                    const std::function<bool(const audit::TextSink&)>& produce);

// "create directory {dir}" caused by the system error when it cannot be made.
std::expected<void, RunError> make_directory(const std::filesystem::path& dir);

}  // namespace quillfen::tool
