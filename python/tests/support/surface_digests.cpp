// Decodes every Surface of a portal DAT with the audit library and prints, per surface,
// "0xID WIDTH HEIGHT DIGEST" or "0xID error REASON": what the Python tests compare
// quillfen.decode_surface's arrays with. The digest weighs each byte by its position, so
// any byte that differs, or sits elsewhere, changes it:
//   sum over i of (byte[i] + 1) * (i * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019), mod 2^64.
//   surface_digests PORTAL_DAT
#include <cstdint>
#include <cstdio>
#include <span>

#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/ids.hpp"

namespace {

std::uint64_t digest(std::span<const std::uint8_t> bytes) {
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < bytes.size(); ++i) {
    sum += (std::uint64_t{bytes[i]} + 1) * (i * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  namespace dat = quillfen::dat;
  namespace audit = quillfen::audit;
  if (argc != 2) {
    std::fputs("usage: surface_digests PORTAL_DAT\n", stderr);
    return 2;
  }
  const auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) {
    std::fprintf(stderr, "surface_digests: %s\n", portal.error().message().c_str());
    return 1;
  }
  const std::uint32_t first = dat::ids::first_id(dat::ids::RecordType::Surface);
  for (const dat::DatFileEntry& entry : portal->files().range(first, first | 0x00FFFFFFu)) {
    // Each surface with a budget of its own, as quillfen.decode_surface decodes it.
    audit::PixelBudget budget;
    const auto surface = audit::decode_surface(entry.id, *portal, budget);
    if (surface) {
      std::printf("0x%08X %u %u %llu\n", entry.id, surface->image.width, surface->image.height,
                  static_cast<unsigned long long>(digest(surface->image.pixels)));
    } else {
      std::printf("0x%08X error %s\n", entry.id, surface.error().reason.c_str());
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
