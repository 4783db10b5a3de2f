// Writing the world run's files into the output directory, each one whole or not at all.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::world {

// The maps' file names; the documents' are the audit library's.
inline constexpr std::string_view kMaterialMap = "material-map.png";
inline constexpr std::string_view kColourMap = "colour-map.png";

// Serialises and writes the world's documents and maps, several at once.
std::expected<void, tool::RunError> write_world_outputs(const std::filesystem::path& out_dir,
                                                        const audit::WorldAudit& world,
                                                        const audit::WorldSummary& summary,
                                                        const audit::AuditedPaths& paths, audit::Executor& executor);

// Writes landblocks/XXXX.json for every landblock, in parallel.
std::expected<void, tool::RunError> write_landblock_docs(const std::filesystem::path& out_dir,
                                                         const audit::WorldAudit& world,
                                                         const audit::AuditedPaths& paths);

}  // namespace quillfen::world
