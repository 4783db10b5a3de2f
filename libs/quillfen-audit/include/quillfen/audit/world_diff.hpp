// What changed between two versions of a world, at three levels: the files of both DATs,
// the surfaces any landblock reaches, and the landblocks. Only what changed is worked out
// twice: a landblock whose cell records and models are the same in both worlds is
// discovered once, and a surface whose decode chain has the same bytes is decoded once.
// The work runs on the caller's executor; the result does not depend on its threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillfen/audit/diff_classes.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/file_diff.hpp"
#include "quillfen/audit/landblock_diff.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/surface_diff.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

// One version of the world: its two DATs.
struct DiffWorld {
  dat::DatDatabase& portal;
  dat::DatDatabase& cell;
};

enum class DiffSide : std::uint8_t { Old, New };

// Called for each side of a surface the diff lists (anything but unchanged) that decodes,
// on the worker that decoded it, before its image is released. `surface_index` is the
// surface's position in WorldDiff::surfaces. Calls for different surfaces may overlap; a
// surface decoded again (the pixel budget's replay) is handed over again.
using OnDiffImage = std::function<void(std::size_t surface_index, DiffSide side, const SurfaceImage& image)>;

struct WorldDiffOptions {
  // Limits the surfaces and landblocks to these landblocks (ascending, distinct); absent:
  // every landblock either world holds. The files are always compared whole.
  std::optional<std::vector<std::uint16_t>> landblocks;
  // Absent: world_pixel_budget of each side's portal DAT, as its world audit has it.
  std::optional<std::uint64_t> pixel_budget;
  DiscoveryLimits limits;
  OnDiffImage on_image;
};

struct WorldDiff {
  FileDiff portal_files;
  FileDiff cell_files;
  std::vector<SurfaceDiff> surfaces;      // every surface a landblock of either world reaches, ascending
  std::vector<LandblockDiff> landblocks;  // every landblock present in either world, ascending
  // Why some files were skipped: a DAT's work budget refused them (see check_work_budgets).
  std::optional<std::string> budget_refusal;

  SurfaceCounts surface_counts() const;
  ChangeCounts landblock_counts() const;
  // Whether any level lists anything: a file, a surface or a landblock that is not unchanged.
  bool any_listed() const;
};

// What a diff tells while it runs. Every call comes from the thread that called
// diff_worlds; the counters (the world audit's) may be read from any thread meanwhile.
class WorldDiffObserver {
 public:
  virtual ~WorldDiffObserver() = default;
  virtual void files_started(dat::DatKind /*dat*/) {}
  virtual void files_finished(const FileDiff& /*files*/) {}
  virtual void discovery_started(std::size_t /*old_landblocks*/, std::size_t /*new_landblocks*/,
                                 const AuditCounters& /*counters*/) {}
  // `rediscovered`: the new world's landblocks discovered apart from the old world's.
  virtual void discovery_finished(std::size_t /*surfaces*/, std::size_t /*rediscovered*/) {}
  virtual void decoding_started(std::size_t /*surfaces*/, const AuditCounters& /*counters*/) {}
  // `decoded_twice`: the surfaces decoded in each world apart.
  virtual void decoding_finished(std::size_t /*decoded_twice*/) {}
  // The diff is about to start again on one thread (see audit_world); images handed out
  // so far are to be forgotten.
  virtual void rerun_on_one_thread(std::string_view /*reason*/) {}
};

// The work budget (dat::WorkBudget) a diff opens each DAT with: what its audit may spend,
// and the file's length again, for the diff reads every stored byte once more to compare
// it (and expands only the compressed files that differ).
std::uint64_t diff_work_budget(std::uint64_t file_length);

// Compares the two worlds. Fails, saying which limit, when the landblocks of either need
// more discovery than the limits allow. When a DAT's work budget refused a lookup and the
// executor has more than one thread, the budgets are restarted and the diff is run again
// on one thread, as audit_world does; what was still refused is in `budget_refusal`.
std::expected<WorldDiff, WorldAuditError> diff_worlds(DiffWorld old_world, DiffWorld new_world,
                                                      const WorldDiffOptions& options, Executor& executor,
                                                      WorldDiffObserver* observer = nullptr);

}  // namespace quillfen::audit
