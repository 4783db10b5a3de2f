/*
 * Names each surface's full-size PNG by its id, reads such a name back, writes the PNGs into
 * per-surface slots as surfaces decode, and removes files an earlier run left.
 * SurfaceImageWriter::write may run on any worker. result() reads the slots after the decode pass
 * and counts only surfaces the audit kept as decoded. remove_stale_images uses surface_image_id to
 * tell the writer's own files from anything else in images/.
 */
#include "world-audit/report/surface_images.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "tool-support/surface_png.hpp"
#include "tool-support/stale_files.hpp"

namespace quillfen::world {
namespace {

constexpr std::string_view kIdPrefix = "0x";
constexpr std::string_view kExtension = ".png";
// Together these fix a name's length at 2 + 8 + 4 = 14 characters, as in 0x08000123.png.
constexpr std::size_t kIdDigits = 8;

// The surfaces are browsed, not archived: on the full-scale world the fast encoding adds
// about 9 s of processor time where libspng's default adds 20 s, for files 8 % larger
// (docs/PERFORMANCE.md).
constexpr tool::PngEffort kImageEffort = tool::PngEffort::Fast;

// Only upper case is accepted, matching the {:08X} that surface_image_path writes, so a name such
// as 0x0800abcd.png is not taken for an image and stays.
bool is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string surface_image_path(std::uint32_t surface_id) {
  return fmt::format("{}/{}{:08X}{}", kImagesDir, kIdPrefix, surface_id, kExtension);
}

std::optional<std::uint32_t> surface_image_id(std::string_view file_name) {
  if (file_name.size() != kIdPrefix.size() + kIdDigits + kExtension.size() || !file_name.starts_with(kIdPrefix) ||
      !file_name.ends_with(kExtension)) {
    return std::nullopt;
  }
  const std::string_view digits = file_name.substr(kIdPrefix.size(), kIdDigits);
  if (!std::all_of(digits.begin(), digits.end(), is_upper_hex)) return std::nullopt;
  std::uint32_t id = 0;
  // Eight hex digits always fit in 32 bits and were all checked above, so this parse cannot fail
  // or overflow; 0x08000123.png gives 0x08000123.
  std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
  return id;
}

SurfaceImageWriter::SurfaceImageWriter(std::filesystem::path report_dir, tool::DatPaths dats, std::size_t surfaces)
    : report_dir_(std::move(report_dir)), dats_(std::move(dats)), failures_(surfaces) {}

void SurfaceImageWriter::write(std::size_t surface_index, const audit::SurfaceAudit& record,
                               const audit::SurfaceImage& surface) {
  // An index past the slots given at construction is dropped and leaves no record.
  if (surface_index >= failures_.size()) return;
  const std::filesystem::path path = report_dir_ / surface_image_path(record.id);
  const tool::SurfacePngInfo info{record.id, record.category, surface.surface_texture_id, surface.texture_id,
                                  surface.palette_id};
  auto written = tool::refuse_dat_as_output(dats_, path);
  if (written) written = tool::write_surface_png(path, surface.image, info, kImageEffort);
  // A success clears any earlier failure in the slot, so the slot holds only the latest write of
  // that surface.
  failures_[surface_index] = written ? std::nullopt : std::optional<RunError>(std::move(written).error());
}

OnImage SurfaceImageWriter::writer() {
  return [this](std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface) {
    write(surface_index, record, surface);
  };
}

std::expected<void, RunError> SurfaceImageWriter::result(const WorldAudit& world) const {
  // Walks both vectors by index and stops at the shorter; a slot whose surface has no audit is
  // skipped even if it holds a failure.
  for (std::size_t i = 0; i < world.surfaces.size() && i < failures_.size(); ++i) {
    if (world.surfaces[i].audit && failures_[i]) return std::unexpected(*failures_[i]);
  }
  return {};
}

void remove_stale_images(const std::filesystem::path& report_dir, const WorldAudit& world, bool keep_decoded,
                         const tool::DatPaths& dats) {
  const auto decoded = [&world](std::uint32_t id) {
    // lower_bound needs world.surfaces ascending by id.
    const auto at = std::lower_bound(world.surfaces.begin(), world.surfaces.end(), id,
                                     [](const AuditedSurface& surface, std::uint32_t value) { return surface.id < value; });
    return at != world.surfaces.end() && at->id == id && at->audit.has_value();
  };
  const std::filesystem::path dir = report_dir / kImagesDir;
  tool::remove_stale_files(
      dir,
      [&](const std::string& name) {
        const auto id = surface_image_id(name);
        // Names that are not image names are never stale, so other files in the folder stay.
        return id && !(keep_decoded && decoded(*id));
      },
      std::span(&dats, 1));
  // A folder that only held images of an earlier run goes with them; remove() leaves a
  // folder that still holds anything.
  std::error_code ignored;
  if (!keep_decoded) std::filesystem::remove(dir, ignored);
}

}  // namespace quillfen::world
