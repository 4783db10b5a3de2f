// The audit of many landblocks in one run: every landblock's surfaces discovered with one
// shared model cache, then every surface that any of them reaches decoded exactly once.
// The work runs on the caller's executor; the result does not depend on its threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillfen/audit/audit_limits.hpp"
#include "quillfen/audit/discovery.hpp"
#include "quillfen/audit/budget_rerun.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit {

struct AuditedSurface {
  std::uint32_t id = 0;
  std::optional<SurfaceAudit> audit;            // present when the surface decoded
  std::optional<std::uint32_t> texture_format;  // its Texture's format code, when it has one
  std::string failure;                          // the reason, when it did not
  std::vector<std::uint16_t> landblocks;        // the audited landblocks that use it, ascending
};

struct AuditedLandblock {
  std::uint16_t key = 0;
  std::vector<std::uint32_t> surfaces;  // indices into WorldAudit::surfaces, ascending by id
};

// What one landblock places, for its costs: the distinct GfxObj and SetupModel ids it
// reaches (placed, and the SetupModels' parts), ascending and without 0, and the model of
// every placement in the order a scene places them.
struct LandblockModels {
  std::vector<std::uint32_t> models;
  std::vector<std::uint32_t> placed;
};

struct WorldAudit {
  std::vector<AuditedLandblock> landblocks;  // ascending by key
  std::vector<AuditedSurface> surfaces;      // ascending by id
  // The records discovery skipped, with the landblocks they would have served; the
  // surfaces they lead to are not in `surfaces`.
  std::vector<SkippedRecord> skipped;
  // Why some files were skipped: a DAT's work budget refused them (see check_work_budgets).
  std::optional<std::string> budget_refusal;
  // One for each of `landblocks` when the audit keeps them (WorldAuditOptions::keep_models),
  // else none.
  std::vector<LandblockModels> landblock_models;
};

// Counters that a progress display may read from another thread at any time.
struct AuditCounters {
  std::atomic<std::size_t> landblocks_total{0};
  std::atomic<std::size_t> landblocks_done{0};
  std::atomic<std::size_t> surfaces_total{0};
  std::atomic<std::size_t> surfaces_done{0};
};

// What a world audit tells while it runs. Every call comes from the thread that called
// audit_world; the counters may be read from any thread until audit_world returns.
class WorldAuditObserver {
 public:
  virtual ~WorldAuditObserver() = default;
  virtual void discovery_started(std::size_t /*landblocks*/, std::size_t /*threads*/,
                                 const AuditCounters& /*counters*/) {}
  virtual void discovery_finished(std::size_t /*surfaces*/) {}
  virtual void decoding_started(std::size_t /*surfaces*/, const AuditCounters& /*counters*/) {}
  virtual void decoding_finished() {}
  // The audit is about to start again on one thread: `reason` is check_work_budgets' text.
  // Images the first pass handed out are to be forgotten.
  virtual void rerun_on_one_thread(std::string_view /*reason*/) {}
};

// Called for each surface that decodes, on the worker that decoded it, with its audit
// record and before its image is released: the one chance to sample or save it. Calls for
// different surfaces may overlap; a surface is never passed on two threads at once.
using OnImage = std::function<void(std::size_t surface_index, const SurfaceAudit& audit,
                                   const audit::SurfaceImage& surface)>;

// The pixel budget of a world run: the single-landblock budget, or more for a large portal
// DAT, so that real worlds never reach it while a forged one stays bounded by its size.
std::uint64_t world_pixel_budget(std::uint64_t portal_file_bytes);

struct WorldAuditOptions {
  // Absent: world_pixel_budget of the portal DAT's length.
  std::optional<std::uint64_t> pixel_budget;
  DiscoveryLimits limits;
  OnImage on_image;
  // Keep each landblock's models and placements (WorldAudit::landblock_models), so that
  // the costs of the same landblocks need not discover them again.
  bool keep_models = false;
};

// Audits `keys` (ascending, distinct). Records that cannot be read are skipped and
// surfaces that fail carry their reason, as in the single-landblock audit. When a DAT's
// work budget refused a lookup and the executor has more than one thread, both budgets
// are restarted and the audit is run again on one thread, so that the result never
// depends on timing; what was still refused is in `budget_refusal`.
std::expected<WorldAudit, WorldAuditError> audit_world(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys,
                                                       const WorldAuditOptions& options, Executor& executor,
                                                       WorldAuditObserver* observer = nullptr);

// The surfaces that the landblocks of a set reach, as a world audit discovers them.
struct ReachedSurfaces {
  std::vector<std::uint32_t> surface_ids;  // ascending, without 0
  // Why some files were skipped: a DAT's work budget refused them (see check_work_budgets).
  std::optional<std::string> budget_refusal;
};

// The surfaces `keys` (ascending, distinct) reach, found as audit_world finds them and
// redone on one thread when a work budget ran out, so that they never depend on timing.
// Nothing is decoded.
std::expected<ReachedSurfaces, WorldAuditError> reached_surfaces(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                                 std::span<const std::uint16_t> keys,
                                                                 Executor& executor,
                                                                 const DiscoveryLimits& limits = {});

// Audits the surfaces `ids` (ascending, distinct) of the portal DAT as audit_world audits
// the surfaces landblocks reach: each decoded once, the pixel budget spent as in id order,
// and the run redone on one thread when a work budget ran out. No landblock uses them:
// the result has no landblocks, and the observer hears of the decode and a rerun only.
std::expected<WorldAudit, WorldAuditError> audit_surfaces(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                          std::span<const std::uint32_t> ids,
                                                          const WorldAuditOptions& options, Executor& executor,
                                                          WorldAuditObserver* observer = nullptr);

}  // namespace quillfen::audit
