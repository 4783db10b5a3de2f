// `quillfen export --scenes --models` on the small sample world: the town's scene read
// back from its GLB draws the triangles the library places, with the DAT's z up turned
// to glTF's y up at the root; every material's image is the surface's decoded pixels;
// the glb and gltf forms describe the same scene; the bytes do not depend on --jobs; the
// index lists every model and scene.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tbb/task_arena.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quillfen/audit/scene.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/budget_rerun.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen-command/export_command.hpp"
#include "quillfen-command/export_scenes.hpp"
#include "command_test_support.hpp"
#include "support/gltf_read.hpp"
#include "support/png_read.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/gltf_writer.hpp"
#include "tool-support/tbb_executor.hpp"

namespace quillfen::cmd {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace gt = quillfen::testing;
using quillfen::testing::read_file_bytes;
using quillfen::testing::TempDir;

const fs::path kWorld = QUILLFEN_SAMPLE_WORLD_DIR;
constexpr std::uint16_t kTown = 0xA9B4;

std::expected<void, tool::RunError> run_with(const fs::path& out_dir, std::vector<std::string> rest) {
  rest.insert(rest.end(), {"--out-dir", out_dir.string()});
  auto parsed = parse_export(testing::dat_args(kWorld / "client_portal.dat", kWorld / "client_cell_1.dat", rest));
  EXPECT_TRUE(std::holds_alternative<ExportOptions>(parsed)) << std::get<CliExit>(parsed).err_text;
  const auto options = std::get<ExportOptions>(parsed);
  tool::Console console(stderr, true);
  tbb::task_arena arena(static_cast<int>(options.jobs));
  std::expected<void, tool::RunError> result;
  arena.execute([&] { result = run_export(options, console); });
  return result;
}

Json index_of(const fs::path& dir) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(dir / "index.json");
  return Json::parse(bytes.begin(), bytes.end());
}

std::map<std::string, std::vector<std::uint8_t>> files_under(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file_bytes(entry.path());
  }
  return files;
}

// The town and the models it reaches, in both forms; kept in $QUILLFEN_GLTF_KEEP for the
// readers the suite runs on every file it writes.
class ExportTownScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new TempDir;
    const char* keep = std::getenv("QUILLFEN_GLTF_KEEP");
    root_ = keep != nullptr ? fs::path(keep) / "export" : temp_->path();
    const std::vector<std::string> town = {"--scenes", "--landblocks", "A9B4", "--models", "reached", "--jobs", "2"};
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args = town;
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    for (const auto& [dir, args] : {std::pair{"glb", with({})}, std::pair{"gltf", with({"--format", "gltf"})},
                                    std::pair{"category", with({"--paint", "category"})}}) {
      const auto exported = run_with(root_ / dir, args);
      ASSERT_TRUE(exported) << exported.error().message;
    }
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }

  static fs::path root_;
  static TempDir* temp_;
};

fs::path ExportTownScene::root_;
TempDir* ExportTownScene::temp_ = nullptr;

// The scene's triangles, carried through the GLB's node tree, are the library's placed
// meshes in landblock space turned to glTF's axes: DAT (x, y, z) at glTF (x, z, -y).
TEST_F(ExportTownScene, TheNodeTreeDrawsThePlacedTriangles) {
  const auto gltf = gt::read_glb(read_file_bytes(root_ / "glb/scenes/A9B4.glb"));
  const auto drawn = gt::drawn_triangles(gltf);

  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  auto cell = dat::DatDatabase::open(kWorld / "client_cell_1.dat");
  ASSERT_TRUE(portal && cell);
  const audit::LandblockScene scene = audit::landblock_scene(*portal, *cell, kTown);
  std::vector<std::array<std::array<double, 3>, 3>> expected;
  for (const audit::PlacedMesh& placed : audit::placed_meshes(scene)) {
    for (const auto& triangle : placed.mesh->triangles) {
      std::array<std::array<double, 3>, 3> points{};
      for (std::size_t k = 0; k < 3; ++k) {
        const auto p = audit::transform_point(placed.transform, placed.mesh->positions[triangle[k]]);
        points[k] = {p[0], p[2], -p[1]};
      }
      expected.push_back(points);
    }
  }
  ASSERT_GT(expected.size(), 100u);
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t t = 0; t < expected.size(); ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        ASSERT_NEAR(drawn[t].points[k][axis], expected[t][k][axis], 1e-3) << "triangle " << t << " " << drawn[t].node;
      }
    }
  }
  const Json index = index_of(root_ / "glb");
  ASSERT_EQ(index["scenes"].size(), 1u);
  EXPECT_EQ(index["scenes"][0]["landblock"], "0xA9B4");
  EXPECT_EQ(index["scenes"][0]["file"], "scenes/A9B4.glb");
  EXPECT_EQ(index["scenes"][0]["triangles"], expected.size());
  EXPECT_EQ(index["scenes"][0]["materials"], gltf.json["materials"].size());
  // With --models or --scenes, no surface PNG unless asked for.
  EXPECT_TRUE(index["surfaces"].empty());
  EXPECT_FALSE(fs::exists(root_ / "glb/surfaces"));
}

// A textured material's image is the surface's decoded RGBA; a solid one's factor is its
// colour made linear.
TEST_F(ExportTownScene, EveryMaterialShowsTheDecodedSurface) {
  const auto gltf = gt::read_glb(read_file_bytes(root_ / "glb/scenes/A9B4.glb"));
  auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat");
  ASSERT_TRUE(portal);
  std::size_t textured = 0;
  for (const Json& material : gltf.json["materials"]) {
    const auto id = static_cast<std::uint32_t>(std::stoul(material["name"].get<std::string>(), nullptr, 16));
    audit::PixelBudget budget(audit::world_pixel_budget(portal->file_length()));
    const auto decoded = audit::decode_surface(id, *portal, budget);
    const Json& pbr = material["pbrMetallicRoughness"];
    if (!decoded) {
      EXPECT_EQ(pbr["baseColorFactor"], Json({1.0, 0.0, 1.0, 1.0}));
      continue;
    }
    if (decoded->solid) {
      const auto& rgba = decoded->image.pixels;
      EXPECT_FLOAT_EQ(pbr["baseColorFactor"][0].get<float>(), tool::srgb_to_linear(rgba[0]));
      EXPECT_FLOAT_EQ(pbr["baseColorFactor"][2].get<float>(), tool::srgb_to_linear(rgba[2]));
      continue;
    }
    const std::size_t texture = pbr["baseColorTexture"]["index"];
    const auto png = gt::read_png(gt::image_bytes(gltf, gltf.json["textures"][texture]["source"]));
    EXPECT_EQ(png.width, decoded->image.width);
    EXPECT_EQ(png.height, decoded->image.height);
    EXPECT_EQ(png.rgba, decoded->image.pixels) << material["name"];
    ++textured;
  }
  EXPECT_GT(textured, 0u);
}

// Both forms: the same nodes, meshes and materials, the same accessors over the same
// geometry, and the same pixels (each image once in DIR/images, each mesh's buffer once in
// DIR/meshes).
TEST_F(ExportTownScene, GlbAndGltfDescribeTheSameScene) {
  const auto glb = gt::read_glb(read_file_bytes(root_ / "glb/scenes/A9B4.glb"));
  const auto gltf = gt::read_gltf_file(root_ / "gltf/scenes/A9B4.gltf");
  EXPECT_EQ(gltf.json["nodes"], glb.json["nodes"]);
  EXPECT_EQ(gltf.json["meshes"], glb.json["meshes"]);
  EXPECT_EQ(gltf.json["materials"], glb.json["materials"]);
  EXPECT_EQ(gltf.json["accessors"], glb.json["accessors"]);
  ASSERT_EQ(gltf.json["images"].size(), glb.json["images"].size());
  for (std::size_t i = 0; i < glb.json["images"].size(); ++i) {
    EXPECT_EQ(gltf.json["images"][i]["uri"], "../images/" + glb.json["images"][i]["name"].get<std::string>() + ".png");
    EXPECT_EQ(gt::image_bytes(gltf, i), gt::image_bytes(glb, i));
  }
  ASSERT_EQ(gltf.json["buffers"].size(), glb.json["meshes"].size());
  for (std::size_t i = 0; i < gltf.json["buffers"].size(); ++i) {
    EXPECT_EQ(gltf.json["buffers"][i]["uri"], "../meshes/" + glb.json["meshes"][i]["name"].get<std::string>() + ".bin");
  }
  const auto drawn_gltf = gt::drawn_triangles(gltf);
  const auto drawn_glb = gt::drawn_triangles(glb);
  ASSERT_EQ(drawn_gltf.size(), drawn_glb.size());
  for (std::size_t i = 0; i < drawn_glb.size(); ++i) {
    EXPECT_EQ(drawn_gltf[i].points, drawn_glb[i].points) << i;
    EXPECT_EQ(drawn_gltf[i].material, drawn_glb[i].material) << i;
  }
  EXPECT_EQ(index_of(root_ / "gltf")["scenes"][0]["file"], "scenes/A9B4.gltf");
}

// In the gltf form a mesh's data is one file of the run, whatever places it: the scene and
// the models refer to the same files, every mesh file is referred to, and no .gltf has a
// buffer of its own.
TEST_F(ExportTownScene, GltfFilesShareOneBufferFilePerMesh) {
  const auto files = files_under(root_ / "gltf");
  std::set<std::string> referred;
  std::size_t gltf_files = 0;
  for (const auto& [name, bytes] : files) {
    if (!name.ends_with(".gltf")) continue;
    ++gltf_files;
    const auto read = gt::read_gltf_file(root_ / "gltf" / name);
    for (const auto& buffer : read.json.value("buffers", Json::array())) {
      const std::string uri = buffer["uri"];
      ASSERT_TRUE(uri.starts_with("../meshes/0x") && uri.ends_with(".bin")) << name << ": " << uri;
      referred.insert(uri.substr(3));
    }
  }
  EXPECT_GT(gltf_files, 1u);
  std::set<std::string> written;
  for (const auto& [name, bytes] : files) {
    if (name.ends_with(".bin")) written.insert(name);
  }
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written, referred);
}

TEST_F(ExportTownScene, ModelsReachedAreEveryPlacedModelAndPart) {
  const Json index = index_of(root_ / "glb");
  ASSERT_FALSE(index["models"].empty());
  std::string previous;
  for (const Json& model : index["models"]) {
    const std::string id = model["id"];
    EXPECT_LT(previous, id);  // ascending
    previous = id;
    ASSERT_TRUE(model["file"].is_string()) << id;
    const auto gltf = gt::read_glb(read_file_bytes(root_ / "glb" / model["file"].get<std::string>()));
    EXPECT_EQ(gltf.json["nodes"][0]["name"], "model " + id);
    EXPECT_EQ(gt::drawn_triangles(gltf).size(), model["triangles"].get<std::size_t>()) << id;
  }
}

// Painted by category: every decoded surface a flat colour, no image at all.
TEST_F(ExportTownScene, CategoryPaintHasNoImages) {
  const auto gltf = gt::read_glb(read_file_bytes(root_ / "category/scenes/A9B4.glb"));
  EXPECT_FALSE(gltf.json.contains("images"));
  for (const Json& material : gltf.json["materials"]) {
    EXPECT_TRUE(material["pbrMetallicRoughness"].contains("baseColorFactor"));
    EXPECT_TRUE(material["extras"].contains("category"));
  }
}

TEST(ExportScenes, TheBytesDoNotDependOnTheJobs) {
  const TempDir out;
  for (const char* jobs : {"1", "2"}) {
    const auto exported =
        run_with(out / jobs, {"--scenes", "--landblocks", "A9B4-A9B5", "--models", "reached", "--jobs", jobs});
    ASSERT_TRUE(exported) << exported.error().message;
  }
  EXPECT_EQ(files_under(out / "1"), files_under(out / "2"));
}

// Work budgets too small for the landblocks: what they refuse depends on how the threads
// meet, so the run is made again on one thread, and the scenes written are those of that
// run whatever --jobs said (they are not built a second time at write time, where a fresh
// budget would let through what the first build was refused).
TEST(ExportScenes, ARefusedBudgetGivesTheSameFilesOnAnyThreads) {
  const TempDir out;
  const dat::DatOpenOptions tight{.work_budget = 40'000};
  const std::vector<std::uint16_t> keys{0xA9B3, kTown, 0xA9B5};
  // What one thread in key order builds with these budgets: the counts the files must have.
  std::vector<std::uint64_t> expected_triangles;
  {
    auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat", tight);
    auto cell = dat::DatDatabase::open(kWorld / "client_cell_1.dat", tight);
    ASSERT_TRUE(portal && cell);
    audit::MeshCache meshes(*portal);
    for (const std::uint16_t key : keys) {
      expected_triangles.push_back(audit::drawn_counts(audit::landblock_scene(*portal, *cell, key, meshes)).triangles);
    }
    ASSERT_FALSE(audit::check_work_budgets(*portal, *cell)) << "the scenes fit the budget: raise nothing, lower it";
  }
  std::map<std::string, std::vector<std::uint8_t>> first;
  for (const std::size_t jobs : {1u, 2u}) {
    auto portal = dat::DatDatabase::open(kWorld / "client_portal.dat", tight);
    auto cell = dat::DatDatabase::open(kWorld / "client_cell_1.dat", tight);
    ASSERT_TRUE(portal && cell);
    ScenePlan plan;
    plan.options.scenes = true;
    plan.options.landblocks = keys;
    plan.options.form = tool::GltfForm::Gltf;
    plan.out_dir = out / std::to_string(jobs);
    const tool::DatOutputGuard guard({kWorld / "client_portal.dat", kWorld / "client_cell_1.dat"});
    ExportCounters counters;
    tool::Console console(stderr, true);
    std::expected<SceneExportResult, tool::RunError> result;
    tbb::task_arena arena(static_cast<int>(jobs));
    arena.execute([&] {
      tool::TbbExecutor executor(jobs);
      result = export_scenes(*portal, &*cell, plan, guard, executor, counters, console);
    });
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->scenes.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(result->scenes[i].triangles, expected_triangles[i]) << i;
    const auto files = files_under(plan.out_dir);
    EXPECT_TRUE(files.contains("scenes/A9B4.gltf"));
    if (jobs == 1) {
      first = files;
    } else {
      EXPECT_EQ(files, first);
    }
  }
}

TEST(ExportScenes, AModelThatCannotBeReadHasAReasonAndNoFile) {
  const TempDir out;
  const auto exported = run_with(out.path(), {"--models", "01FFFFF0,08000100", "--surfaces", "08000100"});
  ASSERT_TRUE(exported) << exported.error().message;
  const Json index = index_of(out.path());
  ASSERT_EQ(index["models"].size(), 2u);
  EXPECT_EQ(index["models"][0]["id"], "0x01FFFFF0");
  EXPECT_TRUE(index["models"][0]["file"].is_null());
  EXPECT_FALSE(index["models"][0]["reason"].get<std::string>().empty());
  EXPECT_EQ(index["models"][1]["reason"], "0x08000100 is a Surface, not a GfxObj or SetupModel");
  EXPECT_FALSE(index.contains("scenes"));
  // --surfaces still writes the surfaces it names.
  ASSERT_EQ(index["surfaces"].size(), 1u);
  EXPECT_TRUE(fs::exists(out / "surfaces/0x08000100.png"));
}

}  // namespace
}  // namespace quillfen::cmd
