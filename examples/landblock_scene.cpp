// Reads one landblock's scene with the audit library and prints what it places: its
// placements, the triangles they draw, the square metres per surface, and what was left
// out or mended.
//   landblock_scene PORTAL_DAT CELL_DAT KEY      (KEY e.g. 0xA9B4)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/database.hpp"

namespace audit = quillfen::audit;
namespace dat = quillfen::dat;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: landblock_scene PORTAL_DAT CELL_DAT KEY\n");
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long parsed = std::strtoul(argv[3], &end, 16);
  if (errno != 0 || end == argv[3] || *end != '\0' || parsed > 0xFFFFul) {
    std::fprintf(stderr, "landblock_scene: %s is not a 16-bit landblock key\n", argv[3]);
    return 2;
  }
  const auto key = static_cast<std::uint16_t>(parsed);

  auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) {
    std::fprintf(stderr, "landblock_scene: %s: %s\n", argv[1], portal.error().message().c_str());
    return 1;
  }
  auto cell = dat::DatDatabase::open(argv[2]);
  if (!cell) {
    std::fprintf(stderr, "landblock_scene: %s: %s\n", argv[2], cell.error().message().c_str());
    return 1;
  }

  // [landblock-scene]
  const audit::LandblockScene scene = audit::landblock_scene(*portal, *cell, key);
  const audit::SceneCounts drawn = audit::drawn_counts(scene);
  std::printf("%s: %zu placements, %zu meshes, %llu triangles drawn\n", audit::scene_node_name(key).c_str(),
              scene.placements.size(), scene.meshes.size(), static_cast<unsigned long long>(drawn.triangles));
  // Each drawn mesh with the transform that carries it into landblock space.
  std::map<std::uint32_t, double> area;
  for (const audit::PlacedMesh& placed : audit::placed_meshes(scene)) {
    for (const auto& [surface, square_metres] : audit::mesh_area_by_surface(*placed.mesh, placed.scale)) {
      area[surface] += square_metres;
    }
  }
  for (const audit::SceneWarning& warning : scene.warnings) {
    std::fprintf(stderr, "0x%08X: %s\n", warning.record_id, warning.message.c_str());
  }
  // [landblock-scene]

  for (const auto& [surface, square_metres] : area) std::printf("0x%08X %.2f m2\n", surface, square_metres);
  return 0;
}
