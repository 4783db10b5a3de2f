// The scene export in three steps: the geometry of every chosen landblock and model (on
// the executor, each GfxObj built once through the run's mesh cache; the scenes in bounded
// batches, kept only for the surfaces and models they use), the surfaces they use (read in
// id order on one stage, so the pixel budget refuses the same textures whatever the
// threads; converted, measured and encoded once on the next), every mesh they place laid
// out as glTF data once (in the gltf form written as its file of DIR/meshes), then every
// file written, each in a slot of its own, a scene built again from the cache by the task
// writing it.
#include "quillfen-command/export_scenes.hpp"

#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <memory>
#include <set>
#include <variant>

#include "quillfen/audit/budget_rerun.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "tool-support/gltf_surfaces.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

using dat::RecordKind;
// A GfxObj's cached mesh, or a SetupModel's parts; nothing for a refused id.
using ModelRead =
    std::variant<std::monostate, audit::MeshCache::Entry, std::expected<audit::SetupModelParts, audit::SceneError>>;

bool is_model(std::uint32_t id) {
  const RecordKind kind = dat::record_kind(dat::DatKind::Portal, id);
  return kind == RecordKind::GfxObj || kind == RecordKind::SetupModel;
}

// A model to write, or the reason it is not one.
struct ModelItem {
  std::uint32_t id = 0;
  std::optional<std::string> refused;
};

std::vector<ModelItem> listed_models(std::span<const tool::IdRange> listed, const dat::FileIndex& portal) {
  std::map<std::uint32_t, std::optional<std::string>> items;
  for (const tool::IdRange& range : listed) {
    if (range.single()) {
      const RecordKind kind = dat::record_kind(dat::DatKind::Portal, range.first);
      items.emplace(range.first, is_model(range.first)
                                     ? std::nullopt
                                     : std::optional(fmt::format(
                                           "0x{:08X} is a{} {}, not a GfxObj or SetupModel", range.first,
                                           kind == RecordKind::Unknown ? "n" : "",
                                           dat::record_type_name(dat::DatKind::Portal, range.first))));
      continue;
    }
    for (const dat::DatFileEntry& entry : portal.range(range.first, range.last)) {
      if (is_model(entry.id)) items.emplace(entry.id, std::nullopt);
    }
  }
  std::vector<ModelItem> out;
  for (auto& [id, refused] : items) out.push_back({id, std::move(refused)});
  return out;
}

// The surfaces of every mesh of `meshes` with something to draw.
void add_surfaces(const std::map<std::uint32_t, std::shared_ptr<const audit::ModelMesh>>& meshes,
                  std::set<std::uint32_t>& ids) {
  for (const auto& [id, mesh] : meshes) {
    if (!mesh) continue;
    for (const audit::MeshPrimitive& primitive : mesh->primitives) ids.insert(primitive.surface_id);
  }
}

// What the geometry step built. The scenes themselves are kept only when asked for: a
// world's scenes do not fit in memory, so the files are written from scenes built again.
struct Geometry {
  std::vector<std::uint16_t> keys;
  std::vector<audit::LandblockScene> scenes;  // empty unless retained
  bool scenes_retained = false;
  std::set<std::uint32_t> scene_surfaces;  // every surface the scenes' meshes use
  std::set<std::uint32_t> reached;         // every model the scenes place, and their parts
  std::set<std::uint32_t> scene_meshes;    // every GfxObj mesh the scenes hold
  std::shared_ptr<audit::MeshCache> meshes;
  std::vector<ModelItem> models;
  std::vector<ModelRead> model_reads;  // one per model, monostate when refused
  std::optional<std::string> budget_refusal;
};

void fold_scene(const audit::LandblockScene& scene, Geometry& geometry) {
  add_surfaces(scene.meshes, geometry.scene_surfaces);
  for (const auto& [id, mesh] : scene.meshes) geometry.scene_meshes.insert(id);
  for (const audit::ScenePlacement& placement : scene.placements) {
    if (is_model(placement.model_id)) geometry.reached.insert(placement.model_id);
    for (const audit::ScenePart& part : placement.parts) geometry.reached.insert(part.gfx_obj_id);
  }
}

std::vector<ModelItem> chosen_models(const ModelChoice& choice, const dat::FileIndex& portal,
                                     const std::set<std::uint32_t>& reached) {
  switch (choice.kind) {
    case ModelChoice::Kind::None: return {};
    case ModelChoice::Kind::Listed: return listed_models(choice.listed, portal);
    case ModelChoice::Kind::Reached: {
      std::vector<ModelItem> out;
      for (std::uint32_t id : reached) out.push_back({id, std::nullopt});
      return out;
    }
    case ModelChoice::Kind::All: {
      std::vector<ModelItem> out;
      for (const dat::DatFileEntry& entry : portal.entries()) {
        if (is_model(entry.id)) out.push_back({entry.id, std::nullopt});
      }
      return out;
    }
  }
  return {};
}

// Scenes in flight at once per thread while the geometry is gathered.
constexpr std::size_t kScenesPerThread = 16;

Geometry build_geometry(const dat::DatDatabase& portal, const dat::DatDatabase* cell,
                        const std::vector<std::uint16_t>& keys, const ModelChoice& choice, bool retain_scenes,
                        audit::Executor& executor) {
  Geometry geometry;
  geometry.keys = keys;
  geometry.scenes_retained = retain_scenes;
  geometry.meshes = std::make_shared<audit::MeshCache>(portal);
  audit::MeshCache& meshes = *geometry.meshes;
  if (cell != nullptr) {
    // In bounded batches: each scene is folded into the run's sets and dropped.
    const std::size_t batch = kScenesPerThread * std::max<std::size_t>(executor.concurrency(), 1);
    std::vector<audit::LandblockScene> built;
    for (std::size_t first = 0; first < keys.size(); first += batch) {
      const std::size_t count = std::min(batch, keys.size() - first);
      built.assign(count, {});
      executor.for_each(count, [&](std::size_t i) {
        built[i] = audit::landblock_scene(portal, *cell, keys[first + i], meshes);
      });
      for (audit::LandblockScene& scene : built) {
        fold_scene(scene, geometry);
        if (retain_scenes) geometry.scenes.push_back(std::move(scene));
      }
    }
  }
  geometry.models = chosen_models(choice, portal.files(), geometry.reached);
  geometry.model_reads.resize(geometry.models.size());
  executor.for_each(geometry.models.size(), [&](std::size_t i) {
    const ModelItem& item = geometry.models[i];
    if (item.refused) return;
    if (dat::record_kind(dat::DatKind::Portal, item.id) == RecordKind::SetupModel) {
      geometry.model_reads[i] = audit::setup_model_scene(portal, item.id, meshes);
    } else {
      geometry.model_reads[i] = meshes.get(item.id);
    }
  });
  return geometry;
}

using tool::PaintedSurface;

struct SurfaceWork {
  std::size_t index = 0;
  tool::SceneSurfaceRead read;
};

class SurfacePass {
 public:
  SurfacePass(const dat::DatDatabase& portal, const ScenePlan& plan, const tool::DatOutputGuard& guard,
              std::vector<std::uint32_t> ids, ExportCounters& counters)
      : portal_(portal),
        plan_(plan),
        guard_(guard),
        budget_(audit::world_pixel_budget(portal.file_length())),
        ids_(std::move(ids)),
        counters_(counters),
        painted_(ids_.size()),
        errors_(ids_.size()) {}

  std::expected<std::vector<PaintedSurface>, tool::RunError> run() && {
    std::size_t next = 0;
    tbb::parallel_pipeline(
        std::max<std::size_t>(plan_.tokens, 1),
        tbb::make_filter<void, SurfaceWork*>(tbb::filter_mode::serial_in_order,
                                             [&](tbb::flow_control& control) -> SurfaceWork* {
                                               if (next == ids_.size()) {
                                                 control.stop();
                                                 return nullptr;
                                               }
                                               return read(next++).release();
                                             }) &
            tbb::make_filter<SurfaceWork*, void>(tbb::filter_mode::parallel, [&](SurfaceWork* raw) {
              const std::unique_ptr<SurfaceWork> work(raw);
              finish(*work);
              counters_.done.fetch_add(1, std::memory_order_relaxed);
            }));
    for (auto& error : errors_) {
      if (error) return std::unexpected(std::move(*error));
    }
    return std::move(painted_);
  }

 private:
  std::unique_ptr<SurfaceWork> read(std::size_t index) {
    auto work = std::make_unique<SurfaceWork>();
    work->index = index;
    work->read = tool::read_scene_surface(ids_[index], portal_, budget_);
    return work;
  }

  void finish(const SurfaceWork& work) {
    PaintedSurface& out = painted_[work.index];
    out = tool::paint_scene_surface(work.read, plan_.options.paint, plan_.effort);
    if (plan_.options.form != tool::GltfForm::Gltf || !out.material.png) return;
    // The image file of the gltf form: written once, however many files refer to it.
    const std::filesystem::path path = plan_.out_dir / image_file(kImagesDir, ids_[work.index]);
    auto written = guard_.refuse(path);
    if (written) written = tool::write_output(path, *out.material.png);
    if (!written) {
      errors_[work.index] = std::move(written).error();
      return;
    }
    // The files of the gltf form only refer to the image by its URI: its bytes are not
    // kept to the end of the run, a one-byte stand-in says that there is an image.
    out.material.png = written_image();
  }

  static std::shared_ptr<const std::vector<std::uint8_t>> written_image() {
    static const auto stand_in = std::make_shared<const std::vector<std::uint8_t>>(1, std::uint8_t{0});
    return stand_in;
  }

  const dat::DatDatabase& portal_;
  const ScenePlan& plan_;
  const tool::DatOutputGuard& guard_;
  audit::PixelBudget budget_;
  std::vector<std::uint32_t> ids_;
  ExportCounters& counters_;
  std::vector<PaintedSurface> painted_;
  std::vector<std::optional<tool::RunError>> errors_;
};

std::string gltf_extension(tool::GltfForm form) { return form == tool::GltfForm::Glb ? "glb" : "gltf"; }

// One file to write: a scene, or a model that was read.
struct FileJob {
  bool is_scene = false;
  std::size_t index = 0;  // into the geometry's scenes or models
};

// A SetupModel on its own as a scene of one placement, for its counts and areas.
audit::LandblockScene setup_as_scene(const audit::SetupModelParts& setup) {
  audit::LandblockScene scene;
  audit::ScenePlacement placement;
  placement.model_id = setup.setup_id;
  placement.parts = setup.parts;
  scene.placements.push_back(std::move(placement));
  scene.meshes = setup.meshes;
  return scene;
}

audit::LandblockScene gfx_obj_as_scene(const std::shared_ptr<const audit::ModelMesh>& mesh) {
  audit::LandblockScene scene;
  audit::ScenePlacement placement;
  placement.model_id = mesh->gfx_obj_id;
  placement.has_mesh = true;
  scene.placements.push_back(std::move(placement));
  scene.meshes.emplace(mesh->gfx_obj_id, mesh);
  return scene;
}

// Every mesh the files place as glTF data, prepared once on all threads; in the gltf form
// each one's buffer is written as its file and its bytes dropped.
class PreparedMeshes {
 public:
  std::expected<void, tool::RunError> prepare(std::vector<std::uint32_t> ids, audit::MeshCache& cache,
                                              const ScenePlan& plan, const tool::DatOutputGuard& guard,
                                              audit::Executor& executor, ExportCounters& counters) {
    ids_ = std::move(ids);
    meshes_.assign(ids_.size(), nullptr);
    std::vector<std::optional<tool::RunError>> errors(ids_.size());
    executor.for_each(ids_.size(), [&](std::size_t i) {
      const audit::MeshCache::Entry entry = cache.get(ids_[i]);
      if (entry && *entry) {
        std::shared_ptr<tool::GltfMesh> mesh = tool::gltf_mesh(**entry);
        if (mesh && plan.options.form == tool::GltfForm::Gltf) {
          const std::filesystem::path path = plan.out_dir / mesh_file(ids_[i]);
          auto written = guard.refuse(path);
          if (written) written = tool::write_output(path, mesh->bin);
          if (!written) errors[i] = std::move(written).error();
          std::vector<std::uint8_t>().swap(mesh->bin);
        }
        meshes_[i] = std::move(mesh);
      }
      counters.done.fetch_add(1, std::memory_order_relaxed);
    });
    for (auto& error : errors) {
      if (error) return std::unexpected(std::move(*error));
    }
    return {};
  }

  std::shared_ptr<const tool::GltfMesh> find(std::uint32_t id) const {
    const auto found = std::ranges::lower_bound(ids_, id);
    if (found == ids_.end() || *found != id) return nullptr;
    return meshes_[static_cast<std::size_t>(found - ids_.begin())];
  }

 private:
  std::vector<std::uint32_t> ids_;  // ascending
  std::vector<std::shared_ptr<const tool::GltfMesh>> meshes_;
};

class FileWriter {
 public:
  FileWriter(const ScenePlan& plan, const tool::DatOutputGuard& guard, const std::vector<std::uint32_t>& surface_ids,
             const std::vector<PaintedSurface>& surfaces, const PreparedMeshes& meshes)
      : plan_(plan), guard_(guard), surface_ids_(surface_ids), surfaces_(surfaces), meshes_(meshes) {}

  const PaintedSurface* find(std::uint32_t id) const {
    const auto found = std::ranges::lower_bound(surface_ids_, id);
    if (found == surface_ids_.end() || *found != id) return nullptr;
    return &surfaces_[static_cast<std::size_t>(found - surface_ids_.begin())];
  }

  // Writes `document` as `relative`, filling `out`'s members.
  std::expected<void, tool::RunError> write(const tool::GltfDocument& document, const audit::LandblockScene& counted,
                                            const std::string& relative, ExportedScene& out) const {
    const tool::GltfSurfaces lookup = [this](std::uint32_t id) -> const tool::GltfSurface* {
      const PaintedSurface* found = find(id);
      return found != nullptr ? &found->material : nullptr;
    };
    tool::GltfOptions options;
    options.form = plan_.options.form;
    const std::filesystem::path path = plan_.out_dir / relative;
    options.mesh_uri = [](std::uint32_t id) { return "../" + mesh_file(id); };
    options.image_uri = [](std::uint32_t id) { return "../" + image_file(kImagesDir, id); };
    options.meshes = [this](std::uint32_t id) { return meshes_.find(id); };
    tool::GltfFile file = tool::write_gltf(document, lookup, options);

    if (auto refused = guard_.refuse(path); !refused) return refused;
    if (options.form == tool::GltfForm::Glb) {
      if (auto written = tool::write_output(path, file.glb); !written) return written;
    } else {
      if (auto written = tool::write_output(path, file.json); !written) return written;
    }
    out.file = relative;
    const audit::SceneCounts counts = audit::drawn_counts(counted);
    out.triangles = counts.triangles;
    out.vertices = counts.vertices;
    out.materials = file.materials;
    out.area_by_category = audit::area_by_category(counted, [this](std::uint32_t id) {
      const PaintedSurface* found = find(id);
      return found != nullptr ? found->category : std::nullopt;
    });
    out.warnings.insert(out.warnings.end(), file.warnings.begin(), file.warnings.end());
    return {};
  }

 private:
  const ScenePlan& plan_;
  const tool::DatOutputGuard& guard_;
  const std::vector<std::uint32_t>& surface_ids_;
  const std::vector<PaintedSurface>& surfaces_;
  const PreparedMeshes& meshes_;
};

}  // namespace

std::string scene_file(std::uint16_t key, tool::GltfForm form) {
  return fmt::format("{}/{:04X}.{}", kScenesDir, key, gltf_extension(form));
}

std::string model_file(std::uint32_t id, tool::GltfForm form) {
  return fmt::format("{}/0x{:08X}.{}", kModelsDir, id, gltf_extension(form));
}

std::string mesh_file(std::uint32_t gfx_obj_id) { return fmt::format("{}/0x{:08X}.bin", kMeshesDir, gfx_obj_id); }

std::expected<SceneExportResult, tool::RunError> export_scenes(dat::DatDatabase& portal, dat::DatDatabase* cell,
                                                               const ScenePlan& plan,
                                                               const tool::DatOutputGuard& guard,
                                                               audit::Executor& executor, ExportCounters& counters,
                                                               tool::Console& console) {
  const SceneOptions& options = plan.options;
  std::vector<std::uint16_t> keys;
  if (options.needs_cell() && cell != nullptr) {
    keys = options.landblocks ? *options.landblocks : audit::present_keys(cell->files());
  }

  console.line("Building the geometry of {} landblocks on {} threads...", keys.size(), executor.concurrency());
  Geometry geometry;
  if (cell != nullptr) {
    // Both DATs' work budgets are shared by the threads: a run that saw a refusal is
    // redone on one thread, so what is left out never depends on timing.
    auto built = audit::run_independent_of_timing(
        portal, *cell, executor,
        [&](audit::Executor& on) -> std::expected<Geometry, std::string> {
          return build_geometry(portal, cell, keys, options.models, false, on);
        },
        [&](std::string_view reason) { console.line("  {}: building again on one thread", reason); });
    geometry = std::move(*built);
    if (geometry.budget_refusal && options.scenes) {
      // What a refusal left out must stay left out when the files are written, so these
      // scenes are kept (the budget bounds them) from the same one-thread run as the rerun.
      portal.restart_work_budget();
      cell->restart_work_budget();
      audit::SerialExecutor one_thread;
      std::optional<std::string> refusal = std::move(geometry.budget_refusal);
      geometry = build_geometry(portal, cell, keys, options.models, true, one_thread);
      geometry.budget_refusal = std::move(refusal);
    }
    if (geometry.budget_refusal) console.line("  warning: {}", *geometry.budget_refusal);
  } else {
    geometry = build_geometry(portal, nullptr, keys, options.models, false, executor);
  }

  // The surfaces and meshes of every file to write, ascending.
  std::set<std::uint32_t> surface_set;
  std::set<std::uint32_t> mesh_set;
  if (options.scenes) {
    surface_set.insert(geometry.scene_surfaces.begin(), geometry.scene_surfaces.end());
    mesh_set.insert(geometry.scene_meshes.begin(), geometry.scene_meshes.end());
  }
  for (const ModelRead& read : geometry.model_reads) {
    if (const auto* mesh = std::get_if<1>(&read); mesh != nullptr && *mesh && **mesh) {
      for (const audit::MeshPrimitive& primitive : (**mesh)->primitives) surface_set.insert(primitive.surface_id);
      mesh_set.insert((**mesh)->gfx_obj_id);
    } else if (const auto* setup = std::get_if<2>(&read); setup != nullptr && *setup) {
      add_surfaces((*setup)->meshes, surface_set);
      for (const auto& [id, part_mesh] : (*setup)->meshes) mesh_set.insert(id);
    }
  }
  const std::vector<std::uint32_t> surface_ids(surface_set.begin(), surface_set.end());

  if (options.scenes) {
    if (auto made = tool::make_directory(plan.out_dir / kScenesDir); !made) return std::unexpected(made.error());
  }
  if (options.models.kind != ModelChoice::Kind::None) {
    if (auto made = tool::make_directory(plan.out_dir / kModelsDir); !made) return std::unexpected(made.error());
  }
  if (options.form == tool::GltfForm::Gltf && options.paint == ScenePaint::Texture && !surface_ids.empty()) {
    if (auto made = tool::make_directory(plan.out_dir / kImagesDir); !made) return std::unexpected(made.error());
  }
  if (options.form == tool::GltfForm::Gltf && !mesh_set.empty()) {
    if (auto made = tool::make_directory(plan.out_dir / kMeshesDir); !made) return std::unexpected(made.error());
  }

  std::vector<FileJob> jobs;
  if (options.scenes) {
    for (std::size_t i = 0; i < keys.size(); ++i) jobs.push_back({true, i});
  }
  for (std::size_t i = 0; i < geometry.models.size(); ++i) jobs.push_back({false, i});

  console.line("Decoding {} surfaces, laying out {} meshes and writing {} files on {} threads...",
               surface_ids.size(), mesh_set.size(), jobs.size(), executor.concurrency());
  counters.done.store(0, std::memory_order_relaxed);
  counters.total.store(surface_ids.size() + mesh_set.size() + jobs.size(), std::memory_order_relaxed);
  auto painted = SurfacePass(portal, plan, guard, surface_ids, counters).run();
  if (!painted) return std::unexpected(painted.error());
  PreparedMeshes meshes;
  if (auto prepared = meshes.prepare(std::vector<std::uint32_t>(mesh_set.begin(), mesh_set.end()), *geometry.meshes,
                                     plan, guard, executor, counters);
      !prepared) {
    return std::unexpected(prepared.error());
  }

  SceneExportResult result;
  result.has_scenes = options.scenes;
  result.has_models = options.models.kind != ModelChoice::Kind::None;
  result.surfaces = surface_ids.size();
  result.scenes.resize(options.scenes ? keys.size() : 0);
  result.models.resize(geometry.models.size());
  std::vector<std::optional<tool::RunError>> errors(jobs.size());
  const FileWriter writer(plan, guard, surface_ids, *painted, meshes);
  if (options.scenes && cell != nullptr && !geometry.scenes_retained) {
    // Each scene is built again as it is written and dropped after. The geometry step read
    // everything without a refusal and the meshes are cached, so with fresh budgets these
    // reads (a part of the same reads) are refused nothing: the scenes are the same.
    portal.restart_work_budget();
    cell->restart_work_budget();
  }
  executor.for_each(jobs.size(), [&](std::size_t j) {
    const FileJob& job = jobs[j];
    std::expected<void, tool::RunError> written;
    if (job.is_scene) {
      audit::LandblockScene rebuilt;
      if (!geometry.scenes_retained && cell != nullptr) {
        rebuilt = audit::landblock_scene(portal, *cell, keys[job.index], *geometry.meshes);
      }
      const audit::LandblockScene& scene = geometry.scenes_retained ? geometry.scenes[job.index] : rebuilt;
      ExportedScene& out = result.scenes[job.index];
      out.id = scene.landblock;
      out.warnings = scene.warnings;
      written = writer.write(tool::landblock_document(scene), scene, scene_file(scene.landblock, options.form), out);
    } else {
      const ModelItem& item = geometry.models[job.index];
      const ModelRead& read = geometry.model_reads[job.index];
      ExportedScene& out = result.models[job.index];
      out.id = item.id;
      if (item.refused) {
        out.reason = *item.refused;
      } else if (const auto* entry = std::get_if<1>(&read); entry != nullptr && *entry) {
        if (!**entry) {
          out.reason = (*entry)->error().reason;
        } else {
          // The cache's mesh itself, kept alive by its entry.
          const std::shared_ptr<const audit::ModelMesh> shared(*entry, &***entry);
          out.warnings = shared->warnings;
          written = writer.write(tool::gfx_obj_document(shared), gfx_obj_as_scene(shared),
                                 model_file(item.id, options.form), out);
        }
      } else if (const auto* setup = std::get_if<2>(&read); setup != nullptr) {
        if (!*setup) {
          out.reason = setup->error().reason;
        } else {
          out.warnings = (*setup)->warnings;
          written = writer.write(tool::setup_model_document(**setup), setup_as_scene(**setup),
                                 model_file(item.id, options.form), out);
        }
      }
    }
    if (!written) errors[j] = std::move(written).error();
    counters.done.fetch_add(1, std::memory_order_relaxed);
  });
  for (auto& error : errors) {
    if (error) return std::unexpected(std::move(*error));
  }
  return result;
}

}  // namespace quillfen::cmd
