// The report's scenes (--scenes): each listed landblock's scene script, written in
// parallel from one mesh cache, and each decoded surface's image script, written on the
// worker that decoded it while its image is alive.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "tool-support/output_guard.hpp"
#include "world-audit/audit_names.hpp"
#include "world-audit/report/scene_scripts.hpp"

namespace quillfen::world {

// Writes report/scenes/surfaces/0x08000123.js for every surface that decodes; one slot per
// surface index holds the outcome, as in SurfaceImageWriter.
class SurfaceScriptWriter {
 public:
  // `report_dir` is DIR/report; its scenes/surfaces/ folder must exist before the first write.
  SurfaceScriptWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces);

  void write(std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface);

  // The first failure in surface order, among the surfaces that decoded in `world`.
  std::expected<void, RunError> result(const WorldAudit& world) const;

 private:
  std::filesystem::path report_dir_;
  tool::DatPaths dats_;
  std::vector<std::optional<RunError>> failures_;
};

// Writes report/scenes/A9B4.js for each of `keys` (the audited ones; others are skipped)
// and report/scenes/meshes/0x01000123.js for every mesh they draw, and returns their index entries in key order. Surfaces are painted and measured by the
// audit's categories; one that failed or that the audit did not reach counts as failed.
std::expected<std::vector<SceneIndexEntry>, RunError> write_scene_scripts(
    const std::filesystem::path& report_dir, const dat::DatDatabase& portal, const dat::DatDatabase& cell,
    const WorldAudit& world, std::span<const std::uint16_t> keys, const tool::DatPaths& dats);

}  // namespace quillfen::world
