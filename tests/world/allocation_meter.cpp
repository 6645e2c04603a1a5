/*
 * Replaces the global operator new and delete so that the program keeps a running total of its
 * heap bytes and the highest total seen. The forms of new go through Allocate and Counted, the
 * forms of delete through Release, and both sides measure a block with malloc_usable_size, so they
 * cancel exactly. The totals are atomic because threads may allocate at the same time. Direct
 * calls to malloc are not counted.
 */
#include "tests/world/allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace qov::testing {

namespace {

// Both are initialised at compile time, so they are ready when constructors of other globals
// allocate before main.
std::atomic<size_t> allocated{0};
std::atomic<size_t> peak{0};

// The block's own size, so that a delete without one (or with a size the
// caller got wrong) takes off what the new added.
void* Counted(void* p) {
  if (!p) return nullptr;
  // fetch_add returns the total before the addition, so the size is added once more to get the
  // total after it.
  size_t now = allocated.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t seen = peak.load();
  // A failed exchange loads the current peak into seen, so the loop ends as soon as another thread
  // has stored a peak at least as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  // The size has to be read while the block still exists, so this comes before free.
  allocated.fetch_sub(malloc_usable_size(p));
  free(p);
}

void* Allocate(size_t size, size_t alignment) {
  // malloc(0) may return null, which would look like a failed allocation, but new must give a real
  // pointer for size 0.
  if (size == 0) size = 1;
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
  // 128. Blocks from either call can go to free, so Release need not know the alignment.
  void* p = alignment <= alignof(std::max_align_t) ? malloc(size)
                                                   : aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  return Counted(p);
}

void* AllocateOrThrow(size_t size, size_t alignment) {
  void* p = Allocate(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

size_t AllocatedBytes() { return allocated.load(); }
size_t AllocationPeak() { return peak.load(); }
// Starts from the bytes still held, not from zero, so a test subtracts AllocatedBytes() at this
// moment to get the growth.
void ResetAllocationPeak() { peak.store(allocated.load()); }

}  // namespace qov::testing

using qov::testing::AllocateOrThrow;

// Alignment 0 stands for no special request and leads to plain malloc.
void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return qov::testing::Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return qov::testing::Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qov::testing::Allocate(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qov::testing::Allocate(size, static_cast<size_t>(a));
}
void operator delete(void* p) noexcept { qov::testing::Release(p); }
void operator delete[](void* p) noexcept { qov::testing::Release(p); }
void operator delete(void* p, size_t) noexcept { qov::testing::Release(p); }
void operator delete[](void* p, size_t) noexcept { qov::testing::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qov::testing::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qov::testing::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { qov::testing::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { qov::testing::Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { qov::testing::Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { qov::testing::Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { qov::testing::Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { qov::testing::Release(p); }
