// A world audit run on a worker thread while the calling thread, which holds the GIL in
// turns, reports its progress to a Python callback: so the callback runs on the thread
// that called audit_world, a few times a second, and Ctrl-C is noticed while it waits.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>

#include <pybind11/pybind11.h>

#include "quillfen/audit/world_audit.hpp"

namespace quillfen::python {

namespace py = pybind11;

// Where an audit stands: its phase ("discovery" counts landblocks, "decoding" surfaces).
struct AuditProgress {
  std::string_view phase;
  std::size_t done = 0;
  std::size_t total = 0;

  bool operator==(const AuditProgress&) const = default;
};

// The audit's observer that keeps the current phase's counters for the reporting thread.
// The counters are read only under the lock, and only until stop().
class ProgressWatch final : public audit::WorldAuditObserver {
 public:
  void discovery_started(std::size_t landblocks, std::size_t threads, const audit::AuditCounters& counters) override;
  void discovery_finished(std::size_t surfaces) override;
  void decoding_started(std::size_t surfaces, const audit::AuditCounters& counters) override;
  void decoding_finished() override;

  // Called when audit_world has returned: its counters are gone.
  void stop();
  // Where the audit stands now; nothing before it starts.
  std::optional<AuditProgress> now() const;

 private:
  void set(std::string_view phase, const audit::AuditCounters* counters);

  mutable std::mutex mutex_;
  const audit::AuditCounters* counters_ = nullptr;
  std::optional<AuditProgress> last_;  // the phase's counts when it ended
};

// Runs `work` on a thread of its own and reports `watch` to `progress` from the calling
// thread (which holds the GIL on entry) until it is done. A callback that raises, or a
// signal handler that does, is not called again; its exception is raised once the work,
// which cannot be stopped half-way, has finished.
void run_reporting_progress(const std::function<void()>& work, const ProgressWatch& watch,
                            const py::object& progress);

}  // namespace quillfen::python
