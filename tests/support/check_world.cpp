// The records of the check world, each with what it is there to show.
#include "support/check_world.hpp"

#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "support/dat_pair.hpp"

namespace quillfen::testing {
namespace {

namespace ft = dat::file_type;
namespace ids = dat::ids;

// Builds a GfxObj with only its surface list set, so each model here carries exactly the surface
// references the check is meant to follow.
ft::GfxObj gfx_with(std::vector<std::uint32_t> surfaces) {
  ft::GfxObj gfx;
  gfx.surfaces = std::move(surfaces);
  return gfx;
}

// Builds a Surface that has a colour and no texture references, so a check's reach stops at it.
ft::Surface solid(std::uint32_t argb) {
  ft::Surface s;
  s.color_value = argb;
  return s;
}

// Builds a textured Surface. In the findings below, the first id is reported as orig_texture_id
// and the second as orig_palette_id. Surface 0x08000004 keeps the palette default of 0 and gets no
// finding, while a texture's default palette of 0 does get one.
ft::Surface textured(std::uint32_t surface_texture, std::uint32_t palette = 0) {
  ft::Surface s;
  s.surface_type = dat::surface_flags::kTextured;
  s.texture_refs = ft::TextureRefs{surface_texture, palette};
  return s;
}

// Builds a SurfaceTexture that is only its list of texture ids. An empty list is allowed and gives
// the empty-texture-list warning.
ft::SurfaceTexture listing(std::vector<std::uint32_t> textures) {
  ft::SurfaceTexture st;
  st.textures = std::move(textures);
  return st;
}

// Builds a 2×2 texture: R5G6B5 takes 2 bytes a pixel (8 bytes) and the other formats here take 1
// (4 bytes), with every byte set to `fill`. For P8 that byte is each pixel's palette index. A
// nullopt palette leaves the field unset, which is not the same as an explicit 0.
ft::Texture texture(ft::TextureFormat format, std::uint8_t fill, std::optional<std::uint32_t> palette = std::nullopt) {
  ft::Texture t;
  t.width = 2;
  t.height = 2;
  t.format_raw = static_cast<std::uint32_t>(format);
  t.source_data.assign(format == ft::TextureFormat::R5G6B5 ? 8 : 4, fill);
  t.default_palette_id = palette;
  return t;
}

// Two bytes stored under ids of several types, each listed below as unreadable-record. Because the
// same bytes sit under more than one id, they also give the duplicate-file finding.
const std::vector<std::uint8_t> kCutShort = {0x01, 0x00};

}  // namespace

// Collects every record in a DatPair and writes both DATs with the default DatLayout, so some
// records go through the compressed path.
void write_check_world(const std::filesystem::path& portal, const std::filesystem::path& cell) {
  DatPair pair;
  // Landblock 0x1000: its LandblockInfo places models of every kind of id.
  dat::landblock::LandblockInfo info;
  // Covers one object id of each case: a GfxObj, a SetupModel, a Surface id (wrong type), an
  // absent GfxObj, and 0. The findings show nothing for 0.
  for (const std::uint32_t id : {0x01000001u, 0x02000001u, 0x08000001u /* wrong type */, 0x01000099u /* missing */,
                                 0u /* not a reference */}) {
    info.objects.push_back({.id = id, .frame = {}});
  }
  // A building whose model is missing and one whose model id is a Texture. Both are reported
  // against buildings[].model_id.
  for (const std::uint32_t id : {0x02000002u /* missing */, 0x06000001u /* wrong type */}) {
    dat::landblock::BuildInfo building;
    building.model_id = id;
    info.buildings.push_back(building);
  }
  // The findings name this record 0x1000FFFE.
  pair.cell(ids::landblock_info_id(kCheckTown), info);
  ft::env_cell::EnvCell env_cell;
  // Short surface ids are reported as full Surface ids (0x0099 appears as 0x08000099). Surface
  // 0x08000002 is reached only through this cell, and its id repeated twice gives no finding.
  env_cell.surfaces = {0x0002, 0x0099 /* missing */, 0x0002};
  env_cell.flags = ft::env_cell::kHasObjects;
  env_cell.objects.push_back({.stab_id = 0x01000003, .position = {}});  // placed only here
  env_cell.objects.push_back({.stab_id = 0x01000098, .position = {}});  // missing
  // The findings name this cell 0x10000100.
  pair.cell(ids::cell_id(kCheckTown, 0x0100), env_cell);
  // A second cell of the town that does not decode, reported as EnvCell 0x10000101.
  pair.cell_raw(ids::cell_id(kCheckTown, 0x0101), kCutShort);
  // The only record of landblock 0x2000, so its one finding carries [2000].
  pair.cell_raw(ids::landblock_info_id(kCheckBroken), kCutShort);

  // Models.
  pair.portal(0x01000001, gfx_with({0x08000003, 0x05000001 /* wrong type */, 0, 0x08000098 /* missing */}));
  pair.portal(0x01000002, gfx_with({0x08000004}));
  pair.portal(0x01000003, gfx_with({0x08000005}));
  // Reached by nothing, so it is listed as unreached along with its surface 0x08000010.
  pair.portal(0x01000010, gfx_with({0x08000010}));  // placed nowhere
  // Unreached, unreadable and the duplicate-file entry, all under GfxObj 0x01000011.
  pair.portal_raw(0x01000011, kCutShort);
  ft::SetupModel setup;
  // The 0x7E000001 part is reported as unreadable type unknown-7E. 0x7F000001 is still followed to
  // its surface, and 0 gives no finding.
  setup.parts = {0x01000002, 0x7E000001 /* not a GfxObj */, 0x01000097 /* missing */, 0x7F000001, 0};
  pair.portal(0x02000001, setup);
  pair.portal_raw(0x7E000001, kCutShort);
  pair.portal(0x7F000001, gfx_with({0x08000006}));  // a part of no known type, read as a GfxObj

  // Surfaces.
  pair.portal(0x08000002, solid(0xFF102030));
  pair.portal(0x08000003, textured(0x05000003, 0x04000007));  // the only name of its palette
  pair.portal(0x08000004, textured(0x05000004));
  // Both references fail. For a Surface the findings report them as warnings, while missing
  // references elsewhere are errors.
  pair.portal(0x08000005, textured(0x06000009 /* wrong type */, 0x04000099 /* missing */));
  pair.portal(0x08000006, textured(0x05000006));
  pair.portal(0x08000010, solid(0xFF405060));
  // Unreached and unreadable. Its findings carry its own id as the surface.
  pair.portal_raw(0x08000020, kCutShort);

  // Reached through Surface 0x08000003, so every texture finding here carries {08000003}, as does
  // Palette 0x04000008 through Texture 0x06000007.
  pair.portal(0x05000003, listing({0x06000006, 0x06000007, 0x06000008, 0x0600000A, 0x06000003}));
  pair.portal(0x05000004, listing({0x06000004 /* only named here, not last */, 0x06000005}));
  // Reached through Surface 0x08000006, whose id the finding carries.
  pair.portal(0x05000006, listing({}));
  // Named by no surface, so it is unreached and its missing texture carries no landblock ([]).
  pair.portal(0x05000030, listing({0x06000099 /* missing */}));

  pair.portal(0x06000003, texture(ft::TextureFormat::P8, 1, 0x04000003));
  pair.portal(0x06000004, texture(ft::TextureFormat::A8, 7));
  pair.portal(0x06000005, texture(ft::TextureFormat::R5G6B5, 0));
  pair.portal(0x06000006, texture(ft::TextureFormat::P8, 0, 0));  // palette 0: looked up all the same
  pair.portal(0x06000007, texture(ft::TextureFormat::P8, 0, 0x04000008));  // its palette is broken
  pair.portal(0x06000008, texture(ft::TextureFormat::P8, 0, 0x04FFFFFE));  // its palette is missing
  // Named only by Surface 0x08000005's wrong-type reference, and still listed as unreached, so a
  // wrong-type reference does not reach it.
  pair.portal(0x06000009, texture(ft::TextureFormat::A8, 9));
  pair.portal(0x0600000A, texture(ft::TextureFormat::P8, 5, 0x04000003));  // index 5 of 2 colours

  pair.portal(0x04000003, ft::Palette{0x04000003, {0xFF000000, 0xFFFFFFFF}});
  pair.portal(0x04000007, ft::Palette{0x04000007, {0xFF00FF00}});
  pair.portal_raw(0x04000008, kCutShort);
  // A valid palette that nothing names, so it is listed as unreached.
  pair.portal(0x04000050, ft::Palette{0x04000050, {0xFF0000FF}});
  pair.write(portal, cell);
}

// Lines are grouped by rule name, then by record id ascending, then by field. Severity plays no
// part in the order.
std::vector<std::string> check_world_findings() {
  return {
      // The same cut-short bytes stored as GfxObj 0x01000011, Palette 0x04000008 and
      // Surface 0x08000020 (and as an unknown type, which the check does not read).
      "duplicate-file info GfxObj 0x01000011 []{}",
      "empty-texture-list warning SurfaceTexture 0x05000006 [1000]{08000006}",
      "missing-reference error GfxObj 0x01000001 surfaces[] 0x08000098 [1000]{}",
      "missing-reference error SetupModel 0x02000001 parts[] 0x01000097 [1000]{}",
      "missing-reference error SurfaceTexture 0x05000030 textures[] 0x06000099 []{}",
      "missing-reference error Texture 0x06000008 default_palette_id 0x04FFFFFE [1000]{08000003}",
      "missing-reference warning Surface 0x08000005 orig_palette_id 0x04000099 [1000]{08000005}",
      "missing-reference error EnvCell 0x10000100 objects[].stab_id 0x01000098 [1000]{}",
      "missing-reference error EnvCell 0x10000100 surfaces[] 0x08000099 [1000]{}",
      "missing-reference error LandblockInfo 0x1000FFFE buildings[].model_id 0x02000002 [1000]{}",
      "missing-reference error LandblockInfo 0x1000FFFE objects[].id 0x01000099 [1000]{}",
      "unconvertible-texture error Texture 0x06000005 [1000]{08000004}",
      "unconvertible-texture error Texture 0x0600000A [1000]{08000003}",
      "unreached info GfxObj 0x01000010 []{}",
      "unreached info GfxObj 0x01000011 []{}",
      "unreached info Palette 0x04000050 []{}",
      "unreached info SurfaceTexture 0x05000030 []{}",
      "unreached info Texture 0x06000009 []{}",
      "unreached info Surface 0x08000010 []{}",
      "unreached info Surface 0x08000020 []{}",
      "unreadable-record error GfxObj 0x01000011 []{}",
      "unreadable-record error Palette 0x04000008 [1000]{08000003}",
      "unreadable-record error Surface 0x08000020 []{08000020}",
      "unreadable-record error EnvCell 0x10000101 [1000]{}",
      "unreadable-record error LandblockInfo 0x2000FFFE [2000]{}",
      "unreadable-record error unknown-7E 0x7E000001 [1000]{}",
      "wrong-type-reference warning GfxObj 0x01000001 surfaces[] 0x05000001 [1000]{}",
      "wrong-type-reference warning Texture 0x06000006 default_palette_id 0x00000000 [1000]{08000003}",
      "wrong-type-reference warning Surface 0x08000005 orig_texture_id 0x06000009 [1000]{08000005}",
      "wrong-type-reference warning LandblockInfo 0x1000FFFE buildings[].model_id 0x06000001 [1000]{}",
      "wrong-type-reference warning LandblockInfo 0x1000FFFE objects[].id 0x08000001 [1000]{}",
  };
}

// Texture 8 counts 0x06000003 through 0x0600000A. GfxObj 5 leaves out 0x7F000001 even though that
// record is read as a GfxObj, so counts go by the type of the id. The 0x7E record does not appear.
std::vector<std::pair<std::string, std::uint64_t>> check_world_records() {
  return {{"EnvCell", 2}, {"GfxObj", 5},  {"LandblockInfo", 2}, {"Palette", 4},
          {"SetupModel", 1}, {"Surface", 7}, {"SurfaceTexture", 4}, {"Texture", 8}};
}

}  // namespace quillfen::testing
