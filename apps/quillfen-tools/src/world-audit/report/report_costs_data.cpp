// The document is embedded as costs.json has it, so that the page and the file never
// disagree; the rest is what only the report needs.
#include "world-audit/report/report_costs_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "quillfen/audit/costs_document.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::world {
namespace {

// Builds report-costs.js: null without costs, otherwise an object. The object embeds the
// serialized costs document unchanged and adds one row for each texture format. For each landblock
// it also lists the largest textures by video memory, taken from the per-surface figures that
// surface_memory computes.
constexpr std::string_view kPrefix = "window.quillfenCosts = ";

// Each decoded surface's texture video memory; 0 for a solid colour or a surface
// without a Texture.
std::vector<std::uint64_t> surface_memory(const WorldAudit& world) {
  std::vector<std::uint64_t> memory(world.surfaces.size(), 0);
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    const AuditedSurface& surface = world.surfaces[i];
    // Failed surfaces, solid surfaces and surfaces without a format keep 0, so they never appear
    // in a landblock's list.
    if (!surface.audit || !surface.texture_format || surface.audit->solid) continue;
    memory[i] = audit::texture_video_memory(*surface.texture_format, surface.audit->width, surface.audit->height);
  }
  return memory;
}

void write_largest(JsonWriter& json, const WorldAudit& world) {
  const std::vector<std::uint64_t> memory = surface_memory(world);
  json.begin_object();
  for (const AuditedLandblock& landblock : world.landblocks) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ranked;
    for (const std::uint32_t s : landblock.surfaces) {
      // Indexes memory by the landblock's surface positions, which must lie within world.surfaces.
      if (memory[s] > 0) ranked.emplace_back(memory[s], s);
    }
    if (ranked.empty()) continue;
    // Only the first `shown` pairs get sorted: 12 textures give 8 sorted pairs, and the other 4
    // are left in no particular order and unused.
    const std::size_t shown = std::min(ranked.size(), kLargestTextures);
    const auto larger = [](const auto& a, const auto& b) {
      // Larger memory comes first, and equal memory falls back to the lower position, so the order
      // is the same on every run.
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown), ranked.end(), larger);
    // The key is written as four upper-case hex digits, so 0x2A5 becomes "02A5". A landblock with
    // no textured surface gets no key at all.
    json.key(fmt::format("{:04X}", landblock.key));
    json.begin_inline_array();
    for (std::size_t n = 0; n < shown; ++n) {
      // Each pair is flattened to a position followed by its bytes, so k textures give 2k numbers.
      json.uint_value(ranked[n].second);
      json.uint_value(ranked[n].first);
    }
    json.end_array();
  }
  json.end_object();
}

}  // namespace

std::string report_costs_script(const WorldAudit& world, const WorldCosts* costs, const AuditedPaths& paths) {
  std::string text(kPrefix);
  if (costs == nullptr) {
    text += "null;\n";
    return text;
  }
  std::string document = audit::serialize_costs_doc(costs->costs, paths);
  while (!document.empty() && document.back() == '\n') document.pop_back();
  JsonWriter json(document.size() + 4096 + world.landblocks.size() * 64);
  json.begin_object();
  json.key("format_version");
  json.uint_value(kReportCostsFormatVersion);
  json.key("costs");
  json.raw_value(document);
  json.key("texture_formats");
  json.begin_array();
  for (const TextureFormatBytes& row : costs->texture_formats) {
    json.begin_inline_object();
    json.key("format");
    json.string_value(row.format);
    json.key("files");
    json.uint_value(row.files);
    json.key("bytes");
    json.uint_value(row.bytes);
    json.end_object();
  }
  json.end_array();
  json.key("largest_textures");
  write_largest(json, world);
  json.end_object();
  text += json.text();
  text += ";\n";
  return text;
}

}  // namespace quillfen::world
