// Outputs that would land on a DAT are refused, by the path or through a link, by both
// the one-off check and the guard a run of many outputs keeps.
#include "tool-support/output_guard.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace quillfen::tool {
namespace {

namespace fs = std::filesystem;

// Two DAT files are reached four ways: directly, through a symbolic link, through a hard link, and
// through a path containing '..'. Each must be refused by both the kept guard and the one-off
// check. An ordinary file, a missing file and a path in a missing directory must be allowed.
TEST(OutputGuardTest, RefusesTheDatsByAnyNameAndNothingElse) {
  quillfen::testing::TempDir dir;
  quillfen::testing::write_file_bytes(dir / "portal.dat", std::vector<std::uint8_t>{1});
  quillfen::testing::write_file_bytes(dir / "cell.dat", std::vector<std::uint8_t>{2});
  fs::create_directory(dir / "out");
  fs::create_symlink(dir / "cell.dat", dir / "out" / "0x08000100.png");
  fs::create_hard_link(dir / "portal.dat", dir / "out" / "index.json");
  quillfen::testing::write_file_bytes(dir / "out" / "other.png", std::vector<std::uint8_t>{3});
  const DatPaths dats{dir / "portal.dat", dir / "cell.dat"};
  const DatOutputGuard guard(dats);
  for (const fs::path& refused : {dir / "portal.dat", dir / "out" / "0x08000100.png", dir / "out" / "index.json",
                                  dir / "out" / ".." / "cell.dat"}) {
    // Both calls give an error, which tests false, for a refused path, and a success for an
    // allowed one.
    EXPECT_FALSE(guard.refuse(refused)) << refused;
    EXPECT_FALSE(refuse_dat_as_output(dats, refused)) << refused;
  }
  for (const fs::path& allowed : {dir / "out" / "other.png", dir / "out" / "missing.png", dir / "nowhere" / "x"}) {
    EXPECT_TRUE(guard.refuse(allowed)) << allowed;
    EXPECT_TRUE(refuse_dat_as_output(dats, allowed)) << allowed;
  }
  const auto error = guard.refuse(dir / "portal.dat");
  ASSERT_FALSE(error);
  // The message names the output path as given and the DAT it matched; here both are the same
  // path.
  EXPECT_EQ(error.error().message, fmt::format("refusing to write {}: it is the DAT file {}",
                                               (dir / "portal.dat").native(), (dir / "portal.dat").native()));
}

// With neither DAT on disk, even a DAT's own path is allowed.
TEST(OutputGuardTest, DatsThatDoNotExistRefuseNothing) {
  quillfen::testing::TempDir dir;
  const DatOutputGuard guard(DatPaths{dir / "portal.dat", dir / "cell.dat"});
  EXPECT_TRUE(guard.refuse(dir / "portal.dat"));
}

}  // namespace
}  // namespace quillfen::tool
