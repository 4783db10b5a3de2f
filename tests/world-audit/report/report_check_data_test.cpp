// report-check.js: the records discovery skipped, and after a check its findings with
// the sentence for each and which surfaces no landblock reaches; null without a check.
#include "world-audit/report/report_check_data.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quillfen::world {
namespace {

using nlohmann::json;

// Takes the JSON between the assignment prefix and the trailing ";\n", whose two characters are
// the final - 2.
json script_json(const std::string& text) {
  const std::string prefix = "window.quillfenCheck = ";
  EXPECT_TRUE(text.starts_with(prefix) && text.ends_with(";\n")) << text;
  return json::parse(text.substr(prefix.size(), text.size() - prefix.size() - 2));
}

// A world with one skipped record: a SetupModel from the portal DAT, the reason it was skipped,
// and the two landblocks that reference it.
WorldAudit world_with_skipped() {
  WorldAudit world;
  world.skipped.push_back(audit::SkippedRecord{dat::DatKind::Portal, 0x02000007, dat::RecordKind::SetupModel,
                                               "SetupModel 0x02000007: File ID 02000007 not found in provider",
                                               {0xA9B4, 0xA9B5}});
  return world;
}

// A null check report still gives the skipped records, with each one's kind as its type name and
// its landblocks as numbers, while "check" is null.
TEST(ReportCheckData, WithoutACheckItListsTheSkippedRecordsOnly) {
  const json data = script_json(report_check_script(world_with_skipped(), nullptr, {}));
  EXPECT_EQ(data["format_version"], kReportCheckFormatVersion);
  ASSERT_EQ(data["skipped"].size(), 1u);
  EXPECT_EQ(data["skipped"][0]["id"], 0x02000007);
  EXPECT_EQ(data["skipped"][0]["type"], "SetupModel");
  EXPECT_EQ(data["skipped"][0]["reason"], "SetupModel 0x02000007: File ID 02000007 not found in provider");
  EXPECT_EQ(data["skipped"][0]["landblocks"], json::array({0xA9B4, 0xA9B5}));
  EXPECT_TRUE(data["check"].is_null());
}

// Two findings: a missing palette reference, a warning, and an unreached surface, an info.
// "counts" has an entry for every rule, zero included, and "severities" has one for each level.
TEST(ReportCheckData, ACheckBringsItsFindingsWithTheirSentences) {
  audit::CheckReport check;
  check.landblocks = {0xA9B4};
  check.records_checked[static_cast<std::size_t>(dat::RecordKind::Surface)] = 2;
  check.findings = {
      audit::Finding{audit::CheckRule::MissingReference, audit::Severity::Warning, dat::DatKind::Portal, 0x08000182,
                     "", audit::RefField::SurfacePalette, 0x04000608, {0xA9B4}, {0x08000182}, {}, std::nullopt},
      audit::Finding{audit::CheckRule::Unreached, audit::Severity::Info, dat::DatKind::Portal, 0x08000400, "",
                     std::nullopt, std::nullopt, {}, {}, {}, std::nullopt},
  };
  // The unreached list is written as given, here a single index 7.
  const std::uint32_t unreached[] = {7};
  const json data = script_json(report_check_script(WorldAudit{}, &check, unreached));
  const json& c = data["check"];
  EXPECT_EQ(c["landblock_count"], 1);
  EXPECT_EQ(c["records_checked"]["Surface"], 2);
  EXPECT_EQ(c["counts"]["missing-reference"], 1);
  EXPECT_EQ(c["counts"]["empty-texture-list"], 0);
  EXPECT_EQ(c["severities"], (json{{"error", 0}, {"warning", 1}, {"info", 1}}));
  ASSERT_EQ(c["findings"].size(), 2u);
  const json& missing = c["findings"][0];
  EXPECT_EQ(missing["rule"], "missing-reference");
  EXPECT_EQ(missing["id"], 0x08000182);
  EXPECT_EQ(missing["type"], "Surface");
  // The sentence is built from the record's type and id, the field's name and the id it names.
  EXPECT_EQ(missing["text"], "Surface 0x08000182 orig_palette_id names 0x04000608, which the portal DAT does not hold");
  EXPECT_EQ(missing["field"], "orig_palette_id");
  EXPECT_EQ(missing["target"], 0x04000608);
  EXPECT_EQ(missing["surfaces"], json::array({0x08000182}));
  EXPECT_FALSE(missing.contains("message"));
  // The unreached finding has no field, so its entry has no "field" member at all rather than a
  // null one.
  EXPECT_FALSE(c["findings"][1].contains("field"));
  EXPECT_EQ(c["unreached_surfaces"], json::array({7}));
  // An empty world still gives "skipped" as an empty array, not as null.
  EXPECT_TRUE(data["skipped"].empty());
}

}  // namespace
}  // namespace quillfen::world

namespace quillfen::world {
namespace {

// For a duplicate-image group, "group_surfaces" names one surface for each copy in the group, or 0
// when no surface draws that copy.
TEST(ReportCheckData, ADuplicateGroupNamesASurfaceDrawingEachCopy) {
  WorldAudit world;
  world.surfaces = {AuditedSurface{0x08000001, std::nullopt, std::nullopt, "", {}},
                    AuditedSurface{0x08000002, std::nullopt, std::nullopt, "", {}},
                    AuditedSurface{0x08000003, std::nullopt, std::nullopt, "", {}}};
  // Surfaces 1 and 2 draw the group's second copy: the first of them is named; nothing
  // draws the third.
  const std::uint32_t textures[] = {0x06000010, 0x06000020, 0x06000020};
  audit::CheckReport check;
  check.findings = {audit::Finding{audit::CheckRule::DuplicateImage, audit::Severity::Warning, dat::DatKind::Portal,
                                   0x06000010, "", std::nullopt, std::nullopt, {}, {}, {0x06000010, 0x06000020, 0x06000030},
                                   4096}};
  // The fourth argument gives the texture each surface draws, by position in world.surfaces.
  const json data = script_json(report_check_script(world, &check, {}, textures));
  const json& finding = data["check"]["findings"][0];
  EXPECT_EQ(finding["group"], json::array({0x06000010, 0x06000020, 0x06000030}));
  EXPECT_EQ(finding["wasted_bytes"], 4096);
  // 0x06000010 is drawn only by 0x08000001. 0x06000020 is drawn by 0x08000002 and 0x08000003, and
  // the first of these is named. Nothing draws 0x06000030.
  EXPECT_EQ(finding["group_surfaces"], json::array({0x08000001, 0x08000002, 0}));
}

}  // namespace
}  // namespace quillfen::world
