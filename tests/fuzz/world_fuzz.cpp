// seeds: data/wld/*.wld
// The world file, with the sample track's lighting file beside it, through
// every load stage with its graphics built on the recording device, drawn
// from a few places, and the queries a race makes of what was accepted.
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qov::fuzz::LoadAndQueryWorld("data\\wld\\DQ1.wld", data, size, true);
  return 0;
}
