// The locks are always taken in the order of the handles' addresses, so two runs that name
// the same DATs in other orders cannot wait for each other.
#include "dat_handle.hpp"

#include <algorithm>

namespace quillfen::python {

DatRun::DatRun(std::initializer_list<DatHandle*> dats, RunBudget budget) : dats_(dats) {
  std::ranges::sort(dats_);
  dats_.erase(std::unique(dats_.begin(), dats_.end()), dats_.end());
  for (DatHandle* dat : dats_) dat->mutex_.lock();
  for (DatHandle* dat : dats_) {
    dat->owner_.store(std::this_thread::get_id());
    const bool own = budget == nullptr || dat->budget_given();
    dat->db_.restart_work_budget(own ? dat->budget() : budget(dat->db_.file_length()));
  }
}

DatRun::~DatRun() {
  for (DatHandle* dat : dats_) {
    dat->owner_.store(std::thread::id());
    dat->mutex_.unlock();
  }
}

}  // namespace quillfen::python
