// The report's files are independent, so they are built and written as parallel tasks;
// as with the other outputs, the error reported is the first in a fixed order, whatever
// the timing.
#include "world-audit/report/report_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "tool-support/output_guard.hpp"
#include "tool-support/parallel_jobs.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/thumbnail_atlas.hpp"
#include "tool-support/write_output.hpp"
#include "world-audit/report/report_assets.hpp"
#include "world-audit/report/report_check_data.hpp"
#include "world-audit/report/report_costs_data.hpp"
#include "world-audit/report/report_data.hpp"
#include "world-audit/report/report_viewer_assets.hpp"
#include "world-audit/report/surface_images.hpp"
#include "world-audit/world_maps.hpp"
#include "world-audit/world_outputs.hpp"

namespace quillfen::world {
namespace {

using Result = std::expected<void, tool::RunError>;

// The DATs are never written, whatever the output directory.
Result refuse_dat(const std::filesystem::path& path, const AuditedPaths& paths) {
  return tool::refuse_dat_as_output({paths.portal_dat, paths.cell_dat}, path);
}

Result write_png(const std::filesystem::path& path, const MapImage& image,
                 tool::PngEffort effort = tool::PngEffort::Default) {
  return tool::write_png(path, image.width, image.height, tool::PngChannels::Rgb, image.rgb, effort);
}

}  // namespace

Result write_report(const std::filesystem::path& out_dir, const ReportInputs& inputs) {
  const std::filesystem::path dir = out_dir / kReportDir;
  const std::filesystem::path thumbs_dir = dir / "thumbs";
  if (auto created = tool::make_directory(thumbs_dir); !created) return created;

  std::vector<const tool::Thumbnail*> thumbnails;
  std::vector<std::size_t> thumbnail_surfaces;
  for (std::size_t i = 0; i < inputs.world.surfaces.size(); ++i) {
    if (!inputs.world.surfaces[i].audit) continue;
    thumbnails.push_back(inputs.thumbnails.find(i));
    thumbnail_surfaces.push_back(i);
  }
  const std::size_t atlases = tool::atlas_count(thumbnails.size());

  // Every file with what writes it; checked against the DATs before anything is written.
  struct Output {
    std::filesystem::path path;
    std::function<Result(const std::filesystem::path&)> write;
  };
  std::vector<Output> files;
  std::vector<EmbeddedFile> assets(report_assets().begin(), report_assets().end());
  assets.insert(assets.end(), report_viewer_assets().begin(), report_viewer_assets().end());
  for (const EmbeddedFile& asset : assets) {
    files.push_back({dir / asset.path, [&asset](const std::filesystem::path& path) -> Result {
                       if (auto created = tool::make_directory(path.parent_path()); !created) return created;
                       return tool::write_output(path, asset.bytes);
                     }});
  }
  files.push_back({dir / kMaterialMap,
                   [&](const std::filesystem::path& path) { return write_png(path, material_map(inputs.summary, 1)); }});
  files.push_back({dir / kColourMap,
                   [&](const std::filesystem::path& path) { return write_png(path, colour_map(inputs.summary, 1)); }});
  for (std::size_t atlas = 0; atlas < atlases; ++atlas) {
    files.push_back({dir / tool::atlas_path(atlas), [&, atlas](const std::filesystem::path& path) {
                       // The atlases are most of the report's bytes and of its writing time.
                       const MapImage image = tool::draw_atlas(thumbnails, atlas);
                       const std::size_t end = std::min(thumbnails.size(), (atlas + 1) * tool::kThumbnailsPerAtlas);
                       for (std::size_t n = atlas * tool::kThumbnailsPerAtlas; n < end; ++n) {
                         thumbnails[n] = nullptr;
                         inputs.thumbnails.release(thumbnail_surfaces[n]);
                       }
                       return write_png(path, image, tool::PngEffort::Fast);
                     }});
  }
  const std::filesystem::path data_path = dir / kReportDataScript;
  const std::filesystem::path uses_path = dir / kReportUsesScript;
  const std::filesystem::path check_path = dir / kReportCheckScript;
  const std::filesystem::path scene_index_path = dir / kSceneIndexScript;
  for (const Output& file : files) {
    if (auto refused = refuse_dat(file.path, inputs.paths); !refused) return refused;
  }
  const std::filesystem::path costs_path = dir / kReportCostsScript;
  for (const auto& path : {data_path, uses_path, check_path, scene_index_path, costs_path}) {
    if (auto refused = refuse_dat(path, inputs.paths); !refused) return refused;
  }

  if (auto written = tool::run_indexed_jobs(files.size(), [&files](std::size_t i) { return files[i].write(files[i].path); });
      !written) {
    return written;
  }
  // Atlases beyond this run's count, from an earlier run of a larger world.
  const tool::DatPaths dats{inputs.paths.portal_dat, inputs.paths.cell_dat};
  tool::remove_stale_atlases(thumbs_dir, atlases, std::span(&dats, 1));
  remove_stale_images(dir, inputs.world, inputs.images, dats);

  // Without --scenes the index is empty, so that the page says how to write a scene.
  if (auto made = tool::make_directory(scene_index_path.parent_path()); !made) return made;
  const std::vector<SceneIndexEntry> scenes(inputs.scenes.begin(), inputs.scenes.end());
  const std::array<tool::Job, 5> data_jobs{
      [&] {
        return tool::write_output(data_path,
                                  report_data_script(inputs.world, inputs.summary, inputs.paths, inputs.version,
                                                     inputs.images));
      },
      [&] { return tool::write_output(uses_path, report_uses_script(inputs.world)); },
      [&] {
        return tool::write_output(check_path, report_check_script(inputs.world, inputs.check, inputs.unreached, inputs.surface_textures));
      },
      [&] { return tool::write_output(scene_index_path, scene_index_script(scenes)); },
      [&] { return tool::write_output(costs_path, report_costs_script(inputs.world, inputs.costs, inputs.paths)); },
  };
  return tool::run_jobs(data_jobs);
}

}  // namespace quillfen::world
