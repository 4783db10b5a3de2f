// The shared budget: one atomic counter, raised only while it stays within the limit.
#include "quillfen/common/shared_budget.hpp"

namespace quillfen::common {

SharedBudget& SharedBudget::operator=(SharedBudget&& other) noexcept {
  limit_ = other.limit_;
  spent_.store(other.spent_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  refused_.store(other.refused_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

bool SharedBudget::take(std::uint64_t amount) {
  // Only the count matters, not what other memory it orders: relaxed is enough.
  std::uint64_t spent = spent_.load(std::memory_order_relaxed);
  do {
    if (amount > limit_ - spent) {
      refused_.store(true, std::memory_order_relaxed);
      return false;
    }
  } while (!spent_.compare_exchange_weak(spent, spent + amount, std::memory_order_relaxed));
  return true;
}

}  // namespace quillfen::common
