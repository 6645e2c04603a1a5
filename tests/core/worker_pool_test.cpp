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

// The follows come on the caller's thread in item order, each after its
// item's work (whose writes it sees), and a follow that awaits the work
// finds every item's work done; jobs with follows of 0 to 40 items between
// plain jobs, so an item's mark of an earlier job never passes for this
// one's. Item 7 of some jobs is slow (the follows wait for it, the caller
// takes items meanwhile); each item works once.
TEST(WorkerPoolTest, FollowsComeInItemOrderAfterTheirItemsWork) {
  for (int threads : {1, 2, 3, 8}) {
    WorkerPool pool(threads);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> worked(40), runs(40);
    for (int job = 1; job <= 600; ++job) {
      const int count = job * 7 % 41;
      for (int i = 0; i < count; ++i) worked[static_cast<size_t>(i)] = 0;
      const bool slow = job % 50 == 0;
      const int awaitAt = job % 3 == 0 ? count / 2 : -1;
      std::vector<int> order;
      for (int i = 0; i < count; ++i) runs[static_cast<size_t>(i)] = 0;
      bool elsewhere = false, early = false, unfinished = false;
      pool.RunAndFollow(
          count,
          [&](int item) {
            if (slow && item == 7) std::this_thread::sleep_for(std::chrono::microseconds(200));
            runs[static_cast<size_t>(item)].fetch_add(1, std::memory_order_relaxed);
            worked[static_cast<size_t>(item)].store(job, std::memory_order_relaxed);
          },
          [&](int item) {
            elsewhere |= std::this_thread::get_id() != caller;
            early |= worked[static_cast<size_t>(item)].load(std::memory_order_relaxed) != job;
            order.push_back(item);
            if (item != awaitAt) return;
            pool.AwaitWork();
            for (int i = 0; i < count; ++i) unfinished |= worked[static_cast<size_t>(i)].load(std::memory_order_relaxed) != job;
          });
      std::vector<int> expected(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) expected[static_cast<size_t>(i)] = i;
      ASSERT_EQ(order, expected) << threads << " threads, job " << job;
      ASSERT_FALSE(elsewhere) << threads << " threads, job " << job;
      ASSERT_FALSE(early) << threads << " threads, job " << job << ": a follow before its work";
      ASSERT_FALSE(unfinished) << threads << " threads, job " << job << ": work left after AwaitWork";
      for (int i = 0; i < count; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " threads, job " << job << " item " << i;
      pool.Run(job % 5, [](int) {});
    }
    pool.AwaitWork();  // outside a follow: returns at once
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
