// Whether a run's lookups were refused, in words a person acts on.
#include "quillfen/audit/budget_rerun.hpp"

#include <fmt/format.h>

namespace quillfen::audit {

std::expected<void, std::string> check_work_budgets(const dat::DatDatabase& portal, const dat::DatDatabase& cell) {
  for (const auto& [name, dat] : {std::pair{"portal", &portal}, std::pair{"cell", &cell}}) {
    const dat::WorkBudget& budget = dat->work_budget();
    if (budget.refused()) {
      return std::unexpected(fmt::format(
          "the {} DAT's files cost more to read and expand than its work budget of {} bytes allows (a damaged or "
          "forged file)",
          name, budget.limit()));
    }
  }
  return {};
}

}  // namespace quillfen::audit
