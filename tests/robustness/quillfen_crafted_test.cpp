// The `quillfen` command's ls, show and export on damaged and crafted DAT pairs, each run
// of the real binary capped at 20 s and 2 GB: every run ends by itself with status 0 or
// 1, an "Error:" report on 1, output that parses on 0, the DATs as they were, and in the
// export directory only complete files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "robustness/crafted_worlds.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/tool_run.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;

// A DAT counts as untouched while its size and modification time both match, and the defaulted ==
// compares both.
struct DatStamp {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  bool operator==(const DatStamp&) const = default;
};

// Both calls throw if the file is missing, which fails the test with an exception.
DatStamp stamp(const fs::path& path) { return {fs::file_size(path), fs::last_write_time(path)}; }

// args must not be empty. Its first element is the subcommand and goes before the DAT options,
// with the rest following them; {"ls"} becomes ls --portal-dat DIR/portal.dat --cell-dat
// DIR/cell.dat.
ProcessResult run_quillfen(const TempDir& dir, std::vector<std::string> args) {
  std::vector<std::string> all{args.front(), "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                               (dir / "cell.dat").string()};
  all.insert(all.end(), args.begin() + 1, args.end());
  return run_process(QUILLFEN_COMMAND, all, capped_process_options({}));
}

// Status 0 or 1 in time, with the report on 1.
void expect_clean_end(const ProcessResult& result, std::string_view what) {
  // A fatal failure here ends only this helper, and what identifies the run in each message.
  ASSERT_FALSE(result.timed_out) << what << "\n" << result.err.substr(0, 2000);
  ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1)
      << what << ": status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  if (result.exit_status == 1) {
    // The report must open standard error, not merely appear somewhere in it.
    EXPECT_TRUE(result.err.starts_with("Error: ")) << what << "\n" << result.err;
  }
}

bool complete_png(const fs::path& path) {
  const std::string text = read_text(path);
  // The explicit length 12 keeps the literal's leading zero bytes, where a view built from the
  // bare pointer would stop.
  constexpr std::string_view kEnd = std::string_view("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return text.starts_with("\x89PNG\r\n\x1a\n") && text.ends_with(kEnd);
}

// Every file of the export is complete: the index parses, each PNG ends with IEND, each
// .gltf's mesh files are there at their lengths, and no temporary file is left.
void expect_complete_export(const fs::path& out, const ProcessResult& result) {
  // An export directory that was never created leaves nothing to check.
  if (!fs::exists(out)) return;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    // A leading "." marks a temporary file the run left behind.
    EXPECT_FALSE(path.filename().string().starts_with(".")) << "left behind: " << path;
    if (path.extension() == ".png") {
      EXPECT_TRUE(complete_png(path)) << path;
    }
    if (path.extension() == ".glb") {
      const std::string glb = read_text(path);
      // This covers the 12-byte binary glTF header plus the 8-byte header of the first chunk. A
      // failed ASSERT skips the remaining files.
      ASSERT_GE(glb.size(), 20u) << path;
      std::uint32_t length = 0;
      // The total length is at bytes 8 to 11. It is copied to avoid an unaligned read and taken in
      // host byte order.
      std::memcpy(&length, glb.data() + 8, 4);
      EXPECT_TRUE(glb.starts_with("glTF")) << path;
      EXPECT_EQ(length, glb.size()) << path;
    }
    if (path.extension() == ".gltf") {
      const std::string text = read_text(path);
      // This is checked first so the parse below cannot throw.
      ASSERT_TRUE(nlohmann::json::accept(text)) << path;
      // Each buffer it refers to is a complete mesh file of the run.
      for (const auto& buffer : nlohmann::json::parse(text).value("buffers", nlohmann::json::array())) {
        // Buffer uris are relative to the .gltf's directory, and a file with no buffers gives an
        // empty loop.
        const fs::path bin = path.parent_path() / buffer.at("uri").get<std::string>();
        ASSERT_TRUE(fs::exists(bin)) << path << " refers to " << bin;
        // The length must match exactly, so a .bin that is cut short fails.
        EXPECT_EQ(fs::file_size(bin), buffer.at("byteLength").get<std::uint64_t>()) << bin;
      }
    }
  }
  // index.json is read only after status 0, with exceptions turned off so bad text shows up as a
  // discarded value.
  if (result.exit_status == 0) {
    const auto index = nlohmann::json::parse(read_text(out / "index.json"), nullptr, false);
    ASSERT_FALSE(index.is_discarded());
    for (const auto& surface : index["surfaces"]) {
      // Every entry needs a file or a reason, and a named file must exist under out.
      EXPECT_TRUE(surface.contains("file") || surface.contains("reason")) << surface.dump();
      if (surface.contains("file") && surface["file"].is_string()) {
        EXPECT_TRUE(fs::exists(out / surface["file"].get<std::string>()));
      }
    }
    for (const char* list : {"models", "scenes"}) {
      // A missing models or scenes list is skipped.
      if (!index.contains(list)) continue;
      for (const auto& entry : index[list]) {
        EXPECT_TRUE(entry["file"].is_string() || entry.contains("reason")) << entry.dump();
        if (entry["file"].is_string()) {
          EXPECT_TRUE(fs::exists(out / entry["file"].get<std::string>()));
        }
      }
    }
  }
}

// The ids `show` is asked for: every record of the small world, and ids it lacks.
const std::vector<std::vector<std::string>> kShows = {
    {"0x08000001", "--resolve"}, {"0x08000002", "--resolve"}, {"0x08000003", "--resolve", "--full"},
    {"0x08000100", "--resolve"}, {"0x05000001"},               {"0x06000001", "--full"},
    {"0x06000002"},              {"0x06000003"},               {"0x04000001"},
    {"0x01000001", "--full"},    {"0x02000001"},               {"0xA9B4FFFE"},
    {"0xA9B40100", "--full"},    {"0x0E000001", "--as", "GfxObj"}, {"0x7F000000"}};

void run_every_subcommand(const TempDir& dir) {
  // The stamps are taken before the first run and compared after the last.
  const DatStamp portal = stamp(dir / "portal.dat");
  const DatStamp cell = stamp(dir / "cell.dat");

  for (const auto& args : {std::vector<std::string>{"ls", "--json"}, {"ls", "--summary", "--json"}}) {
    const ProcessResult result = run_quillfen(dir, args);
    expect_clean_end(result, args[1]);
    if (result.exit_status != 0) continue;
    // Three arguments means the --summary form, whose whole output is one JSON document. The plain
    // form is checked line by line.
    if (args.size() == 3) {
      EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out.substr(0, 400);
      continue;
    }
    // For "{}\n{}\n" this checks "{}" twice. Text after the last newline is not checked, and a
    // failed ASSERT ends this function at the first bad line.
    for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
      ASSERT_TRUE(nlohmann::json::accept(result.out.substr(start, end - start))) << result.out.substr(start, 200);
    }
  }
  // Ids absent from the world must still end with status 0 or 1.
  for (const auto& show : kShows) {
    std::vector<std::string> args{"show"};
    args.insert(args.end(), show.begin(), show.end());
    const ProcessResult result = run_quillfen(dir, args);
    expect_clean_end(result, fmt::format("show {}", fmt::join(show, " ")));
    if (result.exit_status == 0) {
      EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out.substr(0, 400);
    }
  }
  // The four exports share out/ and are not cleared between runs, so each check also covers files
  // left by the earlier exports.
  for (const auto& choice : {std::vector<std::string>{},
                             {"--all", "--textures", "all"},
                             {"--scenes", "--models", "all"},
                             {"--scenes", "--models", "reached", "--format", "gltf", "--paint", "category"}}) {
    std::vector<std::string> args{"export", "--out-dir", (dir / "out").string(), "--jobs", "2"};
    args.insert(args.end(), choice.begin(), choice.end());
    const ProcessResult result = run_quillfen(dir, args);
    expect_clean_end(result, fmt::format("export {}", fmt::join(choice, " ")));
    expect_complete_export(dir / "out", result);
  }
  EXPECT_EQ(stamp(dir / "portal.dat"), portal);
  EXPECT_EQ(stamp(dir / "cell.dat"), cell);
}

// This is one parameter of QuillfenOnCraftedDats. name becomes the test's name, and write_dats
// writes portal.dat and cell.dat into the directory it is given.
struct QuillfenCase {
  std::string name;
  std::function<void(const fs::path&)> write_dats;
  bool needs_address_space_cap = false;  // see crafted_files_test.cpp
};

// gtest uses this overload to print a parameter by its name rather than as raw bytes.
void PrintTo(const QuillfenCase& c, std::ostream* os) { *os << c.name; }

void write_images(const fs::path& dir, const DatImages& images) {
  write_file_bytes(dir / "portal.dat", images.portal);
  write_file_bytes(dir / "cell.dat", images.cell);
}

// A record of the small world with a count or a size at its largest.
QuillfenCase patched(std::string name, std::uint32_t id, std::size_t offset, std::uint32_t value) {
  // The outer lambda captures by value because it runs after patched has returned. The inner hook,
  // used while build_world runs, writes value at offset only into the record whose id matches.
  return {std::move(name), [=](const fs::path& dir) {
            write_images(dir, build_world([&](std::uint32_t at, Bytes& bytes) {
                           if (at == id) put_u32(bytes, offset, value);
                         }));
          }};
}

QuillfenCase flipped(bool portal, int seed) {
  // The generator is seeded with the case's own seed, so the damage depends only on that seed and
  // on flip_bits. Names run PortalBitsFlipped1 to 4 and CellBitsFlipped1 to 2.
  return {fmt::format("{}BitsFlipped{}", portal ? "Portal" : "Cell", seed), [=](const fs::path& dir) {
            DatImages images = small_world();
            std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
            flip_bits(portal ? images.portal : images.cell, rng, 24);
            write_images(dir, images);
          }};
}

// There are nineteen cases in all: the undamaged world, eight patched records, four crafted
// writers, then four portal and two cell bit-flip cases.
std::vector<QuillfenCase> cases() {
  using namespace world_ids;
  std::vector<QuillfenCase> out = {
      {"SmallWorld", [](const fs::path& dir) { write_images(dir, small_world()); }},
      patched("Dxt1TextureWideAsCanBe", kDxt1Texture, 8, 0x7FFFFFFF),
      patched("RgbTextureLengthNegative", kRgbTexture, 20, 0xFFFFFFFF),
      patched("PaletteCountLargest", kPalette, 4, 0x7FFFFFFF),
      patched("SurfaceTextureCountLargest", kSurfaceTexture, 9, 0x7FFFFFFF),
      patched("GfxObjSurfaceCountLargest", kGfxObj, 8, 0xFFFFFFFF),
      patched("SetupModelPartCountLargest", kSetup, 8, 0xFFFFFFFF),
      patched("LandblockInfoObjectCountLargest", kLandblockInfo, 8, 0xFFFFFFFF),
      patched("EnvCellCountsLargest", kEnvCell, 12, 0xFFFFFFFF),
      {"LandblockInfoOfTwoGiB", write_landblock_info_of_two_gib, true},
      {"CompressedSurfaceDeclaringFourGiB", write_surface_declaring_four_gib, true},
      {"SurfacesSharingOneExpandingChain", write_surfaces_sharing_one_chain},
      {"LoopingChainsOfFourByteBlocks", write_looping_four_byte_blocks},
  };
  for (const int seed : {1, 2, 3, 4}) out.push_back(flipped(true, seed));
  for (const int seed : {1, 2}) out.push_back(flipped(false, seed));
  return out;
}

class QuillfenOnCraftedDats : public ::testing::TestWithParam<QuillfenCase> {};

TEST_P(QuillfenOnCraftedDats, EveryRunEndsCleanlyWithinTheCaps) {
#ifdef QUILLFEN_SANITIZED
  if (GetParam().needs_address_space_cap) GTEST_SKIP() << "needs an address-space cap, which sanitizers cannot run under";
#endif
  TempDir dir;
  // Each case writes its DATs into a fresh TempDir, so no case sees another case's outputs.
  GetParam().write_dats(dir.path());
  run_every_subcommand(dir);
}

// The lambda hands gtest each case's name, which gtest requires to be made of letters, digits and
// underscores; every name built in cases() is.
INSTANTIATE_TEST_SUITE_P(Files, QuillfenOnCraftedDats, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return test.param.name; });

// The undamaged world works: the damage above is measured against runs that succeed.
TEST(QuillfenOnTheSmallWorld, EverySubcommandSucceeds) {
  TempDir dir;
  write_images(dir.path(), small_world());
  // Plain ls without --json, and a lookup with --resolve, must both succeed on the undamaged
  // world.
  EXPECT_EQ(run_quillfen(dir, {"ls"}).exit_status, 0);
  EXPECT_EQ(run_quillfen(dir, {"show", "0x08000001", "--resolve"}).exit_status, 0);
  const ProcessResult exported = run_quillfen(dir, {"export", "--out-dir", (dir / "out").string()});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  // The default export's index must list exactly four surfaces for the small world.
  EXPECT_EQ(nlohmann::json::parse(read_text(dir / "out" / "index.json"))["surfaces"].size(), 4u);
}

class QuillfenWithUnwritableStandardError : public ::testing::TestWithParam<StreamTarget> {};

// The console is only the run's log: an export whose standard error cannot be written
// completes with the same files.
TEST_P(QuillfenWithUnwritableStandardError, ExportCompletesWithTheSameIndex) {
  // The reference export runs with an ordinary standard error, and its index.json is kept as text
  // for a byte-for-byte comparison.
  TempDir dir;
  write_images(dir.path(), small_world());
  const std::vector<std::string> export_args{"export", "--out-dir", (dir / "out").string(), "--textures", "all"};
  const ProcessResult reference = run_quillfen(dir, export_args);
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const std::string index = read_text(dir / "out" / "index.json");
  // Removing out/ makes the second run write every file afresh, so it cannot pass on the first
  // run's index.
  fs::remove_all(dir / "out");
  ToolRunOptions options;
  options.stderr_target = GetParam();
  // The arguments are built by hand because run_quillfen has no way to pass options such as the
  // stderr target.
  std::vector<std::string> all{"export", "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                               (dir / "cell.dat").string()};
  all.insert(all.end(), export_args.begin() + 1, export_args.end());
  const ProcessResult result = run_process(QUILLFEN_COMMAND, all, capped_process_options(options));
  EXPECT_EQ(result.exit_status, 0);
  // The index text must be identical whichever way standard error fails.
  EXPECT_EQ(read_text(dir / "out" / "index.json"), index);
}

INSTANTIATE_TEST_SUITE_P(Streams, QuillfenWithUnwritableStandardError,
                         ::testing::Values(StreamTarget::Closed, StreamTarget::DevFull, StreamTarget::BrokenPipe),
                         [](const auto& test) {
                           // These are the test-name suffixes; BrokenPipe falls through to the
                           // default branch.
                           switch (test.param) {
                             case StreamTarget::Closed: return std::string("Closed");
                             case StreamTarget::DevFull: return std::string("Full");
                             default: return std::string("ReaderGone");
                           }
                         });

// A spent work budget refuses lookups in an order that depends on the threads; the files
// written must not.
TEST(QuillfenOnSpentBudget, ExportIsTheSameWhateverTheJobs) {
  std::vector<std::string> listings;
  // Each jobs count gets its own fresh directory, so the second export starts without the first
  // one's files.
  for (const int jobs : {1, 3}) {
    TempDir dir;
    write_surfaces_sharing_one_chain(dir.path());
    const ProcessResult result =
        run_quillfen(dir, {"export", "--out-dir", (dir / "out").string(), "--jobs", std::to_string(jobs)});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    listings.push_back(read_text(dir / "out" / "index.json"));
  }
  // The two indexes must match byte for byte.
  EXPECT_EQ(listings[0], listings[1]);
  // The text must mention "work budget", so these runs did reach the spent budget.
  EXPECT_NE(listings[0].find("work budget"), std::string::npos);
}

}  // namespace
}  // namespace quillfen::testing
