// A diff's phases, one after the other: the files of both DATs, shared discovery, the
// paired decode, the landblocks; redone on one thread when a work budget ran out
// (budget_rerun.hpp), as the world audit is.
#include "quillfen/audit/world_diff.hpp"


#include <algorithm>
#include <utility>

#include "diff_decode.hpp"
#include "diff_discovery.hpp"
#include "quillfen/audit/budget_rerun.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/dat/work_budget.hpp"

namespace quillfen::audit {
namespace {

// One pass with the given executor. The observer hears portal files, cell files, discovery and
// decode in that order; the landblock diff runs without notice.
std::expected<WorldDiff, WorldAuditError> diff_once(const DiffWorld& old_world, const DiffWorld& new_world,
                                                    const WorldDiffOptions& options, Executor& executor,
                                                    WorldDiffObserver& observer) {
  WorldDiff diff;
  observer.files_started(dat::DatKind::Portal);
  // Both file diffs must come first, as discover_both and decode_diff take them.
  diff.portal_files = diff_files(old_world.portal, new_world.portal, dat::DatKind::Portal, executor);
  observer.files_finished(diff.portal_files);
  observer.files_started(dat::DatKind::Cell);
  diff.cell_files = diff_files(old_world.cell, new_world.cell, dat::DatKind::Cell, executor);
  observer.files_finished(diff.cell_files);

  // Each side's keys come from its own cell DAT, filtered by options.landblocks, so the two lists
  // may differ.
  const std::vector<std::uint16_t> old_keys = present_keys(old_world.cell.files(), options.landblocks);
  const std::vector<std::uint16_t> new_keys = present_keys(new_world.cell.files(), options.landblocks);
  AuditCounters counters;
  observer.discovery_started(old_keys.size(), new_keys.size(), counters);
  auto reach = discover_both(old_world, new_world, old_keys, new_keys, diff.portal_files, diff.cell_files, executor,
                             counters, options.limits);
  if (!reach) return std::unexpected(std::move(reach).error());
  observer.discovery_finished(reach->surface_ids.size(), reach->rediscovered);

  // A surface gets a side for each world that reaches it; one reached by only one world leaves the
  // other side empty.
  diff.surfaces.resize(reach->surface_ids.size());
  for (std::size_t i = 0; i < diff.surfaces.size(); ++i) {
    SurfaceDiff& surface = diff.surfaces[i];
    surface.id = reach->surface_ids[i];
    if ((reach->reached[i] & kReachedOld) != 0) surface.old_side.emplace();
    if ((reach->reached[i] & kReachedNew) != 0) surface.new_side.emplace();
  }
  // The id and reach lists are released once copied, since only the landblocks are used after
  // this.
  reach->surface_ids = {};
  reach->reached = {};
  observer.decoding_started(diff.surfaces.size(), counters);
  // Each world's budget follows its own portal's length unless one explicit value is given for
  // both.
  const DiffBudgets budgets{options.pixel_budget.value_or(world_pixel_budget(old_world.portal.file_length())),
                            options.pixel_budget.value_or(world_pixel_budget(new_world.portal.file_length()))};
  const std::size_t decoded_twice = decode_diff(diff.surfaces, old_world, new_world, diff.portal_files, budgets,
                                                options.on_image, executor, counters);
  observer.decoding_finished(decoded_twice);

  diff.landblocks.resize(reach->landblocks.size());
  // Briefs are built once after decode and shared read-only by every landblock task.
  const std::vector<SurfaceBrief> briefs = brief_surfaces(diff.surfaces);
  executor.for_each(reach->landblocks.size(), [&](std::size_t b) {
    LandblockReach& landblock = reach->landblocks[b];
    using Set = std::optional<std::span<const std::uint32_t>>;
    // A landblock absent from a world passes nullopt, which differs from being present with an
    // empty span.
    const Set old_set = landblock.in_old ? Set(landblock.old_surfaces) : std::nullopt;
    const Set new_set = landblock.in_new ? Set(landblock.new_set()) : std::nullopt;
    diff.landblocks[b] = diff_landblock(landblock.key, old_set, new_set, briefs);
    // Each task writes and clears only its own slot `b`, freeing memory as it goes.
    landblock = {};
  });
  return diff;
}

}  // namespace

SurfaceCounts WorldDiff::surface_counts() const {
  SurfaceCounts counts;
  for (const SurfaceDiff& surface : surfaces) counts.add(surface.change);
  return counts;
}

ChangeCounts WorldDiff::landblock_counts() const {
  ChangeCounts counts;
  for (const LandblockDiff& landblock : landblocks) counts.add(landblock.change);
  return counts;
}

// surface_counts and landblock_counts each walk their whole list on every call.
bool WorldDiff::any_listed() const {
  return portal_files.counts.listed() > 0 || cell_files.counts.listed() > 0 || surface_counts().listed() > 0 ||
         landblock_counts().listed() > 0;
}

std::uint64_t diff_work_budget(std::uint64_t file_length) {
  const std::uint64_t audit = dat::default_work_budget(file_length);
  // Saturates instead of wrapping. Example: an audit budget of 100 and a length of 40 give 140.
  return audit > UINT64_MAX - file_length ? UINT64_MAX : audit + file_length;
}

std::expected<WorldDiff, WorldAuditError> diff_worlds(DiffWorld old_world, DiffWorld new_world,
                                                      const WorldDiffOptions& options, Executor& executor,
                                                      WorldDiffObserver* observer) {
  WorldDiffObserver silent;
  WorldDiffObserver& watch = observer != nullptr ? *observer : silent;
  // `worlds` points into the by-value parameters, so it is valid only for this call.
  const BudgetedWorld worlds[] = {{&old_world.portal, &old_world.cell, "old world"},
                                  {&new_world.portal, &new_world.cell, "new world"}};
  return run_independent_of_timing(
      worlds, executor, [&](Executor& on) { return diff_once(old_world, new_world, options, on, watch); },
      [&](std::string_view reason) { watch.rerun_on_one_thread(reason); });
}

}  // namespace quillfen::audit
