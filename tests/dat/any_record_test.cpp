// Records of any type by kind: each kind decodes with its own decoder, and the kind names
// read back.
#include "quillfen/dat/any_record.hpp"

#include <gtest/gtest.h>

#include "support/packed.hpp"
#include "support/sample_records.hpp"

namespace quillfen::dat {
namespace {

namespace sample = quillfen::testing::sample;
using quillfen::testing::packed;

// Packs the record, decodes the bytes back as `kind`, and checks three things: the result reports
// that kind, holds the same alternative type, and compares equal to the original. The ASSERTs
// return early, so later checks never read an error or the wrong alternative.
template <class Record>
void expect_round_trip(RecordKind kind, const Record& record) {
  const auto decoded = unpack_any(kind, packed(record));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(kind_of(*decoded), kind);
  ASSERT_TRUE(std::holds_alternative<Record>(*decoded));
  EXPECT_EQ(std::get<Record>(*decoded), record);
}

TEST(AnyRecordTest, EachKindDecodesWithItsOwnDecoder) {
  expect_round_trip(RecordKind::GfxObj, sample::gfx_obj());
  expect_round_trip(RecordKind::SetupModel, sample::setup_model());
  expect_round_trip(RecordKind::Palette, sample::palette());
  expect_round_trip(RecordKind::SurfaceTexture, sample::surface_texture());
  expect_round_trip(RecordKind::Texture, sample::texture());
  expect_round_trip(RecordKind::Surface, sample::textured_surface());
  expect_round_trip(RecordKind::LandblockInfo, sample::landblock_info());
  expect_round_trip(RecordKind::EnvCell, sample::env_cell());
}

TEST(AnyRecordTest, AFailureIsTheDecodersOwn) {
  // Two bytes run out while the Surface decoder reads surface_type, and unpack_any passes that
  // decoder's message through unchanged.
  const auto cut = unpack_any(RecordKind::Surface, std::vector<std::uint8_t>{0x02, 0x00});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "failed to fill whole buffer (While parsing field 'surface_type' in Surface)");
  // Unknown has no decoder, so even well-formed palette bytes are refused at byte 0 before
  // anything is read.
  const auto unknown = unpack_any(RecordKind::Unknown, packed(sample::palette()));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no record type to decode the file as at byte 0");
}

TEST(AnyRecordTest, KindsReadBackFromTheirNames) {
  for (const RecordKind kind : {RecordKind::GfxObj, RecordKind::SetupModel, RecordKind::Palette,
                                RecordKind::SurfaceTexture, RecordKind::Texture, RecordKind::Surface,
                                RecordKind::LandblockInfo, RecordKind::EnvCell}) {
    // Each named kind must map back to itself through its own name. Unknown is left out because
    // its name is not meant to read back.
    EXPECT_EQ(record_kind_from_name(record_kind_name(kind)), kind);
  }
  // Near misses must give no kind: "unknown" and "unknown-7F", a wrong case, the empty string and
  // a trailing space. Matching is exact, with no trimming and no case folding.
  for (const std::string_view name : {"unknown", "unknown-7F", "surface", "", "Surface "}) {
    EXPECT_FALSE(record_kind_from_name(name)) << name;
  }
}

}  // namespace
}  // namespace quillfen::dat
