// seeds: data/eng/*.eng
// An engine file: an accepted block gives a sound part whose curves are
// sampled within their tables, and an engine that can be limited to every
// class and run free and locked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "car/car_class.h"
#include "car/engine.h"
#include "core/data_file.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWENGI", nullptr, &version, ENGINE_FILE_VERSION)) return 0;
  Engine engine;
  engine.SetDefaults();
  if (!engine.Read(file)) return 0;
  for (const EngineSoundCurve& c : engine.curves) {
    if (c.pointCount < 0 || c.pointCount > SOUND_CURVE_MAX_POINTS || c.sampleLength < 0 ||
        c.sampleLength > SOUND_CURVE_SAMPLES) {
      fprintf(stderr, "check failed: sound curve bounds\n");
      abort();
    }
  }
  for (int carClass = 0; carClass < CAR_CLASS_COUNT; ++carClass) {
    Engine e = engine;
    e.ApplyClassLimits(carClass);
    e.Start();
    e.throttle = 1.0f;
    float power, net;
    for (int i = 0; i < 20; ++i) e.Step(0.01f, power, net);
    e.gearRatio = 10.0f;
    e.LimitClutchTorque();
    e.StepLocked(power, net);
    int band[2];
    e.GetRpmBand(band);
    char a[64], b[64], c[64];
    e.FormatInfo(a, b, c);
  }
  return 0;
}
