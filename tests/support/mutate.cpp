/*
 * Makes each variant from a fresh copy of the seed with one to four random edits, then hands it to
 * the reader. The generator is local to the run, so the variants depend on nothing but the
 * arguments.
 */
#include "tests/support/mutate.h"

namespace qov::testing {

namespace {
struct Random {
  uint64_t state;
  uint32_t Next() {
    // A 64-bit linear congruential step. The upper 31 bits are answered because the low bits of
    // such a generator repeat after short periods.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};
}  // namespace

void RunMutations(const std::vector<uint8_t>& seed, int iterations,
                  const std::function<void(const std::vector<uint8_t>&)>& reader, size_t keepPrefix,
                  uint32_t randomSeed) {
  Random random{randomSeed * 2654435761ull + 1};
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> data = seed;
    int edits = 1 + static_cast<int>(random.Below(4));
    for (int e = 0; e < edits; ++e) {
      size_t room = data.size() > keepPrefix ? data.size() - keepPrefix : 0;
      // The + 1 lets at equal the size: an insertion then appends, while the other edits change
      // nothing.
      size_t at = keepPrefix + random.Below(static_cast<uint32_t>(room + 1));
      switch (random.Below(7)) {
        case 0:
          if (at < data.size()) data[at] ^= static_cast<uint8_t>(1u << random.Below(8));
          break;
        case 1:
          if (at < data.size()) data[at] = 0xFF;
          break;
        case 2:
          if (at < data.size()) data[at] = 0;
          break;
        case 3:
          if (at < data.size()) data[at] = 0x7F;
          break;
        case 4: {
          size_t n = 1 + random.Below(8);
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), n, static_cast<uint8_t>(random.Next()));
          break;
        }
        case 5: {
          size_t n = 1 + random.Below(8);
          // The run stops at the end of the data: with 10 bytes, at 8 and n 5, two bytes go.
          size_t end = at + n < data.size() ? at + n : data.size();
          if (at < end) data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end));
          break;
        }
        default:
          if (at < data.size()) data.resize(at);
          break;
      }
    }
    reader(data);
  }
}

}  // namespace qov::testing
