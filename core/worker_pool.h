// A fixed crew of worker threads that share out the items of one job at a
// time with the thread that hands it over, and a barrier at its end: the
// threads are made once, and between jobs they spin for a short while
// (the next phase of a race step follows within microseconds, and a core
// the host stops for a moment must not send the others to sleep), then
// sleep until the next job.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace qov {

class WorkerPool {
 public:
  // `threads` in all, the caller's included (at least 1: no workers).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls work(item) for every item from 0 to count - 1, on whichever
  // thread takes it first (the caller's among them), and returns when
  // every call has returned. Calls from the caller's thread only; the
  // work must not hand the pool another job. Each thread first takes the
  // items of its own share, every threads-th item from its own number on
  // (the same items of every job of that count, so an item's data stays
  // in one core's cache from job to job), then those left in the others'
  // shares.
  template <typename F>
  void Run(int count, F&& work) {
    RunItems(count, [](void* f, int item) { (*static_cast<F*>(f))(item); }, &work, nullptr, nullptr);
  }

  // As Run, and follow(item) on the caller's thread for item 0, 1, 2, ...
  // in turn, each as soon as work(item) has returned, while the other
  // threads may still be at the items after it. A follow that touches
  // what the work of a later item may read or write first calls
  // AwaitWork. On one thread every work comes before the first follow.
  // The shares make the items end about in item order, as the follows
  // wait for them; the caller takes items only while the one it must
  // follow next is still untaken or more are left than there are workers
  // (so that with many workers it is free for the follows when their
  // items end, and with few it does its part).
  template <typename F, typename G>
  void RunAndFollow(int count, F&& work, G&& follow) {
    RunItems(count, [](void* f, int item) { (*static_cast<F*>(f))(item); }, &work,
             [](void* g, int item) { (*static_cast<G*>(g))(item); }, &follow);
  }
  // From a follow: returns once the work of every item of the job has
  // returned (the caller takes what is left meanwhile). Elsewhere it
  // returns at once.
  void AwaitWork();

 private:
  using ItemFunction = void (*)(void* context, int item);
  void RunItems(int count, ItemFunction function, void* context, ItemFunction follow, void* followContext);
  void WorkerLoop(int thread);
  void TakeItems(int thread);
  // One item for the caller (its own share first), or -1 when every item
  // is taken.
  int TakeOne();
  // Whether the caller, waiting to follow item `next`, takes an item.
  bool CallerShouldTake(int next) const;
  int ItemOf(int share, uint32_t slot) const { return share + Threads() * static_cast<int>(slot); }
  void RunOne(int item);
  // Until another thread has done the item's work (spinning, then asleep).
  void AwaitItem(int item);
  bool WorkDone(int item) const { return itemDone_[static_cast<size_t>(item)].load(std::memory_order_acquire) == job_; }
  template <typename T>
  static T AwaitChange(const std::atomic<T>& value, T seen, std::atomic<int>& sleepers);

  std::vector<std::thread> workers_;
  // Each word that threads write while others read it has a cache line of
  // its own: the idle workers spin on generation_, the busy ones take
  // items of the shares, and the caller waits on done_; on one line every
  // item taken would pull the line away from all the spinning threads.
  static constexpr size_t LINE = 64;
  // One thread's share of the job: its end (high half) and the next item
  // to take (low half) in one word, so that a thread that comes late to a
  // job takes an item of the job it finds or none.
  struct alignas(LINE) Share {
    std::atomic<uint64_t> next{0};
  };
  std::unique_ptr<Share[]> shares_;
  // The job: what to call, its item count, and the items done (each
  // thread adds its own once it finds no item left).
  alignas(LINE) ItemFunction function_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  // The job has follows: each item's work done is marked with the job's
  // number (read, as the rest of the job, by a thread that took an item).
  bool markItems_ = false;
  uint32_t job_ = 0;
  alignas(LINE) std::atomic<int> done_{0};
  // In a job with follows: the generation of the job each item's work
  // was last done in (as many as the largest such job had items), the
  // job's generation, and whether the caller is inside a follow.
  std::unique_ptr<std::atomic<uint32_t>[]> itemDone_;
  int itemDoneCount_ = 0;
  bool following_ = false;
  int callerTaken_ = 0;
  // Counts the jobs handed out; idle workers wait for it to change.
  alignas(LINE) std::atomic<uint32_t> generation_{0};
  std::atomic<bool> stopping_{false};
  // Threads asleep on generation_ (the workers) and on done_ or an item's
  // mark (the caller).
  alignas(LINE) std::atomic<int> sleepingWorkers_{0};
  std::atomic<int> callerSleeping_{0};
};

// Cores of the machine less one for the rest of the program, at least
// one and at most `most`.
int DefaultWorkerThreads(int most);

}  // namespace qov
