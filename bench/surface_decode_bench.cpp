// decode_surface of one 1024 x 1024 DXT1 surface from a portal DAT, the call that
// quillfen.decode_surface wraps: the baseline of bench/python_bench.py, which times the
// Python call on the same file in the same run. The DAT is written once into the bench
// data directory (surface-dxt1-1024.dat); the texture is stored uncompressed, so the time
// is the read, the DXT decode and nothing else.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/pack.hpp"
#include "quillfen/dat/write/dat_writer.hpp"
#include "quillfen/dat/write/texture_encode.hpp"
#include "support/bench_dats.hpp"

namespace quillfen::bench {
namespace {

namespace ft = dat::file_type;

constexpr std::uint32_t kSide = 1024;
constexpr std::uint32_t kSurfaceId = 0x08000001;
constexpr std::uint32_t kSurfaceTextureId = 0x05000001;
constexpr std::uint32_t kTextureId = 0x06000001;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "surface_decode_bench: %s\n", what.c_str());
  std::exit(1);
}

// Smooth gradients with a fine pattern on top, so that the blocks' colours all differ.
dat::RgbaImage picture() {
  dat::RgbaImage image{kSide, kSide, std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 4)};
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::uint8_t* pixel = &image.pixels[(std::size_t{y} * kSide + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(x / 4);
      pixel[1] = static_cast<std::uint8_t>(y / 4);
      pixel[2] = static_cast<std::uint8_t>((x ^ y) * 7);
      pixel[3] = 255;
    }
  }
  return image;
}

std::filesystem::path surface_dat() {
  const std::filesystem::path path = bench_data_dir() / "surface-dxt1-1024.dat";
  if (std::filesystem::exists(path)) return path;
  const auto encoded = dat::write::encode_texture(picture(), ft::TextureFormat::Dxt1);
  if (!encoded) fail(encoded.error().message);
  ft::SurfaceTexture surface_texture;
  surface_texture.id = kSurfaceTextureId;
  surface_texture.textures = {kTextureId};
  ft::Surface surface;
  surface.surface_type = dat::surface_flags::kTextured;
  surface.texture_refs = ft::TextureRefs{.orig_texture_id = kSurfaceTextureId, .orig_palette_id = 0};
  const std::filesystem::path partial = path.string() + ".partial";
  auto writer = dat::write::DatWriter::create(partial);
  if (!writer) fail(writer.error().message());
  const auto add = [&](std::uint32_t id, const auto& record) {
    const auto bytes = dat::pack_record(record);
    if (!bytes) fail(bytes.error().message);
    if (const auto added = writer->add_file(id, *bytes, {.compress = false}); !added) fail(added.error().message());
  };
  add(kSurfaceId, surface);
  add(kSurfaceTextureId, surface_texture);
  add(kTextureId, dat::write::texture_record(*encoded, kTextureId, 0));
  if (const auto finished = writer->finish(); !finished) fail(finished.error().message());
  std::filesystem::rename(partial, path);
  return path;
}

void BM_DecodeSurfaceDxt1(benchmark::State& state) {
  const auto portal = open_for_repeated_reads(surface_dat());
  if (!portal) fail(portal.error().message());
  for (auto _ : state) {
    audit::PixelBudget budget;
    auto surface = audit::decode_surface(kSurfaceId, *portal, budget);
    if (!surface || surface->image.width != kSide) fail("the surface does not decode");
    benchmark::DoNotOptimize(surface->image.pixels.data());
  }
  state.SetLabel(surface_dat().string());
}
BENCHMARK(BM_DecodeSurfaceDxt1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace quillfen::bench

BENCHMARK_MAIN();
