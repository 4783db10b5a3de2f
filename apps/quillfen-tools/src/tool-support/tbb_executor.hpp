// The audit library's executor on oneTBB: the work runs in the calling task arena, so a
// program's --jobs bounds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "quillfen/audit/executor.hpp"

namespace quillfen::tool {

class TbbExecutor final : public audit::Executor {
 public:
  // `threads` is what the arena the work runs in allows. With 1, the calls run in
  // ascending order on the calling thread, exactly as audit::SerialExecutor runs them.
  explicit TbbExecutor(std::size_t threads) : threads_(threads == 0 ? 1 : threads) {}

  void for_each(std::size_t count, const std::function<void(std::size_t)>& body) override;
  std::size_t concurrency() const override { return threads_; }

 private:
  std::size_t threads_;
};

// Runs `work` in a task arena of `threads` threads, with oneTBB kept from starting more
// workers than that behind it: what a program's --jobs promises.
void run_with_threads(std::uint32_t threads, const std::function<void()>& work);

}  // namespace quillfen::tool
