// seeds: interface_cfg.txt
// interface_cfg.txt: any file gives opacities between 0 and 1.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "ui/interface_colours.h"

using namespace qov;

// Writes the input out as the config file, loads it into the shared InterfaceColours, then
// requires that a save succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("interface_cfg.txt", data, size);
  LoadInterfaceConfig();
  // NaN fails both comparisons, so this rejects it as well as values out of range.
  QOV_FUZZ_CHECK(InterfaceColours.buttonOpacity >= 0.0f && InterfaceColours.buttonOpacity <= 1.0f);
  QOV_FUZZ_CHECK(InterfaceColours.bigOpacity >= 0.0f && InterfaceColours.bigOpacity <= 1.0f);
  QOV_FUZZ_CHECK(SaveInterfaceConfig());
  return 0;
}
