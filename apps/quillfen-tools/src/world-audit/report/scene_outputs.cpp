// The scenes share one mesh cache, so every GfxObj is triangulated once a run however
// many landblocks place it, and its script is written once after the scenes; each scene
// is written and dropped on its own worker, and measured from its meshes' measures.
#include "world-audit/report/scene_outputs.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "quillfen/dat/file_type/surface.hpp"
#include "tool-support/parallel_jobs.hpp"
#include "tool-support/stale_files.hpp"
#include "tool-support/write_output.hpp"
#include "world-audit/report/scene_measures.hpp"

namespace quillfen::world {
namespace {

// The index of surface `id` in `world`, if the audit reached it.
std::optional<std::size_t> surface_index(const WorldAudit& world, std::uint32_t id) {
  // lower_bound needs world.surfaces ascending by id; this lookup is a binary search, not a scan.
  const auto found = std::lower_bound(world.surfaces.begin(), world.surfaces.end(), id,
                                      [](const AuditedSurface& s, std::uint32_t v) { return s.id < v; });
  if (found == world.surfaces.end() || found->id != id) return std::nullopt;
  return static_cast<std::size_t>(found - world.surfaces.begin());
}

// The id a script's file name stands for: "0x08000123.js" or "A9B4.js" (`digits` upper-case
// hexadecimal digits after `prefix`), or none for any other name.
std::optional<std::uint32_t> script_id(std::string_view name, std::string_view prefix, std::size_t digits) {
  constexpr std::string_view kExtension = ".js";
  // The length must match exactly: "A9B4.js" with an empty prefix and 4 digits is 0 + 4 + 3 = 7
  // characters.
  if (name.size() != prefix.size() + digits + kExtension.size() || !name.starts_with(prefix) ||
      !name.ends_with(kExtension)) {
    return std::nullopt;
  }
  const std::string_view hex = name.substr(prefix.size(), digits);
  // Only upper-case digits are accepted, so a lower-case name gets no id, and the stale-file
  // predicates below never remove it.
  if (!std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })) {
    return std::nullopt;
  }
  std::uint32_t id = 0;
  // The callers ask for at most 8 hexadecimal digits, which always fit in 32 bits, so the parse
  // cannot overflow.
  std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
  return id;
}

// The Surface record's translucency of every surface the audit reached, in its order; 0
// for one whose record does not read (it is painted as failed anyway).
std::vector<float> translucencies(const dat::DatDatabase& portal, const WorldAudit& world) {
  // Every slot starts at 0, so a surface whose record is missing or fails to unpack keeps 0.
  std::vector<float> out(world.surfaces.size(), 0.0f);
  (void)tool::run_indexed_jobs(out.size(), [&](std::size_t i) -> tool::JobResult {
    if (auto bytes = portal.get_file(world.surfaces[i].id)) {
      if (auto surface = dat::file_type::Surface::unpack(*bytes)) out[i] = surface->translucency;
    }
    return {};
  });
  return out;
}

}  // namespace

// failures_ and written_ hold one slot per surface index, so writes for different surfaces touch
// different slots.
SurfaceScriptWriter::SurfaceScriptWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces,
                                         std::optional<std::vector<std::uint32_t>> wanted)
    : report_dir_(std::move(report_dir)),
      guard_(std::move(dats)),
      failures_(surfaces),
      written_(surfaces, 0),
      wanted_(std::move(wanted)) {}

void SurfaceScriptWriter::write(std::size_t surface_index, const audit::SurfaceAudit& record,
                                const audit::SurfaceImage& surface) {
  // An index past the sizes given at construction is ignored rather than recorded.
  if (surface_index >= failures_.size()) return;
  // wanted_ must be sorted ascending for binary_search; without it every surface passed in is
  // written.
  if (wanted_ && !std::binary_search(wanted_->begin(), wanted_->end(), record.id)) return;
  const std::filesystem::path path = report_dir_ / surface_script_path(record.id);
  // The path is first checked against the DAT files, and the script is written only if that check
  // passes.
  auto written = guard_.refuse(path);
  if (written) written = tool::write_output(path, surface_image_script(record.id, surface.image));
  written_[surface_index] = written ? 1 : 0;
  // A later write for the same index replaces the earlier outcome, both the written flag and the
  // error.
  failures_[surface_index] = written ? std::nullopt : std::optional<RunError>(std::move(written).error());
}

std::expected<void, RunError> SurfaceScriptWriter::result(const WorldAudit& world) const {
  // Failures count only for surfaces that decoded; the first one in index order is returned.
  for (std::size_t i = 0; i < failures_.size() && i < world.surfaces.size(); ++i) {
    if (failures_[i] && world.surfaces[i].audit) return std::unexpected(*failures_[i]);
  }
  return {};
}

// The ids follow the order of world.surfaces, and only decoded surfaces that were written are
// listed.
std::vector<std::uint32_t> SurfaceScriptWriter::written(const WorldAudit& world) const {
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < written_.size() && i < world.surfaces.size(); ++i) {
    if (written_[i] != 0 && world.surfaces[i].audit) ids.push_back(world.surfaces[i].id);
  }
  return ids;
}

std::vector<std::uint32_t> scene_surfaces(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                          std::span<const std::uint16_t> keys, audit::MeshCache& meshes) {
  // Each scene fills its own list, so the parallel jobs share no vector; the lists are joined,
  // sorted and deduplicated afterwards.
  std::vector<std::vector<std::uint32_t>> per_scene(keys.size());
  (void)tool::run_indexed_jobs(keys.size(), [&](std::size_t i) -> tool::JobResult {
    const audit::LandblockScene scene = audit::landblock_scene(portal, cell, keys[i], meshes);
    for (const auto& [id, mesh] : scene.meshes) {
      for (const audit::MeshPrimitive& primitive : mesh->primitives) per_scene[i].push_back(primitive.surface_id);
    }
    return {};
  });
  std::vector<std::uint32_t> surfaces;
  for (const auto& ids : per_scene) surfaces.insert(surfaces.end(), ids.begin(), ids.end());
  std::sort(surfaces.begin(), surfaces.end());
  surfaces.erase(std::unique(surfaces.begin(), surfaces.end()), surfaces.end());
  return surfaces;
}

std::expected<WrittenScenes, RunError> write_scene_scripts(const std::filesystem::path& report_dir,
                                                           const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                           const WorldAudit& world, std::span<const std::uint16_t> keys,
                                                           const tool::DatPaths& dats, audit::MeshCache& meshes) {
  // Only keys the audit covered become scenes. Keys {0xA9B4, 0x1234, 0xA9B4} with only 0xA9B4
  // audited give {0xA9B4}.
  std::vector<std::uint16_t> audited;
  for (const AuditedLandblock& landblock : world.landblocks) audited.push_back(landblock.key);
  std::sort(audited.begin(), audited.end());
  std::vector<std::uint16_t> chosen;
  for (const std::uint16_t key : keys) {
    if (std::binary_search(audited.begin(), audited.end(), key)) chosen.push_back(key);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

  // Looked up for every primitive of every mesh written.
  const std::vector<float> translucency = translucencies(portal, world);
  // Only decoded surfaces get a look; any other id gets the default SceneSurfaceLook.
  std::unordered_map<std::uint32_t, SceneSurfaceLook> looks;
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    if (world.surfaces[i].audit) looks.emplace(world.surfaces[i].id, SceneSurfaceLook{true, translucency[i]});
  }
  const SurfaceLookOf look_of = [&looks](std::uint32_t id) {
    const auto found = looks.find(id);
    return found == looks.end() ? SceneSurfaceLook{} : found->second;
  };
  const tool::DatOutputGuard guard(dats);
  // Surfaces the audit never reached, or that failed, get no category, and MeshMeasures counts
  // their area as "failed".
  MeshMeasures measures([&world](std::uint32_t id) -> std::optional<dat::surface_classify::SurfaceCategory> {
    const auto index = surface_index(world, id);
    if (!index || !world.surfaces[*index].audit) return std::nullopt;
    return world.surfaces[*index].audit->category;
  });

  // The meshes folder is created before any job writes into the scenes tree.
  if (auto made = tool::make_directory(report_dir / kScenesDir / "meshes"); !made) return std::unexpected(made.error());
  WrittenScenes out;
  out.entries.resize(chosen.size());
  std::vector<std::vector<std::uint32_t>> mesh_ids(chosen.size());
  // Each job fills only entries[i] and mesh_ids[i]; if a scene write fails, the error is returned
  // and no mesh script is written.
  auto written = tool::run_indexed_jobs(chosen.size(), [&](std::size_t i) -> std::expected<void, RunError> {
    const audit::LandblockScene scene = audit::landblock_scene(portal, cell, chosen[i], meshes);
    out.entries[i] = measured_scene_entry(scene, &measures);
    mesh_ids[i] = scene_mesh_ids(scene);
    const std::filesystem::path path = report_dir / scene_script_path(chosen[i]);
    if (auto refused = guard.refuse(path); !refused) return refused;
    return tool::write_output(path, scene_script(scene));
  });
  if (!written) return std::unexpected(written.error());

  // Each mesh once for the whole report, however many scenes draw it.
  std::vector<std::uint32_t>& drawn = out.meshes;
  // Sorted and deduplicated, so each mesh script is written once and remove_stale_scene_scripts
  // can binary-search out.meshes.
  for (const auto& ids : mesh_ids) drawn.insert(drawn.end(), ids.begin(), ids.end());
  std::sort(drawn.begin(), drawn.end());
  drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  written = tool::run_indexed_jobs(drawn.size(), [&](std::size_t i) -> std::expected<void, RunError> {
    const audit::MeshCache::Entry mesh = meshes.get(drawn[i]);
    // A cache entry that is missing or did not decode is skipped without error.
    if (!mesh || !mesh->has_value()) return {};  // a scene draws only meshes that decoded
    const std::filesystem::path path = report_dir / mesh_script_path(drawn[i]);
    if (auto refused = guard.refuse(path); !refused) return refused;
    return tool::write_output(path, mesh_script(**mesh, look_of));
  });
  if (!written) return std::unexpected(written.error());
  return out;
}

void remove_stale_scene_scripts(const std::filesystem::path& report_dir, const WrittenScenes* written,
                                const tool::DatPaths& dats) {
  const std::filesystem::path scenes = report_dir / kScenesDir;
  // A one-element span over `dats`, the form remove_stale_files takes.
  const std::span worlds(&dats, 1);
  std::set<std::uint32_t> keys;
  if (written) {
    for (const SceneIndexEntry& entry : written->entries) keys.insert(entry.landblock);
  }
  tool::remove_stale_files(
      scenes,
      [&](const std::string& name) {
        // Landblock scripts have four digits and no prefix; one is stale when no written entry has
        // its key.
        const auto key = script_id(name, "", 4);
        return key && !keys.contains(*key);
      },
      worlds);
  tool::remove_stale_files(
      scenes / "meshes",
      [&](const std::string& name) {
        const auto id = script_id(name, "0x", 8);
        // Without `written` every mesh script counts as stale.
        return id && !(written && std::binary_search(written->meshes.begin(), written->meshes.end(), *id));
      },
      worlds);
  tool::remove_stale_files(
      scenes / "surfaces",
      [&](const std::string& name) {
        const auto id = script_id(name, "0x", 8);
        // The binary_search needs written->surfaces to be ascending.
        return id && !(written && std::binary_search(written->surfaces.begin(), written->surfaces.end(), *id));
      },
      worlds);
  // Folders that only held scripts of an earlier run go with them; remove() leaves a
  // folder that still holds anything.
  if (!written) {
    // Removal errors are ignored, because a folder that still holds files cannot be removed
    // anyway.
    std::error_code ignored;
    std::filesystem::remove(scenes / "meshes", ignored);
    std::filesystem::remove(scenes / "surfaces", ignored);
  }
}

}  // namespace quillfen::world
