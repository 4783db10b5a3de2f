// The audit document: whole documents compared byte for byte, then
// parsed by a strict JSON parser to prove they are valid.
#include "quillfen/audit/audit_document.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillfen::audit {
namespace {

using SC = SurfaceCategory;

// Calls add once per pair in the order given; the document's own order does not depend on it, as
// CategoryCountsInByteOrder shows.
CategoryCounts counts_of(std::initializer_list<std::pair<SC, std::uint64_t>> entries) {
  CategoryCounts counts;
  for (const auto& [category, n] : entries) counts.add(category, n);
  return counts;
}

Decoded stone_surface() {
  Decoded d;
  d.audit = SurfaceAudit{.id = 0x08000010,
                         .category = SC::Stone,
                         .surface_type = 2,
                         .mean_rgb = {0.5f, 0.25f, 0.125f},
                         .std_dev = {0.0625f, 0.05f, 0.04f},
                         .luminance = 0.3f,
                         .variance = 0.004f,
                         .dominant_hue = 30.0f,
                         .saturation = 0.75f,
                         .width = 256,
                         .height = 256,
                         .solid = false};
  // 256 x 256 RGBA pixels, all bytes 7; audits_of drops the image, so no pixel reaches the
  // document.
  d.image = RgbaImage{256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 7)};
  return d;
}

// A 1 x 1 solid surface whose whole-number floats must appear as 1.0 and 0.0, not as 1 and 0.
Decoded generic_solid_surface() {
  Decoded d;
  d.audit = SurfaceAudit{.id = 0x08000020,
                         .category = SC::Generic,
                         .surface_type = 1,
                         .mean_rgb = {1.0f, 0.0f, 0.0f},
                         .std_dev = {0.0f, 0.0f, 0.0f},
                         .luminance = 0.2126f,
                         .variance = 0.0f,
                         .dominant_hue = 0.0f,
                         .saturation = 1.0f,
                         .width = 1,
                         .height = 1,
                         .solid = true};
  // One pixel's four RGBA bytes; like every image here, they never reach the document.
  d.image = RgbaImage{1, 1, {255, 0, 0, 128}};
  return d;
}

// Copies only each Decoded's audit, in order, so the document's surfaces keep the order of the
// decoded list.
std::vector<SurfaceAudit> audits_of(const std::vector<Decoded>& decoded) {
  std::vector<SurfaceAudit> audits;
  for (const Decoded& d : decoded) audits.push_back(d.audit);
  return audits;
}

// Runs build_audit_doc and then serialize_audit_doc, so each text test checks both steps together.
std::string serialize(std::uint16_t landblock, const std::filesystem::path& portal, const std::filesystem::path& cell,
                      const std::vector<Decoded>& decoded, const CategoryCounts& counts) {
  return serialize_audit_doc(build_audit_doc(landblock, portal, cell, audits_of(decoded), counts));
}

// The landblock is padded to four hex digits (0x12 becomes "0x0012"), the empty object and array
// stay on their member's line, and the text ends at the closing brace with no newline.
TEST(ReportTest, EmptyDocument) {
  const std::string text = serialize(0x0012, "p.dat", "c.dat", {}, {});
  EXPECT_EQ(text,
            "{\n"
            "  \"landblock\": \"0x0012\",\n"
            "  \"portal_dat\": \"p.dat\",\n"
            "  \"cell_dat\": \"c.dat\",\n"
            "  \"total_surfaces\": 0,\n"
            "  \"category_counts\": {},\n"
            "  \"surfaces\": []\n"
            "}");
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_TRUE(parsed["surfaces"].empty());
  EXPECT_TRUE(parsed["category_counts"].is_object());
}

// Stone is counted before Generic, yet category_counts lists Generic first. Arrays hold one
// element per line at two more spaces of indent.
TEST(ReportTest, TwoSurfaceExampleDocument) {
  const std::vector<Decoded> decoded = {stone_surface(), generic_solid_surface()};
  const std::string text = serialize(0xA9B4, "/data/client_portal.dat", "/data/client_cell_1.dat", decoded,
                                     counts_of({{SC::Stone, 1}, {SC::Generic, 1}}));
  const std::string expected =
      "{\n"
      "  \"landblock\": \"0xA9B4\",\n"
      "  \"portal_dat\": \"/data/client_portal.dat\",\n"
      "  \"cell_dat\": \"/data/client_cell_1.dat\",\n"
      "  \"total_surfaces\": 2,\n"
      "  \"category_counts\": {\n"
      "    \"Generic\": 1,\n"
      "    \"Stone\": 1\n"
      "  },\n"
      "  \"surfaces\": [\n"
      "    {\n"
      "      \"did\": \"0x08000010\",\n"
      "      \"category\": \"Stone\",\n"
      "      \"surface_type\": 2,\n"
      "      \"mean_rgb\": [\n"
      "        0.5,\n"
      "        0.25,\n"
      "        0.125\n"
      "      ],\n"
      "      \"std_dev\": [\n"
      "        0.0625,\n"
      "        0.05,\n"
      "        0.04\n"
      "      ],\n"
      "      \"luminance\": 0.3,\n"
      "      \"variance\": 0.004,\n"
      "      \"dominant_hue\": 30.0,\n"
      "      \"saturation\": 0.75,\n"
      "      \"width\": 256,\n"
      "      \"height\": 256,\n"
      "      \"solid\": false\n"
      "    },\n"
      "    {\n"
      "      \"did\": \"0x08000020\",\n"
      "      \"category\": \"Generic\",\n"
      "      \"surface_type\": 1,\n"
      "      \"mean_rgb\": [\n"
      "        1.0,\n"
      "        0.0,\n"
      "        0.0\n"
      "      ],\n"
      "      \"std_dev\": [\n"
      "        0.0,\n"
      "        0.0,\n"
      "        0.0\n"
      "      ],\n"
      "      \"luminance\": 0.2126,\n"
      "      \"variance\": 0.0,\n"
      "      \"dominant_hue\": 0.0,\n"
      "      \"saturation\": 1.0,\n"
      "      \"width\": 1,\n"
      "      \"height\": 1,\n"
      "      \"solid\": true\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(text, expected);

  // A strict parse proves the text is valid JSON, and total_surfaces matches the length of the
  // surfaces array.
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed["total_surfaces"], parsed["surfaces"].size());
  EXPECT_EQ(parsed["surfaces"][0]["std_dev"][1].get<float>(), 0.05f);
  EXPECT_EQ(parsed["surfaces"][1]["luminance"].get<float>(), 0.2126f);
}

// surface_ids names three ids and failures one, yet total_surfaces is 2: it counts the decoded
// audits. The expected document takes nothing from surface_ids or failures.
TEST(ReportTest, BuildKeepsEveryFieldOfTheLandblockAudit) {
  const std::vector<Decoded> decoded = {stone_surface(), generic_solid_surface()};
  const CategoryCounts counts = counts_of({{SC::Generic, 1}, {SC::Stone, 1}});
  LandblockAudit audit;
  audit.key = 0xA9B4;
  audit.surface_ids = {0x08000010, 0x08000020, 0x08000030};
  audit.surfaces = audits_of(decoded);
  audit.category_counts = counts;
  audit.failures = {SurfaceFailure{0x08000030, "Surface 0x08000030: not in the portal DAT"}};
  const AuditDoc doc = build_audit_doc(audit, "/p", "/c");
  const AuditDoc expected{.landblock = "0xA9B4",
                          .portal_dat = "/p",
                          .cell_dat = "/c",
                          .total_surfaces = 2,
                          .category_counts = counts,
                          .surfaces = {decoded[0].audit, decoded[1].audit}};
  EXPECT_EQ(doc, expected);
}

// A NaN and an infinity both become null. The other members keep their places and values, so the
// surface still has all 12.
TEST(ReportTest, NanStatisticIsNullAndTheRestIsComplete) {
  Decoded d = stone_surface();
  d.audit.variance = std::numeric_limits<float>::quiet_NaN();
  d.audit.mean_rgb[2] = std::numeric_limits<float>::infinity();
  const std::string text = serialize(0xA9B4, "p", "c", {d}, counts_of({{SC::Stone, 1}}));
  EXPECT_NE(text.find("      \"variance\": null,\n"), std::string::npos);
  // The infinite third element of mean_rgb is written as a bare null after 0.25, with no trailing
  // comma.
  EXPECT_NE(text.find("        0.25,\n        null\n      ],\n"), std::string::npos);
  const auto surface = nlohmann::json::parse(text)["surfaces"][0];
  EXPECT_TRUE(surface["variance"].is_null());
  EXPECT_EQ(surface.size(), 12u);
  EXPECT_EQ(surface["saturation"].get<float>(), 0.75f);
}

// One path written as both DAT paths, with the exact JSON string the document must hold for it.
struct PathCase {
  const char* name;
  std::string path;      // the path's native bytes
  std::string expected;  // its JSON text, quotes included
};

class ReportPathTest : public ::testing::TestWithParam<PathCase> {};

// Besides the byte comparison, accept confirms that the escaped and replaced text is still valid
// JSON.
TEST_P(ReportPathTest, WritesPathBytesAsJsonString) {
  const PathCase& c = GetParam();
  const std::string text = serialize(0xA9B4, std::filesystem::path(c.path), std::filesystem::path(c.path), {}, {});
  const std::string expected = "{\n"
                               "  \"landblock\": \"0xA9B4\",\n"
                               "  \"portal_dat\": " + c.expected + ",\n"
                               "  \"cell_dat\": " + c.expected + ",\n"
                               "  \"total_surfaces\": 0,\n"
                               "  \"category_counts\": {},\n"
                               "  \"surfaces\": []\n"
                               "}";
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(nlohmann::json::accept(text));
}

// A quote and a backslash are escaped; valid UTF-8 passes through unchanged; the invalid bytes
// 0xFF and a lone 0xC3 each become U+FFFD; a newline becomes \n.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPathTest,
    ::testing::Values(PathCase{"QuoteAndBackslash", "dir\\x/\"q\".dat", "\"dir\\\\x/\\\"q\\\".dat\""},
                      PathCase{"NonAsciiUtf8", "/d\xC3\xA4ten/\xE6\x96\x87.dat", "\"/d\xC3\xA4ten/\xE6\x96\x87.dat\""},
                      PathCase{"NotUtf8", std::string("/x\xFF\xC3.dat"), "\"/x\xEF\xBF\xBD\xEF\xBF\xBD.dat\""},
                      PathCase{"ControlByte", std::string("a\nb"), "\"a\\nb\""}),
    [](const auto& test) { return std::string(test.param.name); });

// build_audit_doc keeps the path's raw bytes, and the U+FFFD replacement happens only when the
// document is serialized; landblock 1 becomes "0x0001".
TEST(ReportTest, NonUtf8PathIsKeptExactlyInTheDocument) {
  const AuditDoc doc = build_audit_doc(1, std::filesystem::path("/x\xFF.dat"), "c", std::vector<SurfaceAudit>{}, {});
  EXPECT_EQ(doc.portal_dat, "/x\xFF.dat");
  EXPECT_EQ(doc.landblock, "0x0001");
}

// Added in the order Wood, Brick, Stone, Generic, the counts come out in byte order of their
// names.
TEST(ReportTest, CategoryCountsInByteOrder) {
  const CategoryCounts counts = counts_of({{SC::Wood, 3}, {SC::Brick, 1}, {SC::Stone, 2}, {SC::Generic, 4}});
  const std::string text = serialize(0xA9B4, "p", "c", {}, counts);
  EXPECT_NE(text.find("  \"category_counts\": {\n"
                      "    \"Brick\": 1,\n"
                      "    \"Generic\": 4,\n"
                      "    \"Stone\": 2,\n"
                      "    \"Wood\": 3\n"
                      "  },\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quillfen::audit
