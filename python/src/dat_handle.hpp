// An open DAT as the module shares it: the database, the path it was opened by, and the
// lock that makes each call of the module one run of its own.
//
// The database's work budget bounds what one run may read and expand, so that a crafted
// file cannot make it work without end. A Python session lives far longer than a run and
// calls the module many times, so each call is a run: it holds the DAT's lock while it
// works and starts with the whole budget, as a program that opened the file afresh would.
// Calls on one DAT from several Python threads therefore take turns; the world audit
// spreads its own work over the cores.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "quillfen/dat/database.hpp"

namespace quillfen::python {

class DatHandle {
 public:
  DatHandle(dat::DatDatabase db, std::filesystem::path path) : db_(std::move(db)), path_(std::move(path)) {}
  DatHandle(const DatHandle&) = delete;
  DatHandle& operator=(const DatHandle&) = delete;

  // The database while a run holds it (see DatRun); the header and index at any time.
  dat::DatDatabase& db() { return db_; }
  const dat::DatDatabase& db() const { return db_; }
  // The path exactly as given to open_dat, which the audit documents name.
  const std::filesystem::path& path() const { return path_; }

  // Whether the calling thread holds this DAT's run: a callback of one of its own calls
  // (an audit's progress) that used the DAT would wait for itself.
  bool held_by_this_thread() const { return owner_.load() == std::this_thread::get_id(); }

 private:
  friend class DatRun;

  dat::DatDatabase db_;
  std::filesystem::path path_;
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

// One run over one or two DATs (the same one may be passed twice): waits for their locks,
// then restarts their work budgets. Take it only without the GIL, so that a run that
// waits never stops the interpreter.
class DatRun {
 public:
  explicit DatRun(DatHandle& first) : DatRun(first, first) {}
  DatRun(DatHandle& first, DatHandle& second);
  DatRun(const DatRun&) = delete;
  DatRun& operator=(const DatRun&) = delete;
  ~DatRun();

 private:
  DatHandle& first_;
  DatHandle* second_;  // null when both are the same DAT
};

}  // namespace quillfen::python
