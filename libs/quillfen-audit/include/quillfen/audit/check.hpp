// The check of a world: every record of both DATs read and decoded once, every reference
// of the field table checked, and what the audited landblocks reach. Each finding names
// its rule, the record it is about and, for a reference, the field and the id it names,
// so that it says exactly why it was made.
//
// The work runs on the caller's executor; the findings do not depend on its threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillfen/audit/audit_limits.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::audit {

// The rules, in byte order of their names: the order of the findings and of the counts.
enum class CheckRule : std::uint8_t {
  DuplicateFile,         // "duplicate-file"
  DuplicateImage,        // "duplicate-image"
  EmptyTextureList,      // "empty-texture-list"
  MissingReference,      // "missing-reference"
  UnconvertibleTexture,  // "unconvertible-texture"
  Unreached,             // "unreached"
  UnreadableRecord,      // "unreadable-record"
  WrongTypeReference,    // "wrong-type-reference"
};
inline constexpr std::size_t kCheckRuleCount = 8;

// Ascending by weight: a threshold admits its own severity and those above it.
enum class Severity : std::uint8_t { Info, Warning, Error };

std::span<const CheckRule, kCheckRuleCount> check_rules();
std::string_view rule_name(CheckRule rule);
std::string_view severity_name(Severity severity);
std::optional<Severity> severity_from_name(std::string_view name);

// The fields whose ids the check follows, each with the name a finding gives it.
enum class RefField : std::uint8_t {
  LandblockObjects,    // LandblockInfo "objects[].id": a model
  LandblockBuildings,  // LandblockInfo "buildings[].model_id": a model
  CellSurfaces,        // EnvCell "surfaces[]": 0x08000000 | v
  CellObjects,         // EnvCell "objects[].stab_id": a model
  SetupParts,          // SetupModel "parts[]": read as a GfxObj whatever the top byte
  GfxObjSurfaces,      // GfxObj "surfaces[]"
  SurfaceTexture,      // Surface "orig_texture_id"
  SurfacePalette,      // Surface "orig_palette_id"
  TextureList,         // SurfaceTexture "textures[]"
  TexturePalette,      // Texture "default_palette_id"
};

std::string_view field_name(RefField field);

struct Finding {
  CheckRule rule = CheckRule::UnreadableRecord;
  Severity severity = Severity::Error;
  dat::DatKind dat = dat::DatKind::Portal;  // the DAT that holds `id`
  std::uint32_t id = 0;  // the record the finding is about; for a reference, the one naming it
  std::string message;
  std::optional<RefField> field;       // for a reference
  std::optional<std::uint32_t> target;  // for a reference
  // The audited landblocks that reach the record, ascending.
  std::vector<std::uint16_t> landblocks;
  // The Surface records whose references lead to the record, ascending: the record
  // itself when it is one, none when it is above the surfaces (a model or a cell). Kept
  // for broken records; the document does not list them, the report links them.
  std::vector<std::uint32_t> surfaces;
  // For a duplicate: every id of its group, ascending (`id` is the first), and the stored
  // bytes of every copy but the first.
  std::vector<std::uint32_t> group;
  std::optional<std::uint64_t> wasted_bytes;

  bool operator==(const Finding&) const = default;
};

// The `ls` type name of the finding's record ("Texture", "EnvCell", "unknown-7F").
std::string finding_type_name(const Finding& finding);

// The finding in one sentence that says why it was made, e.g. "Texture 0x06000182
// default_palette_id names 0x04FFFFFE, which the portal DAT does not hold".
std::string describe_finding(const Finding& finding);

// Document order: rule, then id, then field name, then target (absent first), then the
// DAT and the message so that no two findings tie.
bool finding_before(const Finding& a, const Finding& b);

// Files checked per record kind (the kinds the id conventions name), failures included.
using RecordCounts = std::array<std::uint64_t, static_cast<std::size_t>(dat::RecordKind::Unknown)>;

struct CheckReport {
  std::vector<std::uint16_t> landblocks;  // the audited landblocks: where reach starts, ascending
  RecordCounts records_checked{};
  std::vector<Finding> findings;  // in document order (finding_before)
  // Why some files were skipped: a DAT's work budget refused them (see check_work_budgets).
  std::optional<std::string> budget_refusal;

  std::uint64_t count(CheckRule rule) const;
  std::uint64_t count(Severity severity) const;
  std::uint64_t records_total() const;
  // Whether some finding is at `threshold` or above.
  bool any_at_or_above(Severity threshold) const;
};

struct CheckOptions {
  // The Textures' pixel budget; absent: world_pixel_budget of the portal DAT's length.
  std::optional<std::uint64_t> pixel_budget;
  CheckLimits limits;
};

// What a check tells while it runs; every call comes from the thread that called
// check_world.
class CheckObserver {
 public:
  virtual ~CheckObserver() = default;
  virtual void records_started(std::size_t /*portal_records*/, std::size_t /*cell_records*/,
                               std::size_t /*threads*/) {}
  virtual void reach_started(std::size_t /*landblocks*/) {}
  virtual void finished(const CheckReport& /*report*/) {}
  // The check is about to start again on one thread: `reason` is check_work_budgets' text.
  virtual void rerun_on_one_thread(std::string_view /*reason*/) {}
};

// Checks every record of both DATs and the reach of `keys` (ascending, distinct; keys
// the cell DAT does not hold reach nothing). When a DAT's work budget refused a lookup
// and the executor has more than one thread, both budgets are restarted and the check is
// run again on one thread, so the findings never depend on timing; what was still
// refused is in `budget_refusal`.
std::expected<CheckReport, CheckError> check_world(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                   std::span<const std::uint16_t> keys, const CheckOptions& options,
                                                   Executor& executor, CheckObserver* observer = nullptr);

// The Surface records a check found unreached, ascending: the surfaces no audited
// landblock uses, for a caller that wants to look at them too.
std::vector<std::uint32_t> unreached_surfaces(const CheckReport& report);

}  // namespace quillfen::audit
