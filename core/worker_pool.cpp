#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace qov {

namespace {

// How long a thread spins on a value before it sleeps on it: far longer
// than the gaps between the phases of a race step, far shorter than a
// frame. A thread asleep takes tens of microseconds to wake, and on a
// virtual machine whose host is busy far longer, while the host stopping
// one core for a while (a thread in the middle of its item) would send
// every other thread to sleep on a shorter spin: the race would then wake
// them phase after phase. (Yielding in place of spinning lets the
// thread's core go, and on a busy machine it comes back too late for the
// next phase.) Spinning after a frame's last step costs each idle thread
// a quarter of a millisecond.
constexpr auto SPIN_TIME = std::chrono::microseconds(250);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// Waits until `value` differs from `seen` and returns the new value. A
// thread that goes to sleep counts itself in `sleepers` first and looks
// again, and whoever changes the value looks at `sleepers` after: either
// it sees the sleeper and wakes it, or the sleeper sees the change. So a
// change while everyone spins costs no system call.
template <typename T>
T WorkerPool::AwaitChange(const std::atomic<T>& value, T seen, std::atomic<int>& sleepers) {
  T now = value.load(std::memory_order_acquire);
  if (now != seen) return now;
  const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
  for (int i = 1;; ++i) {
    Pause();
    now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  sleepers.fetch_add(1, std::memory_order_seq_cst);
  for (now = value.load(std::memory_order_seq_cst); now == seen; now = value.load(std::memory_order_seq_cst)) {
    value.wait(seen, std::memory_order_seq_cst);
  }
  sleepers.fetch_sub(1, std::memory_order_relaxed);
  return now;
}

int DefaultWorkerThreads(int most) {
  // Asked once: the library asks the system each time, and the race step
  // asks every step.
  static const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, std::max(1, most));
}

WorkerPool::WorkerPool(int threads) {
  const int workers = std::max(1, threads) - 1;
  shares_ = std::make_unique<Share[]>(static_cast<size_t>(workers) + 1);
  workers_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i + 1); });
}

WorkerPool::~WorkerPool() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_seq_cst);
  generation_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::RunOne(int item) {
  function_(context_, item);
  if (!markItems_) return;
  std::atomic<uint32_t>& mark = itemDone_[static_cast<size_t>(item)];
  mark.store(job_, std::memory_order_seq_cst);
  if (callerSleeping_.load(std::memory_order_seq_cst) != 0) mark.notify_one();
}

void WorkerPool::AwaitItem(int item) {
  const std::atomic<uint32_t>& mark = itemDone_[static_cast<size_t>(item)];
  const uint32_t seen = mark.load(std::memory_order_acquire);
  if (seen != job_) AwaitChange(mark, seen, callerSleeping_);
}

int WorkerPool::TakeOne() {
  // Its own share first (the same items every job of the count), then the
  // others' from the last.
  const int threads = Threads();
  for (int k = 0; k < threads; ++k) {
    const int owner = k == 0 ? 0 : threads - k;
    Share& share = shares_[static_cast<size_t>(owner)];
    uint64_t t = share.next.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(t) >= static_cast<uint32_t>(t >> 32)) continue;
    t = share.next.fetch_add(1, std::memory_order_acquire);
    if (static_cast<uint32_t>(t) < static_cast<uint32_t>(t >> 32)) return ItemOf(owner, static_cast<uint32_t>(t));
  }
  return -1;
}

bool WorkerPool::CallerShouldTake(int next) const {
  const int threads = Threads();
  // The item it follows next is still untaken (its share has not reached
  // its slot), or more are left than the workers start at once.
  const uint64_t own = shares_[static_cast<size_t>(next % threads)].next.load(std::memory_order_relaxed);
  if (static_cast<uint32_t>(next / threads) >= static_cast<uint32_t>(own)) return true;
  uint32_t untaken = 0;
  for (int k = 0; k < threads; ++k) {
    const uint64_t t = shares_[static_cast<size_t>(k)].next.load(std::memory_order_relaxed);
    const uint32_t front = static_cast<uint32_t>(t), end = static_cast<uint32_t>(t >> 32);
    if (front < end) untaken += end - front;
  }
  return untaken > workers_.size();
}

void WorkerPool::AwaitWork() {
  if (!following_) return;
  for (int item = 0; item < count_; ++item) {
    while (!WorkDone(item)) {
      const int taken = TakeOne();
      if (taken < 0) {
        AwaitItem(item);
        continue;
      }
      RunOne(taken);
      ++callerTaken_;
    }
  }
}

void WorkerPool::TakeItems(int thread) {
  const int threads = Threads();
  int taken = 0;
  // Its own share, then the others' in turn.
  for (int k = 0; k < threads; ++k) {
    const int owner = (thread + k) % threads;
    Share& share = shares_[static_cast<size_t>(owner)];
    // A share looked at and found empty costs no write to its line.
    uint64_t t = share.next.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(t) >= static_cast<uint32_t>(t >> 32)) continue;
    for (;;) {
      t = share.next.fetch_add(1, std::memory_order_acquire);
      const uint32_t item = static_cast<uint32_t>(t), end = static_cast<uint32_t>(t >> 32);
      if (item >= end) break;
      RunOne(ItemOf(owner, item));
      ++taken;
    }
  }
  // No item left: the job is the caller's to end once every item taken
  // is counted, and the next one may be written already (a thread that
  // took none of this job's items must not touch done_, and one that took
  // some reads the count before it adds them).
  if (taken == 0) return;
  const int count = count_;
  if (done_.fetch_add(taken, std::memory_order_seq_cst) + taken == count &&
      callerSleeping_.load(std::memory_order_seq_cst) != 0) {
    done_.notify_one();
  }
}

void WorkerPool::RunItems(int count, ItemFunction function, void* context, ItemFunction follow, void* followContext) {
  if (workers_.empty() || count <= 1) {
    // Alone: every item's work, then the follows (so none waits).
    for (int item = 0; item < count; ++item) function(context, item);
    if (follow) {
      for (int item = 0; item < count; ++item) follow(followContext, item);
    }
    return;
  }
  // No worker touches the marks between jobs (each has counted its items
  // in done_ before the last job ended).
  if (follow && count > itemDoneCount_) {
    itemDone_ = std::make_unique<std::atomic<uint32_t>[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) itemDone_[static_cast<size_t>(i)].store(0, std::memory_order_relaxed);
    itemDoneCount_ = count;
  }
  function_ = function;
  context_ = context;
  count_ = count;
  markItems_ = follow != nullptr;
  job_ = generation_.load(std::memory_order_relaxed) + 1;
  done_.store(0, std::memory_order_relaxed);
  // Thread i's share: items i, i + threads, i + 2 threads, ... below count
  // (so that the items of a job with follows end about in item order).
  const int threads = Threads();
  for (int i = 0; i < threads; ++i) {
    const uint64_t slots = i < count ? static_cast<uint64_t>((count - i + threads - 1) / threads) : 0;
    shares_[static_cast<size_t>(i)].next.store(slots << 32, std::memory_order_release);
  }
  generation_.fetch_add(1, std::memory_order_seq_cst);
  if (sleepingWorkers_.load(std::memory_order_seq_cst) != 0) generation_.notify_all();
  if (follow) {
    // The follows in item order, each once its item's work is done; the
    // caller works at the items still untaken while it waits.
    callerTaken_ = 0;
    following_ = true;
    for (int next = 0; next < count;) {
      if (WorkDone(next)) {
        follow(followContext, next++);
        continue;
      }
      const int item = CallerShouldTake(next) ? TakeOne() : -1;
      if (item >= 0) {
        RunOne(item);
        ++callerTaken_;
      } else {
        AwaitItem(next);
      }
    }
    following_ = false;
    if (callerTaken_ != 0) done_.fetch_add(callerTaken_, std::memory_order_seq_cst);
  } else {
    TakeItems(0);
  }
  // Every item done (a worker still waking up finds none left to take).
  for (int finished = done_.load(std::memory_order_acquire); finished != count;) {
    finished = AwaitChange(done_, finished, callerSleeping_);
  }
}

void WorkerPool::WorkerLoop(int thread) {
  // The generation the pool was made with: a job may be handed out before
  // this thread first looks.
  uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(generation_, seen, sleepingWorkers_);
    if (stopping_.load(std::memory_order_relaxed)) return;
    TakeItems(thread);
  }
}

}  // namespace qov
