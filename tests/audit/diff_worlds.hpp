// Two small worlds that differ in one way for every class of every level of a diff, and
// the answer: which files, surfaces and landblocks fall in which class.
//
// Surfaces (0x080000nn):            Landblocks:
//   01 unchanged                      1111 changed: its cell drops 08, G1 shows 02 and 03
//   02 changed (its texture)          2222 changed: G2's record lists 09 too (rediscovered)
//   03 repacked (A8 -> A8R8G8B8)      3333 changed: shared, but 10 changed and 11 repacked
//   04 now failing (texture cut)      5555 unchanged (01 and 07)
//   05 fixed (texture added)          6666 removed
//   06 changed (fails both ways)      7777 added
//   07 unchanged, stored compressed   8888 changed: its SetupModel gains a part (01)
//   08 removed (no longer reached)
//   09 added (only in the new world)
//   10 changed (its palette)
//   11 repacked (its palette grows an unused entry)
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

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

namespace quillfen::audit::testing {

namespace diff_world {

namespace ft = dat::file_type;
namespace ids = dat::ids;

constexpr std::uint32_t surface(std::uint32_t n) { return 0x08000000 | n; }
constexpr std::uint32_t listing(std::uint32_t n) { return 0x05000000 | n; }
constexpr std::uint32_t texture(std::uint32_t n) { return 0x06000000 | n; }
constexpr std::uint32_t palette(std::uint32_t n) { return 0x04000000 | n; }
constexpr std::uint32_t gfx(std::uint32_t n) { return 0x01000000 | n; }
constexpr std::uint32_t setup(std::uint32_t n) { return 0x02000000 | n; }

inline ft::Texture grey(std::uint8_t value, std::int32_t side = 8) {
  ft::Texture t;
  t.width = side;
  t.height = side;
  t.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8);
  t.source_data.assign(static_cast<std::size_t>(side * side), value);
  return t;
}

// The same opaque grey as grey(value) holds, four bytes a pixel.
inline ft::Texture grey_argb(std::uint8_t value, std::int32_t side = 8) {
  ft::Texture t = grey(value, side);
  t.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8R8G8B8);
  t.source_data.clear();
  for (std::int32_t i = 0; i < side * side; ++i) t.source_data.insert(t.source_data.end(), {value, value, value, 0xFF});
  return t;
}

// Pixels that index a palette of two colours, alternately.
inline ft::Texture paletted(std::uint32_t palette_id) {
  ft::Texture t;
  t.width = 4;
  t.height = 4;
  t.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::P8);
  for (int i = 0; i < 16; ++i) t.source_data.push_back(static_cast<std::uint8_t>(i % 2));
  t.default_palette_id = palette_id;
  return t;
}

inline ft::Palette colours(std::vector<std::uint32_t> argb) {
  ft::Palette p;
  p.colors = std::move(argb);
  return p;
}

inline ft::Surface textured(std::uint32_t n) {
  ft::Surface s;
  s.surface_type = dat::surface_flags::kTextured;
  s.texture_refs = ft::TextureRefs{listing(n), 0};
  return s;
}

inline ft::Surface solid(std::uint32_t argb) {
  ft::Surface s;
  s.surface_type = 0x01;
  s.color_value = argb;
  return s;
}

inline ft::SurfaceTexture lists(std::uint32_t texture_id) {
  ft::SurfaceTexture st;
  st.textures = {texture_id};
  return st;
}

inline ft::GfxObj shows(std::vector<std::uint32_t> numbers) {
  ft::GfxObj g;
  for (const std::uint32_t n : numbers) g.surfaces.push_back(surface(n));
  return g;
}

inline ft::SetupModel parts(std::vector<std::uint32_t> gfx_ids) {
  ft::SetupModel s;
  s.parts = std::move(gfx_ids);
  return s;
}

inline dat::landblock::LandblockInfo placing(std::vector<std::uint32_t> models) {
  dat::landblock::LandblockInfo info;
  for (const std::uint32_t id : models) info.objects.push_back({.id = id, .frame = {}});
  return info;
}

inline ft::env_cell::EnvCell cell_naming(std::vector<std::uint16_t> numbers) {
  ft::env_cell::EnvCell cell;
  cell.surfaces = std::move(numbers);
  return cell;
}

// A textured surface n with its SurfaceTexture and Texture.
inline void add_textured(quillfen::testing::DatPair& world, std::uint32_t n, const ft::Texture& t) {
  world.portal(surface(n), textured(n));
  world.portal(listing(n), lists(texture(n)));
  world.portal(texture(n), t);
}

inline quillfen::testing::DatPair old_world() {
  quillfen::testing::DatPair w;
  add_textured(w, 1, grey(40));
  add_textured(w, 2, grey(60));
  add_textured(w, 3, grey(80));
  add_textured(w, 4, grey(100));
  add_textured(w, 5, grey(120));
  w.remove_portal(texture(5));  // fails: its texture is missing
  add_textured(w, 6, grey(140));
  w.remove_portal(listing(6));  // fails: its SurfaceTexture is missing
  w.remove_portal(texture(6));
  w.portal(surface(7), solid(0xFF336699));
  add_textured(w, 8, grey(160));
  add_textured(w, 10, paletted(palette(10)));
  w.portal(palette(10), colours({0xFF102030, 0xFF405060}));
  add_textured(w, 11, paletted(palette(11)));
  w.portal(palette(11), colours({0xFFA0B0C0, 0xFF0A0B0C}));

  w.portal(gfx(1), shows({1, 2, 3}));
  w.portal(gfx(2), shows({4, 5, 6}));
  w.portal(gfx(3), shows({7, 10, 11}));
  w.portal(gfx(4), shows({1, 7}));
  w.portal(gfx(5), shows({7}));
  w.portal(gfx(6), shows({1}));
  w.portal(setup(1), parts({gfx(3)}));
  w.portal(setup(2), parts({gfx(5)}));

  w.cell(ids::landblock_info_id(0x1111), placing({gfx(1)}));
  w.cell(ids::cell_id(0x1111, 0x0100), cell_naming({8}));
  w.cell(ids::landblock_info_id(0x2222), placing({gfx(2)}));
  w.cell(ids::landblock_info_id(0x3333), placing({setup(1)}));
  w.cell(ids::landblock_info_id(0x5555), placing({gfx(4)}));
  w.cell(ids::landblock_info_id(0x6666), placing({gfx(4)}));
  w.cell(ids::cell_id(0x6666, 0x0100), cell_naming({1}));
  w.cell(ids::landblock_info_id(0x8888), placing({setup(2)}));
  return w;
}

inline quillfen::testing::DatPair new_world() {
  quillfen::testing::DatPair w = old_world();
  w.portal(texture(2), grey(200));
  w.portal(texture(3), grey_argb(80));
  {
    // Its last 20 bytes of pixels gone (not a resize: GCC 12 sees it growing).
    const auto whole = quillfen::testing::packed(grey(100));
    w.portal_raw(texture(4), std::vector<std::uint8_t>(whole.begin(), whole.end() - 20));
  }
  w.portal(texture(5), grey(120));
  w.portal(listing(6), lists(texture(6)));  // now the Texture is what is missing
  add_textured(w, 9, grey(20));
  w.portal(palette(10), colours({0xFF102030, 0xFFF0F0F0}));
  w.portal(palette(11), colours({0xFFA0B0C0, 0xFF0A0B0C, 0xFF000000}));
  w.portal(gfx(2), shows({4, 5, 6, 9}));
  w.portal(setup(2), parts({gfx(5), gfx(6)}));

  w.cell(ids::cell_id(0x1111, 0x0100), cell_naming({}));
  w.remove_cell(ids::landblock_info_id(0x6666));
  w.remove_cell(ids::cell_id(0x6666, 0x0100));
  w.cell(ids::landblock_info_id(0x7777), placing({gfx(4)}));
  return w;
}

}  // namespace diff_world

}  // namespace quillfen::audit::testing
