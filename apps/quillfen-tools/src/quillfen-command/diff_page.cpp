// The diff's page as the list of its files: the assets, the change map, the atlases
// and the data script.
#include "quillfen-command/diff_page.hpp"

#include <fmt/format.h>

#include "quillfen-command/diff_page_assets.hpp"
#include "tool-support/map_grid.hpp"
#include "tool-support/page_writer.hpp"

namespace quillfen::cmd {

// Both sides are replaced together, so thumbnails from an earlier reset are dropped and each store
// is made for exactly `surfaces` entries.
void DiffThumbnails::reset(std::size_t surfaces) {
  old_ = std::make_unique<tool::ThumbnailStore>(surfaces);
  new_ = std::make_unique<tool::ThumbnailStore>(surfaces);
}

audit::OnDiffImage DiffThumbnails::sampler() {
  // The lambda captures this, so the DiffThumbnails must outlive every call the library makes to
  // it. Each image goes to the store of its side under its surface index.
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
  // The switch covers every class; this fallback returns the same value as Unchanged.
  return {96, 100, 112};
}

tool::RgbImage change_map(const audit::WorldDiff& diff) {
  // The map starts as the background. Then each landblock in the diff colours the one pixel at
  // map_x and map_y of its key.
  tool::RgbImage map = tool::RgbImage::filled(tool::kMapCells, tool::kMapCells, kChangeMapBackground);
  for (const audit::LandblockDiff& landblock : diff.landblocks) {
    map.fill_square(tool::map_x(landblock.key), tool::map_y(landblock.key), 1, change_colour(landblock.change));
  }
  return map;
}

ThumbnailPlan plan_thumbnails(const audit::WorldDiff& diff, DiffThumbnails& thumbnails) {
  ThumbnailPlan plan;
  // Every surface starts with -1 on both sides. Unchanged surfaces, and sides with no sampled
  // thumbnail, keep it.
  plan.numbers.assign(diff.surfaces.size(), {-1, -1});
  for (std::size_t i = 0; i < diff.surfaces.size(); ++i) {
    if (diff.surfaces[i].change == audit::SurfaceClass::Unchanged) continue;
    for (const audit::DiffSide side : {audit::DiffSide::Old, audit::DiffSide::New}) {
      const tool::Thumbnail* thumbnail = thumbnails.side(side).find(i);
      if (thumbnail == nullptr) continue;
      // Numbers follow push order. For example, if surface 0 has both thumbnails and surface 2
      // only a new one, they get 0, 1 and 2, and numbers[2] is {-1, 2}.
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
  ThumbnailPlan plan = plan_thumbnails(diff, thumbnails);
  tool::PageWriter page(out_dir / kDiffPageDir,
                        {tool::DatPaths{paths.old_world.portal_dat, paths.old_world.cell_dat},
                         tool::DatPaths{paths.new_world.portal_dat, paths.new_world.cell_dat}});
  page.add_assets(diff_page_assets());
  page.add_png(kChangeMap, [&] { return change_map(diff); });
  page.add_atlases(plan.thumbnails, [&](std::size_t n) {
    // owners[n] names the store and surface of thumbnail n, so each thumbnail is released from the
    // right side once its atlas is written.
    thumbnails.side(plan.owners[n].first).release(plan.owners[n].second);
  });
  page.add_streamed_data_script(kDiffDataScript, [&](const audit::TextSink& sink) {
    return write_diff_data_script(diff, paths, plan, sink);
  });
  return page.write();
}

}  // namespace quillfen::cmd
