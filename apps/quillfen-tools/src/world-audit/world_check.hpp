// The check beside a world audit (--check): the audit library's check_world on the same
// DATs and landblocks as the audit, and, for the report, the surfaces it finds that no
// landblock reaches, decoded as the audit decodes its own.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/console_lines.hpp"
#include "world-audit/audit_names.hpp"
#include "world-audit/report/surface_images.hpp"
#include "tool-support/thumbnail_store.hpp"
#include "world-audit/world_cli.hpp"

namespace quillfen::world {

struct WorldCheck {
  audit::CheckReport report;
  // The Surfaces the check found unreached, each decoded or with its failure; empty
  // unless they were asked for.
  WorldAudit unreached;
  std::unique_ptr<tool::ThumbnailStore> thumbnails = std::make_unique<tool::ThumbnailStore>(0);
  // Their PNGs in the report's images/ folder, with --images.
  std::unique_ptr<SurfaceImageWriter> images;

  // How writing their PNGs went: the first failure in id order, if any.
  std::expected<void, RunError> images_written() const;
};

// Runs the check with both DATs' work budgets restarted, so that it reads what it would
// read on its own, whatever the audit before it spent. With the report (--html), the
// unreached surfaces are decoded and sampled too, and with --images written as the
// audit's own surfaces are.
std::expected<WorldCheck, RunError> check_beside_audit(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys, const WorldCli& cli,
                                                       audit::Executor& executor, tool::Console& console);

// Each surface's Texture id in `world` (0 for a solid colour or a chain that does not
// read), read on `executor`: which surfaces draw the Textures of a duplicate group.
std::vector<std::uint32_t> surface_textures(const WorldAudit& world, const dat::DatDatabase& portal,
                                            audit::Executor& executor);

}  // namespace quillfen::world
