// The JSON form of every record type: each field under its record definition's name, in
// stored order; ids as "0x%08X"; bulk data summarised by count and stored bytes, or whole
// with --full. The records are built in code, packed with the write side and decoded
// back, so what is printed is what a DAT holds.
#include "quillfen/audit/record_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

#include "quillfen/dat/any_record.hpp"
#include "quillfen/dat/utils.hpp"
#include "support/packed.hpp"
#include "support/sample_records.hpp"

namespace quillfen::audit {
namespace {

namespace sample = quillfen::testing::sample;
using Json = nlohmann::ordered_json;

// The record as a DAT would hold it: packed, then decoded as `kind`.
template <class Record>
dat::AnyRecord through_dat(const Record& record, dat::RecordKind kind) {
  // Packs with the test support's write side, then decodes as kind. On a failed decode the
  // expectation records the error and an empty AnyRecord comes back, so the test continues and its
  // own checks fail.
  auto decoded = dat::unpack_any(kind, quillfen::testing::packed(record));
  EXPECT_TRUE(decoded.has_value()) << decoded.error().message();
  return decoded ? std::move(*decoded) : dat::AnyRecord{};
}

// Only the full flag is set; it switches bulk data from a count-and-bytes summary to the whole
// data.
std::string document(std::uint32_t file_id, const dat::AnyRecord& record, bool full = false) {
  return serialize_record_doc(file_id, record, RecordJsonOptions{full});
}

// Json is nlohmann's ordered_json, which keeps members in document order rather than sorting them.
// This lets member_names report the order as printed.
Json parsed(std::uint32_t file_id, const dat::AnyRecord& record, bool full = false) {
  return Json::parse(document(file_id, record, full));
}

// Collects member names in the order the parsed object keeps them.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// name is both the expected "type" value and the test's name.
struct NamesCase {
  const char* name;
  dat::AnyRecord record;
  std::vector<std::string> fields;  // after "file_id" and "type"
};

// Lets gtest name a failing case by its type instead of dumping the record.
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class RecordFieldNames : public ::testing::TestWithParam<NamesCase> {};

// Other programs read these documents: the names and their order are the contract.
TEST_P(RecordFieldNames, AreTheRecordDefinitionsNamesInStoredOrder) {
  // file_id comes from the argument, printed as an eight-digit upper-case hex id string.
  const Json doc = parsed(0x0A000001, GetParam().record);
  std::vector<std::string> expected{"file_id", "type"};
  // file_id and type always lead, followed by the record's own fields.
  expected.insert(expected.end(), GetParam().fields.begin(), GetParam().fields.end());
  EXPECT_EQ(member_names(doc), expected);
  EXPECT_EQ(doc["file_id"], "0x0A000001");
  EXPECT_EQ(doc["type"], GetParam().name);
}

// One case per record kind, each packed and decoded; the generator turns the type name into the
// test name.
INSTANTIATE_TEST_SUITE_P(
    EveryType, RecordFieldNames,
    ::testing::Values(
        NamesCase{"Surface", through_dat(sample::textured_surface(), dat::RecordKind::Surface),
                  {"surface_type", "texture_refs", "color_value", "translucency", "luminosity", "diffuse"}},
        NamesCase{"SurfaceTexture", through_dat(sample::surface_texture(), dat::RecordKind::SurfaceTexture),
                  {"id", "unknown_int", "unknown_byte", "textures"}},
        NamesCase{"Texture", through_dat(sample::texture(), dat::RecordKind::Texture),
                  {"id", "_unknown", "width", "height", "format_raw", "length", "source_data", "default_palette_id"}},
        NamesCase{"Palette", through_dat(sample::palette(), dat::RecordKind::Palette), {"id", "colors"}},
        NamesCase{"GfxObj", through_dat(sample::gfx_obj(), dat::RecordKind::GfxObj),
                  {"id", "flags", "surfaces", "vertex_array", "physics_polygons", "physics_bsp", "sort_center",
                   "drawing_polygons", "drawing_bsp", "degrade_id"}},
        NamesCase{"SetupModel", through_dat(sample::setup_model(), dat::RecordKind::SetupModel),
                  {"id", "flags", "parts", "parent_indices", "default_scales", "location_table_1", "location_table_2",
                   "placements", "cyl_spheres", "spheres", "scalar_values", "sphere_1", "sphere_2", "lights",
                   "linked_ids"}},
        NamesCase{"LandblockInfo", through_dat(sample::landblock_info(), dat::RecordKind::LandblockInfo),
                  {"id", "num_cells", "num_objects", "objects", "num_buildings", "pack_mask", "buildings",
                   "restriction_tables"}},
        NamesCase{"EnvCell", through_dat(sample::env_cell(), dat::RecordKind::EnvCell),
                  {"id", "flags", "unknown_int", "num_surfaces", "num_portals", "num_cell_refs", "surfaces",
                   "unknown_short_1", "unknown_short_2", "position", "portals", "cell_refs", "objects",
                   "trailing_id"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The exact text pins the two-space indent, the trailing newline, floats with a fraction such as
// 1.0, ids as strings and a null color_value on a textured surface.
TEST(RecordJson, TexturedSurfaceDocument) {
  EXPECT_EQ(document(0x08000001, through_dat(sample::textured_surface(), dat::RecordKind::Surface)),
            "{\n"
            "  \"file_id\": \"0x08000001\",\n"
            "  \"type\": \"Surface\",\n"
            "  \"surface_type\": 18,\n"
            "  \"texture_refs\": {\n"
            "    \"orig_texture_id\": \"0x05000001\",\n"
            "    \"orig_palette_id\": \"0x04000002\"\n"
            "  },\n"
            "  \"color_value\": null,\n"
            "  \"translucency\": 0.25,\n"
            "  \"luminosity\": 0.5,\n"
            "  \"diffuse\": 1.0\n"
            "}\n");
}

TEST(RecordJson, SolidSurfaceHasItsColourAndNoTextureRefs) {
  // A solid surface is the reverse of the textured one: texture_refs is null and the colour is a
  // plain number, not an id string.
  const Json doc = parsed(0x08000002, through_dat(sample::solid_surface(), dat::RecordKind::Surface));
  EXPECT_TRUE(doc["texture_refs"].is_null());
  EXPECT_EQ(doc["color_value"], 0x80FF0000u);
  EXPECT_EQ(doc["diffuse"], 0.75);
}

TEST(RecordJson, SurfaceTextureListsItsTexturesAsIds) {
  // Arrays of ids print on one line, and the textures keep their stored order, 0x06000009 first.
  EXPECT_EQ(document(0x05000001, through_dat(sample::surface_texture(), dat::RecordKind::SurfaceTexture)),
            "{\n"
            "  \"file_id\": \"0x05000001\",\n"
            "  \"type\": \"SurfaceTexture\",\n"
            "  \"id\": \"0x05000001\",\n"
            "  \"unknown_int\": 7,\n"
            "  \"unknown_byte\": 3,\n"
            "  \"textures\": [\"0x06000009\", \"0x06000001\"]\n"
            "}\n");
}

TEST(RecordJson, TexturePixelsAreSummarisedOrWholeInBase64) {
  const dat::AnyRecord texture = through_dat(sample::texture(), dat::RecordKind::Texture);
  // Without full, the 8 pixel bytes become a summary of count and stored bytes. length and
  // format_raw print as numbers, and a texture without a palette prints null.
  const Json summary = parsed(0x06000001, texture);
  EXPECT_EQ(summary["source_data"], (Json{{"count", 8}, {"bytes", 8}}));
  EXPECT_EQ(summary["length"], 8);
  EXPECT_EQ(summary["format_raw"], 21);
  EXPECT_TRUE(summary["default_palette_id"].is_null());
  const Json full = parsed(0x06000001, texture, true);
  // With full, the same bytes print whole as Base64.
  EXPECT_EQ(full["source_data"], "ECAwQFBgcIA=");
}

TEST(RecordJson, PalettedTextureNamesItsPalette) {
  dat::file_type::Texture texture = sample::texture();
  // With format P8 and a palette id set, the palette id prints as an id string.
  texture.format_raw = static_cast<std::uint32_t>(dat::file_type::TextureFormat::P8);
  texture.default_palette_id = 0x04000002;
  EXPECT_EQ(parsed(0x06000002, through_dat(texture, dat::RecordKind::Texture))["default_palette_id"], "0x04000002");
}

TEST(RecordJson, NegativeSidesStayNegative) {
  dat::file_type::Texture texture = sample::texture();
  // width and height print as signed numbers, down to the int32 minimum, not as unsigned bit
  // patterns.
  texture.width = -3;
  texture.height = std::numeric_limits<std::int32_t>::min();
  const Json doc = parsed(0x06000003, through_dat(texture, dat::RecordKind::Texture));
  EXPECT_EQ(doc["width"], -3);
  EXPECT_EQ(doc["height"], std::numeric_limits<std::int32_t>::min());
}

TEST(RecordJson, PaletteListsItsColours) {
  const Json doc = parsed(0x04000002, through_dat(sample::palette(), dat::RecordKind::Palette));
  // Colours print as plain numbers, not ids.
  EXPECT_EQ(doc["colors"], (Json{0xFF000000u, 0x80FF8000u}));
}

// The summaries count what the file stores: with the fixed parts around them, they add
// up to the packed record's length.
TEST(RecordJson, GfxObjSummariesAddUpToTheStoredRecord) {
  const dat::file_type::GfxObj gfx = sample::gfx_obj();
  const Json doc = parsed(0x01000001, through_dat(gfx, dat::RecordKind::GfxObj));
  EXPECT_EQ(doc["vertex_array"]["vertex_type"], 1);
  EXPECT_EQ(doc["vertex_array"]["vertices"]["count"], 3);
  EXPECT_EQ(doc["physics_polygons"]["count"], 1);
  EXPECT_EQ(doc["drawing_polygons"]["count"], 2);
  EXPECT_EQ(doc["physics_bsp"]["count"], 1);
  EXPECT_EQ(doc["drawing_bsp"]["count"], 2);
  const auto bytes = [&](const Json& summary) { return summary["bytes"].get<std::uint64_t>(); };
  // With the sample's two surfaces, the fixed parts come to 4 + 4 + 1 + 8 + 8 + 2 + 12 + 4 = 43
  // bytes. The summaries' bytes must make up the rest of the packed length exactly, so any byte
  // they miss or count twice breaks the sum.
  const std::uint64_t fixed = 4 + 4 + 1 + 4 * gfx.surfaces.size()  // id, flags, surfaces
                              + 8                                   // vertex type and count
                              + 1 + 1                               // two polygon counts
                              + 12                                  // sort_center
                              + 4;                                  // degrade_id
  EXPECT_EQ(fixed + bytes(doc["vertex_array"]["vertices"]) + bytes(doc["physics_polygons"]) +
                bytes(doc["physics_bsp"]) + bytes(doc["drawing_polygons"]) + bytes(doc["drawing_bsp"]),
            quillfen::testing::packed(gfx).size());
  EXPECT_EQ(doc["surfaces"], (Json{"0x08000001", "0x08000002"}));
  // surfaces and degrade_id print as id strings.
  EXPECT_EQ(doc["degrade_id"], "0x11000001");
}

TEST(RecordJson, GfxObjWholeWithFull) {
  const Json doc = parsed(0x01000001, through_dat(sample::gfx_obj(), dat::RecordKind::GfxObj), true);
  const Json& vertices = doc["vertex_array"]["vertices"];
  // In full form the vertices print as an object keyed by their index as text, in order.
  EXPECT_EQ(member_names(vertices), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(vertices["0"]["num_uvs"], 1);
  EXPECT_EQ(vertices["0"]["uvs"], (Json{{{"u", 0.5}, {"v", 0.25}}}));
  EXPECT_EQ(vertices["0"]["normal"], (Json{{"x", 0.0}, {"y", 0.0}, {"z", 1.0}}));
  const Json& polygon = doc["drawing_polygons"]["2"];
  // Polygon members keep the stored order.
  EXPECT_EQ(member_names(polygon), (std::vector<std::string>{"num_points", "stippling", "sides_type", "pos_surface",
                                                             "neg_surface", "vertex_ids", "pos_uv_indices",
                                                             "neg_uv_indices"}));
  EXPECT_EQ(polygon["pos_surface"], 1);
  EXPECT_EQ(polygon["neg_uv_indices"], (Json{0, 0, 1}));

  // A BSP node prints as an object whose single key names its kind, Leaf or Internal. An absent
  // child or bounding sphere prints null.
  const Json& leaf = doc["physics_bsp"]["Leaf"];
  EXPECT_EQ(leaf["leaf_index"], 3);
  EXPECT_EQ(leaf["physics_word"], 9);
  EXPECT_EQ(leaf["bounding_sphere"]["radius"], 2.0);
  EXPECT_EQ(leaf["poly_ids"], (Json{4}));
  const Json& node = doc["drawing_bsp"]["Internal"];
  EXPECT_EQ(node["node_type"], "BPIn");
  // A splitting plane prints its normal and d together.
  EXPECT_EQ(node["splitting_plane"], (Json{{"normal", {{"x", 0.0}, {"y", 0.0}, {"z", 1.0}}}, {"d", -1.5}}));
  EXPECT_EQ(node["pos_node"]["Leaf"]["leaf_index"], 1);
  EXPECT_TRUE(node["pos_node"]["Leaf"]["bounding_sphere"].is_null());
  EXPECT_TRUE(node["neg_node"].is_null());
  EXPECT_EQ(node["poly_ids"], (Json{1, 2}));
}

TEST(RecordJson, SetupModelWithPlacementsHooksAndLinkedIds) {
  // parent_indices keeps 0xFFFFFFFF as a number, and an empty location table prints as {}.
  // Placements and lights are keyed by their number as text. Hook payloads print as Base64, with
  // an empty payload as "".
  const Json doc = parsed(0x02000001, through_dat(sample::setup_model(), dat::RecordKind::SetupModel));
  EXPECT_EQ(doc["parts"], (Json{"0x01000001", "0x01000002"}));
  EXPECT_EQ(doc["parent_indices"], (Json{0xFFFFFFFFu, 0}));
  EXPECT_EQ(doc["default_scales"][1]["x"], 0.5);
  EXPECT_EQ(doc["location_table_1"]["5"]["part_id"], 1);
  EXPECT_EQ(doc["location_table_1"]["5"]["frame"]["origin"]["x"], 3.0);
  EXPECT_EQ(doc["location_table_1"]["5"]["frame"]["orientation"], (Json{{"w", 1.0}, {"x", 0.0}, {"y", 0.25}, {"z", 0.0}}));
  EXPECT_EQ(doc["location_table_2"], Json::object());
  const Json& placement = doc["placements"]["101"];
  EXPECT_EQ(placement["frames"].size(), 2u);
  EXPECT_EQ(placement["hooks"][0], (Json{{"hook_type", 1}, {"hook_param", 7}, {"payload", "AQIDBA=="}}));
  EXPECT_EQ(placement["hooks"][1]["payload"], "");
  EXPECT_EQ(doc["cyl_spheres"][0], (Json{{"origin", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}}, {"radius", 1.5}, {"height", 3.0}}));
  EXPECT_EQ(doc["scalar_values"], (Json{1, 2, 3, 0x3F800000}));
  EXPECT_EQ(doc["sphere_2"]["radius"], 2.0);
  EXPECT_EQ(doc["lights"]["2"]["color"], 0xFFFFEEDDu);
  EXPECT_EQ(doc["lights"]["2"]["cone_angle"], 0.5);
  // linked_ids keeps its length, printing null in each slot that holds no id.
  EXPECT_EQ(doc["linked_ids"], (Json{"0x34000001", nullptr, nullptr, "0x20000001", nullptr}));
}

TEST(RecordJson, LandblockInfoWithItsCountsBesideItsLists) {
  // The record's own id prints as an id string, and each count prints beside the list it counts.
  const Json doc = parsed(0xA9B4FFFE, through_dat(sample::landblock_info(), dat::RecordKind::LandblockInfo));
  EXPECT_EQ(doc["id"], "0xA9B4FFFE");
  EXPECT_EQ(doc["num_objects"], 1);
  EXPECT_EQ(doc["objects"][0]["id"], "0x02000001");
  EXPECT_EQ(doc["num_buildings"], 1);
  const Json& building = doc["buildings"][0];
  // Building members keep the stored order.
  EXPECT_EQ(member_names(building),
            (std::vector<std::string>{"model_id", "frame", "num_leaves", "num_portals", "portals"}));
  EXPECT_EQ(building["model_id"], "0x01000001");
  EXPECT_EQ(building["portals"][0],
            (Json{{"flags", 1}, {"other_cell_id", 0x100}, {"other_portal_id", 2}, {"num_stabs", 3}, {"stab_list", {1, 2, 3}}}));
  // Restriction tables print under "tables", keyed by number as text.
  EXPECT_EQ(doc["restriction_tables"], (Json{{"tables", {{"5", 9}, {"7", 11}}}}));

  // With pack_mask 0 and the tables removed, restriction_tables prints null rather than an empty
  // object.
  dat::landblock::LandblockInfo bare = sample::landblock_info();
  bare.pack_mask = 0;
  bare.restriction_tables.reset();
  EXPECT_TRUE(parsed(0xA9B4FFFE, through_dat(bare, dat::RecordKind::LandblockInfo))["restriction_tables"].is_null());
}

TEST(RecordJson, EnvCellWithObjectsAndTrailingId) {
  const Json doc = parsed(0xA9B40100, through_dat(sample::env_cell(), dat::RecordKind::EnvCell));
  EXPECT_EQ(doc["num_surfaces"], 2);
  // EnvCell surfaces and cell_refs print as plain numbers, while its objects' stab ids and the
  // trailing id print as id strings.
  EXPECT_EQ(doc["surfaces"], (Json{0x100, 0x101}));
  EXPECT_EQ(doc["position"]["origin"]["x"], 30.0);
  EXPECT_EQ(doc["portals"][0], (Json{{"flags", 2}, {"polygon_id", 3}, {"other_cell_id", 0x101}, {"other_portal_id", 1}}));
  EXPECT_EQ(doc["cell_refs"], (Json{0x101}));
  EXPECT_EQ(member_names(doc["objects"][0]), (std::vector<std::string>{"stab_id", "position"}));
  EXPECT_EQ(doc["objects"][0]["stab_id"], "0x01000003");
  EXPECT_EQ(doc["trailing_id"], "0x12345678");
}

TEST(RecordJson, FloatsFollowTheAuditsNumberRule) {
  // The surface goes to document directly, not through a DAT, so the NaN reaches the printer as
  // set.
  dat::file_type::Surface surface = sample::solid_surface();
  surface.translucency = std::numeric_limits<float>::quiet_NaN();
  surface.luminosity = 1e-7f;
  const std::string text = document(0x08000002, surface);
  // NaN has no JSON form and prints null; 1e-7 prints in its short exponent form.
  EXPECT_NE(text.find("\"translucency\": null,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"luminosity\": 1e-7,"), std::string::npos) << text;
}

TEST(RecordJson, Base64PadsEveryLength) {
  dat::file_type::Texture texture = sample::texture();
  // Base64 of 0, 1, 2 and 3 bytes gives no output, then two "=", one "=", and none. The cases also
  // produce both "/" and "+" from the alphabet.
  for (const auto& [bytes, text] : {std::pair{std::vector<std::uint8_t>{}, ""},
                                    std::pair{std::vector<std::uint8_t>{0xFF}, "/w=="},
                                    std::pair{std::vector<std::uint8_t>{0xFF, 0xEE}, "/+4="},
                                    std::pair{std::vector<std::uint8_t>{0xFB, 0xEF, 0xBE}, "++++"}}) {
    texture.source_data = bytes;
    EXPECT_EQ(parsed(0x06000001, texture, true)["source_data"], text);
  }
}

}  // namespace
}  // namespace quillfen::audit
