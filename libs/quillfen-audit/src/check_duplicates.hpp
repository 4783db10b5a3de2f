// The duplicate rules of a check: portal files stored twice under different ids, and
// Textures that convert to the same image. Hashes found the candidates while the records
// were read; here each match is confirmed by comparing the bytes themselves.
#pragma once

#include "check_records.hpp"
#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit::check_detail {

// One finding per group of equal files (duplicate-file, info) and per group of equal
// images (duplicate-image, warning), on the group's lowest id, added to that record's
// findings with every id of the group and the stored bytes of every copy but the first.
void add_duplicate_findings(RecordGraph& graph, const dat::DatDatabase& portal, Executor& executor);

}  // namespace quillfen::audit::check_detail
