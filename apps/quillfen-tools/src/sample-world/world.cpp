// The world's writing order: the portal DAT (surfaces, the hand-built models, the filler)
// and then the cell DAT, landblock by landblock in grid order. Only the hand-built town
// and neighbours are held in memory; the filler is streamed.
#include "sample-world/world.hpp"

#include <fmt/format.h>

#include <system_error>

#include "sample-world/dat_sink.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/neighbours.hpp"
#include "sample-world/patch.hpp"
#include "sample-world/surfaces.hpp"
#include "sample-world/terrain.hpp"
#include "sample-world/town.hpp"

namespace quillfen::sample {
namespace {

// Writes the whole sample world. generate_world settles the scale design, builds the town and
// neighbours, applies the patch to the town, and then writes the portal DAT followed by the cell
// DAT. write_portal writes every catalogued surface with its patch edit, then the hand-built
// models and the filler objects, and finishes the sink. write_cells walks the landblock grid
// centred on the town. It writes the hand-built plan where one exists and filler elsewhere, adds
// each landblock's terrain record, and counts the landblocks. Each step reads the options' patch
// flag, so with the flag off nothing is edited.
Status write_portal(const WorldOptions& options, const ScaleDesign& design, const Town& town,
                    const Neighbours& neighbours, DatSink& portal) {
  for (const auto list : {town_surfaces(), neighbour_surfaces()}) {
    for (const SurfaceDesign& surface : list) {
      // The carpet's surface is skipped along with all its records; patch_town has already pointed
      // the carpet model at the wall hanging.
      if (options.patch && surface.number == removed_surface()) continue;
      const TextureEdit edit = options.patch ? town_texture_edit(surface.number) : TextureEdit::None;
      QF_TRY_VOID(write_surface(surface, options.seed, portal, edit));
    }
  }
  QF_TRY_VOID(town.models.write(portal));
  QF_TRY_VOID(neighbours.models.write(portal));
  QF_TRY_VOID(write_filler_portal(design.filler, options.seed, portal, options.patch));
  return portal.finish();
}

// The hand-built plan of landblock `key`, if it has one.
const LandblockPlan* special_plan(std::uint16_t key, const Town& town, const Neighbours& neighbours) {
  // Checks the town first, then each neighbour plan in order. A nullptr sends the landblock to the
  // filler writer.
  if (key == town.plan.key) return &town.plan;
  for (const LandblockPlan& plan : neighbours.plans) {
    if (plan.key == key) return &plan;
  }
  return nullptr;
}

std::expected<std::uint64_t, std::string> write_cells(const WorldOptions& options, const ScaleDesign& design,
                                                      const Town& town, const Neighbours& neighbours, DatSink& cell) {
  // The grid is centred on the town; a grid of 3 or more holds the neighbours too.
  const std::int32_t first = -static_cast<std::int32_t>(design.grid / 2);
  std::uint64_t landblocks = 0;
  const std::int32_t cx = ids::kTown >> 8;
  const std::int32_t cy = ids::kTown & 0xFF;
  // Plain values: GCC 12 takes the optional's member for uninitialised in the loop.
  const std::optional<LandblockMove> planned = options.patch ? moved_landblock(design) : std::nullopt;
  const bool moving = planned.has_value();
  // `move` is read only when `moving` is true; otherwise value_or fills it with zeros.
  const LandblockMove move = planned.value_or(LandblockMove{});
  for (std::int32_t dx = first; dx < first + static_cast<std::int32_t>(design.grid); ++dx) {
    for (std::int32_t dy = first; dy < first + static_cast<std::int32_t>(design.grid); ++dy) {
      const std::int32_t x = cx + dx;
      const std::int32_t y = cy + dy;
      // Landblocks off the 0..255 map are skipped, so a grid near the edge writes fewer than grid²
      // landblocks.
      if (x < 0 || x > 0xFF || y < 0 || y > 0xFF) continue;
      const std::uint16_t key = ids::landblock_key(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      // The landblock being moved is left out here and written at move.to after the loop.
      if (moving && key == move.from) continue;
      if (const LandblockPlan* plan = special_plan(key, town, neighbours)) {
        // The hand-built landblocks' records are the largest; they are stored compressed.
        QF_TRY_VOID(write_landblock(*plan, cell, true));
      } else {
        QF_TRY_VOID(write_filler_landblock(key, design.filler, options.seed, cell));
      }
      QF_TRY_VOID(cell.add(ids::terrain(key), terrain_record(key, options.seed, true)));
      ++landblocks;
    }
  }
  if (moving) {
    // Passing move.from makes the filler writer produce the skipped landblock's records under the
    // new key.
    QF_TRY_VOID(write_filler_landblock(move.to, design.filler, options.seed, cell, move.from));
    QF_TRY_VOID(cell.add(ids::terrain(move.to), terrain_record(move.to, options.seed, true)));
    ++landblocks;
  }
  QF_TRY_VOID(cell.finish());
  return landblocks;
}

DatSummary summarise(const DatSink& sink) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(sink.path(), ec);
  // A failure to read the file size reports 0 instead of failing the summary.
  return {sink.path(), sink.file_count(), sink.compressed_files(), sink.content_bytes(), ec ? 0 : size};
}

}  // namespace

std::expected<WorldScale, std::string> parse_scale(std::string_view text) {
  // Only the exact lowercase words small and full are accepted.
  if (text == "small") return WorldScale::Small;
  if (text == "full") return WorldScale::Full;
  return std::unexpected(fmt::format("unknown scale '{}': expected small or full", text));
}

ScaleDesign scale_design(WorldScale scale) {
  switch (scale) {
    case WorldScale::Small:
      return {.grid = 11, .filler = {.surfaces = 160, .gfx_objs = 120, .setups = 60, .cells_per_landblock = 36}};
    case WorldScale::Full:
      return {.grid = 150, .filler = {.surfaces = 12000, .gfx_objs = 16000, .setups = 8000, .cells_per_landblock = 40}};
  }
  // Reached only for a value outside the enum, which yields a default design.
  return {};
}

std::expected<WorldSummary, std::string> generate_world(const WorldOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(options.out_dir, ec);
  if (ec) return std::unexpected(fmt::format("create directory {}: {}", options.out_dir.string(), ec.message()));

  // A design given in the options overrides the one the scale would give.
  const ScaleDesign design = options.design.value_or(scale_design(options.scale));
  // The check runs before either DAT is created, so a grid that cannot be patched fails without
  // writing any records.
  if (options.patch && !moved_landblock(design)) {
    return std::unexpected(fmt::format("a grid of {} landblocks leaves no room for the patch's moved landblock", design.grid));
  }
  Town town = build_town(options.seed);
  const Neighbours neighbours = build_neighbours(town, options.seed);
  // The neighbours are built from the unpatched town, so the patch's model and placement edits
  // reach only what write_portal and write_cells write.
  if (options.patch) patch_town(town);

  // The portal DAT is finished inside write_portal before the cell sink is created, so the two
  // files are written one after the other.
  QF_TRY_ASSIGN(DatSink portal, DatSink::create(options.out_dir / "client_portal.dat", kPortalBlockSize));
  QF_TRY_VOID(write_portal(options, design, town, neighbours, portal));
  QF_TRY_ASSIGN(DatSink cell, DatSink::create(options.out_dir / "client_cell_1.dat", kCellBlockSize));
  QF_TRY_ASSIGN(const std::uint64_t landblocks, write_cells(options, design, town, neighbours, cell));
  return WorldSummary{summarise(portal), summarise(cell), landblocks};
}

}  // namespace quillfen::sample
