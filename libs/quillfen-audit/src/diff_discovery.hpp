// The discovery half of a diff: which surfaces each landblock reaches in each world, with
// the new world's discovery skipped where its records are the old world's.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "quillfen/audit/file_diff.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_diff.hpp"

namespace quillfen::audit {

inline constexpr std::uint8_t kReachedOld = 1;
inline constexpr std::uint8_t kReachedNew = 2;

struct LandblockReach {
  std::uint16_t key = 0;
  bool in_old = false;
  bool in_new = false;
  // The new world holds the same LandblockInfo and EnvCells, and the models they lead to
  // have the same records, so it reaches what the old world reaches: not discovered again.
  bool shared = false;
  std::vector<std::uint32_t> old_surfaces;  // indices into DiffReach::surface_ids, ascending
  std::vector<std::uint32_t> new_surfaces;  // the same; empty when shared

  std::span<const std::uint32_t> new_set() const { return shared ? old_surfaces : new_surfaces; }
};

struct DiffReach {
  std::vector<std::uint32_t> surface_ids;  // every surface either world reaches, ascending
  std::vector<std::uint8_t> reached;       // per surface: kReachedOld and/or kReachedNew
  std::vector<LandblockReach> landblocks;  // every landblock of either world, ascending
  std::size_t rediscovered = 0;            // the new world's landblocks discovered apart
};

// Discovers `old_keys` in the old world, then those of `new_keys` that the file diffs
// say may reach something else in the new world: a landblock present in only the new
// world, one with a cell record (LandblockInfo or EnvCell) that differs, or one that
// reaches a model (a placed model or a part) whose record differs.
std::expected<DiffReach, WorldAuditError> discover_both(const DiffWorld& old_world, const DiffWorld& new_world,
                                                        std::span<const std::uint16_t> old_keys,
                                                        std::span<const std::uint16_t> new_keys,
                                                        const FileDiff& portal_files, const FileDiff& cell_files,
                                                        Executor& executor, AuditCounters& counters,
                                                        const DiscoveryLimits& limits);

}  // namespace quillfen::audit
