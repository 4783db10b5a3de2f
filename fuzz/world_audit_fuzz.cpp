// The world audit on an arbitrary portal and cell DAT pair: every present landblock and
// the one the input names, on two threads; its documents must be valid JSON that agree
// with each other, its maps must encode, and each landblock's document must be the one
// the single-landblock path writes (unless the pixel budget, which the two paths size
// differently, ran out).
#include <tbb/task_arena.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "quillfen/dat/database.hpp"
#include "support/keyed_world.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/tbb_executor.hpp"
#include "world-audit/world_maps.hpp"

namespace {

using namespace quillfen;

void check(bool ok) {
  if (!ok) std::abort();
}

bool budget_ran_out(const audit::WorldAudit& audit) {
  for (const auto& surface : audit.surfaces) {
    if (surface.failure.find("budget") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;
  static tbb::task_arena arena(2);

  // One more landblock key, then the two DATs.
  auto input = fuzz::open_keyed_world(std::span(data, size), portal_file, cell_file);
  if (!input) return 0;
  dat::DatDatabase* portal = &input->portal;
  dat::DatDatabase* cell = &input->cell;
  const std::vector<std::uint16_t>& keys = input->keys;

  audit::WorldAudit world;
  bool within_limits = true;
  arena.execute([&] {
    tool::TbbExecutor executor(2);
    auto audited = audit::audit_world(*portal, *cell, keys, {}, executor);
    within_limits = audited.has_value();
    if (audited) world = std::move(*audited);
  });
  if (!within_limits) return 0;
  const audit::WorldSummary summary = audit::summarize(world);
  const audit::AuditedPaths paths{"portal", "cell"};
  const auto world_doc = nlohmann::json::parse(audit::serialize_world_doc(summary, paths, "0"), nullptr, false);
  const auto surfaces_doc = nlohmann::json::parse(audit::serialize_surfaces_doc(world), nullptr, false);
  const auto warnings_doc = nlohmann::json::parse(audit::serialize_warnings_doc(world), nullptr, false);
  check(!world_doc.is_discarded() && !surfaces_doc.is_discarded() && !warnings_doc.is_discarded());
  check(world_doc["landblock_count"] == keys.size());
  check(surfaces_doc["surfaces"].size() + warnings_doc["warnings"].size() == world.surfaces.size());
  for (const world::MapImage& image : {world::material_map(summary, 1), world::colour_map(summary, 1)}) {
    check(tool::encode_png(image.width, image.height, tool::PngChannels::Rgb, image.rgb).has_value());
  }

  if (budget_ran_out(world)) return 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto single = audit::build_audit_doc(audit::audit_landblock(*portal, *cell, keys[i]), "portal", "cell");
    check(audit::serialize_audit_doc(single) == audit::serialize_audit_doc(audit::landblock_doc(world, i, paths)));
  }
  return 0;
}
