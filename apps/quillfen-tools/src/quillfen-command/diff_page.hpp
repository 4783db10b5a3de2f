// The diff's HTML page, in the world report's style: DIR/diff-report/index.html with the
// report's style sheet, the page's scripts, its data script, a map of the landblocks that
// changed and the before and after thumbnails of the surfaces it lists, in atlases.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "tool-support/rgb_image.hpp"
#include "tool-support/run_error.hpp"
#include "tool-support/thumbnail_store.hpp"

namespace quillfen::cmd {

inline constexpr std::string_view kDiffPageDir = "diff-report";
inline constexpr std::string_view kDiffPage = "diff-report/index.html";
inline constexpr std::string_view kDiffDataScript = "diff-data.js";
inline constexpr std::string_view kChangeMap = "change-map.png";

// The thumbnails of the surfaces the diff lists, one store a side, indexed like
// WorldDiff::surfaces; sampled on the workers as the surfaces decode.
class DiffThumbnails {
 public:
  // Forgets what was sampled and makes room for `surfaces`.
  void reset(std::size_t surfaces);
  audit::OnDiffImage sampler();
  tool::ThumbnailStore& side(audit::DiffSide side) { return side == audit::DiffSide::Old ? *old_ : *new_; }

 private:
  std::unique_ptr<tool::ThumbnailStore> old_ = std::make_unique<tool::ThumbnailStore>(0);
  std::unique_ptr<tool::ThumbnailStore> new_ = std::make_unique<tool::ThumbnailStore>(0);
};

// The colour of a landblock's class on the change map, and of the landblocks that
// neither world holds.
tool::Rgb change_colour(audit::ChangeClass change);
inline constexpr tool::Rgb kChangeMapBackground{16, 16, 24};

// The landblocks as a picture, one pixel each (tool-support/map_grid.hpp), in the colour
// of their class.
tool::RgbImage change_map(const audit::WorldDiff& diff);

// Which thumbnails the page shows, numbered in the order of the listed surfaces, each
// surface's old one before its new one.
struct ThumbnailPlan {
  std::vector<const tool::Thumbnail*> thumbnails;               // by number
  std::vector<std::pair<audit::DiffSide, std::size_t>> owners;  // by number: whose it is
  // By index into WorldDiff::surfaces: the numbers of its old and new thumbnails, -1
  // where a side has none.
  std::vector<std::array<std::int64_t, 2>> numbers;
};
ThumbnailPlan plan_thumbnails(const audit::WorldDiff& diff, DiffThumbnails& thumbnails);

// The text of diff-data.js: "window.quillfenDiff = " and a JSON object, then ";\n". The
// object holds what was compared and the counts (as diff.json has them), the file totals
// by type, the classes with their colours, the map and the thumbnails' layout, every
// listed surface with its thumbnails' numbers, and every listed landblock with its lists
// as compact ascending lists (tool-support/compact_numbers.hpp) of positions in
// `landblock_surface_ids`, itself a compact ascending list of surface ids. Written to
// `sink` in pieces; false when the sink refused one.
bool write_diff_data_script(const audit::WorldDiff& diff, const audit::DiffPaths& paths, const ThumbnailPlan& plan,
                            const audit::TextSink& sink);
std::string diff_data_script(const audit::WorldDiff& diff, const audit::DiffPaths& paths, const ThumbnailPlan& plan);

// Writes the page's folder under `out_dir`, each file whole or not at all, none of them
// onto one of the four DATs; the thumbnails are released as their atlases are written.
std::expected<void, tool::RunError> write_diff_page(const std::filesystem::path& out_dir,
                                                    const audit::WorldDiff& diff, const audit::DiffPaths& paths,
                                                    DiffThumbnails& thumbnails);

}  // namespace quillfen::cmd
