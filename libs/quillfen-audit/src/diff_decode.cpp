// A surface both worlds reach is decoded in the old world first. When no file of the
// chain that decode read differs in the new world, the new world would read the same
// bytes and make the same of them, so the old result stands for both; otherwise the new
// world decodes it too, while the old image is still alive to be compared.
#include "diff_decode.hpp"

#include <algorithm>
#include <expected>
#include <optional>

#include "budget_replay.hpp"
#include "quillfen/audit/surface_audit.hpp"

namespace quillfen::audit {
namespace {

using Decoded = std::expected<SurfaceImage, SurfaceError>;

struct PairFate {
  PixelFate old_side;
  PixelFate new_side;
  bool decoded_twice = false;
};

SurfaceOutcome outcome_of(std::uint32_t id, const Decoded& decoded) {
  if (!decoded) return {std::nullopt, decoded.error().reason};
  return {surface_audit(id, *decoded, measure_surface(*decoded)), ""};
}

// Whether a file of the surface's decode chain, as far as the decode followed it, differs.
bool chain_differs(std::uint32_t id, const Decoded& decoded, const FileDiff& portal_files) {
  const auto& surface_texture = decoded ? decoded->surface_texture_id : decoded.error().surface_texture_id;
  const auto& texture = decoded ? decoded->texture_id : decoded.error().texture_id;
  const auto& palette = decoded ? decoded->palette_id : decoded.error().palette_id;
  if (portal_files.differs(id)) return true;
  for (const auto* file : {&surface_texture, &texture, &palette}) {
    if (*file && portal_files.differs(**file)) return true;
  }
  return false;
}

class PairDecoder {
 public:
  PairDecoder(const DiffWorld& old_world, const DiffWorld& new_world, const FileDiff& portal_files,
              const OnDiffImage& on_image)
      : old_world_(old_world), new_world_(new_world), portal_files_(portal_files), on_image_(on_image) {}

  PairFate decode(SurfaceDiff& surface, std::size_t index, PixelBudget& old_budget, PixelBudget& new_budget) const {
    PairFate fate;
    std::optional<Decoded> old_decoded;
    std::optional<Decoded> new_decoded;
    if (surface.old_side) {
      old_decoded = decode_surface(surface.id, old_world_.portal, old_budget);
      fate.old_side = pixel_fate(*old_decoded);
    }
    bool chain_changed = false;
    if (surface.old_side && surface.new_side) {
      chain_changed = chain_differs(surface.id, *old_decoded, portal_files_);
      // Decoded once: the new world's budget pays for the same pixels, or it decodes the
      // surface itself and fails where its budget runs out.
      if (!chain_changed && !fate.old_side.over_budget &&
          (fate.old_side.texture_pixels == 0 || new_budget.take(fate.old_side.texture_pixels))) {
        surface.old_side = outcome_of(surface.id, *old_decoded);
        surface.new_side = surface.old_side;
        surface.change = SurfaceClass::Unchanged;
        surface.psnr.reset();
        fate.new_side = fate.old_side;
        return fate;
      }
    }
    if (surface.new_side) {
      new_decoded = decode_surface(surface.id, new_world_.portal, new_budget);
      fate.new_side = pixel_fate(*new_decoded);
      fate.decoded_twice = surface.old_side.has_value();
    }

    if (old_decoded) surface.old_side = outcome_of(surface.id, *old_decoded);
    if (new_decoded) surface.new_side = outcome_of(surface.id, *new_decoded);
    const bool both_images = old_decoded && new_decoded && *old_decoded && *new_decoded;
    surface.psnr = both_images ? image_psnr((*old_decoded)->image, (*new_decoded)->image) : std::nullopt;
    if (surface.old_side && surface.new_side) {
      const bool same_image = both_images && (*old_decoded)->image == (*new_decoded)->image;
      surface.change = classify_surface(*surface.old_side, *surface.new_side, same_image, chain_changed);
    } else {
      surface.change = surface.old_side ? SurfaceClass::Removed : SurfaceClass::Added;
    }
    if (on_image_ && surface.change != SurfaceClass::Unchanged) {
      if (old_decoded && *old_decoded) on_image_(index, DiffSide::Old, **old_decoded);
      if (new_decoded && *new_decoded) on_image_(index, DiffSide::New, **new_decoded);
    }
    return fate;
  }

 private:
  const DiffWorld& old_world_;
  const DiffWorld& new_world_;
  const FileDiff& portal_files_;
  const OnDiffImage& on_image_;
};

}  // namespace

std::size_t decode_diff(std::vector<SurfaceDiff>& surfaces, const DiffWorld& old_world, const DiffWorld& new_world,
                        const FileDiff& portal_files, DiffBudgets budgets, const OnDiffImage& on_image,
                        Executor& executor, AuditCounters& counters) {
  counters.surfaces_total.store(surfaces.size());
  const PairDecoder decoder(old_world, new_world, portal_files, on_image);
  PixelBudget old_budget(budgets.old_pixels);
  PixelBudget new_budget(budgets.new_pixels);
  std::vector<PairFate> fates(surfaces.size());
  // One surface a task: their costs differ by orders of magnitude.
  executor.for_each(surfaces.size(), [&](std::size_t i) {
    fates[i] = decoder.decode(surfaces[i], i, old_budget, new_budget);
    counters.surfaces_done.fetch_add(1, std::memory_order_relaxed);
  });

  // A run that reached neither budget is what the id order gives; otherwise each side's
  // budget is replayed in id order, and every surface whose fate differs on either side is
  // decoded again with exactly the budgets the order gives it (budget_replay.hpp).
  std::vector<const PixelFate*> old_claims(surfaces.size(), nullptr);
  std::vector<const PixelFate*> new_claims(surfaces.size(), nullptr);
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    if (surfaces[i].old_side) old_claims[i] = &fates[i].old_side;
    if (surfaces[i].new_side) new_claims[i] = &fates[i].new_side;
  }
  if (any_over_budget(old_claims) || any_over_budget(new_claims)) {
    const BudgetReplay old_replay(old_claims, budgets.old_pixels);
    const BudgetReplay new_replay(new_claims, budgets.new_pixels);
    std::vector<std::size_t> redo;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      if (old_replay.differs(i) || new_replay.differs(i)) redo.push_back(i);
    }
    executor.for_each(redo.size(), [&](std::size_t r) {
      const std::size_t i = redo[r];
      PixelBudget old_exact(old_replay.exact_budget(i));
      PixelBudget new_exact(new_replay.exact_budget(i));
      fates[i] = decoder.decode(surfaces[i], i, old_exact, new_exact);
    });
  }
  return static_cast<std::size_t>(
      std::count_if(fates.begin(), fates.end(), [](const PairFate& f) { return f.decoded_twice; }));
}

}  // namespace quillfen::audit
