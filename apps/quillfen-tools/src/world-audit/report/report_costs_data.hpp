// The report's costs script, report-costs.js: what each landblock costs (--costs), for
// the Costs view, the landblock view and the treemap. Written on every run, null without
// --costs, so that the page loads no missing script and a later run leaves nothing stale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world-audit/audit_names.hpp"
#include "world-audit/world_costs.hpp"

namespace quillfen::world {

// Raised whenever the script's members change in a way the page's scripts would notice.
inline constexpr std::uint64_t kReportCostsFormatVersion = 2;

inline constexpr std::string_view kReportCostsScript = "report-costs.js";

// The most textures a landblock lists in its view.
inline constexpr std::size_t kLargestTextures = 8;

// "window.quillfenCosts = " followed by null without costs, else a JSON object, and ";\n".
// Its members: format_version; costs, the document costs.json holds; texture_formats,
// {"format", "files", "bytes"} of the portal DAT's Textures; largest_textures, for each
// landblock of `world` that has any, its key (as text, four hex digits) to at most
// kLargestTextures surfaces as one flat list of pairs: position in world.surfaces, video
// memory; largest first, ties by position.
std::string report_costs_script(const WorldAudit& world, const WorldCosts* costs, const AuditedPaths& paths);

}  // namespace quillfen::world
