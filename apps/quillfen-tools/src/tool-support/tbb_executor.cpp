// One index a task: the audit's items differ in cost by orders of magnitude.
#include "tool-support/tbb_executor.hpp"

#include <optional>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace quillfen::tool {

// With one thread the indices run in order on the caller; otherwise parallel_for may run them in
// any order and at the same time, so `body` must allow concurrent calls.
void TbbExecutor::for_each(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (threads_ == 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  tbb::parallel_for(std::size_t{0}, count, [&body](std::size_t i) { body(i); });
}

void run_with_threads(std::uint32_t threads, const std::function<void()>& work, ThreadCap cap) {
  const std::size_t n = threads == 0 ? 1 : threads;
  std::optional<tbb::global_control> limit;
  // Only a program's run also caps the process's workers; the limit, made before the arena, is
  // lifted after the arena is gone, when this function returns.
  if (cap == ThreadCap::Process) limit.emplace(tbb::global_control::max_allowed_parallelism, n);
  tbb::task_arena arena(static_cast<int>(n));
  arena.execute(work);
}

}  // namespace quillfen::tool
