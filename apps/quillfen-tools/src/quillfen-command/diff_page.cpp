// The diff's page: its files are independent, so they are written as parallel jobs, the
// first error in a fixed order reported; the data script comes last, so it never names
// an atlas that is not there yet.
#include "quillfen-command/diff_page.hpp"

#include <fmt/format.h>

#include <array>
#include <functional>

#include "quillfen-command/diff_page_assets.hpp"
#include "tool-support/map_grid.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/parallel_jobs.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/thumbnail_atlas.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::cmd {
namespace {

using Result = std::expected<void, tool::RunError>;

Result write_png(const std::filesystem::path& path, const tool::RgbImage& image,
                 tool::PngEffort effort = tool::PngEffort::Default) {
  return tool::write_png(path, image.width, image.height, tool::PngChannels::Rgb, image.rgb, effort);
}

// None of the page's files may land on one of the DATs, whatever the output directory.
Result refuse_dats(const std::filesystem::path& path, const audit::DiffPaths& paths) {
  for (const audit::AuditedPaths* world : {&paths.old_world, &paths.new_world}) {
    if (auto refused = tool::refuse_dat_as_output({world->portal_dat, world->cell_dat}, path); !refused) {
      return refused;
    }
  }
  return {};
}

}  // namespace

void DiffThumbnails::reset(std::size_t surfaces) {
  old_ = std::make_unique<tool::ThumbnailStore>(surfaces);
  new_ = std::make_unique<tool::ThumbnailStore>(surfaces);
}

audit::OnDiffImage DiffThumbnails::sampler() {
  return [this](std::size_t surface_index, audit::DiffSide which, const audit::SurfaceImage& image) {
    side(which).sample(surface_index, image);
  };
}

tool::Rgb change_colour(audit::ChangeClass change) {
  switch (change) {
    case audit::ChangeClass::Added: return {46, 157, 79};
    case audit::ChangeClass::Removed: return {194, 54, 43};
    case audit::ChangeClass::Changed: return {230, 164, 32};
    case audit::ChangeClass::Unchanged: return {96, 100, 112};
  }
  return {96, 100, 112};
}

tool::RgbImage change_map(const audit::WorldDiff& diff) {
  tool::RgbImage map = tool::RgbImage::filled(tool::kMapCells, tool::kMapCells, kChangeMapBackground);
  for (const audit::LandblockDiff& landblock : diff.landblocks) {
    map.fill_square(tool::map_x(landblock.key), tool::map_y(landblock.key), 1, change_colour(landblock.change));
  }
  return map;
}

ThumbnailPlan plan_thumbnails(const audit::WorldDiff& diff, DiffThumbnails& thumbnails) {
  ThumbnailPlan plan;
  plan.numbers.assign(diff.surfaces.size(), {-1, -1});
  for (std::size_t i = 0; i < diff.surfaces.size(); ++i) {
    if (diff.surfaces[i].change == audit::SurfaceClass::Unchanged) continue;
    for (const audit::DiffSide side : {audit::DiffSide::Old, audit::DiffSide::New}) {
      const tool::Thumbnail* thumbnail = thumbnails.side(side).find(i);
      if (thumbnail == nullptr) continue;
      plan.numbers[i][side == audit::DiffSide::Old ? 0 : 1] = static_cast<std::int64_t>(plan.thumbnails.size());
      plan.thumbnails.push_back(thumbnail);
      plan.owners.emplace_back(side, i);
    }
  }
  return plan;
}

std::expected<void, tool::RunError> write_diff_page(const std::filesystem::path& out_dir,
                                                    const audit::WorldDiff& diff, const audit::DiffPaths& paths,
                                                    DiffThumbnails& thumbnails) {
  const std::filesystem::path dir = out_dir / kDiffPageDir;
  const std::filesystem::path thumbs_dir = dir / "thumbs";
  if (auto created = tool::make_directory(thumbs_dir); !created) return created;
  ThumbnailPlan plan = plan_thumbnails(diff, thumbnails);
  const std::size_t atlases = tool::atlas_count(plan.thumbnails.size());

  struct Output {
    std::filesystem::path path;
    std::function<Result(const std::filesystem::path&)> write;
  };
  std::vector<Output> files;
  for (const tool::EmbeddedFile& asset : diff_page_assets()) {
    files.push_back({dir / asset.path, [&asset](const std::filesystem::path& path) -> Result {
                       if (auto created = tool::make_directory(path.parent_path()); !created) return created;
                       return tool::write_output(path, asset.bytes);
                     }});
  }
  files.push_back({dir / kChangeMap, [&](const std::filesystem::path& path) { return write_png(path, change_map(diff)); }});
  for (std::size_t atlas = 0; atlas < atlases; ++atlas) {
    files.push_back({dir / tool::atlas_path(atlas), [&, atlas](const std::filesystem::path& path) {
                       const tool::RgbImage image = tool::draw_atlas(plan.thumbnails, atlas);
                       const std::size_t end =
                           std::min(plan.thumbnails.size(), (atlas + 1) * tool::kThumbnailsPerAtlas);
                       for (std::size_t n = atlas * tool::kThumbnailsPerAtlas; n < end; ++n) {
                         plan.thumbnails[n] = nullptr;
                         thumbnails.side(plan.owners[n].first).release(plan.owners[n].second);
                       }
                       return write_png(path, image, tool::PngEffort::Fast);
                     }});
  }
  const std::filesystem::path data_path = dir / kDiffDataScript;
  for (const Output& file : files) {
    if (auto refused = refuse_dats(file.path, paths); !refused) return refused;
  }
  if (auto refused = refuse_dats(data_path, paths); !refused) return refused;

  if (auto written = tool::run_indexed_jobs(files.size(), [&files](std::size_t i) { return files[i].write(files[i].path); });
      !written) {
    return written;
  }
  const std::array<tool::DatPaths, 2> worlds = {
      tool::DatPaths{paths.old_world.portal_dat, paths.old_world.cell_dat},
      tool::DatPaths{paths.new_world.portal_dat, paths.new_world.cell_dat}};
  tool::remove_stale_atlases(thumbs_dir, atlases, worlds);
  return tool::write_streamed_output(data_path, [&](const audit::TextSink& sink) {
    return write_diff_data_script(diff, paths, plan, sink);
  });
}

}  // namespace quillfen::cmd
