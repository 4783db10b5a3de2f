// The report's scenes (--scenes): each listed landblock's scene script, written in
// parallel from one mesh cache, each mesh's script once, and the image script of each
// decoded surface the scenes use, written on the worker that decoded it while its image
// is alive.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/database.hpp"
#include "tool-support/output_guard.hpp"
#include "world-audit/audit_names.hpp"
#include "world-audit/report/scene_scripts.hpp"

namespace quillfen::world {

// Writes report/scenes/surfaces/0x08000123.js for every surface that decodes, or, given
// `wanted` (ascending), for those of them only; one slot per surface index holds the
// outcome, as in SurfaceImageWriter.
class SurfaceScriptWriter {
 public:
  // `report_dir` is DIR/report; its scenes/surfaces/ folder must exist before the first write.
  SurfaceScriptWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces,
                      std::optional<std::vector<std::uint32_t>> wanted = std::nullopt);

  void write(std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface);

  // The first failure in surface order, among the surfaces that decoded in `world`.
  std::expected<void, RunError> result(const WorldAudit& world) const;

  // The surfaces whose scripts this run wrote, ascending, among those that decoded in
  // `world` (the audit's own, whose surfaces the writer's slots follow).
  std::vector<std::uint32_t> written(const WorldAudit& world) const;

 private:
  std::filesystem::path report_dir_;
  tool::DatOutputGuard guard_;
  std::vector<std::optional<RunError>> failures_;
  std::vector<char> written_;
  std::optional<std::vector<std::uint32_t>> wanted_;
};

// The surfaces the scenes of `keys` draw, ascending: with --scenes LIST, the only ones
// whose image scripts are written. The meshes stay in `meshes` for the scenes' writing.
std::vector<std::uint32_t> scene_surfaces(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                          std::span<const std::uint16_t> keys, audit::MeshCache& meshes);

// The scene files of a run: the scenes' index entries in key order, and the meshes and
// surfaces whose scripts it wrote, ascending.
struct WrittenScenes {
  std::vector<SceneIndexEntry> entries;
  std::vector<std::uint32_t> meshes;
  std::vector<std::uint32_t> surfaces;  // SurfaceScriptWriter::written
};

// Writes report/scenes/A9B4.js for each of `keys` (the audited ones; others are skipped)
// and report/scenes/meshes/0x01000123.js for every mesh they draw (the surfaces are left
// to the caller). Surfaces are painted
// and measured by the audit's categories; one that failed or that the audit did not reach
// counts as failed. `meshes` may hold meshes read before.
std::expected<WrittenScenes, RunError> write_scene_scripts(const std::filesystem::path& report_dir,
                                                           const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                           const WorldAudit& world, std::span<const std::uint16_t> keys,
                                                           const tool::DatPaths& dats, audit::MeshCache& meshes);

// Removes from the report's scenes/ folders the scene, mesh and surface scripts an earlier
// run left: every one that is not in `written` (all of them without --scenes, when it is
// null). The index is a data script of the page's own.
void remove_stale_scene_scripts(const std::filesystem::path& report_dir, const WrittenScenes* written,
                                const tool::DatPaths& dats);

}  // namespace quillfen::world
