// check.json's exact text: its members in order, every rule counted, each finding's
// members where it has them, and paths that are not UTF-8.
#include "quillfen/audit/check_document.hpp"

#include <gtest/gtest.h>

namespace quillfen::audit {
namespace {

// Every record kind and every rule appears, zeros included, in byte order of their names. A
// finding's optional members are written only when it has them.
TEST(CheckDocument, WritesEveryMemberInItsPlace) {
  CheckReport report;
  report.landblocks = {0xA9B4, 0xA9B5};
  report.records_checked[static_cast<std::size_t>(dat::RecordKind::Texture)] = 3;
  report.records_checked[static_cast<std::size_t>(dat::RecordKind::EnvCell)] = 12;
  // The first finding's empty message writes no "message" member, and its id 0x08000182 appears
  // nowhere in the text. The type comes from the id and the DAT: Texture for 0x06000182 in the
  // portal, EnvCell for 0xA9B40100 in the cell.
  report.findings = {
      Finding{CheckRule::MissingReference, Severity::Error, dat::DatKind::Portal, 0x06000182, "",
              RefField::TexturePalette, 0x04FFFFFE, {0xA9B4}, {0x08000182}, {}, std::nullopt},
      Finding{CheckRule::UnreadableRecord, Severity::Error, dat::DatKind::Cell, 0xA9B40100, "cut \"short\"",
              std::nullopt, std::nullopt, {}, {}, {}, std::nullopt},
  };
  // The portal path is not UTF-8: its byte becomes U+FFFD.
  const std::string expected = R"({
  "format_version": 1,
  "tool": "quillfen check",
  "tool_version": "9.9",
  "portal_dat": "p)" "\xEF\xBF\xBD" R"(.dat",
  "cell_dat": "c.dat",
  "landblock_count": 2,
  "records_checked": {
    "EnvCell": 12,
    "GfxObj": 0,
    "LandblockInfo": 0,
    "Palette": 0,
    "SetupModel": 0,
    "Surface": 0,
    "SurfaceTexture": 0,
    "Texture": 3
  },
  "counts": {
    "duplicate-file": 0,
    "duplicate-image": 0,
    "empty-texture-list": 0,
    "missing-reference": 1,
    "unconvertible-texture": 0,
    "unreached": 0,
    "unreadable-record": 1,
    "wrong-type-reference": 0
  },
  "findings": [
    {
      "rule": "missing-reference",
      "severity": "error",
      "id": "0x06000182",
      "type": "Texture",
      "field": "default_palette_id",
      "target": "0x04FFFFFE",
      "landblocks": ["0xA9B4"]
    },
    {
      "rule": "unreadable-record",
      "severity": "error",
      "id": "0xA9B40100",
      "type": "EnvCell",
      "message": "cut \"short\"",
      "landblocks": []
    }
  ]
}
)";
  // The quotes in the message are escaped, and unlike the audit document this text ends with a
  // newline.
  EXPECT_EQ(serialize_check_doc(report, {"p\xFF.dat", "c.dat"}, {"quillfen check", "9.9"}), expected);
}

// An empty report still lists every rule; the last rule closes counts and findings is an empty
// array.
TEST(CheckDocument, AnEmptyCheckListsEveryRuleAtZero) {
  const std::string text = serialize_check_doc(CheckReport{}, {"p", "c"}, {"t", "1"});
  EXPECT_NE(text.find("\"wrong-type-reference\": 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"findings\": []\n}\n"), std::string::npos) << text;
}

// A sink that refuses stops the writing and says so.
TEST(CheckDocument, ADuplicateListsItsGroupAndTheBytesItWastes) {
  // A group and a wasted_bytes value add "ids" and "wasted_bytes" between "type" and "landblocks",
  // and the finding raises duplicate-image to 1.
  CheckReport report;
  Finding duplicate;
  duplicate.rule = CheckRule::DuplicateImage;
  duplicate.severity = Severity::Warning;
  duplicate.id = 0x06000002;
  duplicate.group = {0x06000002, 0x06000005};
  duplicate.wasted_bytes = 4120;
  duplicate.landblocks = {0xA9B4};
  report.findings = {duplicate};
  const std::string text = serialize_check_doc(report, {"p", "c"}, {"t", "1"});
  EXPECT_NE(text.find("      \"type\": \"Texture\",\n"
                      "      \"ids\": [\"0x06000002\", \"0x06000005\"],\n"
                      "      \"wasted_bytes\": 4120,\n"
                      "      \"landblocks\": [\"0xA9B4\"]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"duplicate-image\": 1,\n"), std::string::npos) << text;
}

// write_check_doc returns false once its sink returns false.
TEST(CheckDocument, ASinkThatRefusesStopsIt) {
  EXPECT_FALSE(write_check_doc(CheckReport{}, {"p", "c"}, {"t", "1"}, [](std::string&&) { return false; }));
}

}  // namespace
}  // namespace quillfen::audit
