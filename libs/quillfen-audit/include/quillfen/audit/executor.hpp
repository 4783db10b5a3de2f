// Where the audit's parallel work runs. The library has no threads of its own: a caller
// passes an executor (a program its thread pool, a test SerialExecutor), and the results
// never depend on which one or on how many threads it has.
#pragma once

#include <cstddef>
#include <functional>

namespace quillfen::audit {

class Executor {
 public:
  virtual ~Executor() = default;

  // Calls body(i) once for every i in [0, count), any number of them at once, and returns
  // when every call has returned. Each call writes only what belongs to its own index.
  virtual void for_each(std::size_t count, const std::function<void(std::size_t)>& body) = 0;

  // How many calls may run at once: 1 for a serial executor.
  virtual std::size_t concurrency() const = 0;
};

// Runs every call on the calling thread, in ascending index order.
class SerialExecutor final : public Executor {
 public:
  void for_each(std::size_t count, const std::function<void(std::size_t)>& body) override {
    for (std::size_t i = 0; i < count; ++i) body(i);
  }
  std::size_t concurrency() const override { return 1; }
};

}  // namespace quillfen::audit
