#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qov {
namespace {

// Every item of every job runs once, and what the items wrote is there
// for the caller when Run returns: jobs of 0 to 64 items one after the
// other, the first handed out as soon as the pool is made (before its
// workers look), on pools of one to more threads than items; now and
// then a pause between jobs that sends the workers to sleep, and an item
// slow enough that the caller sleeps waiting for it.
TEST(WorkerPoolTest, EveryItemRunsOnceAndIsDoneWhenRunReturns) {
  for (int threads : {1, 2, 3, 8, 70}) {
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    std::vector<std::atomic<int>> runs(64);
    std::vector<int> written(64);
    for (int job = 1; job <= 3000; ++job) {
      const int count = job % 65;
      for (int i = 0; i < count; ++i) runs[static_cast<size_t>(i)] = 0;
      if (job % 500 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
      const bool slow = job % 700 == 0;
      pool.Run(count, [&](int item) {
        if (slow && item == count - 1) std::this_thread::sleep_for(std::chrono::microseconds(300));
        runs[static_cast<size_t>(item)].fetch_add(1, std::memory_order_relaxed);
        written[static_cast<size_t>(item)] = job;
      });
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " threads, job " << job << " item " << i;
        ASSERT_EQ(written[static_cast<size_t>(i)], job) << threads << " threads, job " << job << " item " << i;
      }
    }
  }
}

TEST(WorkerPoolTest, OneThreadRunsTheItemsOnTheCallersThreadInOrder) {
  WorkerPool pool(1);
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.Run(5, [&](int item) {
    order.push_back(item);
    elsewhere |= std::this_thread::get_id() != caller;
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(elsewhere);
}

TEST(WorkerPoolTest, TheDefaultLeavesACoreAndKeepsToItsLimits) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(DefaultWorkerThreads(1), 1);
  EXPECT_EQ(DefaultWorkerThreads(1000), std::max(1, cores - 1));
  EXPECT_LE(DefaultWorkerThreads(24), 24);
  EXPECT_GE(DefaultWorkerThreads(24), 1);
}

}  // namespace
}  // namespace qov
