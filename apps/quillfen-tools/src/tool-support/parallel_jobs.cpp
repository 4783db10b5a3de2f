// Jobs on oneTBB, errors collected per slot.
#include "tool-support/parallel_jobs.hpp"

#include <tbb/parallel_for.h>

#include <vector>

namespace quillfen::tool {

JobResult run_indexed_jobs(std::size_t count, const std::function<JobResult(std::size_t)>& job) {
  // Each job has its own slot, so each parallel task writes only its own entry.
  std::vector<JobResult> results(count);
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) { results[i] = job(i); });
  // The slots are read in index order after every job has finished: if jobs 3 and 7 both fail, job
  // 3's error is returned.
  for (JobResult& result : results) {
    if (!result) return result;
  }
  return {};
}

JobResult run_jobs(std::span<const Job> jobs) {
  return run_indexed_jobs(jobs.size(), [&jobs](std::size_t i) { return jobs[i](); });
}

}  // namespace quillfen::tool
