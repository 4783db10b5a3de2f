// The decode half of a diff: each surface decoded in the worlds that reach it, once when
// its decode chain has the same bytes in both, and classed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/file_diff.hpp"
#include "quillfen/audit/surface_diff.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_diff.hpp"

namespace quillfen::audit {

struct DiffBudgets {
  std::uint64_t old_pixels = 0;
  std::uint64_t new_pixels = 0;
};

// Decodes every surface of `surfaces` on each side that is present (and empty: a side
// the world reaches), fills in what each world makes of it, its class and the PSNR of its
// images, and returns how many were decoded in both worlds apart. Each side's pixel
// budget is spent as that world's own audit spends it, in ascending id order, whatever
// the thread count.
std::size_t decode_diff(std::vector<SurfaceDiff>& surfaces, const DiffWorld& old_world, const DiffWorld& new_world,
                        const FileDiff& portal_files, DiffBudgets budgets, const OnDiffImage& on_image,
                        Executor& executor, AuditCounters& counters);

}  // namespace quillfen::audit
