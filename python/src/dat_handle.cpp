// Both locks are taken at once (std::lock), so two runs that name the same two DATs in
// opposite orders cannot wait for each other.
#include "dat_handle.hpp"

namespace quillfen::python {

DatRun::DatRun(DatHandle& first, DatHandle& second)
    : first_(first), second_(&first == &second ? nullptr : &second) {
  if (second_ != nullptr) {
    std::lock(first_.mutex_, second_->mutex_);
  } else {
    first_.mutex_.lock();
  }
  for (DatHandle* dat : {&first_, second_}) {
    if (dat == nullptr) continue;
    dat->owner_.store(std::this_thread::get_id());
    dat->db_.restart_work_budget();
  }
}

DatRun::~DatRun() {
  for (DatHandle* dat : {&first_, second_}) {
    if (dat == nullptr) continue;
    dat->owner_.store(std::thread::id());
    dat->mutex_.unlock();
  }
}

}  // namespace quillfen::python
