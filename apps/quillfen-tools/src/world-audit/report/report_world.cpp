// The merge walks both surface lists once, in id order; each landblock's surface indices
// move up by the number of merged surfaces below them.
#include "world-audit/report/report_world.hpp"

namespace quillfen::world {

// This constructor only stores pointers to the audit's world and store, so both must outlive this
// object; merged_ stays empty and world() and thumbnails() hand back the originals.
ReportWorld::ReportWorld(const WorldAudit& world, tool::ThumbnailStore& thumbnails)
    : world_(&world), thumbnails_(&thumbnails) {}

ReportWorld::ReportWorld(const WorldAudit& world, tool::ThumbnailStore& thumbnails, const WorldAudit& unreached,
                         tool::ThumbnailStore& unreached_thumbnails)
    : world_(&world), thumbnails_(&thumbnails) {
  std::vector<std::size_t> extra;  // the decoded surfaces of `unreached`
  for (std::size_t i = 0; i < unreached.surfaces.size(); ++i) {
    if (unreached.surfaces[i].audit) extra.push_back(i);
  }
  // With no decoded surface in `unreached`, nothing is merged and the object acts like the
  // two-argument constructor, with unreached() empty.
  if (extra.empty()) return;

  WorldAudit merged;
  merged.skipped = world.skipped;
  merged.budget_refusal = world.budget_refusal;
  merged.surfaces.reserve(world.surfaces.size() + extra.size());
  merged_thumbnails_.emplace(world.surfaces.size() + extra.size());
  std::vector<std::uint32_t> moved(world.surfaces.size());  // each audited surface's merged index
  std::size_t next = 0;
  // The loop runs one step past the end so that the last pass flushes the extra surfaces whose ids
  // lie above every audited one. With audited ids 10 and 30 and extra ids 5, 20 and 40, the merged
  // order is 5, 10, 20, 30, 40, moved is {1, 3} and unreached_ is {0, 2, 4}.
  for (std::size_t i = 0; i <= world.surfaces.size(); ++i) {
    const bool last = i == world.surfaces.size();
    while (next < extra.size() && (last || unreached.surfaces[extra[next]].id < world.surfaces[i].id)) {
      const auto at = static_cast<std::uint32_t>(merged.surfaces.size());
      merged.surfaces.push_back(unreached.surfaces[extra[next]]);
      merged_thumbnails_->adopt(at, unreached_thumbnails, extra[next]);
      unreached_.push_back(at);
      ++next;
    }
    if (last) break;
    moved[i] = static_cast<std::uint32_t>(merged.surfaces.size());
    merged_thumbnails_->adopt(moved[i], thumbnails, i);
    merged.surfaces.push_back(world.surfaces[i]);
  }
  merged.landblocks = world.landblocks;
  for (AuditedLandblock& landblock : merged.landblocks) {
    // Landblocks only name audited surfaces, so remapping through moved is enough, and no
    // landblock names a merged-in surface.
    for (std::uint32_t& index : landblock.surfaces) index = moved[index];
  }
  merged_.emplace(std::move(merged));
}

}  // namespace quillfen::world
