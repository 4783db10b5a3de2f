// Surface discovery: every surface id that a landblock's objects, buildings and interior
// cells use. Nothing here fails: records that cannot be read are skipped in silence, as a
// damaged record must not hide what the rest of the landblock uses.
//
// Discovery has two steps. `read_landblock_refs` reads the cell DAT: the model ids that
// the LandblockInfo and the EnvCells place, and the surfaces the cells name directly.
// `ModelSurfaceCache` turns model ids into surface ids through the portal DAT, decoding
// each model id once however often, and in however many landblocks, it is placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::audit {

using dat::DatDatabase;

// A record discovery read and could not use, so skipped: it says nothing of it, but a
// world audit lists it. A LandblockInfo or EnvCell the cell DAT holds, or a model a
// landblock places (or a part of one), that cannot be read or does not decode.
struct SkippedRecord {
  dat::DatKind dat = dat::DatKind::Portal;
  std::uint32_t id = 0;
  dat::RecordKind read_as = dat::RecordKind::GfxObj;  // a part is read as a GfxObj, whatever its id
  std::string reason;  // "GfxObj 0x01000123: File ID 01000123 not found in provider"
  std::vector<std::uint16_t> landblocks;  // the audited landblocks it would have served, ascending

  bool operator==(const SkippedRecord&) const = default;
};

// What one landblock's cell-DAT records point at.
struct LandblockRefs {
  std::uint16_t landblock = 0;
  bool has_info = false;  // its LandblockInfo was read and decoded
  std::size_t interior_cells = 0;  // EnvCells read and decoded
  // Placed model ids: the LandblockInfo's objects and buildings and each cell's static
  // objects. Only the set counts: repeats may be dropped on the way, order is not kept.
  std::vector<std::uint32_t> model_ids;
  // Every placement behind them, repeats counted: the LandblockInfo's objects and
  // buildings and the cells' static objects.
  std::size_t placements = 0;
  // Surface ids named by the EnvCells' surface numbers; a set in the same sense.
  std::vector<std::uint32_t> cell_surfaces;
  // The model of every placement in the order a scene places them (the LandblockInfo's
  // objects, its buildings, then each cell's objects, cells ascending); only when asked.
  std::vector<std::uint32_t> placed;
  // Its records that the cell DAT holds but that cannot be read, in id order; their
  // landblocks are left empty.
  std::vector<SkippedRecord> skipped;
};

// Reads the LandblockInfo (id key << 16 | 0xFFFE) and every EnvCell in the landblock's
// interior cell range that the cell DAT holds. `keep_placed` fills `placed`.
LandblockRefs read_landblock_refs(std::uint16_t landblock, const DatDatabase& cell, bool keep_placed = false);

// The surface list of one GfxObj in file order, or nothing when it cannot be read whole.
std::vector<std::uint32_t> gfx_obj_surfaces(const DatDatabase& portal, std::uint32_t id);

// The part ids of one SetupModel in file order, or nothing when it cannot be read whole.
std::vector<std::uint32_t> setup_model_parts(const DatDatabase& portal, std::uint32_t id);

// What every model id followed so far leads to. A GfxObj id (top byte 0x01) gives its own
// surface list; a SetupModel id (0x02) its parts, each read as a GfxObj whatever its id
// (nested setups are not followed); any other id gives nothing.
//
// `prefetch` may decode in parallel; once it returns, the const lookups are safe from any
// number of threads. Share one cache across the landblocks of a run: the databases do not
// change while it runs, so a model decoded once is known for good. A SetupModel keeps only
// its part ids, not a copy of their surfaces, so the cache holds each list once.
class ModelSurfaceCache {
 public:
  // Calls job(i) exactly once for every i < count, from as many threads as it likes;
  // each job writes only its own slot.
  using RunEach = std::function<void(std::size_t count, const std::function<void(std::size_t)>& job)>;

  // One job after another on the calling thread.
  static void run_in_order(std::size_t count, const std::function<void(std::size_t)>& job);

  explicit ModelSurfaceCache(const DatDatabase& portal) : portal_(&portal) {}

  // Decodes every model of `model_ids` that is not known yet (repeats are fine), and the
  // GfxObj parts of the SetupModels among them.
  void prefetch(std::span<const std::uint32_t> model_ids, const RunEach& run_each = run_in_order);

  // What `prefetch` has learned, ascending and without repeats; empty for an id it has
  // not seen and for a record that cannot be read.
  std::span<const std::uint32_t> gfx_obj_surfaces(std::uint32_t gfx_obj_id) const;
  std::span<const std::uint32_t> setup_model_parts(std::uint32_t setup_id) const;

  std::size_t gfx_objs_known() const { return gfx_objs_.size(); }
  std::size_t setups_known() const { return setups_.size(); }

  // Why a model `prefetch` followed could not be read, "GfxObj 0x...: ..." as the world
  // audit lists it; null when it was read (or never followed).
  const std::string* gfx_obj_failure(std::uint32_t gfx_obj_id) const;
  const std::string* setup_model_failure(std::uint32_t setup_id) const;
  bool has_failures() const { return !gfx_obj_failures_.empty() || !setup_failures_.empty(); }

 private:
  const DatDatabase* portal_;
  // A part id is always read as a GfxObj, so the two kinds are remembered apart: the
  // same id may be placed as a SetupModel and listed as a part elsewhere.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> gfx_objs_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> setups_;
  std::unordered_map<std::uint32_t, std::string> gfx_obj_failures_;
  std::unordered_map<std::uint32_t, std::string> setup_failures_;
};

// Every GfxObj that `refs` reaches, placed directly or as a part of a prefetched
// SetupModel: ascending, without repeats.
std::vector<std::uint32_t> reached_gfx_objs(const LandblockRefs& refs, const ModelSurfaceCache& models);

// The surfaces that `refs` reaches through models already prefetched into `models`:
// ascending, without repeats and without the id 0.
std::vector<std::uint32_t> surfaces_of(const LandblockRefs& refs, const ModelSurfaceCache& models);

// Discovery of one landblock with a cache that may be shared across landblocks.
std::vector<std::uint32_t> discover_surfaces(std::uint16_t landblock, const DatDatabase& cell,
                                             ModelSurfaceCache& models);

// Discovery of one landblock on its own.
std::vector<std::uint32_t> discover_surfaces(std::uint16_t landblock, const DatDatabase& portal,
                                             const DatDatabase& cell);

}  // namespace quillfen::audit
