// Filler content. Every item is drawn from its own random stream (the world seed, a tag
// and the item's number), so items can be written in any order and any number of them
// gives the same first ones.
#include "sample-world/filler.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/write/texture_encode.hpp"
#include "sample-world/gfx_builder.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/landblock_builder.hpp"
#include "sample-world/materials.hpp"
#include "sample-world/patch.hpp"
#include "sample-world/rng.hpp"
#include "sample-world/setup_builder.hpp"

namespace quillfen::sample {

using dat::file_type::TextureFormat;
using dat::write::encode_texture;
using dat::write::EncodedTexture;
using dat::write::palette_record;
using dat::write::texture_record;

namespace {

// Each stream tag has its low 24 bits clear. ORing in an item number below 0x1000000 therefore
// gives every pool texture, surface, GfxObj, setup and landblock its own seed input under its tag.
constexpr std::uint64_t kPoolStream = 0xF111000000ull;
constexpr std::uint64_t kSurfaceStream = 0xF112000000ull;
constexpr std::uint64_t kGfxStream = 0xF113000000ull;
constexpr std::uint64_t kSetupStream = 0xF114000000ull;
constexpr std::uint64_t kLandblockStream = 0xF115000000ull;

// Filler palettes live far above the per-surface palette ids.
constexpr std::uint32_t kPoolPaletteFirst = ids::kPalette | 0x00F00000;
// Small textures keep the pool cheap: four sizes of every material.
constexpr std::array<std::uint32_t, 4> kPoolSizes = {16, 32, 64, 128};
// The first texture of one filler surface in this many is stored LRS-compressed.
constexpr std::uint32_t kCompressEvery = 8;

constexpr std::array<TextureFormat, 8> kColourFormats = {
    TextureFormat::Dxt1,      TextureFormat::Dxt5,     TextureFormat::P8,   TextureFormat::R8G8B8,
    TextureFormat::CustomRgb, TextureFormat::A8R8G8B8, TextureFormat::Dxt3, TextureFormat::Index16};
constexpr std::array<TextureFormat, 2> kGreyFormats = {TextureFormat::A8, TextureFormat::CustomLuminance};

bool is_grey(Material m) { return m == Material::Stone || m == Material::Metal || m == Material::Snow; }

struct PoolEntry {
  Material material;
  EncodedTexture encoded;
  std::uint32_t palette_id;  // 0 unless paletted
  RgbaImage image;           // what `encoded` was made from, for the patch's recolouring
};

// The pool has one entry per material and size, numbered in that order, so index is the material's
// position times 4 plus the size's position. A paletted encoding also writes its palette at
// kPoolPaletteFirst + index; other entries keep palette_id 0.
std::expected<std::vector<PoolEntry>, std::string> build_pool(std::uint64_t seed, DatSink& portal) {
  std::vector<PoolEntry> pool;
  std::uint32_t index = 0;
  for (const Material material : kAllMaterials) {
    for (std::size_t s = 0; s < kPoolSizes.size(); ++s, ++index) {
      // Grey materials also take the one-byte grey formats; colour ones never do.
      const std::size_t choices = kColourFormats.size() + (is_grey(material) ? kGreyFormats.size() : 0);
      // The format rotates with the index. For example, index 3 with s 3 gives 18: 18 % 8 = 2
      // picks P8 for a colour material, while a grey one takes 18 % 10 = 8, the first grey format,
      // A8.
      const std::size_t pick = (index * 5 + s) % choices;
      const TextureFormat format =
          pick < kColourFormats.size() ? kColourFormats[pick] : kGreyFormats[pick - kColourFormats.size()];
      // The image seed depends only on the world seed and the index, so the pool is the same
      // whatever counts the design asks for.
      auto image = make_material(material, kPoolSizes[s], derive_seed(seed, kPoolStream | index));
      if (!image) return std::unexpected(fmt::format("filler texture {}: {}", index, image.error()));
      auto encoded = encode_texture(*image, format);
      if (!encoded) return std::unexpected(fmt::format("filler texture {}: {}", index, encoded.error().message));
      PoolEntry entry{material, std::move(*encoded), 0, std::move(*image)};
      if (!entry.encoded.palette.empty()) {
        entry.palette_id = kPoolPaletteFirst + index;
        QF_TRY_VOID(portal.add_record(entry.palette_id, palette_record(entry.encoded, entry.palette_id)));
      }
      pool.push_back(std::move(entry));
    }
  }
  return pool;
}

// write_filler_portal caps design.surfaces at 0xF000, so i is at most 0xEFFF and the number at
// most 0xFFFF. For any design that passed that check, the cast keeps every bit.
std::uint16_t filler_surface_number(std::uint32_t i) {
  return static_cast<std::uint16_t>(ids::kFillerSurfaceFirst + i);
}

Status write_surfaces(const FillerDesign& design, std::uint64_t seed, const std::vector<PoolEntry>& pool,
                      bool patched, DatSink& portal) {
  for (std::uint32_t i = 0; i < design.surfaces; ++i) {
    // Every surface draws from its own stream, and the order of the draws below decides the
    // surface. Moving or adding a draw changes every later pick for that surface.
    Rng rng(derive_seed(seed, kSurfaceStream | i));
    const std::uint16_t number = filler_surface_number(i);
    dat::file_type::Surface surface;
    surface.diffuse = 1.0f;
    // A few plain colours among the textures.
    if (rng.chance(0.05)) {
      // A plain-colour surface gets no SurfaceTexture or Texture records. Its colour is a random
      // value ORed under the top byte 0xFF.
      surface.surface_type = 0x01;
      surface.color_value = 0xFF000000u | (rng.below(0x1000000));
      QF_TRY_VOID(portal.add_record(ids::surface(number), surface));
      continue;
    }
    const std::uint32_t chain = rng.chance(0.15) ? 2 : 1;
    dat::file_type::SurfaceTexture surface_texture;
    surface_texture.id = ids::surface_texture(number);
    surface_texture.unknown_int = 2;
    const PoolEntry* last = nullptr;
    for (std::uint32_t slot = 0; slot < chain; ++slot) {
      // Each slot draws its pool entry on its own, so a two-texture chain may use one entry twice.
      const PoolEntry& entry = pool[rng.below(static_cast<std::uint32_t>(pool.size()))];
      // Texture ids follow ids::texture: surface number 0x1000 with slot 1 gives kTexture |
      // 0x4001.
      const std::uint32_t texture_id = ids::texture(number, slot);
      // Compression takes no draw. Only the first texture of every eighth surface (i = 0, 8, 16
      // and so on) is stored compressed, in patched and unpatched worlds alike.
      const bool compress = slot == 0 && i % kCompressEvery == 0;
      // Only the last slot is edited, and the edit depends on i alone rather than on rng, so a
      // patched world draws the same pool entries as the unpatched one.
      const TextureEdit edit = patched && slot + 1 == chain ? filler_texture_edit(i) : TextureEdit::None;
      if (edit != TextureEdit::None) {
        auto edited = edit_texture(entry.encoded, entry.image, edit);
        if (!edited) return std::unexpected(fmt::format("filler surface {}: {}", i, edited.error()));
        QF_TRY_VOID(portal.add_record(texture_id, texture_record(*edited, texture_id, entry.palette_id), compress));
      } else {
        QF_TRY_VOID(
            portal.add_record(texture_id, texture_record(entry.encoded, texture_id, entry.palette_id), compress));
      }
      surface_texture.textures.push_back(texture_id);
      last = &entry;
    }
    QF_TRY_VOID(portal.add_record(surface_texture.id, surface_texture));
    // The flags and palette come from the last slot's entry. The chain is at least 1, so last is
    // set by this point.
    surface.surface_type = dat::surface_flags::kTextured | material_surface_flags(last->material);
    surface.texture_refs = dat::file_type::TextureRefs{surface_texture.id, last->palette_id};
    QF_TRY_VOID(portal.add_record(ids::surface(number), surface));
  }
  return {};
}

// The shapes every filler GfxObj is one of, with the number of surfaces each paints.
struct Prototype {
  Mesh mesh;
  std::uint32_t slots;
};

// There are six shapes; slots is how many surface ids each GfxObj of that shape is given.
std::vector<Prototype> prototypes() {
  std::vector<Prototype> shapes;
  {
    Mesh hut;
    add_walls_with_door(hut, vec(-3, -2.5, 0), vec(3, 2.5, 3), 1.2, 2.1, 0);
    add_gable_roof(hut, -3.3, 3.3, -2.8, 2.8, 3.0, 5.0, 1, 2);
    shapes.push_back({std::move(hut), 3});
  }
  {
    Mesh tower;
    add_prism(tower, 0, 0, 2.0, 0, 8, 8, 0, 0, false);
    add_cone(tower, 0, 0, 2.4, 8, 11, 8, 1);
    shapes.push_back({std::move(tower), 2});
  }
  {
    Mesh tree;
    add_prism(tree, 0, 0, 0.3, 0, 3, 6, 0, 0);
    add_blob(tree, vec(0, 0, 4.5), 2.2, 2.2, 1.8, 6, 4, 1);
    shapes.push_back({std::move(tree), 2});
  }
  {
    Mesh rock;
    add_blob(rock, Vector3{}, 1.5, 1.2, 0.9, 7, 4, 0);
    shapes.push_back({std::move(rock), 1});
  }
  {
    Mesh crate;
    add_box(crate, vec(-0.5, -0.5, 0), vec(0.5, 0.5, 1.0), {0, 1, 0});
    shapes.push_back({std::move(crate), 2});
  }
  {
    Mesh patch;
    add_ground(patch, -4, -4, 4, 4, 0.02, 0);
    shapes.push_back({std::move(patch), 1});
  }
  return shapes;
}

Status write_models(const FillerDesign& design, std::uint64_t seed, DatSink& portal) {
  // With no filler surfaces there is nothing to paint, so no GfxObj or SetupModel is written even
  // when the design asks for some.
  if (design.surfaces == 0) return {};
  std::vector<dat::file_type::GfxObj> shapes;
  std::vector<std::uint32_t> slots;
  // The trees and polygons of each shape are built once; the filler GfxObjs differ only
  // in their ids and surfaces.
  for (const Prototype& p : prototypes()) {
    // Each shape is built once, with id 0 and no surfaces. Shapes with a single slot (the rock and
    // the ground patch) are built without physics.
    QF_TRY_ASSIGN(auto shape, make_gfx_obj(0, p.mesh, {}, {.physics = p.slots != 1}));
    shapes.push_back(std::move(shape));
    slots.push_back(p.slots);
  }
  for (std::uint32_t i = 0; i < design.gfx_objs; ++i) {
    Rng rng(derive_seed(seed, kGfxStream | i));
    // Shapes cycle by number. For example, i = 7 takes shape 1, the tower, and becomes id kGfxObj
    // | 0x1007 with two surfaces.
    const std::uint32_t shape = i % static_cast<std::uint32_t>(shapes.size());
    // The one GfxObj per shape is reused, so each pass overwrites its id and surfaces before
    // handing it to add_record.
    dat::file_type::GfxObj& gfx = shapes[shape];
    gfx.id = ids::kGfxObj | (ids::kFillerModelFirst + i);
    gfx.surfaces.clear();
    for (std::uint32_t s = 0; s < slots[shape]; ++s)
      gfx.surfaces.push_back(ids::surface(filler_surface_number(rng.below(design.surfaces))));
    QF_TRY_VOID(portal.add_record(gfx.id, gfx));
  }
  for (std::uint32_t i = 0; i < design.setups; ++i) {
    Rng rng(derive_seed(seed, kSetupStream | i));
    SetupDesign setup;
    // With no GfxObjs a setup has no parts, and no draw is made for the part count.
    const std::uint32_t parts = design.gfx_objs == 0 ? 0 : rng.between(1, 4);
    for (std::uint32_t p = 0; p < parts; ++p) {
      // Parts only name ids in the filler GfxObj range that the loop above writes.
      const std::uint32_t part = ids::kGfxObj | (ids::kFillerModelFirst + rng.below(design.gfx_objs));
      setup.parts.push_back(
          {part, place(rng.uniform(-3.0f, 3.0f), rng.uniform(-3.0f, 3.0f), 0.0, rng.uniform(0.0f, 360.0f))});
    }
    for (std::uint32_t h = rng.below(3); h > 0; --h)
      setup.hooks.push_back(make_hook(rng.below(27), rng, rng.chance(0.5)));
    if (rng.chance(0.2)) setup.lights.push_back(make_light(0.0, 0.0, 2.5, 0xFFFFD080, 0.8f, 5.0f));
    setup.height = rng.uniform(1.0f, 10.0f);
    setup.radius = rng.uniform(1.0f, 5.0f);
    const auto record = make_setup(ids::kSetup | (ids::kFillerModelFirst + i), setup);
    QF_TRY_VOID(portal.add_record(record.id, record));
  }
  return {};
}

}  // namespace

Status write_filler_portal(const FillerDesign& design, std::uint64_t seed, DatSink& portal, bool patched) {
  // The check keeps every filler surface number below 0x10000, the limit that interior cells can
  // name.
  if (design.surfaces > ids::kFillerSurfaceLimit - ids::kFillerSurfaceFirst) {
    return std::unexpected(fmt::format("{} filler surfaces do not fit below surface number 0x{:04X}", design.surfaces,
                                       ids::kFillerSurfaceLimit));
  }
  if (design.surfaces > 0) {
    // The pool, with its palettes, goes into the portal before any texture record that names those
    // palettes.
    QF_TRY_ASSIGN(const auto pool, build_pool(seed, portal));
    QF_TRY_VOID(write_surfaces(design, seed, pool, patched, portal));
  }
  // Models are written after the surfaces they name; write_models returns at once when there are
  // no surfaces.
  return write_models(design, seed, portal);
}

Status write_filler_landblock(std::uint16_t landblock, const FillerDesign& design, std::uint64_t seed, DatSink& cell) {
  // A landblock that has not moved draws from its own stream.
  return write_filler_landblock(landblock, design, seed, cell, landblock);
}

Status write_filler_landblock(std::uint16_t landblock, const FillerDesign& design, std::uint64_t seed, DatSink& cell,
                              std::uint16_t drawn_as) {
  // Seeding by drawn_as rather than by landblock lets a moved landblock reproduce the content of
  // the landblock it is drawn as.
  Rng rng(derive_seed(seed, kLandblockStream | drawn_as));
  const auto model = [&]() -> std::uint32_t {
    // Setups and GfxObjs alike stand on landblocks and in cells.
    if (design.setups > 0 && (design.gfx_objs == 0 || rng.chance(0.6))) {
      return ids::kSetup | (ids::kFillerModelFirst + rng.below(design.setups));
    }
    return ids::kGfxObj | (ids::kFillerModelFirst + rng.below(design.gfx_objs));
  };
  const bool has_models = design.setups + design.gfx_objs > 0;

  LandblockBuilder builder(landblock);
  if (has_models) {
    for (std::uint32_t i = rng.between(6, 16); i > 0; --i) {
      builder.object(model(), rng.uniform(4.0f, 188.0f), rng.uniform(4.0f, 188.0f), 0.0, rng.uniform(0.0f, 360.0f));
    }
  }
  // The cells are shared out among one to three buildings.
  const std::uint32_t buildings = has_models ? rng.between(1, 3) : 0;
  // Cells are only placed inside buildings, so a landblock without models gets none, whatever
  // cells_per_landblock says.
  std::uint32_t cells_left = buildings == 0 ? 0 : design.cells_per_landblock;
  for (std::uint32_t b = 0; b < buildings; ++b) {
    // Each building takes an even share of the cells left, and the last building takes the rest.
    // For example, 10 cells over 3 buildings gives 3, 3 and 4.
    const std::uint32_t count = b + 1 == buildings ? cells_left : cells_left / (buildings - b);
    cells_left -= count;
    std::vector<Room> rooms(count);
    for (std::uint32_t r = 0; r < count; ++r) {
      Room& room = rooms[r];
      // The count is drawn even when there are no filler surfaces, which keeps later draws in
      // step; the rooms then get no surfaces.
      for (std::uint32_t s = rng.between(2, 5); s > 0 && design.surfaces > 0; --s) {
        room.surfaces.push_back(filler_surface_number(rng.below(design.surfaces)));
      }
      // Rooms lie on a grid five wide with a spacing of 6, dropping 4 for every 25 rooms. For
      // example, r = 27 sits at x 12, y 30, z -4.
      room.x = static_cast<double>(r % 5) * 6.0;
      room.y = static_cast<double>(r / 5) * 6.0;
      room.z = -static_cast<double>(r / 25) * 4.0;
      for (std::uint32_t f = rng.below(4); f > 0; --f) {
        room.furniture.push_back(
            {model(), rng.uniform(-2.0f, 2.0f), rng.uniform(-2.0f, 2.0f), 0.0, rng.uniform(0.0f, 360.0f)});
      }
      room.environment = ids::kEnvironment | rng.between(0x0100, 0x01FF);
    }
    // The building is placed after its rooms, so its position draws come after all its rooms'
    // draws.
    builder.building(model(), rng.uniform(20.0f, 172.0f), rng.uniform(20.0f, 172.0f), 0.0, rng.uniform(0.0f, 360.0f),
                     rooms);
  }
  return write_landblock(builder.finish(), cell);
}

}  // namespace quillfen::sample
