// report-costs.js: null without costs; with them the costs document as costs.json holds
// it, the Textures' bytes by format, and each landblock's largest textures.
#include "world-audit/report/report_costs_data.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "quillfen/audit/costs_document.hpp"
#include "quillfen/dat/file_type/texture.hpp"

namespace quillfen::world {
namespace {

using nlohmann::json;
namespace ft = dat::file_type;

// The assignment that begins report-costs.js. script_json strips it and the trailing ";\n".
constexpr std::string_view kPrefix = "window.quillfenCosts = ";
// The format codes as the uint32 that AuditedSurface stores.
constexpr auto kDxt1 = static_cast<std::uint32_t>(ft::TextureFormat::Dxt1);
constexpr auto kA8R8G8B8 = static_cast<std::uint32_t>(ft::TextureFormat::A8R8G8B8);

json script_json(const std::string& text) {
  EXPECT_TRUE(text.starts_with(kPrefix) && text.ends_with(";\n")) << text;
  return json::parse(text.substr(kPrefix.size(), text.size() - kPrefix.size() - 2));
}

// A decoded surface with the given size, solid flag and texture format, used by landblock 0xA9B4.
AuditedSurface surface(std::uint32_t id, std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> format,
                       bool solid = false) {
  audit::SurfaceAudit record;
  record.id = id;
  record.width = width;
  record.height = height;
  record.solid = solid;
  return AuditedSurface{id, record, format, "", {0xA9B4}};
}

const AuditedPaths kPaths{"portal.dat", "cell.dat"};

TEST(ReportCostsData, WithoutCostsItIsNull) {
  EXPECT_EQ(report_costs_script(WorldAudit{}, nullptr, kPaths), "window.quillfenCosts = null;\n");
}

// "costs" must be the same JSON that serialize_costs_doc writes for costs.json with the same
// paths. "texture_formats" becomes an object for each row. With no landblocks in the world,
// "largest_textures" is empty.
TEST(ReportCostsData, ItHoldsTheDocumentAndTheFormats) {
  WorldCosts costs;
  costs.costs.totals.landblocks = 1;
  costs.costs.landblocks.push_back(audit::LandblockCost{0xA9B4, 3, 300, 4, 400, 1024, 512, 2, 5, 60, {{0x05000001, "bad"}}});
  costs.texture_formats = {{"DXT1", 2, 900}, {"unreadable", 1, 12}};
  const json data = script_json(report_costs_script(WorldAudit{}, &costs, kPaths));
  EXPECT_EQ(data["format_version"], kReportCostsFormatVersion);
  EXPECT_EQ(data["costs"], json::parse(audit::serialize_costs_doc(costs.costs, kPaths)));
  EXPECT_EQ(data["texture_formats"],
            json::parse(R"([{"format": "DXT1", "files": 2, "bytes": 900}, {"format": "unreadable", "files": 1, "bytes": 12}])"));
  EXPECT_TRUE(data["largest_textures"].empty());
}

// Each landblock's key, as four hex digits, maps to pairs of surface index and bytes, largest
// first. Ties keep index order, and at most eight pairs are kept.
TEST(ReportCostsData, EachLandblockListsItsLargestTexturesFirstAndAtMostEight) {
  WorldAudit world;
  // Position 0: 64 x 64 DXT1 is 2,048 bytes; 1: 32 x 32 RGBA8 4,096; 2 and 3 tie at 1,024
  // (16 x 16 RGBA8); 4 is a solid colour and 5 has no Texture, so neither is listed;
  // 6 failed to decode.
  world.surfaces.push_back(surface(0x08000001, 64, 64, kDxt1));
  world.surfaces.push_back(surface(0x08000002, 32, 32, kA8R8G8B8));
  world.surfaces.push_back(surface(0x08000003, 16, 16, kA8R8G8B8));
  world.surfaces.push_back(surface(0x08000004, 16, 16, kA8R8G8B8));
  world.surfaces.push_back(surface(0x08000005, 1, 1, kA8R8G8B8, true));
  world.surfaces.push_back(surface(0x08000006, 8, 8, std::nullopt));
  // No audit record and a failure reason: a surface that did not decode.
  world.surfaces.push_back(AuditedSurface{0x08000007, std::nullopt, kDxt1, "no", {0xA9B4}});
  // Eight 4 x 4 DXT1 textures at 8 bytes each, 16 pixels at half a byte, in positions 7 to 14.
  // Only 7 to 10 fit within the eight.
  for (std::uint32_t i = 0; i < 8; ++i) world.surfaces.push_back(surface(0x08000100 + i, 4, 4, kDxt1));
  AuditedLandblock town{0xA9B4, {}};
  for (std::uint32_t i = 0; i < world.surfaces.size(); ++i) town.surfaces.push_back(i);
  // 0xA9B5 uses only the solid surface and the one without a Texture, so the expected object has
  // no entry for it.
  world.landblocks = {town, AuditedLandblock{0xA9B5, {4, 5}}};
  WorldCosts costs;
  const json data = script_json(report_costs_script(world, &costs, kPaths));
  EXPECT_EQ(data["largest_textures"], json::parse(R"({"A9B4": [1, 4096, 0, 2048, 2, 1024, 3, 1024,
                                                              7, 8, 8, 8, 9, 8, 10, 8]})"));
}

}  // namespace
}  // namespace quillfen::world
