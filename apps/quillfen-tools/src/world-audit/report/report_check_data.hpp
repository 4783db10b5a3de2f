// The report's third data script, report-check.js: the records discovery skipped (the
// Warnings view lists them) and, after --check, the check's findings (the Check view) and
// which surfaces no landblock reaches (the gallery's filter). Apart from report-data.js,
// so that a report without a check keeps that script as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillfen/audit/check.hpp"
#include "world-audit/audit_names.hpp"

namespace quillfen::world {

// Raised whenever the script's members change in a way the page's scripts would notice.
inline constexpr std::uint64_t kReportCheckFormatVersion = 1;

inline constexpr std::string_view kReportCheckScript = "report-check.js";

// "window.quillfenCheck = " followed by a JSON object and ";\n". Its members:
// format_version; skipped, each record with id, type, reason and landblocks (keys as
// numbers); check, null without one, else landblock_count, records_checked, counts,
// severities, findings (rule, severity, id, type, text: the sentence that says why,
// message, field and target where the finding has them, landblocks, surfaces) and
// unreached_surfaces, the positions in the report's surfaces of those no landblock uses.
// A duplicate finding also has group (its ids), wasted_bytes and group_surfaces: for each
// id of the group a Surface of the report that draws it (its id), or 0 when none does;
// `surface_textures` holds each report surface's Texture id (0 for none), in the
// surfaces' order, and may be empty.
std::string report_check_script(const WorldAudit& world, const audit::CheckReport* check,
                                std::span<const std::uint32_t> unreached_surfaces,
                                std::span<const std::uint32_t> surface_textures = {});

}  // namespace quillfen::world
