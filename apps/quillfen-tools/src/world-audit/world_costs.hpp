// The costs beside a world audit (--costs): the audit library's landblock_costs on the
// run's DATs and landblocks, written as costs.json (the document `quillfen size --out`
// writes), and for the report the portal DAT's Texture bytes by format.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/landblock_costs.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/run_error.hpp"
#include "world-audit/audit_names.hpp"

namespace quillfen::world {

inline constexpr std::string_view kCostsDoc = "costs.json";

// The portal DAT's Textures of one format (its name, or "unreadable" for a Texture that
// does not read): how many and their stored bytes.
struct TextureFormatBytes {
  std::string format;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  bool operator==(const TextureFormatBytes&) const = default;
};

struct WorldCosts {
  audit::WorldCosts costs;
  std::vector<TextureFormatBytes> texture_formats;  // ascending by name
};

// Every Texture of `portal` read once on `executor`, its stored bytes counted under its
// format.
std::vector<TextureFormatBytes> texture_bytes_by_format(const dat::DatDatabase& portal, audit::Executor& executor);

// The costs of `keys`, with the DATs' work budgets restarted so that they read what
// `quillfen size` would read on its own; the audit's discovery is taken when it covers
// every landblock the cell DAT holds and kept their models (WorldAuditOptions::keep_models).
std::expected<WorldCosts, RunError> measure_costs(const audit::WorldAudit& audited, dat::DatDatabase& portal,
                                                  dat::DatDatabase& cell, std::span<const std::uint16_t> keys,
                                                  audit::Executor& executor, tool::Console& console);

// Writes out_dir/costs.json, whole or not at all.
std::expected<void, RunError> write_costs_output(const std::filesystem::path& out_dir, const audit::WorldCosts& costs,
                                                 const AuditedPaths& paths);

}  // namespace quillfen::world
