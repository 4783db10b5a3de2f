// Writing the HTML report: DIR/report/index.html with its style sheet, scripts, data
// scripts, maps and thumbnail atlases beside it.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "quillfen/audit/check.hpp"
#include "tool-support/run_error.hpp"
#include "tool-support/thumbnail_store.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "world-audit/audit_names.hpp"
#include "world-audit/report/scene_outputs.hpp"
#include "world-audit/world_costs.hpp"

namespace quillfen::world {

inline constexpr std::string_view kReportDir = "report";
inline constexpr std::string_view kReportPage = "report/index.html";

struct ReportInputs {
  const WorldAudit& world;
  const WorldSummary& summary;
  const AuditedPaths& paths;  // also the DATs, which no report file may land on
  tool::ThumbnailStore& thumbnails;  // each released once its atlas is written
  std::string_view version;
  bool images = false;  // the surfaces' PNGs are in images/ (--images): the page shows them
  const audit::CheckReport* check = nullptr;  // after --check
  std::span<const std::uint32_t> unreached = {};  // positions in world.surfaces no landblock reaches
  const WrittenScenes* scenes = nullptr;  // the scene files written (--scenes), for scenes/index.js
  const WorldCosts* costs = nullptr;              // after --costs
  std::span<const std::uint32_t> surface_textures = {};  // each of world.surfaces' Texture id, after --check
};

// Writes the report under out_dir/report, each file whole or not at all. The page's
// files come first and the data scripts last, so the data never names an atlas that is
// not there yet; atlases a larger earlier run left behind are removed, and so are images
// of surfaces this run did not write (all of them without --images) and scene scripts
// this run did not write (all of them without --scenes). The thumbnails are
// released atlas by atlas, so that they are gone before the data scripts are built.
std::expected<void, tool::RunError> write_report(const std::filesystem::path& out_dir, const ReportInputs& inputs);

}  // namespace quillfen::world
