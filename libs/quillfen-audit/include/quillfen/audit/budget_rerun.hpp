// The policy that makes a run over a world independent of timing. Both DATs' work
// budgets are shared by the run's threads, so which lookups they refuse depends on how
// the threads met; whether any was refused does not. A run on more than one thread that
// saw a refusal is redone on one thread, with fresh budgets, in a fixed order.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

// Fails, saying which DAT and its limit, when either DAT's work budget refused a lookup.
std::expected<void, std::string> check_work_budgets(const dat::DatDatabase& portal, const dat::DatDatabase& cell);

// Runs `pass(executor)`, which returns std::expected<R, E> where R has a member
// `std::optional<std::string> budget_refusal`. When a budget refused a lookup and the
// executor has more than one thread, calls `on_rerun` with the reason, restarts both
// budgets and runs `pass` again on one thread. A refusal that remains is noted in the
// result's budget_refusal.
template <class Pass, class OnRerun>
auto run_independent_of_timing(dat::DatDatabase& portal, dat::DatDatabase& cell, Executor& executor, Pass&& pass,
                               OnRerun&& on_rerun) -> decltype(pass(executor)) {
  auto result = pass(executor);
  if (!result) return result;
  auto checked = check_work_budgets(portal, cell);
  if (!checked && executor.concurrency() > 1) {
    on_rerun(std::string_view(checked.error()));
    portal.restart_work_budget();
    cell.restart_work_budget();
    SerialExecutor one_thread;
    result = pass(one_thread);
    if (!result) return result;
    checked = check_work_budgets(portal, cell);
  }
  if (!checked) result->budget_refusal = std::move(checked).error();
  return result;
}

}  // namespace quillfen::audit
