// A landblock's placements as a scene: LandblockInfo objects, buildings, then the objects
// of its EnvCells, each with its mended frame and, for a SetupModel, its parts. Each model
// is read once per scene and each mesh once per cache, so the work grows with the unique
// models; the part nodes, which do grow with the placements, have a ceiling.
#include <fmt/format.h>

#include <unordered_map>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"

namespace quillfen::audit {

namespace ids = dat::ids;
using dat::file_type::SetupModel;

namespace {

// A part's frame: in the placement with key 0, else in the one with the lowest key, else
// the identity.
const dat::graphics::Frame* part_frame(const SetupModel& setup, std::size_t part) {
  const auto* placement = setup.placements.find(0);
  if (placement == nullptr && !setup.placements.empty()) placement = &setup.placements.begin()->second;
  if (placement == nullptr || part >= placement->frames.size()) return nullptr;
  return &placement->frames[part];
}

std::shared_ptr<const ModelMesh> mesh_of(const MeshCache::Entry& entry) {
  if (!entry || !entry->has_value()) return nullptr;
  return std::shared_ptr<const ModelMesh>(entry, &entry->value());
}

// Gathers a scene's meshes, each mesh's warnings taken once.
class SceneMeshes {
 public:
  SceneMeshes(MeshCache& cache, std::map<std::uint32_t, std::shared_ptr<const ModelMesh>>& meshes,
              std::vector<SceneWarning>& warnings)
      : cache_(cache), meshes_(meshes), warnings_(warnings) {}

  // The mesh of `gfx_obj_id`, or its error. A scene places the same few models many
  // times: each is asked of the shared cache (and its lock) once per scene.
  MeshCache::Entry add(std::uint32_t gfx_obj_id) {
    if (const auto seen = seen_.find(gfx_obj_id); seen != seen_.end()) return seen->second;
    MeshCache::Entry entry = cache_.get(gfx_obj_id);
    if (const auto mesh = mesh_of(entry); mesh && meshes_.emplace(gfx_obj_id, mesh).second) {
      warnings_.insert(warnings_.end(), mesh->warnings.begin(), mesh->warnings.end());
    }
    seen_.emplace(gfx_obj_id, entry);
    return entry;
  }

  // A mesh already read (a SetupModel's part, from the cache's SetupModel): the scene's
  // once, with its warnings, without asking the cache again.
  void add_read(std::uint32_t gfx_obj_id, const std::shared_ptr<const ModelMesh>& mesh) {
    if (mesh && meshes_.try_emplace(gfx_obj_id, mesh).second) {
      warnings_.insert(warnings_.end(), mesh->warnings.begin(), mesh->warnings.end());
    }
  }

 private:
  MeshCache& cache_;
  std::map<std::uint32_t, std::shared_ptr<const ModelMesh>>& meshes_;
  std::vector<SceneWarning>& warnings_;
  std::unordered_map<std::uint32_t, MeshCache::Entry> seen_;
};

std::expected<SetupModel, SceneError> read_setup(const DatDatabase& portal, std::uint32_t id) {
  const auto bytes = portal.get_file(id);
  if (!bytes) return std::unexpected(SceneError{id, fmt::format("SetupModel 0x{:08X}: {}", id, bytes.error().message())});
  dat::Reader reader(*bytes);
  auto setup = SetupModel::unpack(reader);
  if (!setup) return std::unexpected(SceneError{id, fmt::format("SetupModel 0x{:08X}: {}", id, setup.error().message())});
  return std::move(*setup);
}

SetupModelParts parts_of(const SetupModel& setup, std::uint32_t setup_id, SceneMeshes& meshes) {
  SetupModelParts result;
  result.setup_id = setup_id;
  const auto warn = [&](std::string message) { result.warnings.push_back({setup_id, std::move(message)}); };
  for (std::size_t i = 0; i < setup.parts.size(); ++i) {
    ScenePart part;
    part.index = static_cast<std::uint32_t>(i);
    part.gfx_obj_id = setup.parts[i];
    if (const auto* frame = part_frame(setup, i)) {
      MendedFrame mended = node_frame(*frame);
      part.frame = mended.frame;
      if (!mended.mended.empty()) warn(fmt::format("part {} frame mended: {}", i, mended.mended));
    }
    if ((setup.flags & dat::file_type::kSetupHasDefaultScales) != 0 && i < setup.default_scales.size()) {
      const auto& s = setup.default_scales[i];
      MendedScale mended = node_scale({s.x, s.y, s.z});
      part.scale = mended.scale;
      if (!mended.mended.empty()) warn(fmt::format("part {} {}", i, mended.mended));
    }
    if ((setup.flags & dat::file_type::kSetupHasParentIndices) != 0 && i < setup.parent_indices.size()) {
      part.parent_index = setup.parent_indices[i];
    }
    const MeshCache::Entry entry = meshes.add(part.gfx_obj_id);
    part.has_mesh = entry && entry->has_value();
    if (!part.has_mesh && entry) {
      warn(fmt::format("part {} 0x{:08X} has no mesh: {}", i, part.gfx_obj_id, entry->error().reason));
    }
    result.parts.push_back(part);
  }
  return result;
}

class SceneBuilder {
 public:
  SceneBuilder(MeshCache& cache, LandblockScene& scene)
      : cache_(cache), scene_(scene), meshes_(cache, scene.meshes, scene.warnings) {}

  // One placement of `model_id` by record `record_id`, named by its node's name in
  // warnings (built only for a warning: a landblock places thousands of models).
  void place(ScenePlacement placement, const dat::graphics::Frame& frame, std::uint32_t record_id) {
    const auto name = [&placement] { return placement_node_name(placement); };
    const MendedFrame mended = node_frame(frame);
    placement.frame = mended.frame;
    if (!mended.mended.empty()) warn(record_id, fmt::format("{} frame mended: {}", name(), mended.mended));
    const std::uint32_t model = placement.model_id;
    if (ids::has_type(model, ids::RecordType::GfxObj)) {
      const MeshCache::Entry entry = meshes_.add(model);
      placement.has_mesh = entry && entry->has_value();
      if (!placement.has_mesh && entry) warn(record_id, fmt::format("{} has no mesh: {}", name(), entry->error().reason));
    } else if (ids::has_type(model, ids::RecordType::SetupModel)) {
      const auto& setup = setup_parts(model);
      if (!setup) {
        warn(record_id, fmt::format("{} has no mesh: {}", name(), setup.error().reason));
      } else if (parts_placed_ + setup->parts.size() > kMaxSceneParts) {
        ++parts_left_out_;
      } else {
        parts_placed_ += setup->parts.size();
        placement.parts = setup->parts;
      }
    } else {
      warn(record_id, fmt::format("{} has no mesh: model 0x{:08X} is neither a GfxObj (0x01) nor a SetupModel (0x02)",
                                  name(), model));
    }
    scene_.placements.push_back(std::move(placement));
  }

  void warn(std::uint32_t record_id, std::string message) {
    scene_.warnings.push_back(SceneWarning{record_id, std::move(message)});
  }

  void finish(std::uint32_t record_id) {
    if (parts_left_out_ == 0) return;
    warn(record_id, fmt::format("the parts of {} SetupModel placements left out: the landblock places more than {} parts",
                                parts_left_out_, kMaxSceneParts));
  }

 private:
  // The parts of a SetupModel, read once per run; its meshes and their warnings, then its
  // own warnings, are the scene's once.
  const std::expected<SetupModelParts, SceneError>& setup_parts(std::uint32_t setup_id) {
    if (const auto found = setups_.find(setup_id); found != setups_.end()) return *found->second;
    MeshCache::SetupEntry entry = cache_.setup(setup_id);
    if (*entry) {
      for (const ScenePart& part : (*entry)->parts) {
        if (!part.has_mesh) continue;
        const auto mesh = (*entry)->meshes.find(part.gfx_obj_id);
        if (mesh != (*entry)->meshes.end()) meshes_.add_read(part.gfx_obj_id, mesh->second);
      }
      scene_.warnings.insert(scene_.warnings.end(), (*entry)->warnings.begin(), (*entry)->warnings.end());
    }
    return *setups_.emplace(setup_id, std::move(entry)).first->second;
  }

  MeshCache& cache_;
  LandblockScene& scene_;
  SceneMeshes meshes_;
  std::unordered_map<std::uint32_t, MeshCache::SetupEntry> setups_;
  std::size_t parts_placed_ = 0;
  std::size_t parts_left_out_ = 0;
};

std::string hex_id(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

ScenePlacement placement_of(PlacementKind kind, std::size_t index, std::uint32_t cell_id, std::uint32_t model_id) {
  ScenePlacement placement;
  placement.kind = kind;
  placement.index = static_cast<std::uint32_t>(index);
  placement.cell_id = cell_id;
  placement.model_id = model_id;
  return placement;
}

}  // namespace

namespace {

// The value of `id` in `entries`, built by `build` on first use. A value another thread is
// building is waited for rather than built again; building runs outside the lock, so that
// two threads can build two values at once.
template <typename Value, typename Build>
Value build_once(std::mutex& mutex, std::unordered_map<std::uint32_t, std::shared_future<Value>>& entries,
                 std::uint32_t id, Build build) {
  std::unique_lock lock(mutex);
  const auto [it, added] = entries.try_emplace(id);
  if (!added) {
    const std::shared_future<Value> pending = it->second;
    lock.unlock();
    return pending.get();
  }
  std::promise<Value> promise;
  it->second = promise.get_future().share();
  lock.unlock();
  Value value;
  try {
    value = build();
  } catch (...) {
    promise.set_exception(std::current_exception());
    throw;
  }
  promise.set_value(value);
  return value;
}

}  // namespace

MeshCache::Entry MeshCache::get(std::uint32_t gfx_obj_id) {
  return build_once(mutex_, entries_, gfx_obj_id, [&] {
    return std::make_shared<const std::expected<ModelMesh, SceneError>>(model_mesh(*portal_, gfx_obj_id));
  });
}

MeshCache::SetupEntry MeshCache::setup(std::uint32_t setup_id) {
  return build_once(mutex_, setups_, setup_id, [&]() -> SetupEntry {
    auto setup = read_setup(*portal_, setup_id);
    if (!setup) {
      return std::make_shared<const std::expected<SetupModelParts, SceneError>>(std::unexpected(std::move(setup).error()));
    }
    // The parts' meshes go with the parts; their warnings are gathered by each scene that
    // places the SetupModel.
    std::map<std::uint32_t, std::shared_ptr<const ModelMesh>> part_meshes;
    std::vector<SceneWarning> scratch_warnings;
    SceneMeshes gather(*this, part_meshes, scratch_warnings);
    SetupModelParts parts = parts_of(*setup, setup_id, gather);
    parts.meshes = std::move(part_meshes);
    return std::make_shared<const std::expected<SetupModelParts, SceneError>>(std::move(parts));
  });
}

std::expected<SetupModelParts, SceneError> setup_model_scene(const DatDatabase& portal, std::uint32_t setup_id,
                                                             MeshCache& meshes) {
  auto setup = read_setup(portal, setup_id);
  if (!setup) return std::unexpected(std::move(setup).error());
  SetupModelParts scratch;
  SceneMeshes gather(meshes, scratch.meshes, scratch.warnings);
  SetupModelParts parts = parts_of(*setup, setup_id, gather);
  parts.meshes = std::move(scratch.meshes);
  // The meshes' own warnings first, as a scene placing the SetupModel lists them.
  scratch.warnings.insert(scratch.warnings.end(), parts.warnings.begin(), parts.warnings.end());
  parts.warnings = std::move(scratch.warnings);
  return parts;
}

LandblockScene landblock_scene(const DatDatabase& portal, const DatDatabase& cell, std::uint16_t landblock,
                               MeshCache& meshes) {
  LandblockScene scene;
  scene.landblock = landblock;
  static_cast<void>(portal);  // the models are read through the cache, over the same portal DAT
  SceneBuilder builder(meshes, scene);

  const std::uint32_t info_id = ids::landblock_info_id(landblock);
  // A landblock without a LandblockInfo has nothing standing on it; only one the DAT holds
  // but cannot give is worth a warning.
  if (cell.files().contains(info_id)) {
    const auto bytes = cell.get_file(info_id);
    if (!bytes) {
      builder.warn(info_id, fmt::format("LandblockInfo {}: {}", hex_id(info_id), bytes.error().message()));
    } else if (const auto info = dat::landblock::LandblockInfo::unpack(*bytes); !info) {
      builder.warn(info_id, fmt::format("LandblockInfo {}: {}", hex_id(info_id), info.error().message()));
    } else {
      for (std::size_t i = 0; i < info->objects.size(); ++i) {
        const auto& object = info->objects[i];
        builder.place(placement_of(PlacementKind::Object, i, 0, object.id), object.frame, info_id);
      }
      for (std::size_t i = 0; i < info->buildings.size(); ++i) {
        const auto& building = info->buildings[i];
        builder.place(placement_of(PlacementKind::Building, i, 0, building.model_id), building.frame, info_id);
      }
    }
  }

  // The interior cells, ascending: the ids of the landblock's cell range that the DAT holds.
  const auto cells = cell.files().range(ids::cell_id(landblock, ids::kFirstInteriorCell),
                                        ids::cell_id(landblock, ids::kLastInteriorCell));
  cell.get_files(cells, [&](const dat::DatFileEntry& entry, DatDatabase::FileResult&& bytes) {
    if (!bytes) return builder.warn(entry.id, fmt::format("EnvCell {}: {}", hex_id(entry.id), bytes.error().message()));
    dat::Reader reader(*bytes);
    const auto env_cell = dat::file_type::env_cell::EnvCell::unpack(reader);
    if (!env_cell) {
      return builder.warn(entry.id, fmt::format("EnvCell {}: {}", hex_id(entry.id), env_cell.error().message()));
    }
    for (std::size_t i = 0; i < env_cell->objects.size(); ++i) {
      const auto& object = env_cell->objects[i];
      builder.place(placement_of(PlacementKind::CellObject, i, entry.id, object.stab_id), object.position, entry.id);
    }
  });
  builder.finish(info_id);
  return scene;
}

LandblockScene landblock_scene(const DatDatabase& portal, const DatDatabase& cell, std::uint16_t landblock) {
  MeshCache meshes(portal);
  return landblock_scene(portal, cell, landblock, meshes);
}

}  // namespace quillfen::audit
