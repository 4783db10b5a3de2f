// A budget of work that parallel workers take from, for the limits of discovery and of the
// check (its reach and its findings).
#pragma once

#include <cstdint>

#include "quillfen/common/shared_budget.hpp"

namespace quillfen::audit {

// Takes from a shared budget; once one take fails, every later take fails too, so the
// other workers stop early.
class Allowance {
 public:
  explicit Allowance(std::uint64_t total) : budget_(total) {}
  bool take(std::uint64_t amount) { return budget_.take(amount) && !budget_.refused(); }
  bool exhausted() const { return budget_.refused(); }

 private:
  common::SharedBudget budget_;
};

}  // namespace quillfen::audit
