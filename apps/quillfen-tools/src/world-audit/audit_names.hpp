// The audit library's names that the world audit's own code uses unqualified.
#pragma once

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::world {

using audit::AuditCounters;
using audit::AuditedLandblock;
using audit::AuditedPaths;
using audit::AuditedSurface;
using audit::CategoryCounts;
using audit::JsonWriter;
using audit::LandblockSummary;
using audit::OnImage;
using audit::SurfaceCategory;
using audit::WorldAudit;
using audit::WorldSummary;
using tool::RunError;

}  // namespace quillfen::world
