// The page's files as parallel jobs; the error reported is the first in the list's
// order, whatever the timing.
#include "tool-support/page_writer.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "tool-support/parallel_jobs.hpp"
#include "tool-support/thumbnail_atlas.hpp"

namespace quillfen::tool {

PageWriter::PageWriter(std::filesystem::path dir, std::vector<DatPaths> worlds)
    : dir_(std::move(dir)), worlds_(std::move(worlds)) {}

void PageWriter::add_file(const std::filesystem::path& name, WriteFile write) {
  files_.push_back({name, std::move(write)});
}

void PageWriter::add_assets(std::span<const EmbeddedFile> assets) {
  for (const EmbeddedFile& asset : assets) {
    // The job holds `asset` by reference, so the embedded files behind the span must outlive
    // write().
    add_file(asset.path, [&asset](const std::filesystem::path& path) -> Result {
      // An asset may sit in a subfolder, so its parent folder is made before the file is written.
      if (auto created = make_directory(path.parent_path()); !created) return created;
      return write_output(path, asset.bytes);
    });
  }
}

void PageWriter::add_png(const std::filesystem::path& name, std::function<RgbImage()> draw, PngEffort effort) {
  // `draw` moves into the job and runs only when that job runs, so an image exists only while its
  // PNG is being written.
  add_file(name, [draw = std::move(draw), effort](const std::filesystem::path& path) {
    const RgbImage image = draw();
    return write_png(path, image.width, image.height, PngChannels::Rgb, image.rgb, effort);
  });
}

void PageWriter::add_atlases(std::vector<const Thumbnail*>& thumbnails, std::function<void(std::size_t n)> release) {
  // Kept so that write() can remove atlases left over from an earlier run with more thumbnails.
  atlases_ = atlas_count(thumbnails.size());
  // Every atlas job calls this one shared release function instead of holding its own copy.
  auto shared_release = std::make_shared<std::function<void(std::size_t)>>(std::move(release));
  for (std::size_t atlas = 0; atlas < atlases_; ++atlas) {
    add_png(
        atlas_path(atlas),
        [&thumbnails, shared_release, atlas] {
          // The atlases are most of a page's bytes and of its writing time.
          RgbImage image = draw_atlas(thumbnails, atlas);
          // With K thumbnails per atlas, atlas 2 covers thumbnails 2K up to 3K, cut short at the
          // list's end. Each job therefore touches only its own entries.
          const std::size_t end = std::min(thumbnails.size(), (atlas + 1) * kThumbnailsPerAtlas);
          for (std::size_t n = atlas * kThumbnailsPerAtlas; n < end; ++n) {
            // The slot is cleared after the atlas is drawn, never before, because draw_atlas reads
            // these pointers.
            thumbnails[n] = nullptr;
            (*shared_release)(n);
          }
          return image;
        },
        PngEffort::Fast);
  }
}

void PageWriter::add_cleanup(std::function<void()> cleanup) { cleanups_.push_back(std::move(cleanup)); }

void PageWriter::add_data_script(const std::filesystem::path& name, std::function<std::string()> text) {
  data_scripts_.push_back({name, [text = std::move(text)](const std::filesystem::path& path) -> Result {
                             if (auto made = make_directory(path.parent_path()); !made) return made;
                             return write_output(path, text());
                           }});
}

void PageWriter::add_streamed_data_script(const std::filesystem::path& name,
                                          std::function<bool(const audit::TextSink&)> produce) {
  data_scripts_.push_back({name, [produce = std::move(produce)](const std::filesystem::path& path) {
                             return write_streamed_output(path, produce);
                           }});
}

PageWriter::Result PageWriter::write() {
  // If thumbs/ cannot be made, the page stops before any file of it is written.
  if (auto created = make_directory(dir_ / "thumbs"); !created) return created;
  // Every file in both lists is checked against every world's DATs before any job runs, so a
  // refusal leaves nothing written.
  for (const std::vector<File>* list : {&files_, &data_scripts_}) {
    for (const File& file : *list) {
      for (const DatPaths& world : worlds_) {
        if (auto refused = refuse_dat_as_output(world, dir_ / file.name); !refused) return refused;
      }
    }
  }
  const auto run = [this](const std::vector<File>& list) {
    // run_indexed_jobs reports the failure with the lowest index, so the error shown follows the
    // list's order, not the timing.
    return run_indexed_jobs(list.size(), [&](std::size_t i) { return list[i].write(dir_ / list[i].name); });
  };
  // A failure here skips the stale-atlas removal, the cleanups and the data scripts, so no script
  // ever names an atlas that was never written.
  if (auto written = run(files_); !written) return written;
  // Atlases beyond this run's count, from an earlier run with more thumbnails.
  remove_stale_atlases(dir_ / "thumbs", atlases_, worlds_);
  // The cleanups run one at a time, in the order they were added.
  for (const auto& cleanup : cleanups_) cleanup();
  return run(data_scripts_);
}

}  // namespace quillfen::tool
