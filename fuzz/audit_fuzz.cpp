// The whole audit on an arbitrary portal and cell DAT pair: discovery, the decode pass,
// the JSON document and the contact sheet, all in memory. The document must always be
// valid JSON with one entry per decoded surface, and the sheet must always stream whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <nlohmann/json.hpp>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/dat/database.hpp"
#include "support/keyed_world.hpp"
#include "support/memory_file.hpp"
#include "surface-classify-audit/tile_collector.hpp"

namespace {

// Small tiles keep each run cheap; the sheet's size rules are the same for any tile.
constexpr std::uint32_t kTile = 8;
constexpr std::uint32_t kColumns = 5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillfen;
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;

  // Bytes 0-1: the landblock key; then the two DATs (open_landblock_world).
  auto world = fuzz::open_landblock_world(std::span(data, size), portal_file, cell_file);
  if (!world) return 0;

  classify_audit::TileCollector tiles(kTile, kColumns);
  audit::LandblockAuditOptions options;
  options.on_image = [&tiles](const audit::SurfaceAudit&, const audit::SurfaceImage& surface) {
    tiles.add(surface.image);
  };
  const audit::LandblockAudit result = audit::audit_landblock(world->portal, world->cell, world->key, options);
  const std::size_t decoded = result.surfaces.size();
  const auto doc = audit::build_audit_doc(result, "portal \"dat\"", "cell\\dat");
  const std::string text = audit::serialize_audit_doc(doc);
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || parsed["surfaces"].size() != decoded || parsed["total_surfaces"] != decoded) {
    std::abort();
  }
  // The sheet streams every one of its bytes, whatever the images were.
  const auto layout = tiles.layout();
  if (!layout || layout->width != kTile * kColumns) std::abort();
  std::size_t streamed = 0;
  const auto drawn =
      classify_audit::stream_sheet_pixels(*layout, tiles.pictures(), [&streamed](std::span<const std::uint8_t> piece) {
        streamed += piece.size();
        return std::expected<void, tool::RunError>{};
      });
  if (!drawn || streamed != layout->sheet_bytes()) std::abort();
  return 0;
}
