// Type names by the id conventions of each DAT.
#include "quillfen/dat/record_kind.hpp"

#include <gtest/gtest.h>

namespace quillfen::dat {
namespace {

// One expectation: the name record_type_name must give for this id when it is read under the id
// conventions of this DAT kind.
struct NameCase {
  DatKind dat;
  std::uint32_t id;
  const char* name;
};

class RecordTypeName : public ::testing::TestWithParam<NameCase> {};

// The DAT kind and the id both go in. An id with no convention gets "unknown-" plus its top byte
// in two uppercase hex digits, so 0x03000001 gives unknown-03. In the cell DAT the low half
// decides instead: 0xFFFE is LandblockInfo, 0x0001 and 0xFFFD are EnvCell, and 0xFFFF matches
// nothing.
TEST_P(RecordTypeName, FollowsTheConventionsOfItsDat) {
  EXPECT_EQ(record_type_name(GetParam().dat, GetParam().id), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, RecordTypeName,
    ::testing::Values(NameCase{DatKind::Portal, 0x01000001, "GfxObj"}, NameCase{DatKind::Portal, 0x02FFFFFF, "SetupModel"},
                      NameCase{DatKind::Portal, 0x04000000, "Palette"},
                      NameCase{DatKind::Portal, 0x05000010, "SurfaceTexture"},
                      NameCase{DatKind::Portal, 0x06000123, "Texture"}, NameCase{DatKind::Portal, 0x08000000, "Surface"},
                      NameCase{DatKind::Portal, 0x03000001, "unknown-03"},
                      NameCase{DatKind::Portal, 0xFFFFFFFE, "unknown-FF"},
                      // In the cell DAT the top byte is part of the landblock key.
                      NameCase{DatKind::Cell, 0xA9B4FFFE, "LandblockInfo"}, NameCase{DatKind::Cell, 0x0000FFFE, "LandblockInfo"},
                      NameCase{DatKind::Cell, 0xA9B40001, "EnvCell"}, NameCase{DatKind::Cell, 0x0801FFFD, "EnvCell"},
                      NameCase{DatKind::Cell, 0xA9B4FFFF, "unknown-A9"}, NameCase{DatKind::Cell, 0x0A000000, "unknown-0A"}));

// The one id 0x08000001 is Surface under the portal conventions but EnvCell under the cell ones.
// record_kind_name and dat_name return fixed display names.
TEST(RecordKindTest, AKindKeepsItsNameAndItsDat) {
  EXPECT_EQ(record_kind(DatKind::Portal, 0x08000001), RecordKind::Surface);
  EXPECT_EQ(record_kind(DatKind::Cell, 0x08000001), RecordKind::EnvCell);
  EXPECT_EQ(record_kind_name(RecordKind::EnvCell), "EnvCell");
  EXPECT_EQ(dat_name(DatKind::Portal), "portal");
  EXPECT_EQ(dat_name(DatKind::Cell), "cell");
}

}  // namespace
}  // namespace quillfen::dat
