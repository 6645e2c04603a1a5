// The simulation's own transcendental functions against the C library's,
// one call per iteration over 4096 arguments of the range the simulation
// gives each (wheel angles of +-32 pi, steering angles, slopes, powers of
// the set-up). "BM_Maths/<function>/own" and ".../library" side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

namespace qov {
namespace {

// The seed is fixed, so both functions of a pair are timed on the same 4096 values.
std::vector<float> Arguments(float lo, float hi) {
  std::vector<float> v(4096);
  uint32_t s = 12345;
  for (float& x : v) {
    // Relies on unsigned arithmetic wrapping modulo 2^32.
    s = s * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and the factor is 2^-24, so the fraction lies in [0, 1).
    // The first pass gives s = 87628868, s >> 8 = 342300, a fraction of about 0.0204 and, for the
    // range -100 to 100, x of about -95.92.
    x = lo + (hi - lo) * static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
  }
  return v;
}

// The arguments are made before the timed loop, and f is a function pointer for either side, so
// both carry the same call overhead.
template <typename F>
void Run(benchmark::State& state, float lo, float hi, F f) {
  const std::vector<float> args = Arguments(lo, hi);
  size_t i = 0;
  float sum = 0;
  for (auto _ : state) {
    sum += f(args[i]);
    // Wraps 4095 to 0. The mask needs a power of two and must match the length that Arguments
    // makes.
    i = (i + 1) & 4095;
  }
  // Using the sum keeps the compiler from dropping the calls that feed it.
  benchmark::DoNotOptimize(sum);
}

struct Pair {
  const char* name;
  float lo, hi;
  float (*own)(float);
  float (*library)(float);
};

const Pair PAIRS[] = {
    {"Sin", -100.0f, 100.0f, [](float x) { return Sin(x); }, [](float x) { return std::sin(x); }},
    {"Cos", -100.0f, 100.0f, [](float x) { return Cos(x); }, [](float x) { return std::cos(x); }},
    {"SinCos", -100.0f, 100.0f,
     [](float x) {
       float s, c;
       SinCos(x, s, c);
       // Adding the two makes both results count, so neither half can be optimised away.
       return s + c;
     },
     [](float x) {
       float s, c;
       sincosf(x, &s, &c);
       return s + c;
     }},
    {"Tan", -1.0f, 1.0f, [](float x) { return Tan(x); }, [](float x) { return std::tan(x); }},
    {"Atan", -20.0f, 20.0f, [](float x) { return Atan(x); }, [](float x) { return std::atan(x); }},
    {"Atan2", -20.0f, 20.0f, [](float x) { return Atan2(x, 0.7f); }, [](float x) { return std::atan2(x, 0.7f); }},
    {"Asin", -1.0f, 1.0f, [](float x) { return Asin(x); }, [](float x) { return std::asin(x); }},
    {"Exp", -20.0f, 20.0f, [](float x) { return Exp(x); }, [](float x) { return std::exp(x); }},
    {"Pow", 0.1f, 1e6f, [](float x) { return Pow(x, 0.333333f); }, [](float x) { return std::pow(x, 0.333333f); }},
    {"Cbrt", 0.1f, 1e6f, [](float x) { return Cbrt(x); }, [](float x) { return std::cbrt(x); }},
};

// The initialiser registers the benchmarks during static initialisation, before main runs them.
// PAIRS has to stay above it, and each closure keeps its own copy of the Pair.
const bool registered = [] {
  for (const Pair& p : PAIRS) {
    benchmark::RegisterBenchmark((std::string("BM_Maths/") + p.name + "/own").c_str(),
                                 [p](benchmark::State& s) { Run(s, p.lo, p.hi, p.own); });
    benchmark::RegisterBenchmark((std::string("BM_Maths/") + p.name + "/library").c_str(),
                                 [p](benchmark::State& s) { Run(s, p.lo, p.hi, p.library); });
  }
  return true;
}();

}  // namespace
}  // namespace qov
