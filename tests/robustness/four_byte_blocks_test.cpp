// The small world stored with 4-byte blocks: every chain, of files and of directory nodes,
// is up to three blocks that are only links and then a last block with all its bytes. Both
// programs must read it as they read the same records stored with 1024-byte blocks, each
// DAT so stored alone or both: the same documents and images, byte for byte.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/database.hpp"
#include "robustness/damaged_world.hpp"
#include "robustness/tool_run.hpp"
#include "support/four_byte_blocks.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;

const DatImages& world_of_1024_byte_blocks() {
  static const DatImages images = build_world({}, 1024);
  return images;
}

const DatImages& world_of_4_byte_blocks() {
  static const DatImages images{with_four_byte_blocks(world_of_1024_byte_blocks().portal),
                                with_four_byte_blocks(world_of_1024_byte_blocks().cell)};
  return images;
}

// What both programs write for one DAT pair, with the run's directory written DIR.
struct Outputs {
  std::vector<std::string> texts;
};

std::string without_dir(std::string text, const TempDir& dir) {
  for (std::size_t at = 0; (at = text.find(dir.path().string(), at)) != std::string::npos;) {
    text.replace(at, dir.path().string().size(), "DIR");
  }
  return text;
}

constexpr std::string_view kWorldOutputs[] = {"world.json",       "surfaces.json", "warnings.json",
                                              "material-map.png", "colour-map.png",
                                              "landblocks/A9B4.json"};

Outputs audit_both_ways(const DatImages& images) {
  TempDir dir;
  const ToolRun run = run_tool_on(dir, images);
  EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
  EXPECT_TRUE(run.only_outputs_written) << run.unexpected_files;
  Outputs outputs;
  outputs.texts.push_back(without_dir(read_text(dir / "out" / "audit.json"), dir));
  outputs.texts.push_back(read_text(dir / "out" / "sheet.ppm"));

  const std::vector<std::string> args = {"--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                                         (dir / "cell.dat").string(), "--out-dir", (dir / "world").string(),
                                         "--per-landblock", "--jobs", "2"};
  const ProcessResult world = run_process(QUILLFEN_WORLD_AUDIT_TOOL, args, capped_process_options({}));
  EXPECT_EQ(world.exit_status, 0) << world.err;
  for (const std::string_view name : kWorldOutputs) {
    outputs.texts.push_back(without_dir(read_text(dir / "world" / name), dir));
  }
  return outputs;
}

const Outputs& reference_outputs() {
  static const Outputs outputs = audit_both_ways(world_of_1024_byte_blocks());
  return outputs;
}

// Every file of each DAT reads the same, stored either way.
TEST(FourByteBlocks, EveryFileReadsAsWithLargerBlocks) {
  TempDir dir;
  for (const auto& [name, large, small] :
       {std::tuple{"portal", world_of_1024_byte_blocks().portal, world_of_4_byte_blocks().portal},
        std::tuple{"cell", world_of_1024_byte_blocks().cell, world_of_4_byte_blocks().cell}}) {
    SCOPED_TRACE(name);
    write_file_bytes(dir / "large.dat", large);
    write_file_bytes(dir / "small.dat", small);
    const auto reference = dat::DatDatabase::open(dir / "large.dat");
    const auto stored = dat::DatDatabase::open(dir / "small.dat");
    ASSERT_TRUE(reference) << reference.error().message();
    ASSERT_TRUE(stored) << stored.error().message();
    EXPECT_EQ(stored->header().block_size, 4u);
    ASSERT_EQ(stored->files().size(), reference->files().size());
    for (const dat::DatFileEntry& entry : reference->files()) {
      const auto got = stored->get_file(entry.id);
      ASSERT_TRUE(got) << fmt::format("{:08X}: {}", entry.id, got.error().message());
      EXPECT_EQ(*got, *reference->get_file(entry.id)) << fmt::format("{:08X}", entry.id);
    }
  }
}

struct PairCase {
  const char* name;
  bool portal_small;
  bool cell_small;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class FourByteBlockPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(FourByteBlockPairs, BothProgramsWriteWhatTheyWriteForLargerBlocks) {
  const Outputs& reference = reference_outputs();
  // The comparison means something: the landblock's four surfaces were all found.
  ASSERT_EQ(nlohmann::json::parse(reference.texts[0])["total_surfaces"], 4);
  const DatImages images{
      GetParam().portal_small ? world_of_4_byte_blocks().portal : world_of_1024_byte_blocks().portal,
      GetParam().cell_small ? world_of_4_byte_blocks().cell : world_of_1024_byte_blocks().cell};
  const Outputs outputs = audit_both_ways(images);
  ASSERT_EQ(outputs.texts.size(), reference.texts.size());
  EXPECT_EQ(outputs.texts[0], reference.texts[0]) << "audit.json";
  EXPECT_EQ(outputs.texts[1], reference.texts[1]) << "sheet.ppm";
  for (std::size_t i = 0; i < std::size(kWorldOutputs); ++i) {
    EXPECT_EQ(outputs.texts[2 + i], reference.texts[2 + i]) << kWorldOutputs[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Stored, FourByteBlockPairs,
                         ::testing::Values(PairCase{"PortalAlone", true, false}, PairCase{"CellAlone", false, true},
                                           PairCase{"BothDats", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::testing
