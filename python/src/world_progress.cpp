// The worker signals the end with a condition variable; the calling thread wakes at the
// end or every 100 ms to report, and waits without the GIL in between.
#include "world_progress.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>

namespace quillfen::python {

using namespace std::chrono_literals;

// Installs the counters pointer under the lock. A non-null pointer starts a new phase, resetting
// last_ to zero of zero. A null pointer stops further reads of the counters but keeps last_.
void ProgressWatch::set(std::string_view phase, const audit::AuditCounters* counters) {
  const std::lock_guard lock(mutex_);
  counters_ = counters;
  if (counters == nullptr) return;
  last_ = AuditProgress{phase, 0, 0};
}

void ProgressWatch::discovery_started(std::size_t, std::size_t, const audit::AuditCounters& counters) {
  set("discovery", &counters);
}

// Freezes last_ at total of total, read before the counters are dropped. now() then keeps
// reporting the finished phase.
void ProgressWatch::discovery_finished(std::size_t) {
  const std::lock_guard lock(mutex_);
  if (counters_ != nullptr) {
    const std::size_t total = counters_->landblocks_total.load();
    last_ = AuditProgress{"discovery", total, total};
  }
  counters_ = nullptr;
}

void ProgressWatch::decoding_started(std::size_t, const audit::AuditCounters& counters) { set("decoding", &counters); }

void ProgressWatch::decoding_finished() {
  const std::lock_guard lock(mutex_);
  if (counters_ != nullptr) {
    const std::size_t total = counters_->surfaces_total.load();
    last_ = AuditProgress{"decoding", total, total};
  }
  counters_ = nullptr;
}

void ProgressWatch::stop() {
  const std::lock_guard lock(mutex_);
  counters_ = nullptr;
}

// Reads live counters under the same lock that set and stop take. Otherwise it returns the frozen
// last_, or nothing before the first phase. The phase name in last_ decides which pair of counters
// is read.
std::optional<AuditProgress> ProgressWatch::now() const {
  const std::lock_guard lock(mutex_);
  if (counters_ == nullptr || !last_) return last_;
  if (last_->phase == "discovery") {
    return AuditProgress{last_->phase, counters_->landblocks_done.load(), counters_->landblocks_total.load()};
  }
  return AuditProgress{last_->phase, counters_->surfaces_done.load(), counters_->surfaces_total.load()};
}

void run_reporting_progress(const std::function<void()>& work, const ProgressWatch& watch,
                            const py::object& progress) {
  std::mutex mutex;
  std::condition_variable wake;
  bool finished = false;
  std::exception_ptr failure;
  // An exception from work is caught and kept. In every case, finished is then set under the lock
  // and the waiting thread is woken.
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    finished = true;
    wake.notify_all();
  });

  std::optional<py::error_already_set> raised;
  std::optional<AuditProgress> reported;
  for (bool done = false; !done;) {
    {
      const py::gil_scoped_release nogil;
      std::unique_lock lock(mutex);
      // Returns true once finished is set, or false after 100 ms. The GIL is released while
      // waiting.
      done = wake.wait_for(lock, 100ms, [&] { return finished; });
    }
    // After a Python error, the loop only waits for the worker. It makes no more signal checks or
    // callbacks.
    if (raised) continue;
    // Running the signal handlers may raise, for example KeyboardInterrupt on Ctrl-C. A
    // default-constructed error_already_set captures the pending error.
    if (PyErr_CheckSignals() != 0) {
      raised.emplace();
      continue;
    }
    const std::optional<AuditProgress> now = watch.now();
    // Unchanged progress is not reported again. For example, two wakes that both see decoding at
    // 40 of 100 call progress only once.
    if (!now || now == reported) continue;
    reported = now;
    try {
      progress(py::cast(*now));
    } catch (py::error_already_set& error) {
      raised.emplace(std::move(error));
    }
  }
  {
    const py::gil_scoped_release nogil;
    worker.join();
  }
  // A Python error from the callback or a signal takes precedence over an exception from the work.
  if (raised) throw std::move(*raised);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quillfen::python
