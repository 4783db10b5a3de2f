// An executor on plain threads, so that the audit library's tests run its parallel paths
// without a program's thread pool.
#pragma once

#include <cstddef>
#include <functional>

#include "quillfen/audit/executor.hpp"

namespace quillfen::testing {

class ThreadExecutor final : public audit::Executor {
 public:
  // With 1, the calls run in ascending order on the calling thread.
  explicit ThreadExecutor(std::size_t threads) : threads_(threads == 0 ? 1 : threads) {}

  void for_each(std::size_t count, const std::function<void(std::size_t)>& body) override;
  std::size_t concurrency() const override { return threads_; }

 private:
  std::size_t threads_;
};

}  // namespace quillfen::testing
