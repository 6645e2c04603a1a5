// seeds: data/misc/cfg.clb
// The controller calibration data\misc\cfg.clb. An input without the
// file's magic is also tried behind a good header. Whatever a file holds,
// once it is accepted eight controllers of eight axes read every axis
// within -1..1 centred and 0..1 positive for every raw value a controller
// can give, locked or not; and what was read is written back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/controllers.h"
#include "platform/joysticks.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

FakeJoysticks& Devices() {
  static FakeJoysticks* devices = [] {
    auto* d = new FakeJoysticks();
    for (int i = 0; i < CONTROLLER_SLOTS; i++) d->Plug("0", "Controller", JOYSTICK_AXES, 0, 0);
    SetJoystickBackend(d);
    return d;
  }();
  return *devices;
}

bool InRange(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

void Check(const std::vector<uint8_t>& file) {
  ResetAxisCalibration();
  if (!ReadCalibrationImage(file.data(), file.size())) return;
  std::vector<uint8_t> bytes = CalibrationFileBytes();
  QOV_FUZZ_CHECK(ReadCalibrationImage(bytes.data(), bytes.size()));
  QOV_FUZZ_CHECK(CalibrationFileBytes() == bytes);

  // The same calibration loaded by the controllers, then every raw value
  // from one end to the other and back.
  fuzz::WriteInput("data\\misc\\cfg.clb", file.data(), file.size());
  FakeJoysticks& devices = Devices();
  QOV_FUZZ_CHECK(InitDirectInput() == 0);
  QOV_FUZZ_CHECK(AxisEntryCount == AXIS_ENTRY_COUNT);
  for (int raw : {0, -1000, -999, -1, 1, 999, 1000, 0}) {
    for (FakeJoysticks::Device& d : devices.devices) {
      for (int16_t& axis : d.state.axes) axis = static_cast<int16_t>(raw);
    }
    PollControllers();
    for (int i = 0; i < AXIS_ENTRY_COUNT; i++) {
      QOV_FUZZ_CHECK(InRange(GetAxisCentred(i), -1, 1));
      QOV_FUZZ_CHECK(InRange(GetAxisPositive(i), 0, 1));
    }
  }
  ReleaseDirectInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  Check(std::vector<uint8_t>(data, data + size));
  if (!fuzz::HasMagic(data, size, "KWCALI")) Check(fuzz::BehindHeader("KWCALI", 246, data, size));
  return 0;
}
