// `quillfen diff` as a separate process on the small sample world and its --patch copy:
// the diff lists exactly the patch's edits at each level, worked out here from the
// patch's own description, the worlds' records and each world's own audit. Then the exit
// statuses, a world against itself, --landblocks and the --html page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/ids.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/neighbours.hpp"
#include "sample-world/patch.hpp"
#include "sample-world/surfaces.hpp"
#include "sample-world/town.hpp"
#include "sample-world/world.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "tool-support/compact_numbers.hpp"
#include "tool-support/tbb_executor.hpp"

namespace quillfen::cmd {
namespace {

using quillfen::testing::ProcessResult;
using quillfen::testing::read_file_bytes;
using quillfen::testing::run_process;
using quillfen::testing::TempDir;
namespace ids = dat::ids;
namespace sample = quillfen::sample;

// kOld is the sample world and kNew its patched copy. kSeed is used by planned_reach and
// build_town to rebuild the plans, so they agree with the worlds only if it is the seed the worlds
// were built from.
const std::string kTool = QUILLFEN_COMMAND;
const std::filesystem::path kOld = QUILLFEN_SAMPLE_WORLD_DIR;
const std::filesystem::path kNew = QUILLFEN_PATCHED_WORLD_DIR;
constexpr std::uint64_t kSeed = 1;

// The diff command line for two world folders, each read through its client_portal.dat and
// client_cell_1.dat.
std::vector<std::string> pair_args(const std::filesystem::path& old_dir, const std::filesystem::path& new_dir,
                                   const std::filesystem::path& out) {
  return {"diff",        "--old-portal", (old_dir / "client_portal.dat").string(),
          "--old-cell",  (old_dir / "client_cell_1.dat").string(),
          "--new-portal", (new_dir / "client_portal.dat").string(),
          "--new-cell",  (new_dir / "client_cell_1.dat").string(),
          "--out-dir",   out.string()};
}

nlohmann::json read_json(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return nlohmann::json::parse(bytes.begin(), bytes.end());
}

std::string text_of(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Parses an id written as hex text. stoul in base 16 accepts the 0x prefix, so "0xA9B4" gives
// 0xA9B4. Text that is not hex throws.
std::uint32_t id_of(const nlohmann::json& text) { return static_cast<std::uint32_t>(std::stoul(text.get<std::string>(), nullptr, 16)); }

using IdSet = std::set<std::uint32_t>;

// Collects the id held in `member` of each object in a JSON list; ids_of_list below does the same
// for a plain list of id strings.
IdSet ids_in(const nlohmann::json& list, const char* member) {
  IdSet out;
  for (const auto& item : list) out.insert(id_of(item[member]));
  return out;
}

IdSet ids_of_list(const nlohmann::json& list) {
  IdSet out;
  for (const auto& item : list) out.insert(id_of(item));
  return out;
}

// Opens both DATs of one world folder.
struct OpenWorld {
  explicit OpenWorld(const std::filesystem::path& dir)
      : portal(std::move(*dat::DatDatabase::open(dir / "client_portal.dat"))),
        cell(std::move(*dat::DatDatabase::open(dir / "client_cell_1.dat"))) {}
  dat::DatDatabase portal;
  dat::DatDatabase cell;
};

// Each landblock's surfaces in one world, as that world's own audit finds them.
std::map<std::uint16_t, IdSet> reach_of(OpenWorld& world) {
  tool::TbbExecutor executor(2);
  const auto keys = audit::present_keys(world.cell.files());
  const auto audited = audit::audit_world(world.portal, world.cell, keys, {}, executor);
  std::map<std::uint16_t, IdSet> reach;
  for (const auto& landblock : audited->landblocks) {
    for (const std::uint32_t index : landblock.surfaces) reach[landblock.key].insert(audited->surfaces[index].id);
  }
  return reach;
}

// The surfaces the town and its neighbours reach, from their plans.
IdSet planned_reach(bool patched) {
  sample::Town town = sample::build_town(kSeed);
  const sample::Neighbours neighbours = sample::build_neighbours(town, kSeed);
  if (patched) sample::patch_town(town);
  const sample::ModelCatalogue* catalogues[] = {&town.models, &neighbours.models};
  IdSet reach;
  for (const std::uint32_t id : sample::referenced_surfaces(town.plan, catalogues)) reach.insert(id);
  for (const auto& plan : neighbours.plans) {
    for (const std::uint32_t id : sample::referenced_surfaces(plan, catalogues)) reach.insert(id);
  }
  return reach;
}

// The binary runs once per suite, comparing the old world to the new one. Every test reads the
// same process result and parsed diff.json, which are freed in TearDownTestSuite.
class SamplePatchDiff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    result_ = new ProcessResult(run_process(kTool, pair_args(kOld, kNew, dir_->path() / "out")));
    doc_ = new nlohmann::json(read_json(dir_->path() / "out" / "diff.json"));
  }
  static void TearDownTestSuite() {
    delete doc_;
    delete result_;
    delete dir_;
  }

  // Every surface the patch edits the texture of with `edit`, town and filler, that has a
  // texture, with the id of that texture in the old world.
  static std::map<std::uint32_t, std::uint32_t> edited(sample::TextureEdit edit) {
    OpenWorld old_world(kOld);
    std::map<std::uint32_t, std::uint32_t> found;
    const auto note = [&](std::uint32_t surface) {
      const audit::SurfaceChain chain = audit::surface_chain(surface, old_world.portal);
      if (chain.texture_id) found[surface] = *chain.texture_id;
    };
    for (const auto list : {sample::town_surfaces(), sample::neighbour_surfaces()}) {
      for (const auto& design : list) {
        if (sample::town_texture_edit(design.number) == edit) note(sample::ids::surface(design.number));
      }
    }
    const auto design = sample::scale_design(sample::WorldScale::Small);
    for (std::uint32_t i = 0; i < design.filler.surfaces; ++i) {
      if (sample::filler_texture_edit(i) == edit) note(sample::ids::surface(sample::ids::kFillerSurfaceFirst + i));
    }
    return found;
  }

  // The ids of diff.json's surfaces whose class is `change`.
  static IdSet classed(const char* change) {
    IdSet out;
    for (const auto& s : (*doc_)["surfaces"]) {
      if (s["class"] == change) out.insert(id_of(s["did"]));
    }
    return out;
  }

  static inline TempDir* dir_ = nullptr;
  static inline ProcessResult* result_ = nullptr;
  static inline nlohmann::json* doc_ = nullptr;
};

TEST_F(SamplePatchDiff, ExitsOneWithTheTotalsOfEachLevel) {
  // Status 1 means something changed. The totals go to stderr. The moved landblock counts as one
  // added and one removed, and stdout stays empty.
  EXPECT_EQ(result_->exit_status, 1) << result_->err;
  EXPECT_NE(result_->err.find("\n  portal files: "), std::string::npos) << result_->err;
  EXPECT_NE(result_->err.find("\n  cell files:   "), std::string::npos);
  EXPECT_NE(result_->err.find("\n  surfaces:     "), std::string::npos);
  EXPECT_NE(result_->err.find("\n  landblocks:   1 added, 1 removed, "), std::string::npos);
  EXPECT_EQ(result_->out, "");
}

TEST_F(SamplePatchDiff, FilesAreExactlyThoseThePatchTouched) {
  OpenWorld old_world(kOld);
  OpenWorld new_world(kNew);
  sample::Town town = sample::build_town(kSeed);
  // The portal files changed are the carpet furniture's record plus the old texture of each
  // recoloured, re-encoded or cut-short surface. The re-encoded textures count here as changed
  // files even though they decode to the same record.
  IdSet changed = {town.furniture.carpet};  // shows the wall hanging now
  for (const auto edit : {sample::TextureEdit::Recolour, sample::TextureEdit::Reencode, sample::TextureEdit::Truncate}) {
    for (const auto& [surface, texture] : edited(edit)) changed.insert(texture);
  }
  // Removed are the removed surface's Surface and SurfaceTexture, and those of its per-slot
  // textures and palettes that the old world actually holds.
  IdSet removed;
  const std::uint32_t carpet = sample::removed_surface();
  for (const std::uint32_t id : {sample::ids::surface(carpet), sample::ids::surface_texture(carpet)}) removed.insert(id);
  for (std::uint32_t slot = 0; slot < sample::ids::kTextureSlots; ++slot) {
    for (const std::uint32_t id : {sample::ids::texture(carpet, slot), sample::ids::palette(carpet, slot)}) {
      if (old_world.portal.files().contains(id)) removed.insert(id);
    }
  }
  const auto& portal = (*doc_)["files"]["portal"];
  EXPECT_EQ(ids_in(portal["changed"], "id"), changed);
  EXPECT_EQ(ids_in(portal["removed"], "id"), removed);
  EXPECT_TRUE(portal["added"].empty());
  // Stored compressed, the same contents: no change.
  for (const auto& [surface, texture] : edited(sample::TextureEdit::StoreCompressed)) {
    EXPECT_EQ(changed.count(texture), 0u);
    EXPECT_TRUE(old_world.portal.files().contains(texture));
  }

  // On the cell side, every file of the moved landblock's old key is removed and every file of its
  // new key is added. The only cell file changed is the town's LandblockInfo.
  const auto move = *sample::moved_landblock(sample::scale_design(sample::WorldScale::Small));
  IdSet cell_removed;
  for (const auto& e : old_world.cell.files()) {
    if (ids::landblock_of(e.id) == move.from) cell_removed.insert(e.id);
  }
  IdSet cell_added;
  for (const auto& e : new_world.cell.files()) {
    if (ids::landblock_of(e.id) == move.to) cell_added.insert(e.id);
  }
  const auto& cell = (*doc_)["files"]["cell"];
  EXPECT_EQ(ids_in(cell["removed"], "id"), cell_removed);
  EXPECT_EQ(ids_in(cell["added"], "id"), cell_added);
  EXPECT_EQ(ids_in(cell["changed"], "id"), IdSet{ids::landblock_info_id(sample::ids::kTown)});
  EXPECT_EQ((*doc_)["counts"]["files"]["cell"]["added"], cell_added.size());
}

TEST_F(SamplePatchDiff, SurfacesAreExactlyThoseThePatchEdited) {
  OpenWorld old_world(kOld);
  const auto old_reach = reach_of(old_world);
  IdSet reached;
  for (const auto& [key, surfaces] : old_reach) reached.insert(surfaces.begin(), surfaces.end());
  // Only surfaces that some landblock of the old world reaches can be listed. The expected set for
  // each class is therefore the intersection of the patch's edits with that reach.
  const auto edited_and_reached = [&](sample::TextureEdit edit) {
    IdSet out;
    for (const auto& [surface, texture] : edited(edit)) {
      if (reached.contains(surface)) out.insert(surface);
    }
    return out;
  };
  // Recolour gives "changed", Reencode gives "repacked" and Truncate gives "now-failing"; nothing
  // was broken before the patch, so "fixed" is empty.
  EXPECT_EQ(classed("changed"), edited_and_reached(sample::TextureEdit::Recolour));
  EXPECT_EQ(classed("repacked"), edited_and_reached(sample::TextureEdit::Reencode));
  EXPECT_EQ(classed("now-failing"), edited_and_reached(sample::TextureEdit::Truncate));
  EXPECT_TRUE(classed("fixed").empty());

  // What the town and its neighbours no longer reach: the carpet, and what only the
  // snowy house showed.
  const IdSet before = planned_reach(false);
  // Removed surfaces are those planned before the patch but not after. The includes check confirms
  // the patch only takes reach away, which is why "added" is empty.
  const IdSet after = planned_reach(true);
  IdSet gone;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(gone, gone.end()));
  EXPECT_TRUE(gone.contains(sample::ids::surface(sample::removed_surface())));
  EXPECT_EQ(classed("removed"), gone);
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  EXPECT_TRUE(classed("added").empty());

  // The town's recoloured textures now fall in another category; the re-encoded ones
  // decode to the very same record.
  for (const auto& s : (*doc_)["surfaces"]) {
    // Town surfaces have ids below the first neighbour surface's id. Their recolours must move
    // them to another category and carry a numeric psnr. Repacked surfaces must decode to
    // identical records with a null psnr.
    if (s["class"] == "changed" && id_of(s["did"]) < sample::ids::surface(sample::ids::kNeighbourSurfaceFirst)) {
      EXPECT_NE(s["old"]["category"], s["new"]["category"]) << s["did"];
      EXPECT_TRUE(s["psnr"].is_number());
    }
    if (s["class"] == "repacked") {
      EXPECT_EQ(s["old"], s["new"]);
      EXPECT_TRUE(s["psnr"].is_null());
    }
  }
}

// A landblock counts as changed when it reaches a listed surface or its own reach differs. The
// moved landblock is skipped because it is added and removed instead.
TEST_F(SamplePatchDiff, LandblocksChangedAreThoseThatReachAnEditedSurface) {
  OpenWorld old_world(kOld);
  OpenWorld new_world(kNew);
  const auto old_reach = reach_of(old_world);
  const auto new_reach = reach_of(new_world);
  IdSet listed;
  for (const auto& s : (*doc_)["surfaces"]) listed.insert(id_of(s["did"]));
  const auto move = *sample::moved_landblock(sample::scale_design(sample::WorldScale::Small));

  std::set<std::uint16_t> changed;
  for (const auto& [key, surfaces] : old_reach) {
    if (key == move.from) continue;
    // Only the town reaches other surfaces after the patch.
    if (key != sample::ids::kTown) {
      // Outside the town, the reach before and after the patch must match exactly.
      EXPECT_EQ(new_reach.at(key), surfaces) << std::hex << key;
    }
    const bool touched = std::any_of(surfaces.begin(), surfaces.end(), [&](std::uint32_t id) { return listed.contains(id); });
    if (touched || new_reach.at(key) != surfaces) changed.insert(key);
  }
  std::map<std::string, std::set<std::uint16_t>> by_class;
  const nlohmann::json* town = nullptr;
  for (const auto& l : (*doc_)["landblocks"]) {
    by_class[l["class"].get<std::string>()].insert(static_cast<std::uint16_t>(id_of(l["landblock"])));
    // The pointer refers into the suite's parsed document, which outlives this test.
    if (l["landblock"] == "0xA9B4") town = &l;
  }
  EXPECT_EQ(by_class["changed"], changed);
  EXPECT_EQ(by_class["added"], std::set<std::uint16_t>{move.to});
  EXPECT_EQ(by_class["removed"], std::set<std::uint16_t>{move.from});
  // Unchanged landblocks are the old ones minus the one removed and the changed ones.
  EXPECT_EQ((*doc_)["counts"]["landblocks"]["unchanged"], old_reach.size() - 1 - changed.size());

  // The town lost the carpet and what only the snowy house showed, and gained nothing.
  ASSERT_NE(town, nullptr);
  const IdSet& before = old_reach.at(sample::ids::kTown);
  const IdSet& after = new_reach.at(sample::ids::kTown);
  IdSet lost;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(lost, lost.end()));
  EXPECT_EQ(ids_of_list((*town)["lost"]), lost);
  EXPECT_TRUE((*town)["gained"].empty());
}

TEST_F(SamplePatchDiff, PatchNotesNameTheEditsWithTheirReasons) {
  // The notes in diff.md carry headings for the change classes. The oak door's line names its
  // surface, its texture and then the reason.
  const std::string notes = text_of(dir_->path() / "out" / "diff.md");
  EXPECT_TRUE(notes.starts_with("# Patch notes\n")) << notes;
  EXPECT_NE(notes.find("## Surfaces whose category changed"), std::string::npos) << notes;
  EXPECT_NE(notes.find("## Surfaces removed (")  , std::string::npos) << notes;
  EXPECT_NE(notes.find("- 0x08000111: Texture 0x06000444: "), std::string::npos) << notes;  // the oak door
}

// Diffing a world against itself lists nothing, exits 0, and the notes end by saying nothing
// changed.
TEST(DiffCommand, AWorldAgainstItselfListsNothingAndExitsZero) {
  TempDir dir;
  const ProcessResult result = run_process(kTool, pair_args(kOld, kOld, dir / "out"));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const auto doc = read_json(dir / "out" / "diff.json");
  EXPECT_TRUE(doc["surfaces"].empty());
  EXPECT_TRUE(doc["landblocks"].empty());
  EXPECT_TRUE(text_of(dir / "out" / "diff.md").ends_with("\nNothing changed.\n"));
}

TEST(DiffCommand, TroubleExitsTwo) {
  TempDir dir;
  // A usage error.
  const ProcessResult usage = run_process(kTool, {"diff", "--out-dir", (dir / "out").string()});
  EXPECT_EQ(usage.exit_status, 2);
  EXPECT_NE(usage.err.find("error: "), std::string::npos) << usage.err;
  EXPECT_NE(usage.err.find("Usage: quillfen diff "), std::string::npos) << usage.err;
  const ProcessResult jobs = run_process(kTool, [&] {
    auto args = pair_args(kOld, kNew, dir / "out");
    args.insert(args.end(), {"--jobs", "0"});
    return args;
  }());
  EXPECT_EQ(jobs.exit_status, 2);
  // A run error, in the single tool's report form.
  const ProcessResult missing = run_process(kTool, pair_args(kOld, dir / "nowhere", dir / "out"));
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_NE(missing.err.find("Error: "), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "diff.json"));
  // An output that would land on a DAT is refused.
  std::filesystem::create_directories(dir / "world");
  // The old portal DAT is copied under the name diff.json inside the output folder. Writing the
  // diff there would overwrite an input DAT, so the run must refuse.
  std::filesystem::copy_file(kOld / "client_portal.dat", dir / "world" / "diff.json");
  std::filesystem::copy_file(kOld / "client_cell_1.dat", dir / "world" / "client_cell_1.dat");
  std::vector<std::string> onto_dat = {"diff", "--old-portal", (dir / "world" / "diff.json").string(), "--old-cell",
                                       (dir / "world" / "client_cell_1.dat").string(), "--new-portal",
                                       (kOld / "client_portal.dat").string(), "--new-cell",
                                       (kOld / "client_cell_1.dat").string(), "--out-dir", (dir / "world").string()};
  const ProcessResult refused = run_process(kTool, onto_dat);
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.err.find("refusing to write"), std::string::npos) << refused.err;
}

// --landblocks A9B4 limits the listed landblocks to the town, so none is counted unchanged, and
// --quiet leaves stderr empty. Cell files are still compared whole, so the moved landblock's 38
// added files are counted.
TEST(DiffCommand, TheLandblockListLimitsSurfacesAndLandblocks) {
  TempDir dir;
  auto args = pair_args(kOld, kNew, dir / "out");
  args.insert(args.end(), {"--landblocks", "A9B4", "--quiet"});
  const ProcessResult result = run_process(kTool, args);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "");
  const auto doc = read_json(dir / "out" / "diff.json");
  ASSERT_EQ(doc["landblocks"].size(), 1u);
  EXPECT_EQ(doc["landblocks"][0]["landblock"], "0xA9B4");
  EXPECT_EQ(doc["counts"]["landblocks"]["unchanged"], 0);
  EXPECT_EQ(doc["counts"]["files"]["cell"]["added"], 38);  // the files are compared whole
}

TEST(DiffCommand, TheHtmlPageShowsEachListedSurfaceBeforeAndAfter) {
  TempDir dir;
  auto args = pair_args(kOld, kNew, dir / "out");
  args.push_back("--html");
  const ProcessResult result = run_process(kTool, args);
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const auto page = dir / "out" / "diff-report";
  for (const char* file : {"index.html", "report.css", "diff.css", "js/util.js", "js/router.js", "js/diff-data.js", "js/diff-map.js",
                           "change-map.png", "thumbs/atlas-000.png"}) {
    EXPECT_TRUE(std::filesystem::exists(page / file)) << file;
  }
  std::string script = text_of(page / "diff-data.js");
  const std::string prefix = "window.quillfenDiff = ";
  ASSERT_TRUE(script.starts_with(prefix));
  ASSERT_TRUE(script.ends_with(";\n"));
  const auto data = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2));
  const auto doc = read_json(dir / "out" / "diff.json");
  // The page lists its surfaces in diff.json's order, so entries are matched by index.
  ASSERT_EQ(data["surfaces"].size(), doc["surfaces"].size());
  std::set<std::int64_t> numbers;
  for (std::size_t i = 0; i < data["surfaces"].size(); ++i) {
    const auto& s = data["surfaces"][i];
    EXPECT_EQ(s["did"].get<std::uint32_t>(), id_of(doc["surfaces"][i]["did"]));
    // A thumbnail for each side that decodes, none for the others.
    for (const auto& [side, at] : {std::pair{"old", 0}, std::pair{"new", 1}}) {
      // A side decodes when it is present and carries no reason. Only then must its thumbnail
      // number be 0 or more.
      const bool decodes = !s[side].is_null() && !s[side].contains("reason");
      EXPECT_EQ(s["thumbs"][at].get<std::int64_t>() >= 0, decodes) << s["did"] << " " << side;
      if (decodes) numbers.insert(s["thumbs"][at].get<std::int64_t>());
    }
  }
  ASSERT_FALSE(numbers.empty());
  // The numbers form a set of distinct non-negative values, so a largest value of size - 1 means
  // they run from 0 with no gaps.
  EXPECT_EQ(*numbers.rbegin() + 1, static_cast<std::int64_t>(numbers.size()));  // numbered 0.. without gaps

  // Each landblock's lists, read back from their compact form, are diff.json's.
  const auto ascending = [](const std::string& text) {
    std::vector<std::uint32_t> out;
    std::uint64_t value = 0;
    unsigned shift = 0;
    for (const char c : text) {
      const auto digit = tool::kCompactDigits.find(c);
      EXPECT_NE(digit, std::string_view::npos);
      value |= std::uint64_t{digit & 31u} << shift;
      shift += 5;
      if (digit < 32) {
        out.push_back(static_cast<std::uint32_t>(out.empty() ? value : out.back() + value + 1));
        value = 0;
        shift = 0;
      }
    }
    return out;
  };
  // The ascending list of every surface id the landblocks mention; each landblock's lists hold
  // indices into it.
  const std::vector<std::uint32_t> all = ascending(data["landblock_surface_ids"]);
  ASSERT_EQ(data["landblocks"].size(), doc["landblocks"].size());
  for (std::size_t i = 0; i < doc["landblocks"].size(); ++i) {
    const auto& entry = data["landblocks"][i];
    const auto& listed = doc["landblocks"][i];
    EXPECT_EQ(entry["key"].get<std::uint32_t>(), id_of(listed["landblock"]));
    for (const char* list : {"gained", "lost"}) {
      IdSet ids;
      // Each index is mapped through `all` to a surface id before comparing with diff.json's list
      // of ids.
      for (const std::uint32_t at : ascending(entry[list])) ids.insert(all.at(at));
      EXPECT_EQ(ids, ids_of_list(listed[list])) << listed["landblock"] << " " << list;
    }
    // The per-class lists are keyed by change class, matching the keys of diff.json's own
    // "surfaces" object.
    for (const auto& [change, text] : entry["surfaces"].items()) {
      IdSet ids;
      for (const std::uint32_t at : ascending(text)) ids.insert(all.at(at));
      EXPECT_EQ(ids, ids_of_list(listed["surfaces"][change])) << listed["landblock"] << " " << change;
    }
  }
}

}  // namespace
}  // namespace quillfen::cmd
