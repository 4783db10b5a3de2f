// Writes the seed corpora of the harnesses (fuzz/corpus/<harness>/): small hand-made
// records, textures, LRS streams and DATs that reach every branch a valid file takes,
// plus, when a sample world is given, its small records and, if small enough, its DATs.
//
//   make_corpus OUT_DIR [PORTAL_DAT CELL_DAT LANDBLOCK_HEX]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <bit>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/internal/dat_writer_layout.hpp"
#include "quillfen/dat/landblock.hpp"
#include "quillfen/dat/pack.hpp"
#include "quillfen/dat/physics.hpp"
#include "quillfen/dat/utils.hpp"
#include "quillfen/dat/write/dat_writer.hpp"
#include "quillfen/dat/write/lrs_compress.hpp"

namespace {

namespace fs = std::filesystem;
namespace dat = quillfen::dat;
namespace ft = quillfen::dat::file_type;
namespace ph = quillfen::dat::physics;
using Bytes = std::vector<std::uint8_t>;

// Record selectors of records_fuzz (its first byte).
enum Selector : std::uint8_t {
  // records_fuzz reads this enum's value from its first input byte, so the order is part of the
  // corpus format. hand_made_records adds a BspTreeKind's integer value to kBspDrawing, so
  // kBspDrawing, kBspPhysics and kBspCell must stay consecutive and in the order of those kind
  // values.
  kSurface, kSurfaceTexture, kTexture, kPalette, kLandblockInfo, kEnvCell, kGfxObj, kSetupModel,
  kBspDrawing, kBspPhysics, kBspCell, kSmartVec, kPlacement, kVertexArray,
};

// Landblock key of the hand-made worlds. Their cell records' ids begin with it (0xA9B4FFFE,
// 0xA9B40100), so audit_input's key points each harness at those records.
constexpr std::uint16_t kLandblock = 0xA9B4;
constexpr std::uint32_t kDxt1 = 0x31545844;
constexpr std::uint32_t kDxt3 = 0x33545844;
constexpr std::uint32_t kDxt5 = 0x35545844;

// Forwards any extra arguments, such as the BSP tree kind, to pack_record. A packing error becomes
// a runtime_error carrying its message, which main reports before exiting with 1.
template <class T, class... Args>
Bytes packed(const T& record, Args... args) {
  auto bytes = dat::pack_record(record, args...);
  if (!bytes) throw std::runtime_error(bytes.error().message);
  return std::move(*bytes);
}

// Creates the harness directory on first use and writes the bytes as they are, replacing any file
// of the same name.
void save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
}

// Puts a harness's leading bytes ahead of a packed record: records_fuzz's selector, plus a count
// byte in the placement case.
Bytes with_prefix(std::initializer_list<std::uint8_t> prefix, const Bytes& bytes) {
  Bytes out(prefix);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Only x varies, so frames built with different arguments stay distinguishable; the rotation (1,
// 0, 0, 0) has unit length.
dat::graphics::Frame frame(float x) { return {{x, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}; }
dat::Sphere sphere() { return {{0.0f, 0.0f, 1.0f}, 4.0f}; }

// Only physics leaves carry the physics word, bounding sphere and polygon ids, so each kind's
// packer sees just the fields that kind writes.
ph::BspNode leaf(ph::BspTreeKind kind, std::uint32_t index) {
  ph::BspLeaf node{.leaf_index = index};
  if (kind == ph::BspTreeKind::Physics) {
    node.physics_word = 1;
    node.bounding_sphere = sphere();
    node.poly_ids = {0, 1};
  }
  return {node};
}

// A PORT over a BPIN and a BPIn (positive child only), over leaves: every node kind.
ph::BspNode tree(ph::BspTreeKind kind) {
  // The positive leaf gets index 1 and the negative leaf index 2. Cell trees get no bounding
  // spheres on their internal nodes, and only drawing trees get polygon ids there and a sphere,
  // polygons and portal list on the portal node.
  const bool drawing = kind == ph::BspTreeKind::Drawing;
  const auto internal = [&](const char (&tag)[5], bool pos, bool neg) {
    ph::InternalNode node{.node_type = {tag[0], tag[1], tag[2], tag[3]}, .splitting_plane = {{0, 0, 1}, 2}};
    if (pos) node.pos_node.emplace(leaf(kind, 1));
    if (neg) node.neg_node.emplace(leaf(kind, 2));
    if (kind != ph::BspTreeKind::Cell) node.bounding_sphere = sphere();
    if (drawing) node.poly_ids = {3};
    return ph::BspNode{std::move(node)};
  };
  ph::BspPortal portal{.splitting_plane = {{1, 0, 0}, 0}, .pos_node = internal("BPIN", true, true),
                       .neg_node = internal("BPIn", true, false)};
  if (drawing) {
    portal.bounding_sphere = sphere();
    portal.poly_ids = {0, 1};
    portal.portals = {{0, 1}};
  }
  return {std::move(portal)};
}

// Two identical vertices (ids 0 and 1) and one two-sided polygon whose surface indices 0 and 1
// point into the caller's surface list. The same polygon goes into both the physics and drawing
// maps, beside both BSP kinds.
ft::GfxObj gfx_obj(std::uint32_t id, std::vector<std::uint32_t> surfaces) {
  ft::GfxObj gfx{.id = id, .flags = 0x0B, .surfaces = std::move(surfaces)};
  dat::graphics::SWVertex vertex{.origin = {0, 0, 0}, .normal = {0, 0, 1}, .uvs = {{0.5f, 0.5f}}};
  gfx.vertex_array.vertices.insert_or_assign(0, vertex);
  gfx.vertex_array.vertices.insert_or_assign(1, vertex);
  dat::graphics::Polygon polygon{.stippling = 0, .sides_type = 2, .pos_surface = 0, .neg_surface = 1,
                                 .vertex_ids = {0, 1, 0}, .pos_uv_indices = {0, 0, 0}, .neg_uv_indices = {0, 0, 0}};
  gfx.physics_polygons.insert_or_assign(0, polygon);
  gfx.drawing_polygons.insert_or_assign(0, polygon);
  gfx.physics_bsp = tree(ph::BspTreeKind::Physics);
  gfx.drawing_bsp = tree(ph::BspTreeKind::Drawing);
  gfx.degrade_id = 0x11000001;
  return gfx;
}

// Each part's parent is the previous part. For i = 0 the unsigned subtraction wraps to 0xFFFFFFFF,
// marking the root; for i = 1 it gives 0. Placement 0x65 has one frame per part and hooks whose
// payloads are 4, 8, 28 and 0 bytes long. linked_ids alternates present and absent entries.
ft::SetupModel setup_model(std::uint32_t id, std::vector<std::uint32_t> parts) {
  ft::SetupModel setup{.id = id, .flags = 0x03, .parts = parts};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    setup.parent_indices.push_back(static_cast<std::uint32_t>(i) - 1);
    setup.default_scales.push_back({1, 1, 1});
  }
  setup.location_table_1.insert_or_assign(1, {.part_id = 0, .frame = frame(1)});
  ft::PlacementType placement;
  placement.frames.assign(parts.size(), frame(0));
  placement.hooks = {{.hook_type = 5, .hook_param = 0, .payload = {1, 0x01, 0x00, 0}},
                     {.hook_type = 5, .hook_param = 0, .payload = {1, 0x01, 0x80, 2, 0, 0, 0, 0}},
                     {.hook_type = 3, .hook_param = 7, .payload = Bytes(28, 9)},
                     {.hook_type = 17, .hook_param = 1, .payload = {}}};
  setup.placements.insert_or_assign(0x65, placement);
  setup.cyl_spheres = {{.origin = {0, 0, 0}, .radius = 1, .height = 2}};
  setup.spheres = {sphere()};
  setup.lights.insert_or_assign(0, {.viewer_space_location = frame(0), .color = 0xFFFFFFFF});
  setup.linked_ids = {0x09000001, std::nullopt, 0x20000001, std::nullopt, 0x33000001};
  return setup;
}

// A direct-format texture: w x h pixels of `bytes_per_pixel`, filled with a gradient.
ft::Texture texture(std::uint32_t id, std::uint32_t format, std::int32_t w, std::int32_t h, std::size_t data_size,
                    std::optional<std::uint32_t> palette = std::nullopt) {
  // data_size is independent of width, height and format, so the caller chooses each buffer's
  // length. Bytes are i*37+11 truncated to 8 bits: i = 0 gives 11, i = 1 gives 48, and i = 7 gives
  // 270, which wraps to 14.
  ft::Texture t{.id = id, ._unknown = 0, .width = w, .height = h, .format_raw = format};
  for (std::size_t i = 0; i < data_size; ++i) t.source_data.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  t.default_palette_id = palette;
  return t;
}

// Eleven textures, ids 0x06000001 to 0x0600000B; only the formats 41 and 101 entries carry the
// palette id. The direct sizes work out as 48 bytes for 4x4 (3 a pixel), 64 (4 a pixel), 16 (1 a
// pixel) and 8 bytes for 2x2 (2 a pixel). The DXT sizes follow 4x4 blocks: DXT1 8x8 is 4 blocks of
// 8 bytes, DXT3 8x4 is 2 blocks of 16, and DXT5 5x5 rounds up to 4 blocks of 16.
std::vector<ft::Texture> sample_textures(std::uint32_t palette_id) {
  return {texture(0x06000001, 20, 4, 4, 48),       texture(0x06000002, 21, 4, 4, 64),
          texture(0x06000003, 28, 4, 4, 16),       texture(0x06000004, 243, 4, 4, 48),
          texture(0x06000005, 244, 4, 4, 16),      texture(0x06000006, 41, 4, 4, 16, palette_id),
          texture(0x06000007, 101, 4, 2, 16, palette_id), texture(0x06000008, kDxt1, 8, 8, 32),
          texture(0x06000009, kDxt3, 8, 4, 32),    texture(0x0600000A, kDxt5, 5, 5, 64),
          texture(0x0600000B, 23, 2, 2, 8)};
}

// 256 colours with the top byte forced to 0xFF: i = 2 gives 0xFF02060A. For large i the product
// passes 24 bits (255*0x010305 = 0x1020CFB), but the excess lands only in the top byte, which is
// already 0xFF.
ft::Palette palette(std::uint32_t id) {
  ft::Palette p{.id = id, .colors = {}};
  for (std::uint32_t i = 0; i < 256; ++i) p.colors.push_back(0xFF000000u | (i * 0x010305u));
  return p;
}

// Builds a DAT at `scratch`, reads the finished file back and returns its bytes. Every call
// overwrites the same scratch path, so each result is fully read before the next call. An empty
// file list gives a DAT with an empty directory.
Bytes dat_bytes(const fs::path& scratch, const std::vector<std::pair<std::uint32_t, Bytes>>& files,
                std::uint32_t block_size, bool reverse = false) {
  const dat::write::DatWriterOptions options{.block_size = block_size};
  // The descending-chain writer lays out block chains in the opposite order, so the reader's
  // handling of both chain directions is seeded.
  auto writer = reverse ? dat::write::DatWriterInternals::create_with_descending_chains(scratch, options)
                        : dat::write::DatWriter::create(scratch, options);
  if (!writer) throw std::runtime_error(writer.error().message());
  std::size_t index = 0;
  for (const auto& [id, bytes] : files) {
    // Compression alternates by position in the list: entries 0, 2, 4 are stored plain and 1, 3, 5
    // compressed. Removing an entry therefore changes which later files are compressed.
    if (auto r = writer->add_file(id, bytes, {.compress = index++ % 2 == 1}); !r) {
      throw std::runtime_error(r.error().message());
    }
  }
  if (auto r = writer->finish(); !r) throw std::runtime_error(r.error().message());
  // Read only after finish() succeeds, so the bytes include everything the writer flushes at the
  // end.
  std::ifstream in(scratch, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// audit_fuzz input: the landblock key, the split point, then the two DATs.
Bytes audit_input(std::uint16_t landblock, const Bytes& portal, const Bytes& cell) {
  // Layout: 2-byte little-endian key, 4-byte little-endian portal length, portal bytes, cell
  // bytes. For example, key 0xA9B4 with a 0x1234-byte portal starts B4 A9 34 12 00 00.
  const auto at = static_cast<std::uint32_t>(portal.size());
  Bytes out{static_cast<std::uint8_t>(landblock), static_cast<std::uint8_t>(landblock >> 8),
            static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at >> 16),
            static_cast<std::uint8_t>(at >> 24)};
  out.insert(out.end(), portal.begin(), portal.end());
  out.insert(out.end(), cell.begin(), cell.end());
  return out;
}

// quillfen_command_fuzz input: the split point, then the two DATs.
Bytes command_input(const Bytes& portal, const Bytes& cell) {
  // Reuses audit_input's layout and drops its two key bytes, leaving the split point and the two
  // DATs; the key value 0 never reaches the output.
  const Bytes with_key = audit_input(0, portal, cell);
  return Bytes(with_key.begin() + 2, with_key.end());
}

// Little-endian 4-byte value followed by `rest`.
Bytes u32_prefixed(std::uint32_t value, const Bytes& rest) {
  Bytes out{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24)};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// diff_fuzz input: the split point between the two worlds, then each world as its split
// point and its two DATs.
Bytes diff_input(const Bytes& old_portal, const Bytes& old_cell, const Bytes& new_portal, const Bytes& new_cell) {
  // Each half is its portal length, then portal, then cell. The outer prefix is the old half's
  // length, so an old portal of 100 bytes and cell of 50 give an old half of 154 bytes and an
  // outer prefix of 154.
  const auto half = [](const Bytes& portal, const Bytes& cell) {
    Bytes both = portal;
    both.insert(both.end(), cell.begin(), cell.end());
    return u32_prefixed(static_cast<std::uint32_t>(portal.size()), both);
  };
  const Bytes old_half = half(old_portal, old_cell);
  Bytes both = old_half;
  const Bytes new_half = half(new_portal, new_cell);
  both.insert(both.end(), new_half.begin(), new_half.end());
  return u32_prefixed(static_cast<std::uint32_t>(old_half.size()), both);
}

// A whole small world: one landblock with an object (a SetupModel of two GfxObjs), a
// building (a GfxObj) and one interior cell, using a surface of every kind.
void hand_made_world(const fs::path& out, const fs::path& scratch) {
  std::vector<std::pair<std::uint32_t, Bytes>> portal;
  // The textures with format 41 and 101 name this palette as their default palette.
  const std::uint32_t palette_id = 0x04000001;
  portal.emplace_back(palette_id, packed(palette(palette_id)));
  std::vector<std::uint32_t> surfaces;
  std::uint32_t n = 0;
  // For n = 1 to 11, each texture gets a SurfaceTexture (0x05000000|n) listing texture 1 and
  // itself, and a Surface (0x08000000|n) pointing at that SurfaceTexture. Surface type alternates
  // 0x14 for odd n and 0x02 for even n. For example, n = 3 gives 0x05000003 and 0x08000003.
  for (const auto& t : sample_textures(palette_id)) {
    ++n;
    portal.emplace_back(t.id, packed(t));
    const std::uint32_t st_id = 0x05000000 | n;
    portal.emplace_back(st_id, packed(ft::SurfaceTexture{.id = st_id, .unknown_int = 0, .unknown_byte = 0,
                                                         .textures = {0x06000001, t.id}}));
    const std::uint32_t surface_id = 0x08000000 | n;
    portal.emplace_back(surface_id, packed(ft::Surface{.surface_type = n % 2 == 0 ? 0x02u : 0x14u,
                                                       .texture_refs = ft::TextureRefs{st_id, 0}}));
    surfaces.push_back(surface_id);
  }
  // A colour-only surface; its id lies outside the 1 to 11 range the loop uses.
  const std::uint32_t solid = 0x08000100;
  portal.emplace_back(solid, packed(ft::Surface{.surface_type = 0x40, .color_value = 0xFFC02010u}));
  // The eleven textured surfaces are split five to GfxObj 1 and six to GfxObj 2. GfxObj 3 lists
  // the solid surface and id 0, which no record in the list carries.
  portal.emplace_back(0x01000001, packed(gfx_obj(0x01000001, {surfaces.begin(), surfaces.begin() + 5})));
  portal.emplace_back(0x01000002, packed(gfx_obj(0x01000002, {surfaces.begin() + 5, surfaces.end()})));
  portal.emplace_back(0x01000003, packed(gfx_obj(0x01000003, {solid, 0})));
  portal.emplace_back(0x02000001, packed(setup_model(0x02000001, {0x01000001, 0x01000002})));

  // The id is the landblock key in the high half and 0xFFFE in the low half. The building's portal
  // leads to cell 0x100, and the restriction table is keyed by that cell's full id.
  dat::landblock::LandblockInfo info{.id = 0xA9B4FFFE, .num_cells = 1, .pack_mask = 1};
  info.objects = {{.id = 0x02000001, .frame = frame(5)}, {.id = 0x01000003, .frame = frame(6)}};
  info.buildings = {{.model_id = 0x01000003, .frame = frame(7), .num_leaves = 1,
                     .portals = {{.flags = 1, .other_cell_id = 0x100, .other_portal_id = 0, .stab_list = {1}}}}};
  info.restriction_tables.emplace();
  info.restriction_tables->tables.insert_or_assign(0xA9B40100, 1);
  // The cell reference 0x0101 names a cell this world does not contain.
  ft::env_cell::EnvCell cell{.id = 0xA9B40100, .flags = 0x0A, .surfaces = {0x0001, 0x0100, 0x0FFF},
                             .position = frame(8), .portals = {{1, 2, 3, 4}}, .cell_refs = {0x0101},
                             .objects = {{.stab_id = 0x01000003, .position = frame(9)}}, .trailing_id = 7};
  std::vector<std::pair<std::uint32_t, Bytes>> cells = {{0xA9B40100, packed(cell)},
                                                        {0xA9B4FFFE, packed(info)}};

  // The portal DAT uses 256-byte blocks. The cell DAT uses 128-byte blocks with descending chains,
  // so the two DATs differ in both block size and chain order.
  const Bytes portal_dat = dat_bytes(scratch, portal, 256);
  const Bytes cell_dat = dat_bytes(scratch, cells, 128, true);
  save(out / "audit_fuzz", "hand_made_world", audit_input(kLandblock, portal_dat, cell_dat));
  // Cell DAT holding only the EnvCell, so the landblock has no LandblockInfo.
  save(out / "audit_fuzz", "hand_made_world_no_info", audit_input(kLandblock, portal_dat, dat_bytes(scratch, {cells[0]}, 64)));
  save(out / "scene_fuzz", "hand_made_world", audit_input(kLandblock, portal_dat, cell_dat));
  save(out / "quillfen_command_fuzz", "hand_made_world", command_input(portal_dat, cell_dat));
  save(out / "quillfen_command_fuzz", "hand_made_world_no_info", command_input(portal_dat, dat_bytes(scratch, {cells[0]}, 64)));
  // The world against itself, and against a patched copy: one texture repainted, one
  // surface gone, the landblock's LandblockInfo missing.
  auto patched = portal;
  // Keeps the first 24 bytes of texture 0x06000001 and reverses the rest, so the record keeps its
  // length but its later bytes change.
  for (auto& [id, bytes] : patched) {
    if (id == 0x06000001) std::reverse(bytes.begin() + 24, bytes.end());
  }
  // Surface 0x08000003 (n = 3) is among GfxObj 1's five surfaces, so the patched world keeps a
  // reference to a surface it no longer holds.
  std::erase_if(patched, [](const auto& file) { return file.first == 0x08000003; });
  const Bytes cell_without_info = dat_bytes(scratch, {cells[0]}, 64);
  save(out / "diff_fuzz", "hand_made_world_itself", diff_input(portal_dat, cell_dat, portal_dat, cell_dat));
  // The patched portal is written with 512-byte blocks, and the missing entry shifts the
  // compression alternation of every later file.
  save(out / "diff_fuzz", "hand_made_world_patched",
       diff_input(portal_dat, cell_dat, dat_bytes(scratch, patched, 512), cell_without_info));
  save(out / "dat_open_fuzz", "hand_made_portal", portal_dat);
  save(out / "dat_open_fuzz", "hand_made_cell", cell_dat);

  // A directory several levels deep: enough small files to need branch nodes.
  std::vector<std::pair<std::uint32_t, Bytes>> many;
  // 200 one-byte files with ids spaced 7 apart (0x01000000 to 0x01000571), in 64-byte blocks.
  for (std::uint32_t i = 0; i < 200; ++i) many.emplace_back(0x01000000 + i * 7, Bytes{static_cast<std::uint8_t>(i)});
  save(out / "dat_open_fuzz", "deep_directory", dat_bytes(scratch, many, 64));
  save(out / "dat_open_fuzz", "empty_directory", dat_bytes(scratch, {}, 1024));

  // Every record of the world, and its textures in texture_fuzz's layout.
  std::vector<std::pair<std::uint32_t, Bytes>> all = portal;
  all.insert(all.end(), cells.begin(), cells.end());
  for (const auto& [id, bytes] : all) {
    const std::uint32_t type = id >> 24;
    const int selector = type == 0x01 ? kGfxObj : type == 0x02 ? kSetupModel : type == 0x04 ? kPalette
                       : type == 0x05 ? kSurfaceTexture : type == 0x06 ? kTexture : type == 0x08 ? kSurface
                       : (id & 0xFFFF) == 0xFFFE ? kLandblockInfo : kEnvCell;
    save(out / "records_fuzz", fmt::format("{:08X}", id), with_prefix({static_cast<std::uint8_t>(selector)}, bytes));
  }
  // texture_fuzz layout: a 0 byte, the colour byte count as 2 bytes little-endian, the texture
  // record, then the colours, taken as the palette record after its first 8 bytes.
  const Bytes palette_bytes = packed(palette(palette_id));
  const Bytes colours(palette_bytes.begin() + 8, palette_bytes.end());
  for (const auto& t : sample_textures(palette_id)) {
    Bytes input{0, static_cast<std::uint8_t>(colours.size()), static_cast<std::uint8_t>(colours.size() >> 8)};
    const Bytes record = packed(t);
    input.insert(input.end(), record.begin(), record.end());
    input.insert(input.end(), colours.begin(), colours.end());
    // Names such as format_20. DXT formats appear as the decimal value of their constant.
    save(out / "texture_fuzz", fmt::format("format_{}", t.format_raw), input);
  }
}

void hand_made_records(const fs::path& out) {
  const auto dir = out / "records_fuzz";
  // One stream per tree kind, packed with that kind and selected by kBspDrawing plus the kind's
  // value; files are bsp_0, bsp_1, bsp_2.
  for (const auto kind : {ph::BspTreeKind::Drawing, ph::BspTreeKind::Physics, ph::BspTreeKind::Cell}) {
    const auto selector = static_cast<std::uint8_t>(kBspDrawing + static_cast<int>(kind));
    save(dir, fmt::format("bsp_{}", static_cast<int>(kind)), with_prefix({selector}, packed(tree(kind), kind)));
  }
  dat::ByteWriter smart;
  // 0x3FFF and 0x4000 straddle 0x4000, so the writer and reader see values on both sides of it.
  if (!dat::utils::write_smart_vec(smart, std::vector<std::uint32_t>{1, 0x3FFF, 0x4000})) {
    throw std::runtime_error("smart vector");
  }
  save(dir, "smart_vec", with_prefix({kSmartVec}, smart.take()));
  // The byte 2 after the selector matches the placement's two frames, one for each part of the
  // two-part model.
  save(dir, "placement", with_prefix({kPlacement, 2}, packed(setup_model(0x02000009, {1, 2}).placements.begin()->second)));
  // Only the vertex array is packed, so the empty surface list does not matter here.
  save(dir, "vertex_array", with_prefix({kVertexArray}, packed(gfx_obj(0x01000009, {}).vertex_array)));
  save(dir, "surface_solid", with_prefix({kSurface}, packed(ft::Surface{.surface_type = 1, .color_value = 0x80FF0000u})));
}

void hand_made_lrs(const fs::path& out) {
  const auto dir = out / "lrs_fuzz";
  // The hand-written streams each begin with four bytes; "short" holds only two.
  save(dir, "literals", {7, 0, 0, 0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'});
  save(dir, "run", {6, 0, 0, 0, 0x40, 0x41, 0x01, 0x03});
  save(dir, "end_marker", {9, 0, 0, 0, 0x40, 0x41, 0x00, 0x00, 0x42});
  save(dir, "short", {1, 2});
  std::string text;
  // Seven distinct phrases repeated 40 times, giving the compressor long repeats to find.
  for (int i = 0; i < 40; ++i) text += fmt::format("surface {} of landblock 0xA9B4; ", i % 7);
  save(dir, "text", dat::write::compress_lrs(Bytes(text.begin(), text.end())));
  Bytes noise;
  // Fixed-seed linear congruential sequence keeping bits 16 to 23 of the state, so the noise is
  // the same on every run and compresses poorly.
  for (std::uint32_t i = 0, x = 1; i < 600; ++i) noise.push_back(static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16));
  save(dir, "noise", dat::write::compress_lrs(noise));
}

// scene_fuzz's own world: a mesh with every side type and every polygon the scene leaves
// out or mends, a SetupModel whose parts take each road (a scale to mend, a part with a
// SetupModel's id, a missing one), and placements of each kind and model type.
void scene_world(const fs::path& out, const fs::path& scratch) {
  namespace gr = dat::graphics;
  // Vertices cover a zero normal, a NaN normal, a non-unit normal (0,0,5), a NaN UV and a NaN
  // origin. Only vertex 0 has two UV sets.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ft::GfxObj gfx{.id = 0x01000001, .flags = 0x02, .surfaces = {0x08000002, 0x08000001}};
  const std::vector<gr::SWVertex> vertices = {
      {.origin = {0, 0, 0}, .normal = {0, 0, 1}, .uvs = {{0, 0}, {1, 1}}},
      {.origin = {1, 0, 0}, .normal = {0, 0, 0}, .uvs = {{1, 0}}},
      {.origin = {1, 1, 0}, .normal = {nan, 0, 0}, .uvs = {{1, 1}}},
      {.origin = {0, 1, 0}, .normal = {0, 0, 5}, .uvs = {{nan, 1}}},
      {.origin = {2, 0, 0}, .normal = {0, 0, 0}, .uvs = {{0, 0}}},
      {.origin = {nan, 0, 0}, .normal = {0, 0, 1}, .uvs = {{0, 0}}},
  };
  for (std::size_t i = 0; i < vertices.size(); ++i) gfx.vertex_array.vertices.insert_or_assign(static_cast<std::uint16_t>(i), vertices[i]);
  // All positive-side UV indices are set to `uv` and all negative-side ones to 0, so the single
  // `uv` argument picks the UV set for the whole polygon.
  const auto polygon = [](std::uint32_t sides, std::uint8_t stippling, std::uint16_t pos, std::uint16_t neg,
                          std::vector<std::uint16_t> points, std::uint8_t uv) {
    gr::Polygon p{.stippling = stippling, .sides_type = sides, .pos_surface = pos, .neg_surface = neg, .vertex_ids = points};
    p.pos_uv_indices.assign(points.size(), uv);
    p.neg_uv_indices.assign(points.size(), 0);
    return p;
  };
  const std::vector<gr::Polygon> polygons = {
      polygon(0, 0, 0, 0, {0, 1, 2, 3}, 0),     // a quad, one side
      polygon(1, 0, 1, 0, {0, 2, 3}, 0),        // both sides, the positive side's surface
      polygon(2, 0x08, 0, 1, {3, 2, 1, 0}, 0),  // both sides, the negative one without UVs
      polygon(0, 0x04, 0, 0, {0, 1, 4}, 0),     // no plane, no UVs
      polygon(0, 0, 0, 0, {0, 1}, 0),           // too few points
      polygon(0, 0, 0, 0, {0, 1, 9}, 0),        // a vertex the array lacks
      polygon(0, 0, 0, 0, {0, 1, 2}, 1),        // a UV index past vertex 1's
      polygon(2, 0, 0, 7, {0, 1, 2}, 0),        // a surface index past the list
      polygon(0, 0, 0, 0, {0, 1, 5}, 0),        // a coordinate that is not finite
  };
  for (std::size_t i = 0; i < polygons.size(); ++i) gfx.drawing_polygons.insert_or_assign(static_cast<std::uint16_t>(i), polygons[i]);
  // A GfxObj stored under an id with the SetupModel type byte; its one polygon sits at key 4.
  ft::GfxObj small{.id = 0x02000009, .flags = 0x02, .surfaces = {0x08000003}};
  for (std::size_t i = 0; i < 3; ++i) small.vertex_array.vertices.insert_or_assign(static_cast<std::uint16_t>(i), vertices[i]);
  small.drawing_polygons.insert_or_assign(4, polygon(1, 0, 0, 0, {0, 1, 2}, 0));

  // Part 2 is that GfxObj under a SetupModel id, and part 3 has no record. Parents are root, 0 and
  // 1. Scales are x = 2, x = 0 and identity. The placement's middle frame has an all-zero
  // rotation.
  ft::SetupModel setup{.id = 0x02000001, .flags = 0x03, .parts = {0x01000001, 0x02000009, 0x01000099}};
  setup.parent_indices = {0xFFFFFFFF, 0, 1};
  setup.default_scales = {{2, 1, 1}, {0, 1, 1}, {1, 1, 1}};
  setup.placements.insert_or_assign(3, ft::PlacementType{.frames = {frame(1), {{0, 0, 0}, {0, 0, 0, 0}}, frame(2)}, .hooks = {}});
  std::vector<std::pair<std::uint32_t, Bytes>> portal = {
      {0x01000001, packed(gfx)}, {0x02000001, packed(setup)}, {0x02000009, packed(small)}};

  // Objects: the SetupModel, GfxObj 1 with a NaN translation and zero rotation, an id with top
  // byte 0x03 that no list holds, and a GfxObj id with no record. The building has no leaves and
  // no portals.
  dat::landblock::LandblockInfo info{.id = 0xA9B4FFFE, .num_cells = 2};
  info.objects = {{.id = 0x02000001, .frame = frame(5)},
                  {.id = 0x01000001, .frame = {{nan, 0, 0}, {0, 0, 0, 0}}},
                  {.id = 0x03000001, .frame = frame(6)},
                  {.id = 0x01000077, .frame = frame(6)}};
  info.buildings = {{.model_id = 0x01000001, .frame = frame(7), .num_leaves = 0, .portals = {}}};
  const auto cell = [](std::uint32_t id, std::vector<std::uint32_t> objects) {
    ft::env_cell::EnvCell c{.id = id, .flags = 0x02, .position = frame(100)};
    for (const std::uint32_t o : objects) c.objects.push_back({.stab_id = o, .position = frame(8)});
    return c;
  };
  // Cell 0x102 is three raw bytes, not a packed EnvCell.
  std::vector<std::pair<std::uint32_t, Bytes>> cells = {
      {0xA9B40100, packed(cell(0xA9B40100, {0x01000001, 0x02000001}))},
      {0xA9B40101, packed(cell(0xA9B40101, {0x02000009}))},
      {0xA9B40102, Bytes{1, 2, 3}},
      {0xA9B4FFFE, packed(info)}};
  save(out / "scene_fuzz", "scene_world", audit_input(kLandblock, dat_bytes(scratch, portal, 256), dat_bytes(scratch, cells, 128)));
}

// Small records of a generated world, at most one file of each kind per size class, and
// the DAT pair itself when it is small enough to keep in the repository.
void from_sample_world(const fs::path& out, const fs::path& portal_path, const fs::path& cell_path,
                       std::uint16_t landblock) {
  const auto portal = dat::DatDatabase::open(portal_path);
  const auto cell = dat::DatDatabase::open(cell_path);
  if (!portal || !cell) throw std::runtime_error("cannot open the sample world");
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> taken;  // (type, size class) -> count
  const auto take = [&](const dat::DatDatabase& db, const dat::DatFileEntry& entry, int selector) {
    // Records over 4096 bytes are skipped. The size class is the bit width: 300 bytes gives 9 (256
    // to 511) and 4096 gives 13.
    if (entry.size > 4096) return;
    const std::uint32_t size_class = std::bit_width(entry.size);
    // Only the first entry per (selector, size class) is kept. The count rises before get_file, so
    // an entry whose read fails still uses up its slot.
    if (taken[{static_cast<std::uint32_t>(selector), size_class}]++ > 0) return;
    const auto bytes = db.get_file(entry.id);
    if (!bytes) return;
    save(out / "records_fuzz", fmt::format("world_{:08X}", entry.id),
         with_prefix({static_cast<std::uint8_t>(selector)}, *bytes));
    if (selector != kTexture) return;
    // texture_fuzz takes the record with its palette's colours after it.
    Bytes colours;
    // Without a default palette, or when unpacking or the palette read fails, the colour list
    // stays empty and the length prefix is 0.
    if (const auto texture = ft::Texture::unpack(*bytes); texture && texture->default_palette_id) {
      if (const auto palette = db.get_file(*texture->default_palette_id); palette && palette->size() > 8) {
        colours.assign(palette->begin() + 8, palette->end());
      }
    }
    Bytes input{0, static_cast<std::uint8_t>(colours.size()), static_cast<std::uint8_t>(colours.size() >> 8)};
    input.insert(input.end(), bytes->begin(), bytes->end());
    input.insert(input.end(), colours.begin(), colours.end());
    save(out / "texture_fuzz", fmt::format("world_{:08X}", entry.id), input);
  };
  // Portal entries with any other type byte are skipped; every cell entry is taken.
  for (const auto& entry : portal->files()) {
    const std::uint32_t type = entry.id >> 24;
    if (type == 0x01) take(*portal, entry, kGfxObj);
    if (type == 0x02) take(*portal, entry, kSetupModel);
    if (type == 0x04) take(*portal, entry, kPalette);
    if (type == 0x05) take(*portal, entry, kSurfaceTexture);
    if (type == 0x06) take(*portal, entry, kTexture);
    if (type == 0x08) take(*portal, entry, kSurface);
  }
  for (const auto& entry : cell->files()) {
    take(*cell, entry, (entry.id & 0xFFFF) == 0xFFFE ? kLandblockInfo : kEnvCell);
  }
  std::ifstream p(portal_path, std::ios::binary);
  std::ifstream c(cell_path, std::ios::binary);
  const Bytes portal_bytes(std::istreambuf_iterator<char>(p), {});
  const Bytes cell_bytes(std::istreambuf_iterator<char>(c), {});
  // The whole pair is kept for audit_fuzz only when the two DATs together are at most 96 KiB, and
  // the cell DAT alone for dat_open_fuzz at 32 KiB or less.
  if (portal_bytes.size() + cell_bytes.size() <= 96 * 1024) {
    save(out / "audit_fuzz", "sample_world", audit_input(landblock, portal_bytes, cell_bytes));
  }
  if (cell_bytes.size() <= 32 * 1024) save(out / "dat_open_fuzz", "sample_world_cell", cell_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // Takes either the output directory alone or all four arguments; any other count exits with 2.
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s OUT_DIR [PORTAL_DAT CELL_DAT LANDBLOCK_HEX]\n", argv[0]);
    return 2;
  }
  try {
    const fs::path out = argv[1];
    fs::create_directories(out);
    // Every hand-made DAT is built at this one path inside OUT_DIR, which is removed once the
    // hand-made corpora are written; the sample world does not use it.
    const fs::path scratch = out / ".scratch.dat";
    hand_made_world(out, scratch);
    scene_world(out, scratch);
    hand_made_records(out);
    hand_made_lrs(out);
    fs::remove(scratch);
    if (argc == 5) {
      // The key is read as hex, so "A9B4" gives 0xA9B4 and larger values keep only their low 16
      // bits. Text stoul rejects throws, which the catch below turns into exit code 1.
      from_sample_world(out, argv[2], argv[3], static_cast<std::uint16_t>(std::stoul(argv[4], nullptr, 16)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
