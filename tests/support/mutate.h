// Mutation runs for readers of outside input: a seed (a well-formed file or
// packet) is changed at random in many ways and handed to the reader, which
// must refuse or accept each variant without reading or writing out of
// bounds (the sanitizers watch). Deterministic: the same seed and count give
// the same variants.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qov::testing {

// Calls `reader` with `iterations` variants of `seed`: bytes flipped, set to
// 0, 0xFF or 0x7F, small runs inserted or removed, the data cut short. The
// header (the first `keepPrefix` bytes) can be kept so that variants reach
// the reader's body.
void RunMutations(const std::vector<uint8_t>& seed, int iterations,
                  const std::function<void(const std::vector<uint8_t>&)>& reader, size_t keepPrefix = 0,
                  uint32_t randomSeed = 12345);

}  // namespace qov::testing
