// The decoded pixels of every surface of a portal DAT, one raw file each
// (OUT_DIR/0x08000100.rgba: rows top to bottom, four bytes a pixel, red first), decoded
// by the audit library itself: what the browser tests compare the report's full-size
// images with, so that the comparison never trusts the PNGs it checks.
//   surface_pixels PORTAL_DAT OUT_DIR
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/ids.hpp"

int main(int argc, char** argv) {
  using namespace quillfen;
  if (argc != 3) {
    std::fputs("usage: surface_pixels PORTAL_DAT OUT_DIR\n", stderr);
    return 2;
  }
  auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  const std::uint32_t first = dat::ids::first_id(dat::ids::RecordType::Surface);
  std::size_t written = 0;
  for (const dat::DatFileEntry& entry : portal->files().range(first, first | 0x00FFFFFFu)) {
    audit::PixelBudget budget;
    const auto surface = audit::decode_surface(entry.id, *portal, budget);
    if (!surface) continue;
    std::ofstream file(out / fmt::format("0x{:08X}.rgba", entry.id), std::ios::binary);
    file.write(reinterpret_cast<const char*>(surface->image.pixels.data()),
               static_cast<std::streamsize>(surface->image.pixels.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write the pixels of 0x%08X\n", entry.id);
      return 1;
    }
    ++written;
  }
  std::printf("%zu surfaces\n", written);
  return 0;
}
