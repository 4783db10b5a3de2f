// Workers that take the next index until none is left; the calling thread is one of them.
#include "support/thread_executor.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quillfen::testing {

void ThreadExecutor::for_each(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
  };
  std::vector<std::jthread> helpers;
  const std::size_t extra = std::min(threads_, std::max<std::size_t>(count, 1)) - 1;
  helpers.reserve(extra);
  for (std::size_t t = 0; t < extra; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace quillfen::testing
