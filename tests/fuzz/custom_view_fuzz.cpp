// seeds: data/misc/*.cvw
// The custom view file: a file the reader takes leaves every value a
// number within the view options page's limits and a style and clocks
// mode the view has; one it refuses leaves the defaults as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "graphics/custom_view.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

bool Within(float v, const CustomViewLimits& l) { return std::isfinite(v) && v >= l.low && v <= l.high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::EnterWorkFolder();
    return true;
  }();
  (void)ready;
  fuzz::WriteInput("data\\misc\\FZ.cvw", data, size);
  CustomView = CustomViewRecord();
  LoadCustomView("FZX");
  const CustomViewRecord& v = CustomView;
  QOV_FUZZ_CHECK(v.heldName[0] == 'F' && v.heldName[1] == 'Z' && v.heldName[2] == 0);
  QOV_FUZZ_CHECK(v.style >= CUSTOM_NO_DRAW && v.style <= CUSTOM_EXTERNAL_AHEAD);
  QOV_FUZZ_CHECK(v.clocksMode >= 0 && v.clocksMode <= 2);
  QOV_FUZZ_CHECK(Within(v.offsetX, CUSTOM_OFFSET_X) && Within(v.offsetY, CUSTOM_OFFSET_Y) &&
                 Within(v.offsetZ, CUSTOM_OFFSET_Z));
  QOV_FUZZ_CHECK(Within(v.customPitch, CUSTOM_PITCH) && Within(v.customRotation, CUSTOM_ROTATION));
  QOV_FUZZ_CHECK(Within(v.inCarPitch, IN_CAR_PITCH) && Within(v.inCarRotation, IN_CAR_ROTATION));
  QOV_FUZZ_CHECK(Within(v.mirrorLateral, MIRROR_LATERAL) && Within(v.mirrorVertical, MIRROR_VERTICAL));
  return 0;
}
