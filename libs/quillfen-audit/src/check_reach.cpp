// Reach over the record graph. Its references only ever point one way, from the models
// down to the palettes (SetupModel, then GfxObj and the parts read as GfxObjs, Surface,
// SurfaceTexture, Texture, Palette), so one sweep in that order marks everything the
// landblocks reach, and one sweep the other way gives each record the broken records
// below it. A landblock then collects the broken records below its roots: work in the
// number of findings, which is small, rather than in landblocks times records.
#include "check_reach.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillfen/dat/ids.hpp"
#include "allowance.hpp"
#include "marked_set.hpp"

namespace quillfen::audit::check_detail {
namespace {

using dat::DatKind;
using dat::RecordKind;
namespace ids = dat::ids;

constexpr std::uint32_t kNone = UINT32_MAX;

// The graph's nodes: every portal index entry, then every part read as a GfxObj.
class Nodes {
 public:
  Nodes(const RecordGraph& graph, const dat::FileIndex& portal)
      : graph_(graph), entries_(portal.entries()), part_node_(entries_.size(), kNone) {
    for (std::size_t p = 0; p < graph.parts.size(); ++p) {
      part_node_[graph.parts[p].entry] = static_cast<std::uint32_t>(entries_.size() + p);
    }
  }

  std::size_t size() const { return entries_.size() + graph_.parts.size(); }
  bool is_part(std::uint32_t node) const { return node >= entries_.size(); }
  // The index entry of the record a node reads.
  std::uint32_t entry(std::uint32_t node) const {
    return is_part(node) ? graph_.parts[node - entries_.size()].entry : node;
  }
  std::uint32_t id(std::uint32_t node) const { return entries_[entry(node)].id; }
  RecordKind kind(std::uint32_t node) const {
    return is_part(node) ? RecordKind::GfxObj : dat::record_kind(DatKind::Portal, entries_[node].id);
  }
  bool decoded(std::uint32_t node) const {
    return is_part(node) ? graph_.parts[node - entries_.size()].decoded : graph_.portal[node].decoded;
  }
  std::uint32_t part_node(std::uint32_t entry) const { return part_node_[entry]; }

  // Calls each(child node) for every node `node` passes reach on to. A SetupModel's parts
  // are GfxObj nodes: the record's own when its id is a GfxObj's, else its part read.
  template <class Each>
  void for_each_child(std::uint32_t node, Each each) const {
    if (is_part(node)) {
      for (const std::uint32_t child : graph_.parts[node - entries_.size()].children) each(child);
      return;
    }
    const bool setup = kind(node) == RecordKind::SetupModel;
    for (const std::uint32_t child : graph_.portal[node].children) {
      const bool own = !setup || ids::has_type(entries_[child].id, ids::RecordType::GfxObj);
      each(own ? child : part_node_[child]);
    }
  }

  // The nodes of each layer, from the top (SetupModel) to the bottom (Palette).
  std::array<std::vector<std::uint32_t>, 6> layers() const {
    constexpr std::array<RecordKind, 6> kOrder = {RecordKind::SetupModel,     RecordKind::GfxObj,
                                                  RecordKind::Surface,        RecordKind::SurfaceTexture,
                                                  RecordKind::Texture,        RecordKind::Palette};
    std::array<std::vector<std::uint32_t>, 6> layers;
    for (std::uint32_t node = 0; node < size(); ++node) {
      const auto at = std::find(kOrder.begin(), kOrder.end(), kind(node));
      if (at != kOrder.end()) layers[static_cast<std::size_t>(at - kOrder.begin())].push_back(node);
    }
    return layers;
  }

 private:
  const RecordGraph& graph_;
  std::span<const dat::DatFileEntry> entries_;
  std::vector<std::uint32_t> part_node_;
};

CheckError too_many_steps(const CheckLimits& limits) {
  return {CheckError::Kind::TooManySteps,
          fmt::format("following the findings up to the landblocks takes more than {} steps, the most one run does",
                      limits.max_steps)};
}

CheckError too_many_pairs(const CheckLimits& limits) {
  return {CheckError::Kind::TooManyPairs,
          fmt::format("the findings name more than {} landblocks and surfaces in all, the most one run holds",
                      limits.max_pairs)};
}

// Marks every node the audited landblocks reach: their roots, then layer by layer what
// each reached node that decodes names.
std::vector<bool> mark_reached(const RecordGraph& graph, const Nodes& nodes,
                               const std::array<std::vector<std::uint32_t>, 6>& layers) {
  std::vector<bool> reached(nodes.size(), false);
  for (const CellLandblock& landblock : graph.landblocks) {
    for (const std::uint32_t root : landblock.roots) reached[root] = true;
  }
  for (const auto& layer : layers) {
    for (const std::uint32_t node : layer) {
      if (!reached[node] || !nodes.decoded(node)) continue;
      nodes.for_each_child(node, [&](std::uint32_t child) { reached[child] = true; });
    }
  }
  return reached;
}

}  // namespace

std::expected<std::vector<Finding>, CheckError> settle_findings(RecordGraph& graph, const dat::FileIndex& portal,
                                                                const CheckLimits& limits, Executor& executor) {
  const Nodes nodes(graph, portal);
  const auto layers = nodes.layers();
  const auto entries = portal.entries();

  // The broken records: portal records with findings of their own or as parts.
  std::vector<std::uint32_t> slot_of(entries.size(), kNone);
  std::vector<std::uint32_t> flagged;  // entry of each slot, ascending
  for (std::uint32_t e = 0; e < entries.size(); ++e) {
    const std::uint32_t part = nodes.part_node(e);
    const bool part_broken = part != kNone && !graph.parts[part - entries.size()].findings.empty();
    if (graph.portal[e].findings.empty() && !part_broken) continue;
    slot_of[e] = static_cast<std::uint32_t>(flagged.size());
    flagged.push_back(e);
  }

  // Each node's broken records below it, itself included, from the bottom layer up.
  Allowance steps(limits.max_steps);
  Allowance pairs(limits.max_pairs);
  std::vector<std::vector<std::uint32_t>> below(nodes.size());
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    executor.for_each(layer->size(), [&](std::size_t i) {
      const std::uint32_t node = (*layer)[i];
      std::vector<std::uint32_t>& mine = below[node];
      if (const std::uint32_t own = slot_of[nodes.entry(node)]; own != kNone) mine.push_back(own);
      if (nodes.decoded(node)) {
        nodes.for_each_child(node, [&](std::uint32_t child) {
          if (!below[child].empty() && steps.take(below[child].size())) {
            mine.insert(mine.end(), below[child].begin(), below[child].end());
          }
        });
      }
      std::sort(mine.begin(), mine.end());
      mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    });
    if (steps.exhausted()) return std::unexpected(too_many_steps(limits));
  }

  // The landblocks and surfaces that lead to each broken record.
  std::vector<std::vector<std::uint16_t>> slot_landblocks(flagged.size());
  std::vector<std::vector<std::uint32_t>> slot_surfaces(flagged.size());
  if (!flagged.empty()) {
    // Landblocks in contiguous runs, one set a run, a few runs a thread.
    const std::size_t count = graph.landblocks.size();
    const std::size_t runs = std::min(count, std::max<std::size_t>(1, executor.concurrency() * 8));
    std::vector<std::vector<std::uint32_t>> landblock_slots(count);
    executor.for_each(runs, [&](std::size_t run) {
      MarkedSet set(flagged.size());
      for (std::size_t i = count * run / runs; i < count * (run + 1) / runs; ++i) {
        const CellLandblock& landblock = graph.landblocks[i];
        if (pairs.exhausted() || !landblock.audited || !steps.take(landblock.roots.size())) continue;
        for (const std::uint32_t root : landblock.roots) {
          if (below[root].empty() || !steps.take(below[root].size())) continue;
          for (const std::uint32_t s : below[root]) set.mark(s);
        }
        // Counted before it is kept: a forged world stops at the limit, not past it.
        if (pairs.take(set.count())) {
          landblock_slots[i] = set.take();
        } else {
          set.clear();
        }
      }
    });
    if (steps.exhausted()) return std::unexpected(too_many_steps(limits));
    if (pairs.exhausted()) return std::unexpected(too_many_pairs(limits));
    for (std::size_t i = 0; i < graph.landblocks.size(); ++i) {
      for (const std::uint32_t s : landblock_slots[i]) slot_landblocks[s].push_back(graph.landblocks[i].key);
    }
    for (const std::uint32_t node : layers[2]) {  // the Surfaces, ascending by id
      if (!pairs.take(below[node].size())) return std::unexpected(too_many_pairs(limits));
      for (const std::uint32_t s : below[node]) slot_surfaces[s].push_back(nodes.id(node));
    }
  }

  std::vector<Finding> findings;
  const auto settle = [&](std::vector<Finding>& from, const std::vector<std::uint16_t>& landblocks,
                          const std::vector<std::uint32_t>& surfaces) {
    for (Finding& finding : from) {
      if (!pairs.take(landblocks.size() + surfaces.size())) return false;
      finding.landblocks = landblocks;
      finding.surfaces = surfaces;
      findings.push_back(std::move(finding));
    }
    from = {};
    return true;
  };
  for (CellLandblock& landblock : graph.landblocks) {
    const std::vector<std::uint16_t> own =
        landblock.audited ? std::vector<std::uint16_t>{landblock.key} : std::vector<std::uint16_t>{};
    if (!settle(landblock.findings, own, {})) return std::unexpected(too_many_pairs(limits));
  }
  for (std::size_t s = 0; s < flagged.size(); ++s) {
    const std::uint32_t e = flagged[s];
    if (!settle(graph.portal[e].findings, slot_landblocks[s], slot_surfaces[s])) {
      return std::unexpected(too_many_pairs(limits));
    }
    if (const std::uint32_t part = nodes.part_node(e); part != kNone) {
      if (!settle(graph.parts[part - entries.size()].findings, slot_landblocks[s], slot_surfaces[s])) {
        return std::unexpected(too_many_pairs(limits));
      }
    }
  }

  const std::vector<bool> reached = mark_reached(graph, nodes, layers);
  for (std::uint32_t e = 0; e < entries.size(); ++e) {
    if (dat::record_kind(DatKind::Portal, entries[e].id) == RecordKind::Unknown || reached[e]) continue;
    if (const std::uint32_t part = nodes.part_node(e); part != kNone && reached[part]) continue;
    findings.push_back(Finding{CheckRule::Unreached, Severity::Info, DatKind::Portal, entries[e].id, {}, std::nullopt,
                               std::nullopt, {}, {}, {}, std::nullopt});
  }
  std::sort(findings.begin(), findings.end(), finding_before);
  return findings;
}

}  // namespace quillfen::audit::check_detail
