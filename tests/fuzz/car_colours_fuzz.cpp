// seeds: data/settings/*.col
// A car colour file: a set that loads holds paint only in the range the
// car lighting shows well, and saves and loads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/car_colours.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("data\\settings\\VZA_fuzz.col", data, size);
  CarColours colours;
  if (!CarColours::Load(colours, "data\\settings\\VZA_fuzz.col", nullptr)) return 0;
  for (const Colour& c : colours.colours) {
    for (uint8_t v : {c.red, c.green, c.blue}) QOV_FUZZ_CHECK(v >= 10 && v <= 160);
  }
  QOV_FUZZ_CHECK(CarColours::Save(colours, "data\\settings\\VZA_back.col", nullptr));
  CarColours back;
  QOV_FUZZ_CHECK(CarColours::Load(back, "data\\settings\\VZA_back.col", nullptr));
  // The name is written up to its end and padded with zeros.
  QOV_FUZZ_CHECK(strncmp(colours.name, back.name, sizeof colours.name) == 0);
  for (int i = 0; i < 8; ++i) QOV_FUZZ_CHECK(colours.colours[i] == back.colours[i]);
  return 0;
}
