// seeds: data/eng/*.eng
// An engine file. What the reader promises of every block it accepts: a
// sound part whose curves are sampled within their tables, an engine that
// can be limited to every class and run free and locked with its speed and
// torques numbers, and a car sound made of it, heard at idle, mid speed and
// the rev limit, open and shut throttle, on and off boost, whose every
// output sample is a number within what the mixer can give.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "car/car.h"
#include "car/car_class.h"
#include "car/engine.h"
#include "core/data_file.h"
#include "sound/car_sound.h"
#include "sound/sound_services.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

// Far past full scale (32767) for the loudest engine the ranges allow,
// and far below what a value out of them gives.
constexpr float LOUDEST_SAMPLE = 1e6f;

void HearEngine(const Engine& engine) {
  static Car car;
  static std::vector<float> buffer;
  EffectsVolume = 1.0f;
  CarVoiceGain = 1.0f;
  CarSoundListener = SoundListener();
  CarSoundListener.orientation = IdentityMatrix3();
  car.engine = engine;
  car.engine.ApplyClassLimits(CLASS_TOURING_CAR);
  car.engine.Start();
  car.mass = car.emptyMass = 1000.0f;
  car.position = {0, 2 * 65536, 0};
  car.velocity = {};
  *car.sound = CarSound();
  const float speeds[3] = {car.engine.idleSpeed + 10.0f, car.engine.revLimit * 0.5f, car.engine.revLimit};
  for (float speed : speeds) {
    for (float throttle : {1.0f, 0.0f}) {
      car.engine.speed = speed;
      car.engine.throttle = throttle;
      car.engine.load = throttle * 2.0f - 1.0f;
      car.engine.boostRatio = throttle * car.engine.maxBoost;
      car.engine.turboSpeed = throttle * TURBO_FULL_SPEED;
      for (int frame = 0; frame < 4; ++frame) {
        buffer.assign(2 * 441, 0.0f);
        CarSoundListener.buffer = buffer.data();
        car.UpdateSound(441, 1, frame % 2, 0);
        for (float v : buffer) QOV_FUZZ_CHECK(std::isfinite(v) && std::fabs(v) <= LOUDEST_SAMPLE);
      }
    }
  }
  CarSoundListener = SoundListener();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWENGI", nullptr, &version, ENGINE_FILE_VERSION)) return 0;
  Engine engine;
  engine.SetDefaults();
  if (!engine.Read(file)) return 0;
  for (const EngineSoundCurve& c : engine.curves) {
    QOV_FUZZ_CHECK(c.pointCount >= 0 && c.pointCount <= SOUND_CURVE_MAX_POINTS && c.sampleLength >= 0 &&
                   c.sampleLength <= SOUND_CURVE_SAMPLES);
  }
  for (int carClass = 0; carClass < CAR_CLASS_COUNT; ++carClass) {
    Engine e = engine;
    e.ApplyClassLimits(carClass);
    QOV_FUZZ_CHECK(std::isfinite(e.revLimit) && e.revLimit > 0 && std::isfinite(e.maxPower) &&
                   std::isfinite(e.maxNetTorque) && std::isfinite(e.inertia) && e.inertia > 0);
    e.Start();
    e.throttle = 1.0f;
    float power, net;
    for (int i = 0; i < 20; ++i) e.Step(0.01f, power, net);
    e.gearRatio = 10.0f;
    e.LimitClutchTorque();
    e.StepLocked(power, net);
    QOV_FUZZ_CHECK(std::isfinite(e.speed) && std::isfinite(power) && std::isfinite(net) &&
                   std::isfinite(e.turboSpeed) && std::isfinite(e.clutchTorque));
    int band[2];
    e.GetRpmBand(band);
    char a[64], b[64], c[64];
    e.FormatInfo(a, b, c);
  }
  HearEngine(engine);
  return 0;
}
