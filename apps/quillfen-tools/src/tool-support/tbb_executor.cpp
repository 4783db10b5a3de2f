// One index a task: the audit's items differ in cost by orders of magnitude.
#include "tool-support/tbb_executor.hpp"

#include <tbb/parallel_for.h>

namespace quillfen::tool {

void TbbExecutor::for_each(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (threads_ == 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  tbb::parallel_for(std::size_t{0}, count, [&body](std::size_t i) { body(i); });
}

}  // namespace quillfen::tool
