// Whether a run's lookups were refused, in words a person acts on.
#include "quillfen/audit/budget_rerun.hpp"

#include <fmt/format.h>

namespace quillfen::audit {
namespace {

// Reports only the first refused DAT, portal before cell. The reason is prefixed with the world's
// name unless the name is empty.
std::expected<void, std::string> check_world(std::string_view world, const dat::DatDatabase& portal,
                                             const dat::DatDatabase& cell) {
  for (const auto& [name, dat] : {std::pair{"portal", &portal}, std::pair{"cell", &cell}}) {
    const dat::WorkBudget& budget = dat->work_budget();
    if (!budget.refused()) continue;
    std::string reason = fmt::format(
        "the {} DAT's files cost more to read and expand than its work budget of {} bytes allows (a damaged or "
        "forged file)",
        name, budget.limit());
    // An empty name means a single-world check, whose message carries no prefix.
    if (world.empty()) return std::unexpected(std::move(reason));
    return std::unexpected(fmt::format("{}: {}", world, reason));
  }
  return {};
}

}  // namespace

// Stops at the first world with a refusal, so later worlds are not reported even if they were
// refused too.
std::expected<void, std::string> check_work_budgets(std::span<const BudgetedWorld> worlds) {
  for (const BudgetedWorld& world : worlds) {
    if (auto checked = check_world(world.name, *world.portal, *world.cell); !checked) return checked;
  }
  return {};
}

// The single-world form: the same check with no name, so no prefix.
std::expected<void, std::string> check_work_budgets(const dat::DatDatabase& portal, const dat::DatDatabase& cell) {
  return check_world({}, portal, cell);
}

// Restarts both DATs of every world given, whether or not their budgets refused anything.
void restart_work_budgets(std::span<const BudgetedWorld> worlds) {
  for (const BudgetedWorld& world : worlds) {
    world.portal->restart_work_budget();
    world.cell->restart_work_budget();
  }
}

}  // namespace quillfen::audit
