// The pass of `quillfen export`: every chosen surface and texture read, decoded and
// written as a PNG, on all the arena's threads.
//
// The DAT is read, and the pixel budget taken, in one fixed order (the surfaces ascending,
// then the textures) on one stage of a pipeline, while conversion, measuring, encoding and
// writing run in parallel on the next: what the budgets refuse never depends on timing,
// and at most `tokens` items (their texture data, image and PNG) are alive at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen-command/export_selection.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

// Where the images go, under the output directory.
inline constexpr std::string_view kSurfacesDir = "surfaces";
inline constexpr std::string_view kTexturesDir = "textures";

// "surfaces/0x08000123.png" or "textures/0x06000123.png".
std::string image_file(std::string_view folder, std::uint32_t id);

// One surface or texture after the pass.
struct ExportedImage {
  std::uint32_t id = 0;
  bool decoded = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<audit::SurfaceAudit> audit;  // a surface that decoded
  std::optional<std::uint32_t> surface_texture_id;
  std::optional<std::uint32_t> texture_id;
  std::optional<std::uint32_t> palette_id;
  bool written = false;  // its PNG is in place
  std::string reason;    // why it did not decode, or why a decoded image has no PNG
};

struct ExportResult {
  std::vector<ExportedImage> surfaces;  // in the order of the plan's
  std::vector<ExportedImage> textures;
};

struct ExportPlan {
  std::filesystem::path out_dir;
  std::vector<ExportItem> surfaces;  // ascending
  std::vector<ExportItem> textures;  // ascending
  tool::PngEffort effort = tool::PngEffort::Fast;
  std::size_t tokens = 4;  // items in flight at once
};

// Items finished, for a progress display on another thread.
struct ExportCounters {
  std::atomic<std::size_t> total{0};
  std::atomic<std::size_t> done{0};
};

// Runs the pass in the calling task arena. An item that cannot be decoded is a result
// with its reason; a PNG that cannot be written is the run's error (the first in the
// plan's order, whatever the timing), after every item was tried.
std::expected<ExportResult, tool::RunError> export_images(const dat::DatDatabase& portal, const ExportPlan& plan,
                                                          audit::PixelBudget& budget,
                                                          const tool::DatOutputGuard& guard, ExportCounters& counters);

}  // namespace quillfen::cmd
