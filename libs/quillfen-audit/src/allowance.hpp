// A budget of work that parallel workers take from, for the limits of discovery and of the
// check's reach.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillfen::audit {

// Takes from a shared allowance; once one take fails, every later take fails too, so the
// other workers stop early.
class Allowance {
 public:
  explicit Allowance(std::uint64_t total) : left_(total) {}
  bool take(std::uint64_t amount) {
    std::uint64_t left = left_.load(std::memory_order_relaxed);
    do {
      if (amount > left) {
        left_.store(0, std::memory_order_relaxed);
        exhausted_.store(true, std::memory_order_relaxed);
        return false;
      }
    } while (!left_.compare_exchange_weak(left, left - amount, std::memory_order_relaxed));
    return !exhausted();
  }
  bool exhausted() const { return exhausted_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> left_;
  std::atomic<bool> exhausted_{false};
};

}  // namespace quillfen::audit
