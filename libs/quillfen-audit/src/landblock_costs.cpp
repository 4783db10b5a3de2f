// A world's costs in four passes: every present landblock's references and the models
// they place (each decoded once), then each surface's decode chain once, then each Texture
// the chosen landblocks decode converted once, then each chosen landblock's files and
// memory. Each parallel step writes only its own slot, so the result is the same on any
// number of threads.
#include "quillfen/audit/landblock_costs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "quillfen/audit/discovery.hpp"
#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "allowance.hpp"
#include "budget_replay.hpp"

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

// What one landblock reaches, before any texture is converted.
struct Reach {
  std::vector<std::uint32_t> models;    // GfxObj and SetupModel ids, ascending, without 0
  std::vector<std::uint32_t> surfaces;  // ascending, without 0
  std::uint64_t placements = 0;
};

// One Texture's conversion: its video memory or why it failed, and what it asked of the
// pixel budget.
struct Converted {
  std::uint64_t memory = 0;
  std::optional<std::string> failure;
  PixelFate fate;
};

Converted convert_one(std::uint32_t texture_id, const dat::DatDatabase& portal, PixelBudget& budget) {
  const auto source = read_texture_source(texture_id, portal, budget);
  if (!source) return {0, source.error().reason, {source.error().texture_pixels, source.error().over_budget}};
  const auto image = convert_texture(*source);
  if (!image) return {0, image.error().reason, {source->pixels, false}};
  return {texture_video_memory(source->texture.format_raw, image->width, image->height), std::nullopt,
          {source->pixels, false}};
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

WorldAuditError too_much_work(const DiscoveryLimits& limits) {
  return {WorldAuditError::Kind::TooManySteps,
          fmt::format("following what these landblocks reach takes more than {} steps, the most one run does",
                      limits.max_steps)};
}

WorldAuditError too_many_pairs(const DiscoveryLimits& limits) {
  return {WorldAuditError::Kind::TooManyPairs,
          fmt::format("the landblocks reach more than {} records counted once per landblock, the most one run holds",
                      limits.max_pairs)};
}

// Every key of `chosen` and every landblock the cell DAT holds, ascending.
std::vector<std::uint16_t> keys_to_discover(std::span<const std::uint16_t> chosen, const dat::FileIndex& cell) {
  std::vector<std::uint16_t> keys = present_keys(cell);
  keys.insert(keys.end(), chosen.begin(), chosen.end());
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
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
  const DiscoveryLimits& limits = options.limits;
  Allowance steps(limits.max_steps);
  Allowance pairs(limits.max_pairs);

  // Every landblock's references; the chosen ones are marked.
  const std::vector<std::uint16_t> all_keys = keys_to_discover(keys, cell.files());
  std::vector<std::uint8_t> chosen(all_keys.size(), 0);
  for (const std::uint16_t key : keys) {
    chosen[static_cast<std::size_t>(std::lower_bound(all_keys.begin(), all_keys.end(), key) - all_keys.begin())] = 1;
  }
  std::vector<LandblockRefs> refs(all_keys.size());
  executor.for_each(all_keys.size(), [&](std::size_t i) { refs[i] = read_landblock_refs(all_keys[i], cell); });

  // Every model placed anywhere, decoded once.
  ModelSurfaceCache cache(portal);
  {
    std::vector<std::uint32_t> placed;
    for (const LandblockRefs& r : refs) placed.insert(placed.end(), r.model_ids.begin(), r.model_ids.end());
    sort_unique(placed);
    cache.prefetch(placed, [&executor](std::size_t count, const std::function<void(std::size_t)>& job) {
      executor.for_each(count, job);
    });
  }

  // What each landblock reaches. Each costs what it is about to go through, before it
  // does, so a forged world stops at the limit.
  std::vector<Reach> reach(all_keys.size());
  executor.for_each(all_keys.size(), [&](std::size_t i) {
    LandblockRefs& r = refs[i];
    std::uint64_t cost = r.model_ids.size() + r.cell_surfaces.size();
    for (const std::uint32_t id : r.model_ids) cost += cache.setup_model_parts(id).size();
    if (!steps.take(cost)) return;
    std::vector<std::uint32_t> gfx_objs = reached_gfx_objs(r, cache);
    cost = 0;
    for (const std::uint32_t gfx : gfx_objs) cost += cache.gfx_obj_surfaces(gfx).size();
    if (!steps.take(cost)) return;
    Reach& mine = reach[i];
    mine.placements = r.placements;
    mine.surfaces = surfaces_of(r, cache);
    if (chosen[i] != 0) {
      mine.models = std::move(gfx_objs);
      for (const std::uint32_t id : r.model_ids) {
        if (ids::has_type(id, ids::RecordType::SetupModel)) mine.models.push_back(id);
      }
      sort_unique(mine.models);
      if (!mine.models.empty() && mine.models.front() == 0) mine.models.erase(mine.models.begin());
    }
    mine.surfaces.shrink_to_fit();
    mine.models.shrink_to_fit();
    if (!pairs.take(mine.surfaces.size() + mine.models.size())) mine = {};
    r = {};
  });
  if (steps.exhausted()) return std::unexpected(too_much_work(limits));
  if (pairs.exhausted()) return std::unexpected(too_many_pairs(limits));
  refs = {};

  // Each surface's decode chain once.
  std::vector<std::uint32_t> surface_ids;
  for (const Reach& r : reach) surface_ids.insert(surface_ids.end(), r.surfaces.begin(), r.surfaces.end());
  sort_unique(surface_ids);
  std::vector<SurfaceChain> chains(surface_ids.size());
  executor.for_each(surface_ids.size(), [&](std::size_t s) { chains[s] = surface_chain(surface_ids[s], portal); });

  // Each landblock's Textures as indices into every Texture decoded anywhere, and how
  // many landblocks decode each.
  std::vector<std::uint32_t> texture_ids;
  for (const SurfaceChain& chain : chains) {
    if (chain.texture_id) texture_ids.push_back(*chain.texture_id);
  }
  sort_unique(texture_ids);
  std::vector<std::uint32_t> texture_of(chains.size(), kNone);
  for (std::size_t s = 0; s < chains.size(); ++s) {
    if (chains[s].texture_id) texture_of[s] = position_of(texture_ids, *chains[s].texture_id);
  }
  std::vector<std::vector<std::uint32_t>> textures(all_keys.size());
  // From here on a landblock's surfaces are indices into surface_ids.
  executor.for_each(all_keys.size(), [&](std::size_t i) {
    for (std::uint32_t& surface : reach[i].surfaces) {
      surface = position_of(surface_ids, surface);
      if (const std::uint32_t t = texture_of[surface]; t != kNone) textures[i].push_back(t);
    }
    sort_unique(textures[i]);
    textures[i].shrink_to_fit();
  });
  std::vector<std::uint32_t> users(texture_ids.size(), 0);
  std::vector<std::uint8_t> chosen_texture(texture_ids.size(), 0);
  for (std::size_t i = 0; i < all_keys.size(); ++i) {
    for (const std::uint32_t t : textures[i]) {
      ++users[t];
      if (chosen[i] != 0) chosen_texture[t] = 1;
    }
  }

  // Each Texture the chosen landblocks decode, converted once; the others are not.
  std::vector<std::uint32_t> to_convert;
  for (std::size_t t = 0; t < texture_ids.size(); ++t) {
    if (chosen_texture[t] != 0) to_convert.push_back(texture_ids[t]);
  }
  const std::uint64_t pixel_budget = options.pixel_budget.value_or(world_pixel_budget(portal.file_length()));
  const std::vector<Converted> converted = convert_all(to_convert, portal, pixel_budget, executor);
  std::vector<std::uint32_t> converted_of(texture_ids.size(), kNone);
  for (std::size_t c = 0; c < to_convert.size(); ++c) converted_of[position_of(texture_ids, to_convert[c])] = static_cast<std::uint32_t>(c);

  // The portal files each surface and each chosen model stands for, as index entries,
  // looked up once rather than once a landblock.
  const auto entries = portal.files().entries();
  const auto entry_of = [&](std::optional<std::uint32_t> id) -> std::uint32_t {
    const dat::DatFileEntry* entry = id ? portal.files().find(*id) : nullptr;
    return entry == nullptr ? kNone : static_cast<std::uint32_t>(entry - entries.data());
  };
  std::vector<std::array<std::uint32_t, 4>> surface_entries(chains.size());
  executor.for_each(chains.size(), [&](std::size_t s) {
    const SurfaceChain& chain = chains[s];
    surface_entries[s] = {entry_of(chain.surface_id), entry_of(chain.surface_texture_id), entry_of(chain.texture_id),
                          entry_of(chain.palette_id)};
  });
  std::vector<std::size_t> rows;  // indices into all_keys of the chosen landblocks
  std::vector<std::uint32_t> models;
  for (std::size_t i = 0; i < all_keys.size(); ++i) {
    if (chosen[i] == 0) continue;
    rows.push_back(i);
    models.insert(models.end(), reach[i].models.begin(), reach[i].models.end());
  }
  sort_unique(models);
  std::vector<std::uint32_t> model_entries(models.size());
  executor.for_each(models.size(), [&](std::size_t m) { model_entries[m] = entry_of(models[m]); });

  // Each chosen landblock's row. Landblocks go in contiguous runs, each with its own marks
  // over the portal index: a landblock counts its files without sorting them, and each
  // run keeps which files its landblocks reached, for the totals.
  WorldCosts costs;
  costs.landblocks.resize(rows.size());
  const std::size_t runs = std::min(rows.size(), std::max<std::size_t>(1, executor.concurrency() * 8));
  std::vector<std::vector<bool>> run_reached(runs);
  executor.for_each(runs, [&](std::size_t run) {
    std::vector<std::uint32_t> mark(entries.size(), 0);
    std::vector<bool>& reached = run_reached[run];
    reached.assign(entries.size(), false);
    std::uint32_t generation = 0;
    for (std::size_t row = rows.size() * run / runs; row < rows.size() * (run + 1) / runs; ++row) {
      const std::size_t i = rows[row];
      const std::uint16_t key = all_keys[i];
      LandblockCost& cost = costs.landblocks[row];
      cost.landblock = key;
      cost.placements = reach[i].placements;
      cost.models = reach[i].models.size();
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
        cost.portal_bytes += entries[e].size;
      };
      for (const std::uint32_t id : reach[i].models) add(model_entries[position_of(models, id)]);
      for (const std::uint32_t surface : reach[i].surfaces) {
        for (const std::uint32_t e : surface_entries[surface]) add(e);
      }

      for (const std::uint32_t t : textures[i]) {
        const Converted& texture = converted[converted_of[t]];
        if (texture.failure) {
          cost.failed_textures.push_back({texture_ids[t], *texture.failure});
          continue;
        }
        cost.texture_memory += texture.memory;
        if (users[t] == 1) cost.exclusive_texture_memory += texture.memory;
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

std::vector<std::size_t> by_texture_memory(const WorldCosts& costs) {
  std::vector<std::size_t> order(costs.landblocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&costs](std::size_t a, std::size_t b) {
    return costs.landblocks[a].texture_memory > costs.landblocks[b].texture_memory;
  });
  return order;
}

}  // namespace quillfen::audit
