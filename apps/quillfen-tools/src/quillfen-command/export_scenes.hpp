// The models and landblock scenes of `quillfen export` as glTF files: the geometry built
// once per run (each GfxObj triangulated and laid out as glTF data once, however many files
// place it), every surface they use decoded and encoded once, then the files written on
// all threads. In the gltf form each mesh's buffer and each image is a file of the run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen-command/export_pass.hpp"
#include "quillfen-command/export_selection.hpp"
#include "tool-support/console_lines.hpp"
#include "tool-support/gltf_surfaces.hpp"
#include "tool-support/gltf_writer.hpp"
#include "tool-support/id_list.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

inline constexpr std::string_view kModelsDir = "models";
inline constexpr std::string_view kScenesDir = "scenes";
inline constexpr std::string_view kImagesDir = "images";
inline constexpr std::string_view kMeshesDir = "meshes";

// The models to write: none, listed ids and ranges, those the chosen landblocks place
// (with the parts of their SetupModels), or every GfxObj and SetupModel.
struct ModelChoice {
  enum class Kind : std::uint8_t { None, Listed, Reached, All };
  Kind kind = Kind::None;
  std::vector<tool::IdRange> listed;
};

using tool::ScenePaint;

struct SceneOptions {
  ModelChoice models;
  bool scenes = false;
  std::optional<std::vector<std::uint16_t>> landblocks;  // absent: every present landblock
  tool::GltfForm form = tool::GltfForm::Glb;
  ScenePaint paint = ScenePaint::Texture;

  bool wanted() const { return scenes || models.kind != ModelChoice::Kind::None; }
  // Whether the cell DAT is read: for the scenes, and for the models they reach.
  bool needs_cell() const { return scenes || models.kind == ModelChoice::Kind::Reached; }
};

// One model or scene: its file, or why it has none.
struct ExportedScene {
  std::uint32_t id = 0;  // the model's id, or the landblock's key
  std::optional<std::string> file;  // relative to DIR: the .glb, or the .gltf
  std::uint64_t triangles = 0;      // as drawn: a mesh placed twice counts twice
  std::uint64_t vertices = 0;
  std::size_t materials = 0;
  std::map<std::string, double> area_by_category;
  std::vector<audit::SceneWarning> warnings;
  std::string reason;  // a model that could not be read
};

struct SceneExportResult {
  std::vector<ExportedScene> models;  // ascending id; absent from the index unless asked for
  std::vector<ExportedScene> scenes;  // ascending key
  bool has_models = false;
  bool has_scenes = false;
  std::size_t surfaces = 0;  // surfaces the files use
};

struct ScenePlan {
  SceneOptions options;
  std::filesystem::path out_dir;
  // The images of the models and scenes: encoding them is most of a world's export.
  tool::PngEffort effort = tool::PngEffort::Quick;
  std::size_t tokens = 4;  // surfaces in flight at once
};

// "scenes/A9B4.glb", "models/0x01000123.gltf".
std::string scene_file(std::uint16_t key, tool::GltfForm form);
std::string model_file(std::uint32_t id, tool::GltfForm form);
// "meshes/0x01000123.bin": a mesh's buffer in the gltf form, shared by every file placing it.
std::string mesh_file(std::uint32_t gfx_obj_id);

// The whole pass in the calling task arena. `cell` is needed when options.needs_cell().
std::expected<SceneExportResult, tool::RunError> export_scenes(dat::DatDatabase& portal, dat::DatDatabase* cell,
                                                               const ScenePlan& plan,
                                                               const tool::DatOutputGuard& guard,
                                                               audit::Executor& executor, ExportCounters& counters,
                                                               tool::Console& console);

}  // namespace quillfen::cmd
