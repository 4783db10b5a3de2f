// `quillfen show`: every record type found by its id and printed as the library's record
// document, --as and --dat, --full, --resolve for a Surface that decodes and for one that
// fails, and the run errors of a file that is missing, of no known type or undecodable.
#include "quillfen-command/show_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "command_test_support.hpp"
#include "quillfen/dat/any_record.hpp"
#include "support/dat_pair.hpp"
#include "support/packed.hpp"
#include "support/sample_records.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::cmd {
namespace {

namespace sample = quillfen::testing::sample;
using Json = nlohmann::json;
using quillfen::testing::packed;

// Builds a portal DAT with one record of each kind plus broken ones, and a cell DAT with a
// LandblockInfo and an EnvCell; the id 0xA9B40100 is in both DATs.
class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quillfen::testing::DatPair world;
    world.portal(0x08000001, sample::textured_surface());  // -> 0x05000001 -> 0x06000001
    world.portal(0x08000002, sample::solid_surface());
    dat::file_type::Surface orphan = sample::textured_surface();
    // Still a well-formed Surface, but its chain ends at an absent SurfaceTexture, so only
    // --resolve fails on it.
    orphan.texture_refs->orig_texture_id = 0x050000FF;  // no such SurfaceTexture
    world.portal(0x08000003, orphan);
    world.portal_raw(0x08000004, {0x02, 0x00});  // cut inside surface_type
    world.portal_raw(0x08000005, prefix(packed(sample::textured_surface()), 10));  // cut inside texture_refs
    // A normally packed Texture, patched below so the decoder rejects it; the expected message is
    // among the ShowUndecodable cases.
    dat::file_type::Texture negative = sample::texture();
    std::vector<std::uint8_t> negative_bytes = packed(negative);
    negative_bytes[20] = 0xFB;  // length -5
    negative_bytes[21] = negative_bytes[22] = negative_bytes[23] = 0xFF;
    world.portal_raw(0x06000005, negative_bytes);
    world.portal(0x05000001, sample::surface_texture());
    world.portal(0x06000001, sample::texture());
    world.portal(0x04000002, sample::palette());
    world.portal(0x01000001, sample::gfx_obj());
    world.portal(0x02000001, sample::setup_model());
    world.portal(0x7F000001, sample::palette());       // a palette under an id of no known type
    world.portal(0xA9B40100, sample::palette());       // the same id in both DATs
    world.cell(0xA9B4FFFE, sample::landblock_info());
    world.cell(0xA9B40100, sample::env_cell());
    world.write(dir_ / "portal.dat", dir_ / "cell.dat");
  }

  // Takes the bytes by value and keeps the first n of them.
  static std::vector<std::uint8_t> prefix(std::vector<std::uint8_t> bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
  }

  ShowOptions options(std::vector<std::string> rest) {
    auto parsed = parse_show(testing::dat_args(dir_ / "portal.dat", dir_ / "cell.dat", std::move(rest)));
    EXPECT_TRUE(std::holds_alternative<ShowOptions>(parsed)) << std::get<CliExit>(parsed).err_text;
    return std::holds_alternative<ShowOptions>(parsed) ? std::get<ShowOptions>(parsed) : ShowOptions{};
  }

  // Returns an empty string when show fails, after recording the error message.
  std::string shown(std::vector<std::string> rest) {
    auto document = show_document(options(std::move(rest)));
    EXPECT_TRUE(document) << (document ? "" : document.error().message);
    return document ? *document : std::string();
  }

  tool::RunError failure(std::vector<std::string> rest) {
    auto document = show_document(options(std::move(rest)));
    // The streamed *document is evaluated only when the expectation fails, that is when document
    // holds a value, so it never dereferences an error.
    EXPECT_FALSE(document) << *document;
    return document ? tool::RunError{} : document.error();
  }

  quillfen::testing::TempDir dir_;
};

// name is also the "type" the printed document must carry.
struct TypeCase {
  const char* name;
  const char* id;
  dat::DatKind dat;
  dat::RecordKind kind;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class ShowEveryType : public ShowTest, public ::testing::WithParamInterface<TypeCase> {};

// What show prints is the library's document of the record the DAT holds, byte for byte.
TEST_P(ShowEveryType, PrintsTheLibrarysDocumentOfTheRecord) {
  const std::string text = shown({GetParam().id});
  const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(GetParam().id, nullptr, 16));
  // The reference document is built by the library from the same bytes in the DAT the case names,
  // decoded as the case's kind.
  auto database = dat::DatDatabase::open(dir_ / (GetParam().dat == dat::DatKind::Portal ? "portal.dat" : "cell.dat"));
  ASSERT_TRUE(database);
  const auto record = dat::unpack_any(GetParam().kind, *database->get_file(id));
  ASSERT_TRUE(record);
  EXPECT_EQ(text, audit::serialize_record_doc(id, *record, {}));
  EXPECT_EQ(Json::parse(text)["type"], GetParam().name);
}

// The ids are written with and without 0x and with and without leading zeros, to exercise ID
// parsing.
INSTANTIATE_TEST_SUITE_P(
    ByTheIdConventions, ShowEveryType,
    ::testing::Values(TypeCase{"Surface", "0x08000001", dat::DatKind::Portal, dat::RecordKind::Surface},
                      TypeCase{"SurfaceTexture", "05000001", dat::DatKind::Portal, dat::RecordKind::SurfaceTexture},
                      TypeCase{"Texture", "0x6000001", dat::DatKind::Portal, dat::RecordKind::Texture},
                      TypeCase{"Palette", "0x04000002", dat::DatKind::Portal, dat::RecordKind::Palette},
                      TypeCase{"GfxObj", "0x01000001", dat::DatKind::Portal, dat::RecordKind::GfxObj},
                      TypeCase{"SetupModel", "0x02000001", dat::DatKind::Portal, dat::RecordKind::SetupModel},
                      TypeCase{"LandblockInfo", "0xA9B4FFFE", dat::DatKind::Cell, dat::RecordKind::LandblockInfo}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ShowTest, DatChoosesWhereToLookAndThePortalDatComesFirst) {
  // Without --dat the portal DAT is searched first; its copy has no known type there, so show asks
  // for --as instead of falling back to the cell DAT.
  const tool::RunError portal_first = failure({"0xA9B40100"});
  EXPECT_EQ(portal_first.message,
            "file 0xA9B40100 of the portal DAT is of no known type (unknown-A9); name the type to decode it as with "
            "--as TYPE");
  EXPECT_EQ(Json::parse(shown({"0xA9B40100", "--dat", "cell"}))["type"], "EnvCell");
  // --as decodes the portal copy as a Palette, which the sample gives two colours.
  EXPECT_EQ(Json::parse(shown({"0xA9B40100", "--as", "Palette"}))["colors"].size(), 2u);
}

TEST_F(ShowTest, AsDecodesAFileOfNoKnownType) {
  const Json doc = Json::parse(shown({"0x7F000001", "--as", "Palette"}));
  // file_id is the id in the DAT, while id is the record's own field, so the two differ here.
  EXPECT_EQ(doc["file_id"], "0x7F000001");
  EXPECT_EQ(doc["type"], "Palette");
  EXPECT_EQ(doc["id"], "0x04000002");
}

TEST_F(ShowTest, FullShowsBulkDataWhole) {
  // Without --full bulk data is summarised as a count and a byte count; with --full it is given
  // whole as one encoded string.
  EXPECT_EQ(Json::parse(shown({"0x06000001"}))["source_data"], (Json{{"count", 8}, {"bytes", 8}}));
  EXPECT_EQ(Json::parse(shown({"0x06000001", "--full"}))["source_data"], "ECAwQFBgcIA=");
}

TEST_F(ShowTest, AMissingFileIsARunError) {
  // Messages write the id as eight digits and name only the DATs that were searched.
  EXPECT_EQ(failure({"0xDEAD"}).message, "no file 0x0000DEAD in the portal DAT or the cell DAT");
  EXPECT_EQ(failure({"0xA9B4FFFE", "--dat", "portal"}).message, "no file 0xA9B4FFFE in the portal DAT");
}

struct DecodeFailure {
  const char* name;
  const char* id;
  const char* message;
  std::vector<std::string> causes;
};

void PrintTo(const DecodeFailure& c, std::ostream* os) { *os << c.name; }

class ShowUndecodable : public ShowTest, public ::testing::WithParamInterface<DecodeFailure> {};

// The error text is the library's: the innermost cause, then every context frame.
TEST_P(ShowUndecodable, IsARunErrorWithTheCauseAndEveryFrame) {
  const tool::RunError error = failure({GetParam().id});
  EXPECT_EQ(error.message, GetParam().message);
  // Causes are listed innermost first, then each parsing frame from the inside out.
  EXPECT_EQ(error.causes, GetParam().causes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowUndecodable,
    ::testing::Values(
        DecodeFailure{"CutInsideTheFirstField", "0x08000004", "cannot decode file 0x08000004 of the portal DAT as Surface",
                      {"failed to fill whole buffer", "While parsing field 'surface_type' in Surface"}},
        DecodeFailure{"CutInsideANestedRecord", "0x08000005", "cannot decode file 0x08000005 of the portal DAT as Surface",
                      {"failed to fill whole buffer", "While parsing field 'orig_palette_id' in TextureRefs",
                       "While parsing field 'texture_refs' in Surface"}},
        DecodeFailure{"RejectedByTheDecoder", "0x06000005", "cannot decode file 0x06000005 of the portal DAT as Texture",
                      {"count -5 out of range of usize at byte 24"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ShowTest, ResolveShowsTheDecodeChainAndTheAuditsMeasure) {
  // --resolve adds the decode chain of the Surface and the audit's measurement under "resolved".
  const Json doc = Json::parse(shown({"0x08000001", "--resolve"}));
  const Json& resolved = doc["resolved"];
  EXPECT_EQ(resolved["surface_texture"], "0x05000001");
  EXPECT_EQ(resolved["texture"], "0x06000001");  // the last one listed
  EXPECT_TRUE(resolved["palette"].is_null());
  EXPECT_EQ(resolved["width"], 2);
  EXPECT_EQ(resolved["height"], 1);

  auto portal = dat::DatDatabase::open(dir_ / "portal.dat");
  audit::PixelBudget budget;
  const auto decoded = audit::decode_surface(0x08000001, *portal, budget);
  ASSERT_TRUE(decoded);
  audit::JsonWriter expected;
  expected.begin_object();
  audit::write_surface_members(expected, audit::surface_audit(0x08000001, *decoded, audit::measure_surface(*decoded)));
  expected.end_object();
  const Json members = Json::parse(expected.text());
  for (const auto& [name, value] : members.items()) {
    // did is skipped because the show document already carries its own file id.
    if (name != "did") {
      EXPECT_EQ(resolved[name], value) << name;
    }
  }
}

TEST_F(ShowTest, ResolveOfASolidColour) {
  const Json resolved = Json::parse(shown({"0x08000002", "--resolve"}))["resolved"];
  // A solid colour has no SurfaceTexture, so the chain is null, and it measures one pixel wide.
  EXPECT_TRUE(resolved["surface_texture"].is_null());
  EXPECT_EQ(resolved["width"], 1);
  EXPECT_EQ(resolved["solid"], true);
}

// A surface that fails shows how far its chain reads and the reason warnings.json gives.
TEST_F(ShowTest, ResolveOfASurfaceThatFailsGivesTheAuditsReason) {
  const Json resolved = Json::parse(shown({"0x08000003", "--resolve"}))["resolved"];
  // The chain stops at the absent SurfaceTexture, so texture and palette are null. The whole
  // object is compared, so there must be no measurement members.
  EXPECT_EQ(resolved, (Json{{"surface_texture", "0x050000FF"},
                            {"texture", nullptr},
                            {"palette", nullptr},
                            {"reason", "SurfaceTexture 0x050000FF: File ID 050000FF not found in provider"}}));
}

TEST_F(ShowTest, ResolveIsForSurfacesOnly) {
  // --resolve on any other record type is a run error that names the type found.
  EXPECT_EQ(failure({"0x06000001", "--resolve"}).message,
            "--resolve follows a Surface of the portal DAT; file 0x06000001 of the portal DAT is a Texture");
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ShowUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ShowUsageTest, IsAUsageErrorThatSaysWhy) {
  const auto parsed = parse_show(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
  const CliExit& exit = std::get<CliExit>(parsed);
  EXPECT_EQ(exit.status, tool::kExitUsage);
  EXPECT_TRUE(exit.err_text.starts_with(std::string("error: ") + GetParam().error)) << exit.err_text;
  EXPECT_NE(exit.err_text.find("Usage: quillfen show [OPTIONS] ID"), std::string::npos) << exit.err_text;
}

// show takes exactly one id: ranges, non-hex text and --dat both are rejected, as is an --as type
// that is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowUsageTest,
    ::testing::Values(UsageCase{"NoId", {}, "ID is required"},
                      UsageCase{"Range", {"1-2"}, "ID: invalid value '1-2'"},
                      UsageCase{"NotHex", {"0xZZ"}, "ID: invalid value '0xZZ'"},
                      UsageCase{"BothDats", {"1", "--dat", "both"}, "--dat: invalid value 'both'"},
                      UsageCase{"UnknownType", {"1", "--as", "Mesh"}, "--as: unknown type 'Mesh'"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillfen::cmd
