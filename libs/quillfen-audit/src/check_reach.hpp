// The second half of a check: what the audited landblocks reach through the record graph,
// the records nothing reaches, and for every finding the landblocks and surfaces that
// lead to its record.
#pragma once

#include <expected>
#include <vector>

#include "check_records.hpp"
#include "quillfen/audit/check.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit::check_detail {

// Every finding of `graph` (which it empties) with its landblocks and surfaces, and an
// `unreached` finding for every portal record of a known type that no audited landblock
// reaches; in document order. Fails when that takes more than `limits` allow.
std::expected<std::vector<Finding>, CheckError> settle_findings(RecordGraph& graph, const dat::FileIndex& portal,
                                                                const CheckLimits& limits, Executor& executor);

}  // namespace quillfen::audit::check_detail
