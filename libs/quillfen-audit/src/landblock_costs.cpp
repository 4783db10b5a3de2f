// A world's costs in four passes: the world audit's discovery of every present landblock,
// keeping its models and placements (or a world audit's own, when it kept them), then each
// surface's decode chain once, then each Texture the chosen landblocks decode read and
// converted once, and each placed model's mesh built once, then each chosen landblock's
// files, memory and triangles. Each parallel step writes only its own slot, so the result
// is the same on any number of threads.
#include "quillfen/audit/landblock_costs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "budget_replay.hpp"
#include "id_set.hpp"
#include "marked_set.hpp"
#include "placed_triangles.hpp"
#include "world_discovery.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;
namespace ids = dat::ids;

constexpr std::uint32_t kNone = UINT32_MAX;

void sort_unique(std::vector<std::uint32_t>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

std::uint32_t position_of(const std::vector<std::uint32_t>& sorted, std::uint32_t id) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
  return at != sorted.end() && *at == id ? static_cast<std::uint32_t>(at - sorted.begin()) : kNone;
}

// One Texture's conversion: its video memory or why it failed, what it asked of the
// pixel budget, and the palette it names (read with it, as a conversion reads it).
struct Converted {
  std::uint64_t memory = 0;
  std::optional<std::string> failure;
  PixelFate fate;
  std::optional<std::uint32_t> palette_id;
};

Converted convert_one(std::uint32_t texture_id, const dat::DatDatabase& portal, PixelBudget& budget) {
  const auto source = read_texture_source(texture_id, portal, budget);
  if (!source) {
    return {0, source.error().reason, {source.error().texture_pixels, source.error().over_budget},
            source.error().palette_id};
  }
  const auto image = convert_texture(*source);
  if (!image) return {0, image.error().reason, {source->pixels, false}, source->texture.default_palette_id};
  return {texture_video_memory(source->texture.format_raw, image->width, image->height), std::nullopt,
          {source->pixels, false}, source->texture.default_palette_id};
}

// Converts every texture once on the executor; when the budget ran out, each texture whose
// fate differs from the id order's is converted again (budget_replay.hpp).
std::vector<Converted> convert_all(const std::vector<std::uint32_t>& textures, const dat::DatDatabase& portal,
                                   std::uint64_t pixel_budget, Executor& executor) {
  std::vector<Converted> converted(textures.size());
  PixelBudget budget(pixel_budget);
  executor.for_each(textures.size(), [&](std::size_t t) { converted[t] = convert_one(textures[t], portal, budget); });
  std::vector<const PixelFate*> fates(converted.size());
  for (std::size_t t = 0; t < converted.size(); ++t) fates[t] = &converted[t].fate;
  if (!any_over_budget(fates)) return converted;
  const BudgetReplay replay(fates, pixel_budget);
  const std::vector<std::size_t> again = replay.differing();
  executor.for_each(again.size(), [&](std::size_t a) {
    PixelBudget exact(replay.exact_budget(again[a]));
    converted[again[a]] = convert_one(textures[again[a]], portal, exact);
  });
  return converted;
}

// Every key of `chosen` and every landblock the cell DAT holds, ascending.
std::vector<std::uint16_t> keys_to_discover(std::span<const std::uint16_t> chosen, const dat::FileIndex& cell) {
  std::vector<std::uint16_t> keys = present_keys(cell);
  keys.insert(keys.end(), chosen.begin(), chosen.end());
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Landblocks go in contiguous runs, a few a thread, each run with its own marks, so that
// each run's work is its own whatever the threads.
std::size_t run_count(std::size_t landblocks, const Executor& executor) {
  return std::min(landblocks, std::max<std::size_t>(1, executor.concurrency() * 8));
}

// The costs of the chosen landblocks of `found`, which holds every present landblock and
// every chosen one, ascending, with their surfaces (indices into `surface_ids`), and
// `placing`, what each of them places.
WorldCosts costs_of(std::span<const AuditedLandblock> found, std::span<const LandblockModels> placing,
                    std::span<const std::uint32_t> surface_ids,
                    std::span<const std::uint16_t> keys, const dat::DatDatabase& portal,
                    const dat::DatDatabase& cell, Executor& executor, const CostOptions& options) {
  std::vector<std::uint8_t> chosen(found.size(), 0);
  for (std::size_t i = 0, k = 0; i < found.size() && k < keys.size(); ++i) {
    if (found[i].key == keys[k]) {
      chosen[i] = 1;
      ++k;
    }
  }

  // Each surface's chain once, as far as its Texture's id: the Texture itself is read
  // once, when it is converted.
  std::vector<SurfaceChain> chains(surface_ids.size());
  executor.for_each(surface_ids.size(),
                    [&](std::size_t s) { chains[s] = surface_chain(surface_ids[s], portal, /*read_texture=*/false); });

  // Every Texture decoded anywhere, and each surface's as an index into them.
  std::vector<std::uint32_t> texture_ids;
  for (const SurfaceChain& chain : chains) {
    if (chain.texture_id) texture_ids.push_back(*chain.texture_id);
  }
  sort_unique(texture_ids);
  std::vector<std::uint32_t> texture_of(chains.size(), kNone);
  for (std::size_t s = 0; s < chains.size(); ++s) {
    if (chains[s].texture_id) texture_of[s] = position_of(texture_ids, *chains[s].texture_id);
  }

  // Each landblock's Textures, kept for the chosen ones, and how many landblocks decode
  // each: counted per run, then added up.
  std::vector<std::vector<std::uint32_t>> textures(found.size());
  const std::size_t runs = run_count(found.size(), executor);
  std::vector<std::vector<std::uint32_t>> run_users(runs);
  executor.for_each(runs, [&](std::size_t run) {
    MarkedSet set(texture_ids.size());
    std::vector<std::uint32_t>& users = run_users[run];
    users.assign(texture_ids.size(), 0);
    for (std::size_t i = found.size() * run / runs; i < found.size() * (run + 1) / runs; ++i) {
      for (const std::uint32_t surface : found[i].surfaces) {
        if (const std::uint32_t t = texture_of[surface]; t != kNone) set.mark(t);
      }
      std::vector<std::uint32_t> mine = set.take();
      for (const std::uint32_t t : mine) ++users[t];
      if (chosen[i] != 0) textures[i] = std::move(mine);
    }
  });
  std::vector<std::uint32_t> users(texture_ids.size(), 0);
  for (const auto& counted : run_users) {
    for (std::size_t t = 0; t < users.size(); ++t) users[t] += counted[t];
  }
  run_users = {};

  // Each Texture the chosen landblocks decode, converted once; the others are not.
  std::vector<std::uint8_t> chosen_texture(texture_ids.size(), 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const std::uint32_t t : textures[i]) chosen_texture[t] = 1;
  }
  std::vector<std::uint32_t> to_convert;
  std::vector<std::uint32_t> converted_of(texture_ids.size(), kNone);
  for (std::size_t t = 0; t < texture_ids.size(); ++t) {
    if (chosen_texture[t] == 0) continue;
    converted_of[t] = static_cast<std::uint32_t>(to_convert.size());
    to_convert.push_back(texture_ids[t]);
  }
  const std::uint64_t pixel_budget = options.pixel_budget.value_or(world_pixel_budget(portal.file_length()));
  const std::vector<Converted> converted = convert_all(to_convert, portal, pixel_budget, executor);

  // The portal files each surface, each converted Texture and each chosen model stand
  // for, as index entries, looked up once rather than once a landblock.
  const auto entries = portal.files().entries();
  const auto entry_of = [&](std::optional<std::uint32_t> id) -> std::uint32_t {
    const dat::DatFileEntry* entry = id ? portal.files().find(*id) : nullptr;
    return entry == nullptr ? kNone : static_cast<std::uint32_t>(entry - entries.data());
  };
  std::vector<std::array<std::uint32_t, 2>> surface_entries(chains.size());
  executor.for_each(chains.size(), [&](std::size_t s) {
    surface_entries[s] = {entry_of(chains[s].surface_id), entry_of(chains[s].surface_texture_id)};
  });
  std::vector<std::array<std::uint32_t, 2>> texture_entries(to_convert.size());
  executor.for_each(to_convert.size(), [&](std::size_t c) {
    texture_entries[c] = {entry_of(to_convert[c]), entry_of(converted[c].palette_id)};
  });
  std::vector<std::size_t> rows;  // indices into found of the chosen landblocks
  IdSet model_set(ids::RecordType::GfxObj, ids::RecordType::SetupModel);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (chosen[i] == 0) continue;
    rows.push_back(i);
    for (const std::uint32_t id : placing[i].models) model_set.add(id);
  }
  const std::vector<std::uint32_t> models = model_set.finish();
  std::vector<std::uint32_t> model_entries(models.size());
  executor.for_each(models.size(), [&](std::size_t m) { model_entries[m] = entry_of(models[m]); });
  // Every placed GfxObj and SetupModel is among the models reached.
  const PlacedTriangles triangles(portal, models, executor);
  // The stored sizes apart from the rest of the entries: the loop below reads one for
  // each file of each landblock, and these fit in a core's cache.
  std::vector<std::uint32_t> entry_sizes(entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) entry_sizes[e] = entries[e].size;
  // Likewise each converted Texture's memory, or kNoMemory when it failed.
  constexpr std::uint64_t kNoMemory = UINT64_MAX;
  std::vector<std::uint64_t> texture_memory(converted.size());
  for (std::size_t c = 0; c < converted.size(); ++c) {
    texture_memory[c] = converted[c].failure ? kNoMemory : converted[c].memory;
  }

  // Each chosen landblock's row. Each run has its own marks over the portal index: a
  // landblock counts its files without sorting them, and each run keeps which files its
  // landblocks reached, for the totals.
  WorldCosts costs;
  costs.landblocks.resize(rows.size());
  const std::size_t row_runs = run_count(rows.size(), executor);
  std::vector<std::vector<bool>> run_reached(row_runs);
  executor.for_each(row_runs, [&](std::size_t run) {
    std::vector<std::uint32_t> mark(entries.size(), 0);
    std::vector<bool>& reached = run_reached[run];
    reached.assign(entries.size(), false);
    std::uint32_t generation = 0;
    for (std::size_t row = rows.size() * run / row_runs; row < rows.size() * (run + 1) / row_runs; ++row) {
      const AuditedLandblock& landblock = found[rows[row]];
      const LandblockModels& places = placing[rows[row]];
      const std::uint16_t key = landblock.key;
      LandblockCost& cost = costs.landblocks[row];
      cost.landblock = key;
      cost.placements = places.placed.size();
      cost.triangles = triangles.triangles(places.placed);
      cost.models = places.models.size();
      const auto count_cell = [&cost](const dat::DatFileEntry& entry) {
        ++cost.cell_files;
        cost.cell_bytes += entry.size;
      };
      for (const dat::DatFileEntry& entry :
           cell.files().range(ids::cell_id(key, ids::kFirstInteriorCell), ids::cell_id(key, ids::kLastInteriorCell))) {
        count_cell(entry);
      }
      if (const dat::DatFileEntry* info = cell.files().find(ids::landblock_info_id(key))) count_cell(*info);

      ++generation;
      const auto add = [&](std::uint32_t e) {
        if (e == kNone || mark[e] == generation) return;
        mark[e] = generation;
        reached[e] = true;
        ++cost.portal_files;
        cost.portal_bytes += entry_sizes[e];
      };
      for (const std::uint32_t id : places.models) add(model_entries[model_set.index_of(id)]);
      for (const std::uint32_t surface : landblock.surfaces) {
        for (const std::uint32_t e : surface_entries[surface]) add(e);
      }
      for (const std::uint32_t t : textures[rows[row]]) {
        const std::uint32_t c = converted_of[t];
        for (const std::uint32_t e : texture_entries[c]) add(e);
        const std::uint64_t memory = texture_memory[c];
        if (memory == kNoMemory) {
          cost.failed_textures.push_back({texture_ids[t], *converted[c].failure});
          continue;
        }
        cost.texture_memory += memory;
        if (users[t] == 1) cost.exclusive_texture_memory += memory;
      }
    }
  });

  // The totals, what the landblocks share counted once.
  CostTotals& totals = costs.totals;
  totals.landblocks = rows.size();
  for (const LandblockCost& cost : costs.landblocks) {
    totals.cell_files += cost.cell_files;
    totals.cell_bytes += cost.cell_bytes;
    totals.placements += cost.placements;
    totals.triangles += cost.triangles;
  }
  totals.models = models.size();
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (std::none_of(run_reached.begin(), run_reached.end(), [e](const std::vector<bool>& r) { return r[e]; })) continue;
    ++totals.portal_files;
    totals.portal_bytes += entries[e].size;
  }
  totals.textures = converted.size();
  for (const Converted& texture : converted) {
    totals.texture_memory += texture.memory;
    if (texture.failure) ++totals.failed_textures;
  }
  costs.by_type = {dat_totals(dat::DatKind::Portal, portal.files()), dat_totals(dat::DatKind::Cell, cell.files())};
  return costs;
}

}  // namespace

std::uint64_t texture_video_memory(std::uint32_t format_raw, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t texels = std::uint64_t{width} * height;
  const std::uint64_t blocks = ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4);
  switch (static_cast<ft::TextureFormat>(format_raw)) {
    case ft::TextureFormat::Dxt1: return blocks * 8;
    case ft::TextureFormat::Dxt3:
    case ft::TextureFormat::Dxt5: return blocks * 16;
    case ft::TextureFormat::A8:
    case ft::TextureFormat::CustomLuminance: return texels;
    default: return texels * 4;
  }
}

std::expected<WorldCosts, WorldAuditError> landblock_costs(const dat::DatDatabase& portal,
                                                           const dat::DatDatabase& cell,
                                                           std::span<const std::uint16_t> keys, Executor& executor,
                                                           const CostOptions& options) {
  const std::vector<std::uint16_t> all_keys = keys_to_discover(keys, cell.files());
  AuditCounters counters;
  auto discovered = discover_world(all_keys, portal, cell, executor, counters, options.limits, nullptr,
                                   /*keep_models=*/true);
  if (!discovered) return std::unexpected(std::move(discovered).error());
  DiscoveredWorld& world = *discovered;
  std::vector<AuditedLandblock> found(all_keys.size());
  for (std::size_t i = 0; i < all_keys.size(); ++i) {
    found[i] = {all_keys[i], std::move(world.landblock_surfaces[i])};
  }
  return costs_of(found, world.landblock_models, world.surface_ids, keys, portal, cell, executor, options);
}

std::expected<WorldCosts, WorldAuditError> landblock_costs(const WorldAudit& audited, const dat::DatDatabase& portal,
                                                           const dat::DatDatabase& cell,
                                                           std::span<const std::uint16_t> keys, Executor& executor,
                                                           const CostOptions& options) {
  const std::vector<std::uint16_t> all_keys = keys_to_discover(keys, cell.files());
  const bool covers = !audited.budget_refusal && audited.landblocks.size() == all_keys.size() &&
                      audited.landblock_models.size() == all_keys.size() &&
                      std::equal(all_keys.begin(), all_keys.end(), audited.landblocks.begin(),
                                 [](std::uint16_t key, const AuditedLandblock& l) { return key == l.key; });
  if (!covers) return landblock_costs(portal, cell, keys, executor, options);
  std::vector<std::uint32_t> surface_ids(audited.surfaces.size());
  for (std::size_t s = 0; s < surface_ids.size(); ++s) surface_ids[s] = audited.surfaces[s].id;
  return costs_of(audited.landblocks, audited.landblock_models, surface_ids, keys, portal, cell, executor, options);
}

std::vector<std::size_t> by_texture_memory(const WorldCosts& costs) {
  std::vector<std::size_t> order(costs.landblocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&costs](std::size_t a, std::size_t b) {
    return costs.landblocks[a].texture_memory > costs.landblocks[b].texture_memory;
  });
  return order;
}

}  // namespace quillfen::audit
