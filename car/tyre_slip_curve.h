// The two slip curves of the tyre model: how much of the friction limit a
// sliding tyre keeps at each slip, one curve for firm surfaces and one for
// loose ones. Both are built once at start-up and never change; the
// game-state check sums their bytes.
#pragma once

namespace qov {

constexpr int SLIP_CURVE_SAMPLES = 64;

struct TyreSlipCurve {
  float peakSlip = 0;  // normalised slip of the curve's knee
  float range = 0;     // largest normalised slip sampled
  float shape = 0;     // initial slope x peakSlip
  float step = 0;      // range / 64
  float samples[SLIP_CURVE_SAMPLES] = {};  // value at k x step, k = 1..64

  // A rise from 0 with slope a to the value d at slip b (end slope b x c),
  // then a fall from d (slope c x (e - b)) to f at slip e (slope 0): two
  // Hermite cubics sampled 64 times.
  void Build(float a, float b, float c, float d, float e, float f);
  // The value at normalised slip y: straight from 0 to the first sample,
  // linear between samples, the last sample beyond the range.
  // A slip that is not a number stays one.
  float Lookup(float y) const;
};

// Index 0 the firm surfaces' curve, 1 the loose surfaces' (the surface
// table's loose flag).
extern TyreSlipCurve TyreSlipCurves[2];

// Builds both curves (start-up).
void BuildTyreSlipCurves();

// The 2 x 272 bytes of the curves as the game-state check sums them: each
// curve's four values and 64 samples, little-endian floats.
void TyreSlipCurveBytes(unsigned char out[2 * 272]);

}  // namespace qov
