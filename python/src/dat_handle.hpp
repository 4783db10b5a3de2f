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
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quillfen/dat/database.hpp"

namespace quillfen::python {

class DatHandle {
 public:
  // `given_budget`: the work budget open_dat was given; absent when it took the default.
  DatHandle(dat::DatDatabase db, std::filesystem::path path, std::optional<std::uint64_t> given_budget)
      : db_(std::move(db)), path_(std::move(path)), budget_(db_.work_budget().limit()), given_budget_(given_budget) {}
  DatHandle(const DatHandle&) = delete;
  DatHandle& operator=(const DatHandle&) = delete;

  // The database while a run holds it (see DatRun); the header and index at any time.
  dat::DatDatabase& db() { return db_; }
  const dat::DatDatabase& db() const { return db_; }
  // The path exactly as given to open_dat, which the audit documents name.
  const std::filesystem::path& path() const { return path_; }
  // The work budget each run starts with: the one the DAT was opened with.
  std::uint64_t budget() const { return budget_; }
  bool budget_given() const { return given_budget_.has_value(); }

  // Whether the calling thread holds this DAT's run: a callback of one of its own calls
  // (an audit's progress) that used the DAT would wait for itself.
  bool held_by_this_thread() const { return owner_.load() == std::this_thread::get_id(); }

 private:
  friend class DatRun;

  dat::DatDatabase db_;
  std::filesystem::path path_;
  std::uint64_t budget_;
  std::optional<std::uint64_t> given_budget_;
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

// What a run may spend of a DAT whose budget was not given to open_dat, from the file's
// length; absent: the budget it was opened with. A diff needs more than an audit: it reads
// every file once more.
using RunBudget = std::uint64_t (*)(std::uint64_t file_length);

// One run over some DATs (the same one may be named more than once): waits for their
// locks, then restarts their work budgets. Take it only without the GIL, so that a run
// that waits never stops the interpreter.
class DatRun {
 public:
  explicit DatRun(DatHandle& first) : DatRun({&first}) {}
  DatRun(DatHandle& first, DatHandle& second) : DatRun({&first, &second}) {}
  explicit DatRun(std::initializer_list<DatHandle*> dats, RunBudget budget = nullptr);
  DatRun(const DatRun&) = delete;
  DatRun& operator=(const DatRun&) = delete;
  ~DatRun();

 private:
  std::vector<DatHandle*> dats_;  // distinct, in the order their locks are taken
};

}  // namespace quillfen::python
