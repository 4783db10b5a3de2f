// The report's full-size surfaces (--images): every decoded surface as a PNG in the
// report's images/ folder, written on the worker that decoded it while its image is
// alive, so that no image is kept for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "tool-support/output_guard.hpp"
#include "world-audit/audit_names.hpp"

namespace quillfen::world {

// The folder inside the report's folder. Each surface's file is named by its id as the
// documents write it: images/0x08000123.png. The page derives the name the same way.
inline constexpr std::string_view kImagesDir = "images";

// "images/0x08000123.png" for surface 0x08000123, relative to the report's folder.
std::string surface_image_path(std::uint32_t surface_id);

// The surface an image file name stands for ("0x08000123.png": "0x", eight upper-case
// hexadecimal digits, ".png"), or none for any other name.
std::optional<std::uint32_t> surface_image_id(std::string_view file_name);

// Writes the images of one run. One slot per surface index holds the outcome of its last
// write; as with the thumbnails, a worker touches only the slot of the surface it decoded
// and a surface is never decoded on two threads at once, so no lock is needed.
class SurfaceImageWriter {
 public:
  // `report_dir` is DIR/report; its images/ folder must exist before the first write.
  SurfaceImageWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces);

  // Writes the surface's PNG (the pixels as decoded, with its provenance) whole or not at
  // all; a path that is one of the DATs is refused. Failures are kept for result().
  void write(std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface);

  // The hook for WorldAuditOptions::on_image; the writer must outlive the decode pass.
  OnImage writer();

  // The first failure, in id order, among the surfaces that decoded in `world`: a
  // surface that the pixel budget's replay refused after its image was written does not
  // count, as its file is removed as stale.
  std::expected<void, RunError> result(const WorldAudit& world) const;

 private:
  std::filesystem::path report_dir_;
  tool::DatPaths dats_;
  std::vector<std::optional<RunError>> failures_;
};

// Removes from report_dir/images/ every image file that is not of a surface `world`
// decoded, or every image file when `keep_decoded` is false (a run without --images), so
// that the folder never shows surfaces of an earlier run. Other files and the DATs stay.
void remove_stale_images(const std::filesystem::path& report_dir, const WorldAudit& world, bool keep_decoded,
                         const tool::DatPaths& dats);

}  // namespace quillfen::world
