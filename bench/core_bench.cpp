#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/worker_pool.h"

namespace qov {
namespace {

void BM_Crc32Block64K(benchmark::State& state) {
  Crc32MakeTable();
  std::vector<uint8_t> block(65536);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Crc32AddBytes(0xFFFFFFFFu, block.data(), block.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_Crc32Block64K);

void BM_FixedTransformApply(benchmark::State& state) {
  BuildSineTables();
  FixedTransform t;
  t.matrix.SetRotationZYX(1000, 2000, 3000);
  t.position = {1 << 16, 2 << 16, 3 << 16};
  std::vector<FixedVector> points(1024);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {static_cast<int32_t>(i) << 12, 5 << 16, -7 << 14};
  for (auto _ : state) {
    for (FixedVector& p : points) FixedTransform::Apply(t, p, p);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_FixedTransformApply);

void BM_BuildSineTables(benchmark::State& state) {
  for (auto _ : state) {
    BuildSineTables();
    benchmark::DoNotOptimize(SinTable[1234]);
  }
}
BENCHMARK(BM_BuildSineTables);

}  // namespace
}  // namespace qov

namespace qov {
namespace {

// One phase of a race step on the physics threads with no work in it: 24
// items of nothing handed out and the meeting at the end, the cost the
// threads add to each of the step's phases.
void BM_WorkerPoolPhase(benchmark::State& state) {
  WorkerPool pool(static_cast<int>(state.range(0)));
  std::atomic<int> sum{0};
  for (auto _ : state) pool.Run(24, [&sum](int item) { sum.fetch_add(item, std::memory_order_relaxed); });
  benchmark::DoNotOptimize(sum.load());
}
BENCHMARK(BM_WorkerPoolPhase)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
