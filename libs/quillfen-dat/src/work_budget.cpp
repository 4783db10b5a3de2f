// The default work budget of a file.
#include "quillfen/dat/work_budget.hpp"

#include <algorithm>
#include <limits>

namespace quillfen::dat {

std::uint64_t default_work_budget(std::uint64_t file_length) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t scaled =
      file_length > kMax / kWorkBudgetPerFileByte ? kMax : file_length * kWorkBudgetPerFileByte;
  return std::max(scaled, kMinWorkBudget);
}

}  // namespace quillfen::dat
