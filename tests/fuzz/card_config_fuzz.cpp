// seeds: card_cfg.txt
// card_cfg.txt: any file gives every setting within its range, and what is
// written back reads the same.
#include <cstddef>
#include <cstdint>

#include "graphics/card_config.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

// Each input goes through the global CardConfig twice: loaded from the fuzzer's bytes, then from
// what SaveCardConfig wrote out of that first result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("card_cfg.txt", data, size);
  LoadCardConfig();
  // A copy by value, since the second load fills the same global and a reference would compare it
  // with itself.
  const CardSettings read = CardConfig;
  QOV_FUZZ_CHECK(read.adapterSelect >= 0 && read.adapterSelect <= 7);
  QOV_FUZZ_CHECK(read.useHvs >= 0 && read.useHvs <= 1);
  // Here and for useHaze -1 is a legal value, while the other three start at 0.
  QOV_FUZZ_CHECK(read.zbdSelect >= -1 && read.zbdSelect <= 3);
  QOV_FUZZ_CHECK(read.simpleTrack >= 0 && read.simpleTrack <= 2);
  QOV_FUZZ_CHECK(read.useHaze >= -1 && read.useHaze <= 1);
  // The save must succeed, or the load after it would not be reading the program's own output.
  QOV_FUZZ_CHECK(SaveCardConfig());
  LoadCardConfig();
  QOV_FUZZ_CHECK(CardConfig.adapterSelect == read.adapterSelect && CardConfig.useHvs == read.useHvs &&
                 CardConfig.zbdSelect == read.zbdSelect && CardConfig.simpleTrack == read.simpleTrack &&
                 CardConfig.useHaze == read.useHaze);
  return 0;
}
