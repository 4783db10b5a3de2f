// The first half of a check: every record of both DATs read and decoded once, its
// references checked, and what each record passes reach on to. The result is the record
// graph that check_reach walks.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "budget_replay.hpp"
#include "quillfen/audit/check.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit::check_detail {

// One portal record, by its position in the portal index.
struct PortalRecord {
  bool decoded = false;  // read and decoded as the type its id names
  // The index positions reach goes on to from it: for a SetupModel its parts (each read
  // as a GfxObj whatever its type), for the others the targets of their fields that are
  // present and of the field's type. Empty for a record that does not decode.
  std::vector<std::uint32_t> children;
  std::vector<Finding> findings;  // about this record, without landblocks yet
  // What the Texture asked of the pixel budget, and whether the budget refused it.
  PixelFate texture;
  // Hashes of the file's bytes once read, and of its image once a Texture converted: the
  // candidates for the duplicate rules, which compare the bytes themselves.
  std::optional<std::uint64_t> file_hash;
  std::optional<std::uint64_t> image_hash;
};

// A SetupModel part whose id is not a GfxObj's: read once more, as a GfxObj.
struct PartRead {
  std::uint32_t entry = 0;  // its position in the portal index
  bool decoded = false;
  std::vector<std::uint32_t> children;  // its surfaces, as for a GfxObj
  std::vector<Finding> findings;
};

// One landblock's cell records: its LandblockInfo and EnvCells.
struct CellLandblock {
  std::uint16_t key = 0;
  bool audited = false;
  // The portal index positions its records' references reach, ascending, without
  // repeats; kept for audited landblocks only.
  std::vector<std::uint32_t> roots;
  std::vector<Finding> findings;
};

struct RecordGraph {
  std::vector<PortalRecord> portal;  // one per portal index entry
  std::vector<PartRead> parts;       // ascending by entry
  std::vector<CellLandblock> landblocks;  // every landblock the cell DAT holds, ascending
  RecordCounts records_checked{};
};

// Reads every record of a known type in both DATs, the Textures converted within
// `pixel_budget` as converting them in ascending id order would allow, whatever the
// threads. Reach starts from `audited` (ascending). Fails when the records hold more
// findings than `max_findings`.
std::expected<RecordGraph, CheckError> read_records(const dat::DatDatabase& portal, const dat::DatDatabase& cell,
                                                    std::span<const std::uint16_t> audited,
                                                    std::uint64_t pixel_budget, std::uint64_t max_findings,
                                                    Executor& executor);

}  // namespace quillfen::audit::check_detail
