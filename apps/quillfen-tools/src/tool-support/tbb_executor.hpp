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

// Whether a run's thread count also caps oneTBB for the whole process while it runs.
enum class ThreadCap {
  Process,  // a program: oneTBB starts no more workers than --jobs behind the arena
  Arena,    // a library call in someone else's process (the Python module): the arena only
};

// Runs `work` in a task arena of `threads` threads (0 counts as 1): every program's and
// the Python module's one way to run on a number of threads.
void run_with_threads(std::uint32_t threads, const std::function<void()>& work, ThreadCap cap = ThreadCap::Process);

}  // namespace quillfen::tool
