// The scenes share one mesh cache, so every GfxObj is triangulated once a run however
// many landblocks place it, and its script is written once after the scenes; each scene
// is written and dropped on its own worker.
#include "world-audit/report/scene_outputs.hpp"

#include <algorithm>
#include <utility>

#include "tool-support/parallel_jobs.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::world {

SurfaceScriptWriter::SurfaceScriptWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces)
    : report_dir_(std::move(report_dir)), dats_(std::move(dats)), failures_(surfaces) {}

void SurfaceScriptWriter::write(std::size_t surface_index, const audit::SurfaceAudit& record,
                                const audit::SurfaceImage& surface) {
  if (surface_index >= failures_.size()) return;
  const std::filesystem::path path = report_dir_ / surface_script_path(record.id);
  auto written = tool::refuse_dat_as_output(dats_, path);
  if (written) written = tool::write_output(path, surface_image_script(record.id, surface.image));
  failures_[surface_index] = written ? std::nullopt : std::optional<RunError>(std::move(written).error());
}

std::expected<void, RunError> SurfaceScriptWriter::result(const WorldAudit& world) const {
  for (std::size_t i = 0; i < failures_.size() && i < world.surfaces.size(); ++i) {
    if (failures_[i] && world.surfaces[i].audit) return std::unexpected(*failures_[i]);
  }
  return {};
}

std::expected<std::vector<SceneIndexEntry>, RunError> write_scene_scripts(
    const std::filesystem::path& report_dir, const dat::DatDatabase& portal, const dat::DatDatabase& cell,
    const WorldAudit& world, std::span<const std::uint16_t> keys, const tool::DatPaths& dats) {
  std::vector<std::uint16_t> audited;
  for (const AuditedLandblock& landblock : world.landblocks) audited.push_back(landblock.key);
  std::sort(audited.begin(), audited.end());
  std::vector<std::uint16_t> chosen;
  for (const std::uint16_t key : keys) {
    if (std::binary_search(audited.begin(), audited.end(), key)) chosen.push_back(key);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

  const auto surface_at = [&world](std::uint32_t id) -> const AuditedSurface* {
    const auto found = std::lower_bound(world.surfaces.begin(), world.surfaces.end(), id,
                                        [](const AuditedSurface& s, std::uint32_t v) { return s.id < v; });
    return found != world.surfaces.end() && found->id == id ? &*found : nullptr;
  };
  const HasSurfaceImage has_image = [&](std::uint32_t id) {
    const AuditedSurface* surface = surface_at(id);
    return surface != nullptr && surface->audit.has_value();
  };
  const audit::SurfaceCategoryOf category_of =
      [&](std::uint32_t id) -> std::optional<dat::surface_classify::SurfaceCategory> {
    const AuditedSurface* surface = surface_at(id);
    if (surface == nullptr || !surface->audit) return std::nullopt;
    return surface->audit->category;
  };

  if (auto made = tool::make_directory(report_dir / kScenesDir / "meshes"); !made) return std::unexpected(made.error());
  audit::MeshCache meshes(portal);
  std::vector<SceneIndexEntry> entries(chosen.size());
  std::vector<std::vector<std::uint32_t>> mesh_ids(chosen.size());
  auto written = tool::run_indexed_jobs(chosen.size(), [&](std::size_t i) -> std::expected<void, RunError> {
    const audit::LandblockScene scene = audit::landblock_scene(portal, cell, chosen[i], meshes);
    SceneIndexEntry entry = scene_index_counts(scene);
    const audit::SceneCounts counts = audit::drawn_counts(scene);
    entry.triangles = counts.triangles;
    entry.vertices = counts.vertices;
    entry.area_by_category = audit::area_by_category(scene, category_of);
    entries[i] = std::move(entry);
    mesh_ids[i] = scene_mesh_ids(scene);
    const std::filesystem::path path = report_dir / scene_script_path(chosen[i]);
    if (auto refused = tool::refuse_dat_as_output(dats, path); !refused) return refused;
    return tool::write_output(path, scene_script(scene, has_image));
  });
  if (!written) return std::unexpected(written.error());

  // Each mesh once for the whole report, however many scenes draw it.
  std::vector<std::uint32_t> drawn;
  for (const auto& ids : mesh_ids) drawn.insert(drawn.end(), ids.begin(), ids.end());
  std::sort(drawn.begin(), drawn.end());
  drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  written = tool::run_indexed_jobs(drawn.size(), [&](std::size_t i) -> std::expected<void, RunError> {
    const audit::MeshCache::Entry mesh = meshes.get(drawn[i]);
    if (!mesh || !mesh->has_value()) return {};  // a scene draws only meshes that decoded
    const std::filesystem::path path = report_dir / mesh_script_path(drawn[i]);
    if (auto refused = tool::refuse_dat_as_output(dats, path); !refused) return refused;
    return tool::write_output(path, mesh_script(**mesh));
  });
  if (!written) return std::unexpected(written.error());
  return entries;
}

}  // namespace quillfen::world
