// seeds: data/misc/*.kbs
// Keyboard steering sets data\misc\<name>.kbs. An input without the file's
// magic is also tried behind a good header. An accepted file leaves each of
// the eight settings finite and within its range, and they are written
// back and read again the same; a refused one changes none of them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "controls/keyboard_steering.h"
#include "core/config.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

struct Range {
  float* setting;
  float minimum, maximum;
};
const Range RANGES[] = {
    {&ThrBrkRate, 2, 6},           {&KbSteerRate, 0, 1},          {&KbReturnRate, 0, 1},
    {&KbFastMul, 1, 3},            {&KbSlowMul, 0, 1},            {&KbLimitMul, 0.4f, 1.2f},
    {&SpeedSteerReductionKb, 0, 1}, {&HalfReduceSpeedKb, 10, 200},
};

void Check(const std::vector<uint8_t>& file) {
  for (const Range& r : RANGES) *r.setting = r.minimum;
  fuzz::WriteInput("data\\misc\\fuzz.kbs", file.data(), file.size());
  if (!LoadKeyboardSteering("fuzz")) {
    for (const Range& r : RANGES) QOV_FUZZ_CHECK(*r.setting == r.minimum);
    return;
  }
  float read[8];
  for (int i = 0; i < 8; i++) {
    const Range& r = RANGES[i];
    QOV_FUZZ_CHECK(std::isfinite(*r.setting) && *r.setting >= r.minimum && *r.setting <= r.maximum);
    read[i] = *r.setting;
  }
  QOV_FUZZ_CHECK(SaveKeyboardSteering("fuzz") == 1);
  for (const Range& r : RANGES) *r.setting = r.maximum;
  QOV_FUZZ_CHECK(LoadKeyboardSteering("fuzz") == 1);
  for (int i = 0; i < 8; i++) QOV_FUZZ_CHECK(memcmp(&read[i], RANGES[i].setting, sizeof(float)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  Check(std::vector<uint8_t>(data, data + size));
  if (!fuzz::HasMagic(data, size, "QOVKBS")) Check(fuzz::BehindHeader("QOVKBS", 0, data, size));
  return 0;
}
