// The contact sheet kept tile by tile, with the sheet's own size rules.
#include "surface-classify-audit/tile_collector.hpp"

namespace quillfen::classify_audit {

TileCollector::TileCollector(std::uint32_t tile, std::uint32_t cols) : tile_(tile), cols_(cols) {}

void TileCollector::add(const RgbaImage& image) {
  // count_ grows on every add, even after the limit is passed, so layout() and write_ppm see the
  // true tile count and report the size error.
  ++count_;
  if (too_large_) return;
  // The rows only grow with count_, so once a count is rejected every later one is too. Freeing
  // pictures_ keeps nothing for a sheet that cannot be written.
  if (!plan_contact_sheet(count_, tile_, cols_)) {
    too_large_ = true;
    pictures_ = {};
    return;
  }
  pictures_.push_back(keep_for_tile(image, tile_));
}

std::expected<SheetLayout, RunError> TileCollector::layout() const { return plan_contact_sheet(count_, tile_, cols_); }

std::expected<void, RunError> TileCollector::write_ppm(const std::filesystem::path& path) const {
  const auto layout = this->layout();
  // A sheet that is too large fails here, before write_ppm creates the file.
  if (!layout) return std::unexpected(layout.error());
  return classify_audit::write_ppm(*layout, pictures_, path);
}

}  // namespace quillfen::classify_audit
