// Every record read once, on all threads: the cell DAT a landblock at a time (its records
// lie together, so they are read a window at a time), the portal DAT in short runs of the
// index. Each task writes only its own slots; the pixel budget, which threads reach in no
// fixed order, is replayed in ascending id order afterwards when it ran out.
#include "check_records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "allowance.hpp"
#include "check_references.hpp"
#include "check_texture.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "record_references.hpp"

namespace quillfen::audit::check_detail {
namespace {

namespace ft = dat::file_type;
namespace ids = dat::ids;
using dat::DatDatabase;
using dat::DatFileEntry;
using dat::DatKind;
using dat::RecordKind;

// Portal records a task: enough to read neighbours in one window, few enough that a run
// of large textures does not hold the other threads up.
constexpr std::size_t kPortalRun = 32;

// Builds a finding tied to one record with only rule, severity, DAT, id and message set; the
// remaining fields start empty or unset.
Finding record_finding(CheckRule rule, Severity severity, DatKind dat, std::uint32_t id, std::string message = {}) {
  return Finding{rule, severity, dat, id, std::move(message), std::nullopt, std::nullopt, {}, {}, {}, std::nullopt};
}

// Every read or decode failure, in either DAT, becomes an Error-severity UnreadableRecord finding
// carrying the failure's text.
Finding unreadable(DatKind dat, std::uint32_t id, std::string message) {
  return record_finding(CheckRule::UnreadableRecord, Severity::Error, dat, id, std::move(message));
}

// The kind's enumerator value indexes a RecordCounts array and graph.records_checked.
std::size_t slot(RecordKind kind) { return static_cast<std::size_t>(kind); }

// Decodes `bytes` as a Record, whichever form its decoder takes; the error as its text.
template <class Record>
std::expected<Record, std::string> unpack_bytes(std::span<const std::uint8_t> bytes) {
  // Chooses at compile time between a decoder that takes the byte span directly and one that reads
  // through a dat::Reader; either way, a decode error comes back as its message.
  if constexpr (requires { Record::unpack(bytes); }) {
    auto record = Record::unpack(bytes);
    if (!record) return std::unexpected(record.error().message());
    return std::move(*record);
  } else {
    dat::Reader reader(bytes);
    auto record = Record::unpack(reader);
    if (!record) return std::unexpected(record.error().message());
    return std::move(*record);
  }
}

// Reads file `id` and decodes it as a Record.
template <class Record>
std::expected<Record, std::string> read_as(const DatDatabase& dat, std::uint32_t id) {
  // A read error is turned into text too, so callers treat a missing file and a bad decode alike.
  const auto bytes = dat.get_file(id);
  if (!bytes) return std::unexpected(bytes.error().message());
  return unpack_bytes<Record>(*bytes);
}

// The references of a decoded portal record, and what its type adds to its findings.
std::vector<Reference> portal_references(RecordKind kind, std::span<const std::uint8_t> bytes, std::uint32_t id,
                                         const DatDatabase& portal, PixelBudget& budget, PortalRecord& record) {
  // On a decode failure the references come back empty and record.decoded stays false, so
  // check_portal_record makes no reference check for the record.
  std::vector<Reference> refs;
  const auto add = [&refs](RefField field, std::uint32_t target) { refs.push_back({field, target}); };
  const auto fail = [&](std::string message) {
    record.findings.push_back(unreadable(DatKind::Portal, id, std::move(message)));
  };
  // Each case that decodes breaks out to set decoded; each failure returns early after one
  // UnreadableRecord finding.
  switch (kind) {
    case RecordKind::GfxObj: {
      auto gfx = unpack_bytes<ft::GfxObj>(bytes);
      if (!gfx) {
        fail(std::move(gfx).error());
        return refs;
      }
      for_each_reference(*gfx, add);
      break;
    }
    case RecordKind::SetupModel: {
      auto setup = unpack_bytes<ft::SetupModel>(bytes);
      if (!setup) {
        fail(std::move(setup).error());
        return refs;
      }
      for_each_reference(*setup, add);
      break;
    }
    // A Palette is the bottom layer: it is decoded only to prove it reads, and it names nothing.
    case RecordKind::Palette: {
      auto palette = unpack_bytes<ft::Palette>(bytes);
      if (!palette) {
        fail(std::move(palette).error());
        return refs;
      }
      break;
    }
    case RecordKind::SurfaceTexture: {
      auto listing = unpack_bytes<ft::SurfaceTexture>(bytes);
      if (!listing) {
        fail(std::move(listing).error());
        return refs;
      }
      // An empty texture list is only a warning; the listing still counts as decoded and its
      // references are still taken.
      if (listing->textures.empty()) {
        record.findings.push_back(record_finding(CheckRule::EmptyTextureList, Severity::Warning, DatKind::Portal, id));
      }
      for_each_reference(*listing, add);
      break;
    }
    case RecordKind::Texture: {
      auto texture = unpack_bytes<ft::Texture>(bytes);
      if (!texture) {
        fail(std::move(texture).error());
        return refs;
      }
      for_each_reference(*texture, add);
      // Conversion draws on the budget shared by all threads; the kept pixels and over_budget are
      // this record's claim for replay_pixel_budget, and image_hash seeds the duplicate-image
      // runs. A failed conversion leaves the Texture decoded, since its references were already
      // taken.
      const TextureConversion converted = convert_texture(*texture, portal, budget);
      record.texture = {converted.pixels, converted.over_budget};
      record.image_hash = converted.image_hash;
      if (converted.failure) {
        record.findings.push_back(record_finding(CheckRule::UnconvertibleTexture, Severity::Error, DatKind::Portal, id,
                                                 *converted.failure));
      }
      break;
    }
    case RecordKind::Surface: {
      auto surface = unpack_bytes<ft::Surface>(bytes);
      if (!surface) {
        fail(std::move(surface).error());
        return refs;
      }
      for_each_reference(*surface, add);
      break;
    }
    // Cell kinds and unknown ids are not portal records to decode here; they stay undecoded with
    // no references.
    case RecordKind::LandblockInfo:
    case RecordKind::EnvCell:
    case RecordKind::Unknown: return refs;
  }
  record.decoded = true;
  return refs;
}

// When the bytes cannot be read the record gets no file hash and stays undecoded.
void check_portal_record(const DatFileEntry& entry, DatDatabase::FileResult&& bytes, const DatDatabase& portal,
                         PixelBudget& budget, PortalRecord& record) {
  const RecordKind kind = dat::record_kind(DatKind::Portal, entry.id);
  if (!bytes) {
    record.findings.push_back(unreadable(DatKind::Portal, entry.id, bytes.error().message()));
    return;
  }
  // The hash is over the raw bytes, taken before decoding, so files that fail to decode can still
  // be matched as duplicates.
  record.file_hash = file_hash(*bytes);
  std::vector<Reference> refs = portal_references(kind, *bytes, entry.id, portal, budget, record);
  // check_references fills children with index positions of the targets; read_parts and the reach
  // sweep later index entries with them.
  if (record.decoded) check_references(DatKind::Portal, entry.id, refs, portal.files(), record.findings, record.children);
}

// The references of a decoded cell record, or why it does not decode.
std::expected<std::vector<Reference>, std::string> cell_references(RecordKind kind, std::span<const std::uint8_t> bytes) {
  // Anything that is not LandblockInfo is decoded as an EnvCell.
  std::vector<Reference> refs;
  const auto add = [&refs](RefField field, std::uint32_t target) { refs.push_back({field, target}); };
  if (kind == RecordKind::LandblockInfo) {
    auto info = unpack_bytes<dat::landblock::LandblockInfo>(bytes);
    if (!info) return std::unexpected(std::move(info).error());
    for_each_reference(*info, add);
    return refs;
  }
  auto env_cell = unpack_bytes<ft::env_cell::EnvCell>(bytes);
  if (!env_cell) return std::unexpected(std::move(env_cell).error());
  for_each_reference(*env_cell, add);
  return refs;
}

void check_landblock(const DatDatabase& cell, const dat::FileIndex& portal_index, CellLandblock& landblock,
                     RecordCounts& counts, Allowance& allowance) {
  // A landblock's records lie between its first interior cell id and its LandblockInfo id in the
  // index, so one range and one get_files call read them together.
  const auto entries = cell.files().range(ids::cell_id(landblock.key, ids::kFirstInteriorCell),
                                          ids::landblock_info_id(landblock.key));
  cell.get_files(entries, [&](const DatFileEntry& entry, DatDatabase::FileResult&& bytes) {
    // Once the findings allowance is spent, the remaining files are skipped; read_records will
    // fail the run anyway.
    if (allowance.exhausted()) return;
    const RecordKind kind = dat::record_kind(DatKind::Cell, entry.id);
    // Counted before the bytes are checked, so unreadable records still count as checked.
    ++counts[slot(kind)];
    const std::size_t before = landblock.findings.size();
    if (!bytes) {
      landblock.findings.push_back(unreadable(DatKind::Cell, entry.id, bytes.error().message()));
    } else if (auto refs = cell_references(kind, *bytes); !refs) {
      landblock.findings.push_back(unreadable(DatKind::Cell, entry.id, std::move(refs).error()));
    } else {
      check_references(DatKind::Cell, entry.id, *refs, portal_index, landblock.findings, landblock.roots);
    }
    // Charges only the findings this record added, measured against the size taken before it.
    allowance.take(landblock.findings.size() - before);
  });
  // Several cells naming the same portal record leave one root.
  std::sort(landblock.roots.begin(), landblock.roots.end());
  landblock.roots.erase(std::unique(landblock.roots.begin(), landblock.roots.end()), landblock.roots.end());
  // An unaudited landblock is still read and keeps its findings, but with no roots it reaches
  // nothing in the reach sweep.
  if (!landblock.audited) landblock.roots = {};
}

void read_cell_records(const DatDatabase& cell, const dat::FileIndex& portal_index,
                       std::span<const std::uint16_t> audited, RecordGraph& graph, Allowance& allowance,
                       Executor& executor) {
  // Landblocks follow present_keys order; audited must be sorted ascending for binary_search to be
  // valid.
  for (const std::uint16_t key : present_keys(cell.files())) {
    const bool is_audited = std::binary_search(audited.begin(), audited.end(), key);
    graph.landblocks.push_back(CellLandblock{key, is_audited, {}, {}});
  }
  // One counter array per landblock, so tasks never write shared counts; they are summed once all
  // tasks are done.
  std::vector<RecordCounts> counts(graph.landblocks.size());
  executor.for_each(graph.landblocks.size(), [&](std::size_t i) {
    check_landblock(cell, portal_index, graph.landblocks[i], counts[i], allowance);
  });
  for (const RecordCounts& c : counts) {
    for (std::size_t k = 0; k < c.size(); ++k) graph.records_checked[k] += c[k];
  }
}

void read_portal_records(const DatDatabase& portal, RecordGraph& graph, PixelBudget& budget,
                         Allowance& allowance, Executor& executor) {
  const auto entries = portal.files().entries();
  // One slot per index entry, sized before the tasks start, so each task writes only its own slots
  // and unknown ids keep a default record.
  graph.portal.resize(entries.size());
  // Rounds up: 70 entries give (70 + 31) / 32 = 3 runs, covering 0–31, 32–63 and 64–69.
  const std::size_t runs = (entries.size() + kPortalRun - 1) / kPortalRun;
  executor.for_each(runs, [&](std::size_t run) {
    std::vector<DatFileEntry> known;
    std::vector<std::size_t> positions;
    for (std::size_t i = run * kPortalRun; i < std::min(entries.size(), (run + 1) * kPortalRun); ++i) {
      if (dat::record_kind(DatKind::Portal, entries[i].id) == RecordKind::Unknown) continue;
      known.push_back(entries[i]);
      positions.push_back(i);
    }
    portal.get_files(known, [&](const DatFileEntry& entry, DatDatabase::FileResult&& bytes) {
      if (allowance.exhausted()) return;
      // The callback's entry is taken to be an element of known, so its offset in that vector
      // picks its index position from positions.
      PortalRecord& record = graph.portal[positions[static_cast<std::size_t>(&entry - known.data())]];
      check_portal_record(entry, std::move(bytes), portal, budget, record);
      allowance.take(record.findings.size());
    });
  });
  // Counted over the whole index, including records skipped after the allowance ran out.
  for (const DatFileEntry& entry : entries) {
    const RecordKind kind = dat::record_kind(DatKind::Portal, entry.id);
    if (kind != RecordKind::Unknown) ++graph.records_checked[slot(kind)];
  }
}

// Threads reach the budget in no fixed order: when it ran out, every Texture whose fate
// differs from the id order's is converted again (budget_replay.hpp).
void replay_pixel_budget(const DatDatabase& portal, RecordGraph& graph, std::uint64_t pixel_budget,
                         Executor& executor) {
  // Pointers into graph.portal, which is not resized from here on, so they stay valid through the
  // replay.
  std::vector<const PixelFate*> claims(graph.portal.size());
  for (std::size_t i = 0; i < graph.portal.size(); ++i) claims[i] = &graph.portal[i].texture;
  // When no Texture was refused for pixels, the order threads reached the budget in changed
  // nothing.
  if (!any_over_budget(claims)) return;
  const BudgetReplay replay(claims, pixel_budget);
  const std::vector<std::size_t> redo = replay.differing();
  const auto entries = portal.files().entries();
  executor.for_each(redo.size(), [&](std::size_t r) {
    PortalRecord& record = graph.portal[redo[r]];
    // The budget this Texture would have had if every Texture had drawn on it in ascending id
    // order.
    PixelBudget exact(replay.exact_budget(redo[r]));
    // Drops the conversion failure from the first pass so the recomputed result does not stack a
    // second finding.
    std::erase_if(record.findings, [](const Finding& f) { return f.rule == CheckRule::UnconvertibleTexture; });
    const auto texture = read_as<ft::Texture>(portal, entries[redo[r]].id);
    if (!texture) return;  // only a work budget that ran out meanwhile can make it fail now
    const TextureConversion converted = convert_texture(*texture, portal, exact);
    record.texture = {converted.pixels, converted.over_budget};
    record.image_hash = converted.image_hash;
    if (converted.failure) {
      record.findings.push_back(record_finding(CheckRule::UnconvertibleTexture, Severity::Error, DatKind::Portal,
                                               entries[redo[r]].id, *converted.failure));
    }
  });
}

// Parts whose ids are not GfxObjs' are read once more, as GfxObjs.
void read_parts(const DatDatabase& portal, RecordGraph& graph, Allowance& allowance, Executor& executor) {
  const auto entries = portal.files().entries();
  std::vector<std::uint32_t> part_entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Only decoded SetupModels have trusted children; a part whose id is a GfxObj's was already
    // read as one.
    if (!graph.portal[i].decoded || !ids::has_type(entries[i].id, ids::RecordType::SetupModel)) continue;
    for (const std::uint32_t child : graph.portal[i].children) {
      if (!ids::has_type(entries[child].id, ids::RecordType::GfxObj)) part_entries.push_back(child);
    }
  }
  // A part shared by many SetupModels is read once, and graph.parts ends up ascending by entry.
  std::sort(part_entries.begin(), part_entries.end());
  part_entries.erase(std::unique(part_entries.begin(), part_entries.end()), part_entries.end());
  graph.parts.resize(part_entries.size());
  executor.for_each(part_entries.size(), [&](std::size_t p) {
    PartRead& part = graph.parts[p];
    // Set before the allowance check, so every part maps to its entry even when it is never read.
    part.entry = part_entries[p];
    if (allowance.exhausted()) return;
    const std::uint32_t id = entries[part.entry].id;
    auto gfx = read_as<ft::GfxObj>(portal, id);
    if (!gfx) {
      part.findings.push_back(
          unreadable(DatKind::Portal, id, fmt::format("read as a GfxObj, being a SetupModel's part: {}", gfx.error())));
    } else {
      part.decoded = true;
      std::vector<Reference> refs;
      // A decoded part passes reach on through its own children, checked like any GfxObj's.
      for_each_reference(*gfx, [&refs](RefField field, std::uint32_t target) { refs.push_back({field, target}); });
      check_references(DatKind::Portal, id, refs, portal.files(), part.findings, part.children);
    }
    allowance.take(part.findings.size());
  });
}

}  // namespace

std::expected<RecordGraph, CheckError> read_records(const DatDatabase& portal, const DatDatabase& cell,
                                                    std::span<const std::uint16_t> audited,
                                                    std::uint64_t pixel_budget, std::uint64_t max_findings,
                                                    Executor& executor) {
  RecordGraph graph;
  Allowance allowance(max_findings);
  PixelBudget budget(pixel_budget);
  // The order matters: portal children must exist before read_parts, and the replay needs every
  // first-pass conversion done.
  read_cell_records(cell, portal.files(), audited, graph, allowance, executor);
  read_portal_records(portal, graph, budget, allowance, executor);
  // Later phases are skipped once the allowance is spent, since the graph is then discarded for an
  // error.
  if (!allowance.exhausted()) replay_pixel_budget(portal, graph, pixel_budget, executor);
  if (!allowance.exhausted()) read_parts(portal, graph, allowance, executor);
  if (allowance.exhausted()) {
    return std::unexpected(CheckError{
        CheckError::Kind::TooManyFindings,
        fmt::format("the DATs hold more than {} findings, the most one run keeps; are they two halves of one world?",
                    max_findings)});
  }
  return graph;
}

}  // namespace quillfen::audit::check_detail
