#include "car/tyre_slip_curve.h"

#include <cstdint>
#include <cstring>

#include "car/tyre_lanes.h"
#include "core/cubic_curve.h"

namespace qov {

TyreSlipCurve TyreSlipCurves[2];

namespace {
float Evaluate(const CubicCurveF& c, float t) { return ((c.a * t + c.b) * t + c.c) * t + c.d; }
}  // namespace

// One lane of the lookup the tyre step runs for every wheel at once.
float TyreSlipCurve::Lookup(float y) const {
  const TyreSlipCurve* curve = this;
  return LookupLanes<float>(&curve, y);
}

void TyreSlipCurve::Build(float a, float b, float c, float d, float e, float f) {
  peakSlip = b;
  range = e;
  shape = a * b;
  step = e / static_cast<float>(SLIP_CURVE_SAMPLES);
  CubicCurveF rise, fall;
  rise.SetHermite(0.0f, d, a, b * c);
  fall.SetHermite(d, f, c * (e - b), 0.0f);
  for (int k = 1; k <= SLIP_CURVE_SAMPLES; ++k) {
    float x = static_cast<float>(k) * step;
    samples[k - 1] = x < b ? Evaluate(rise, x / b) : Evaluate(fall, (x - b) / (e - b));
  }
}

void BuildTyreSlipCurves() {
  // Tarmac peaks sharply at 1.25 and falls to 0.9 of the peak; loose ground
  // rises slowly to its peak at 2.67 and keeps all of it sliding on.
  float tarmacKnee = 2.5f / 2.0f;
  TyreSlipCurves[0].Build(2.0f, tarmacKnee, 0.0f, 1.0f, 1.75f * tarmacKnee, 0.9f);
  float looseKnee = 4.0f / 1.5f;
  TyreSlipCurves[1].Build(1.5f, looseKnee, 0.15f, 0.85f, 1.75f * looseKnee, 1.0f);
}

void TyreSlipCurveBytes(unsigned char out[2 * 272]) {
  for (int n = 0; n < 2; ++n) {
    const TyreSlipCurve& curve = TyreSlipCurves[n];
    float values[4 + SLIP_CURVE_SAMPLES] = {curve.peakSlip, curve.range, curve.shape, curve.step};
    memcpy(values + 4, curve.samples, sizeof curve.samples);
    unsigned char* o = out + 272 * n;
    for (float v : values) {
      uint32_t bits;
      memcpy(&bits, &v, 4);
      for (int k = 0; k < 4; ++k) *o++ = static_cast<unsigned char>(bits >> (8 * k));
    }
  }
}

}  // namespace qov
