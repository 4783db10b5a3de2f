// A small portal DAT in which surfaces 0x08000001.. each reach a different end of the
// decode chain: a colour, textures with and without a palette, and every way to fail.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::audit::testing {

namespace ft = dat::file_type;
namespace surface_flags = dat::surface_flags;

// A surface of only a colour and flags, with no texture references; 0x08000001 pairs an alpha of
// 0x80 with the lava flag.
inline ft::Surface solid(std::uint32_t argb, std::uint32_t flags = 0) {
  ft::Surface s;
  s.surface_type = flags;
  s.color_value = argb;
  return s;
}

// A surface naming one SurfaceTexture, with the second reference left 0, flagged textured unless
// told otherwise.
inline ft::Surface textured(std::uint32_t surface_texture_id, std::uint32_t flags = surface_flags::kTextured) {
  ft::Surface s;
  s.surface_type = flags;
  s.texture_refs = ft::TextureRefs{surface_texture_id, 0};
  return s;
}

// A SurfaceTexture listing the given texture ids, in order; an empty list is allowed, as
// 0x05000004 uses.
inline ft::SurfaceTexture listing(std::vector<std::uint32_t> textures) {
  ft::SurfaceTexture st;
  st.textures = std::move(textures);
  return st;
}

// A square texture of one repeated byte: 4 bytes a pixel for A8R8G8B8 and 1 for every other
// format, so side 8 in A8 gives 64 bytes; palette becomes the default palette id.
inline ft::Texture texture(ft::TextureFormat format, std::int32_t side, std::uint8_t fill,
                           std::optional<std::uint32_t> palette = std::nullopt) {
  ft::Texture t;
  t.width = side;
  t.height = side;
  t.format_raw = static_cast<std::uint32_t>(format);
  const std::size_t bytes_per_pixel = format == ft::TextureFormat::A8R8G8B8 ? 4 : 1;
  t.source_data.assign(static_cast<std::size_t>(side * side) * bytes_per_pixel, fill);
  t.default_palette_id = palette;
  return t;
}

// Each surface 0x0800000N reaches its end through listing 0x0500000N and texture 0x0600000N,
// except 9, whose listing names 0x06000019. The world is written and reopened before every test.
class SurfaceWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quillfen::testing::DatPair world;
    world.portal(0x08000001, solid(0x80FF0000, surface_flags::kLava));
    world.portal(0x08000002, textured(0x05000002));
    world.portal(0x05000002, listing({0x06000009, 0x06000002}));  // the last one counts
    world.portal(0x06000002, texture(ft::TextureFormat::A8, 8, 40));
    world.portal_raw(0x08000003, {0x02, 0x00});  // cut short
    world.portal(0x08000004, textured(0x05000004));
    world.portal(0x05000004, listing({}));
    world.portal(0x08000005, textured(0x05000005));  // no SurfaceTexture file
    world.portal(0x08000006, textured(0x05000006));
    world.portal(0x05000006, listing({0x06000006}));
    world.portal(0x06000006, texture(ft::TextureFormat::R5G6B5, 2, 0));
    world.portal(0x08000007, textured(0x05000007));
    world.portal(0x05000007, listing({0x06000007}));
    // Palette 0x04FFFFFE is never written, so this P8 texture names a palette that is absent.
    world.portal(0x06000007, texture(ft::TextureFormat::P8, 2, 0, 0x04FFFFFE));
    world.portal(0x08000008, textured(0x05000008));
    world.portal(0x05000008, listing({0x06000008}));  // no Texture file
    world.portal(0x08000009, textured(0x05000009));
    world.portal(0x05000009, listing({0x06000019}));
    // Every byte is 1, indexing the second of the two colours of palette 0x04000009.
    world.portal(0x06000019, texture(ft::TextureFormat::P8, 2, 1, 0x04000009));
    world.portal(0x04000009, ft::Palette{0x04000009, {0xFF000000, 0xFF00FF00}});
    // Only portal records were added, yet both files are written; only portal.dat is opened.
    world.write(dir_ / "portal.dat", dir_ / "cell.dat");
    portal_.emplace(std::move(*dat::DatDatabase::open(dir_ / "portal.dat")));
  }

  // Declared before portal_, so it is destroyed after it: the database goes before its directory.
  quillfen::testing::TempDir dir_;
  std::optional<dat::DatDatabase> portal_;
};

}  // namespace quillfen::audit::testing
