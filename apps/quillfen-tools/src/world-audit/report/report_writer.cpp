// The report as the list of its files: the page's assets, the two maps, the atlases,
// the surfaces' stale images and scene scripts, the data scripts and the scenes' index.
#include "world-audit/report/report_writer.hpp"

#include <vector>

#include "tool-support/page_writer.hpp"
#include "world-audit/report/report_assets.hpp"
#include "world-audit/report/report_check_data.hpp"
#include "world-audit/report/report_costs_data.hpp"
#include "world-audit/report/report_data.hpp"
#include "world-audit/report/report_viewer_assets.hpp"
#include "world-audit/report/surface_images.hpp"
#include "world-audit/world_maps.hpp"
#include "world-audit/world_outputs.hpp"

namespace quillfen::world {

std::expected<void, tool::RunError> write_report(const std::filesystem::path& out_dir, const ReportInputs& inputs) {
  std::vector<const tool::Thumbnail*> thumbnails;
  std::vector<std::size_t> thumbnail_surfaces;
  for (std::size_t i = 0; i < inputs.world.surfaces.size(); ++i) {
    if (!inputs.world.surfaces[i].audit) continue;
    thumbnails.push_back(inputs.thumbnails.find(i));
    thumbnail_surfaces.push_back(i);
  }
  const tool::DatPaths dats{inputs.paths.portal_dat, inputs.paths.cell_dat};
  // Without --scenes the index is empty, so that the page says how to write a scene.
  const std::vector<SceneIndexEntry> scenes = inputs.scenes ? inputs.scenes->entries : std::vector<SceneIndexEntry>{};
  tool::PageWriter page(out_dir / kReportDir, {dats});
  page.add_assets(report_assets());
  page.add_assets(report_viewer_assets());
  page.add_png(kMaterialMap, [&] { return material_map(inputs.summary, 1); });
  page.add_png(kColourMap, [&] { return colour_map(inputs.summary, 1); });
  page.add_atlases(thumbnails, [&](std::size_t n) { inputs.thumbnails.release(thumbnail_surfaces[n]); });
  page.add_cleanup([&] { remove_stale_images(page.dir(), inputs.world, inputs.images, dats); });
  page.add_cleanup([&] { remove_stale_scene_scripts(page.dir(), inputs.scenes, dats); });
  page.add_data_script(kReportDataScript, [&] {
    return report_data_script(inputs.world, inputs.summary, inputs.paths, inputs.version, inputs.images);
  });
  page.add_data_script(kReportUsesScript, [&] { return report_uses_script(inputs.world); });
  page.add_data_script(kReportCheckScript,
                       [&] { return report_check_script(inputs.world, inputs.check, inputs.unreached, inputs.surface_textures); });
  page.add_data_script(kSceneIndexScript, [&] { return scene_index_script(scenes); });
  page.add_data_script(kReportCostsScript, [&] { return report_costs_script(inputs.world, inputs.costs, inputs.paths); });
  return page.write();
}

}  // namespace quillfen::world
