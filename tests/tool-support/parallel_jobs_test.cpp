// Jobs run together report the first failure in their order, whatever finishes first.
#include "tool-support/parallel_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillfen::tool {
namespace {

TEST(ParallelJobsTest, EveryJobRunsAndTheFirstFailureInOrderIsReported) {
  std::atomic<int> ran{0};
  const std::vector<Job> jobs{
      [&] { ++ran; return JobResult{}; },
      [&] {
        // Fails last in time, first in order.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++ran;
        return JobResult(std::unexpected(RunError{"second", {}}));
      },
      [&] { ++ran; return JobResult(std::unexpected(RunError{"third", {}})); },
  };
  const JobResult result = run_jobs(jobs);
  EXPECT_EQ(ran.load(), 3);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "second");
}

TEST(ParallelJobsTest, IndexedJobsSucceedTogether) {
  std::vector<int> done(100, 0);
  const JobResult result = run_indexed_jobs(done.size(), [&done](std::size_t i) {
    done[i] = 1;
    return JobResult{};
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(std::count(done.begin(), done.end(), 1), 100);
}

}  // namespace
}  // namespace quillfen::tool
