// Writing the crafted DAT pairs: CraftedDat for the DAT that is crafted, the small world's
// own image for the other.
#include "robustness/crafted_worlds.hpp"

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "robustness/crafted_dat.hpp"
#include "support/dat_pair.hpp"
#include "support/packed.hpp"
#include "support/temp_dir.hpp"

namespace quillfen::testing {
namespace {

namespace fs = std::filesystem;
namespace ft = dat::file_type;
using namespace world_ids;

// Packs a Surface in which only `color_value` is set from `argb`; every other field keeps its
// default.
Bytes solid_surface(std::uint32_t argb) {
  ft::Surface surface;
  surface.color_value = argb;
  return packed(surface);
}

// Writes the small world's cell image as it is, as the untouched half of the pairs whose crafted
// DAT is the portal.
void write_small_cell(const fs::path& dir) { write_file_bytes(dir / "cell.dat", small_world().cell); }

}  // namespace

// A function-local static: the world is built on the first call, and every later call returns the
// same images.
const DatImages& small_world() {
  static const DatImages images = build_world();
  return images;
}

Bytes gfx_obj_listing(std::vector<std::uint32_t> surfaces) {
  ft::GfxObj gfx;
  gfx.flags = 0x02;  // a drawing tree, written as a leaf since the record holds none
  gfx.surfaces = std::move(surfaces);
  return packed(gfx);
}

// The small cell is written to disk only so it can be opened and its EnvCell record copied byte
// for byte; it is removed again, so only portal.dat and cell.dat remain in `dir`.
void write_landblock_info_of_two_gib(const fs::path& dir) {
  write_file_bytes(dir / "portal.dat", small_world().portal);
  write_file_bytes(dir / "small-cell.dat", small_world().cell);
  const auto small_cell = dat::DatDatabase::open(dir / "small-cell.dat");
  fs::remove(dir / "small-cell.dat");
  CraftedDat cell(256);
  cell.add_file(kEnvCell, *small_cell->get_file(kEnvCell));
  // 0x7FF00000 bytes is 2047 MiB, 1 MiB short of 2 GiB.
  constexpr std::uint32_t kSize = 0x7FF00000;
  // Four bytes hold the chain's first link; the entry then claims kSize bytes from there.
  const std::uint32_t chain = cell.reserve(4);
  cell.add_entry(kLandblockInfo, chain, kSize);
  // The file length is chain + 4 + kSize, so every claimed byte exists in the file, and the bytes
  // never written read as zeros.
  cell.write(dir / "cell.dat", std::uint64_t{chain} + 4 + kSize);
}

void write_surface_declaring_four_gib(const fs::path& dir) {
  write_small_cell(dir);
  CraftedDat portal(1024);
  portal.add_file(kGfxObj, gfx_obj_listing({0x08000001, 0x08000002}));
  portal.add_file(0x08000001, solid_surface(0xFF336699));
  // 256 << 20 is 268,435,456 bytes (256 MiB), the compressed length the entry claims.
  constexpr std::uint32_t kStored = 256 << 20;
  // Eight bytes: the first block's link, then the four bytes that put_u32 fills with the declared
  // size.
  const std::uint32_t chain = portal.reserve(8);
  portal.put_u32(chain + 4, 0xFFFFFFFF);  // the declared size; the rest reads as zeros
  portal.add_entry(0x08000002, chain, kStored, true);
  portal.write(dir / "portal.dat", std::uint64_t{chain} + 4 + kStored);
}

// The ids run without gaps, from 0x08000000 to 0x08000000 + kSharedSurfaces - 1.
std::vector<std::uint32_t> shared_surface_ids() {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < kSharedSurfaces; ++i) ids.push_back(0x08000000 + i);
  return ids;
}

void write_surfaces_sharing_one_chain(const fs::path& dir) {
  write_small_cell(dir);
  CraftedDat portal(1024);
  portal.add_file(kGfxObj, gfx_obj_listing(shared_surface_ids()));
  const Bytes stream = zeros_stream(kSharedOutput);
  // The stream is stored once, and each entry below points at this same chain with the same size,
  // so one chain is expanded once per surface.
  const std::uint32_t chain = portal.add_chain(stream);
  for (const std::uint32_t id : shared_surface_ids()) {
    portal.add_entry(id, chain, static_cast<std::uint32_t>(stream.size()), true);
  }
  portal.write(dir / "portal.dat");
}

void write_looping_four_byte_blocks(const fs::path& dir) {
  write_small_cell(dir);
  CraftedDat portal(4);
  portal.add_file(kGfxObj, gfx_obj_listing({0x08000001, 0x08000002, 0x08000003, 0x08000100}));
  portal.add_file(0x08000100, solid_surface(0xFF102030));
  // Two adjacent blocks, each linking to the other, so following the links never reaches a zero
  // link. The three entries then claim 64 bytes from that loop.
  const std::uint32_t loop = portal.reserve(8);
  portal.put_u32(loop, loop + 4);
  portal.put_u32(loop + 4, loop);
  for (const std::uint32_t id : {0x08000001u, 0x08000002u, 0x08000003u}) portal.add_entry(id, loop, 64);
  // 1 << 30 makes the file 1 GiB long.
  portal.write(dir / "portal.dat", std::uint64_t{1} << 30);
}

void write_landblocks_all_reaching_broken_surfaces(const fs::path& dir) {
  DatPair pair;
  std::vector<std::uint32_t> surfaces;
  for (std::uint32_t n = 0; n < kBrokenSurfaces; ++n) {
    surfaces.push_back(0x08100000 + n);
    // Each broken surface is the same two bytes.
    pair.portal_raw(0x08100000 + n, {0x02, 0x00});
  }
  pair.portal_raw(kGfxObj, gfx_obj_listing(surfaces));
  dat::landblock::LandblockInfo info;
  info.objects.push_back({.id = kGfxObj, .frame = {}});
  const Bytes info_bytes = packed(info);
  // Keys 0 to 4095 each get a LandblockInfo that places the one GfxObj, so 4096 × 16,500 =
  // 67,584,000 landblock and surface pairs are reachable.
  for (std::uint32_t key = 0; key < kLandblocksReachingThem; ++key) {
    pair.cell_raw(dat::ids::landblock_info_id(static_cast<std::uint16_t>(key)), info_bytes);
  }
  pair.write(dir / "portal.dat", dir / "cell.dat");
}

}  // namespace quillfen::testing
