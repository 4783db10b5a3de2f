// The JSON document of a world's costs, as `quillfen size --json` and `--out` write it,
// in the audit documents' layout, ending with a newline.
#pragma once

#include <cstdint>
#include <string>

#include "quillfen/audit/landblock_costs.hpp"
#include "quillfen/audit/world_documents.hpp"

namespace quillfen::audit {

// Raised whenever the document's members change in a way a reader would notice.
inline constexpr std::uint64_t kCostsFormatVersion = 2;

// format_version, portal_dat, cell_dat, totals, by_type (as `quillfen ls --summary --json`
// gives it) and landblocks, ascending, each with the members of LandblockCost in that
// order and its failed textures as {"id", "reason"}. Handed to `sink` in pieces of about a
// megabyte; returns what the last call of the sink returned.
bool write_costs_doc(const WorldCosts& costs, const AuditedPaths& paths, const TextSink& sink);
std::string serialize_costs_doc(const WorldCosts& costs, const AuditedPaths& paths);

}  // namespace quillfen::audit
