// The one take-or-refuse counter: an amount that concurrent callers draw from, for the
// DATs' work budgets, the pixel budget and the limits of discovery and the check.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillfen::common {

// Never goes below zero; a request that does not fit in what is left takes nothing and
// marks the budget refused.
class SharedBudget {
 public:
  explicit SharedBudget(std::uint64_t limit) : limit_(limit) {}
  // Moving is for handing a fresh budget around, never while it is in use.
  SharedBudget(SharedBudget&& other) noexcept
      : limit_(other.limit_),
        spent_(other.spent_.load(std::memory_order_relaxed)),
        refused_(other.refused_.load(std::memory_order_relaxed)) {}
  SharedBudget& operator=(SharedBudget&& other) noexcept;
  SharedBudget(const SharedBudget&) = delete;
  SharedBudget& operator=(const SharedBudget&) = delete;

  // Takes `amount`, or nothing and false when it is not all left.
  bool take(std::uint64_t amount);

  std::uint64_t limit() const { return limit_; }
  std::uint64_t spent() const { return spent_.load(std::memory_order_relaxed); }
  std::uint64_t left() const { return limit_ - spent(); }
  // Whether any request was refused. Which requests are refused may depend on the order
  // in which threads made them, but whether one was is fixed by what was asked for: if
  // everything asked fits, nothing is refused, and if it does not, something is.
  bool refused() const { return refused_.load(std::memory_order_relaxed); }

  // Back to the whole limit with nothing refused; for a caller that redoes its work,
  // never while any is under way.
  void restart() {
    spent_.store(0, std::memory_order_relaxed);
    refused_.store(false, std::memory_order_relaxed);
  }

 private:
  std::uint64_t limit_;
  std::atomic<std::uint64_t> spent_{0};
  std::atomic<bool> refused_{false};
};

}  // namespace quillfen::common
