// Independent outputs written at once: each job's error is kept, and the first in the
// jobs' order is the one reported, so which error a failed run shows never depends on
// timing.
#pragma once

#include <expected>
#include <functional>
#include <span>

#include "tool-support/run_error.hpp"

namespace quillfen::tool {

using JobResult = std::expected<void, RunError>;
using Job = std::function<JobResult()>;

// Runs every job, in parallel, and returns the first failure in their order.
JobResult run_jobs(std::span<const Job> jobs);

// Runs job(i) for every i < count in parallel; the failure of the lowest i, if any.
JobResult run_indexed_jobs(std::size_t count, const std::function<JobResult(std::size_t)>& job);

}  // namespace quillfen::tool
