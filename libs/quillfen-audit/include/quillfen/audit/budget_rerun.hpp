// The policy that makes a run over a world independent of timing. The DATs' work budgets
// are shared by the run's threads, so which lookups they refuse depends on how the threads
// met; whether any was refused does not. A run on more than one thread that saw a refusal
// is redone on one thread, with fresh budgets, in a fixed order. Every run over DATs (the
// world audit, the check, the diff, the surfaces landblocks reach) goes through here.
#pragma once

#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

// The two DATs of one world whose work budgets a run spends, and the name its refusal is
// told with: empty for a world on its own, "old world" and "new world" in a diff.
struct BudgetedWorld {
  dat::DatDatabase* portal = nullptr;
  dat::DatDatabase* cell = nullptr;
  std::string_view name;
};

// Fails, saying which world, which DAT and its limit, when a work budget refused a lookup.
std::expected<void, std::string> check_work_budgets(std::span<const BudgetedWorld> worlds);
std::expected<void, std::string> check_work_budgets(const dat::DatDatabase& portal, const dat::DatDatabase& cell);

// Gives every DAT of `worlds` its whole work budget again.
void restart_work_budgets(std::span<const BudgetedWorld> worlds);

// Runs `pass(executor)`, which returns std::expected<R, E> where R has a member
// `std::optional<std::string> budget_refusal`. When a budget refused a lookup and the
// executor has more than one thread, calls `on_rerun` with the reason, restarts every
// budget and runs `pass` again on one thread. A refusal that remains is noted in the
// result's budget_refusal.
template <class Pass, class OnRerun>
auto run_independent_of_timing(std::span<const BudgetedWorld> worlds, Executor& executor, Pass&& pass,
                               OnRerun&& on_rerun) -> decltype(pass(executor)) {
  auto result = pass(executor);
  if (!result) return result;
  auto checked = check_work_budgets(worlds);
  if (!checked && executor.concurrency() > 1) {
    on_rerun(std::string_view(checked.error()));
    restart_work_budgets(worlds);
    SerialExecutor one_thread;
    result = pass(one_thread);
    if (!result) return result;
    checked = check_work_budgets(worlds);
  }
  if (!checked) result->budget_refusal = std::move(checked).error();
  return result;
}

// The same for the one world of `portal` and `cell`.
template <class Pass, class OnRerun>
auto run_independent_of_timing(dat::DatDatabase& portal, dat::DatDatabase& cell, Executor& executor, Pass&& pass,
                               OnRerun&& on_rerun) -> decltype(pass(executor)) {
  const BudgetedWorld world{&portal, &cell, {}};
  return run_independent_of_timing(std::span(&world, 1), executor, std::forward<Pass>(pass),
                                   std::forward<OnRerun>(on_rerun));
}

}  // namespace quillfen::audit
