// seeds: data/wld/*.lgh
// ci-runs: 1200
// The lighting file (driving paths and mesh lighting lists), with the
// sample track's world file, through every load stage and the queries a
// race makes of what was accepted.
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qov::fuzz::LoadAndQueryWorld("data\\wld\\DQ.lgh", data, size);
  return 0;
}
