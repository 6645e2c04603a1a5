// The two parts of the tyre's contact step that are chains of divisions
// and roots (the grip of the tread zones, and the sliding tread's slip
// and force), written once over a lane type: F = float for one wheel,
// F = Lanes4 for four wheels side by side (car/lanes.h). Each lane does
// the scalar operations in the scalar order, branches turned into
// selects, so a lane's bits are those of the one-wheel step. The wheel
// code gathers the inputs into the records below and scatters the results.
#pragma once
#include "car/lanes.h"
#include "car/tyre_slip_curve.h"
#include "car/tyre_tables.h"

namespace qov {

namespace tyre {

constexpr float GRIP_WINDOW = 60.0f;  // K: grip falls off either side of the ideal
constexpr float SLIP_HEAT = 0.4f;     // heat input weight of the tread deflections
constexpr float TREAD_HEATING = 260.0f;
constexpr float SIDEWALL_HEATING = 300.0f;
constexpr float SIDEWALL = 0.015f;    // sidewall thickness per metre of radius
constexpr float SLIP_CAP = 1.75f;     // slip used is at most this many reference slips
// The tyre bottoms on its rim this close to a flat sidewall (m), and the
// rim then pushes with 50000 N/m per kg of wheel.
constexpr float RIM_MARGIN = 0.02f;

// Grip of a tread zone at temperature t against the compound's ideal.
template <class F>
F ZoneGrip(F t, F ideal) {
  F x = (t - ideal) / F(GRIP_WINDOW);
  return F(0.4f) + F(0.6f) / (F(1.0f) + x * x);
}

// A zone's temperature (K) from its heat and its rubber.
template <class F>
F ZoneTemperature(F energy, F thickness, F zoneArea) {
  return energy / (thickness * F(RUBBER_HEAT) * zoneArea);
}

}  // namespace tyre

// The full physics' grip of the three tread zones under their loads, and
// the heat the tread's work puts into them.
template <class F>
struct ZoneFrictionLanes {
  // In.
  F energy[3], thickness[3];          // J, m: each zone as it was
  F sidewall[2];                      // J
  F zoneArea, idealCelsius, grip;     // m2, Celsius, surface grip
  F depth, halfWidth, camber, width;  // m, m, sine, m
  F heatFactor, rolled, radius;       // compound, m rolled this sub-step, m
  F lateral, longitudinal;            // m: the tread's deflections
  F dirtFactor;
  F heats;                            // 1 when the zones take heat, else 0
  F wheelTorque, angleStep;           // N m, rad
  // Out (energy, sidewall and wheelTorque updated in place).
  F zoneLoad[3];
  F mu;
};

template <class F>
void ZoneFriction(ZoneFrictionLanes<F>& z) {
  using namespace tyre;
  const auto heats = z.heats > F(0.0f);
  F slip = F(SLIP_HEAT) * (Abs(z.lateral) + Abs(z.longitudinal));
  F ideal = z.idealCelsius + F(273.15f);
  F edge = F(RIM_MARGIN) * z.width;
  z.zoneLoad[1] = z.depth;
  z.zoneLoad[0] = Max(F(0.0f), z.depth + z.halfWidth * z.camber - edge) * F(1.4f);
  z.zoneLoad[2] = Max(F(0.0f), z.depth - z.halfWidth * z.camber - edge) * F(1.4f);
  F rate = z.heatFactor * z.width * Abs(z.rolled) * F(TREAD_HEATING);
  F g = F(0.0f), total = F(0.0f), heatSum = F(0.0f);
  for (int i = 0; i < 3; ++i) {
    // The grip of the zone as it was, before this sub-step's heat.
    g += ZoneGrip(ZoneTemperature(z.energy[i], z.thickness[i], z.zoneArea), ideal) * z.zoneLoad[i] * z.grip;
    total += z.zoneLoad[i];
    F heat = (z.zoneLoad[i] + slip) * z.thickness[i] * rate;
    z.energy[i] = Select(heats, z.energy[i] + heat, z.energy[i]);
    heatSum = Select(heats, heatSum + heat, heatSum);
  }
  // An uneven spread of the load across the tread loses grip.
  F mean = total / F(3.0f);
  F spread = F(0.0f);
  for (const F& zl : z.zoneLoad) spread += (zl - mean) * (zl - mean);
  spread = Sqrt(spread / F(6.0f));
  z.mu = (g / total) * (F(1.0f) - (spread / mean) * F(0.25f)) * z.dirtFactor;
  F wall = Abs(z.rolled) * z.heatFactor * F(SIDEWALL_HEATING) * z.radius * F(SIDEWALL);
  F inner = (slip + z.zoneLoad[0]) * wall, outer = (slip + z.zoneLoad[2]) * wall;
  z.sidewall[0] = Select(heats, z.sidewall[0] + inner, z.sidewall[0]);
  z.sidewall[1] = Select(heats, z.sidewall[1] + outer, z.sidewall[1]);
  heatSum = Select(heats, heatSum + (inner + outer), heatSum);
  // The heat comes out of the wheel's rotation.
  z.wheelTorque = Select(Abs(z.rolled) > F(1e-6f), z.wheelTorque - heatSum / z.angleStep, z.wheelTorque);
}

// The tyre rolling over the ground: slip against the ground's speed, the
// force from the slip curve, and the tread relaxing towards the
// deflection that gives that force.
template <class F>
struct SlidingTreadLanes {
  // In.
  const TyreSlipCurve* curve[sizeof(F) / sizeof(float)];  // the surface's slip curve, by lane
  F along, across;          // m: the centre's motion along the tyre and sideways
  F rolled, camber;         // m, sine
  F normalLoad, friction;   // N, coefficient
  F k, invK, radius, cap;   // N/m, m/N, m, N
  F loose;                  // 1 on loose ground, else 0
  F qf, ql;                 // m: the tread's deflection along and across
  F relax;                  // share of the way to the target per sub-step
  // Out.
  F combinedSlip, slidingDistance, frictionLimit, referenceSlip, slipUsed, peakSlip, curveValue, slidingForce;
  F longitudinal, lateral;  // m
};

// The slip curve's value at normalised slip y, lane by lane, each lane on
// its own curve: straight from 0 to the first sample, linear between
// samples, the last sample beyond the range (TyreSlipCurve::Lookup is
// one lane of it).
template <class F>
F LookupLanes(const TyreSlipCurve* const* curve, F y) {
  constexpr int LANES = sizeof(F) / sizeof(float);
  const F step = Gathered<F>([&](int l) { return curve[l]->step; });
  const F first = Gathered<F>([&](int l) { return curve[l]->samples[0]; });
  const F last = Gathered<F>([&](int l) { return curve[l]->samples[SLIP_CURVE_SAMPLES - 1]; });
  F i = y / step;
  int j[LANES];
  for (int l = 0; l < LANES; ++l) {
    // Only a lane between the first and the last sample is converted: no
    // out-of-range conversion to an index, and a slip that is not a
    // number stays one through the selects.
    const float il = Lane(i, l);
    j[l] = il >= 1.0f && il < static_cast<float>(SLIP_CURVE_SAMPLES) ? static_cast<int>(il) : 1;
  }
  const F low = Gathered<F>([&](int l) { return curve[l]->samples[j[l] - 1]; });
  const F high = Gathered<F>([&](int l) { return curve[l]->samples[j[l]]; });
  const F whole = Gathered<F>([&](int l) { return static_cast<float>(j[l]); });
  F t = i - whole;
  F between = low + (high - low) * t;
  return Select(!(i >= F(1.0f)), i * first, Select(i >= F(static_cast<float>(SLIP_CURVE_SAMPLES)), last, between));
}

template <class F>
void SlidingTreadStep(SlidingTreadLanes<F>& s) {
  using namespace tyre;
  const F peak = Gathered<F>([&](int l) { return s.curve[l]->peakSlip; });
  const F shape = Gathered<F>([&](int l) { return s.curve[l]->shape; });
  const F first = Gathered<F>([&](int l) { return s.curve[l]->samples[0]; });
  const F step = Gathered<F>([&](int l) { return s.curve[l]->step; });
  F ground = Abs(s.along);
  F sx = F(2.0f) * (s.rolled - s.along) / ground;
  F sy = -s.across / ground - F(0.1f) * s.camber;
  F slip = Sqrt(sx * sx + sy * sy);
  s.combinedSlip = slip;
  F distance = ground * slip;
  s.frictionLimit = s.normalLoad * s.friction;
  s.referenceSlip = Max(F(0.001f), Sqrt(s.frictionLimit / (s.k * s.radius)) * shape * F(0.25f));
  s.slipUsed = Min(slip, F(SLIP_CAP) * s.referenceSlip);
  s.peakSlip = Select(s.loose > F(0.0f), F(SLIP_CAP) * s.referenceSlip, s.referenceSlip);
  F toCurve = peak / s.referenceSlip;
  s.curveValue = LookupLanes(s.curve, s.slipUsed * toCurve);
  F y = slip * toCurve;
  F straight = y * first / step;
  s.slidingDistance = Select(y > F(0.001f), distance * ((straight - s.curveValue) / straight), distance);
  s.slidingForce = Min(s.curveValue * s.frictionLimit, s.cap);
  F ratio = Select(slip > F(0.0f), s.slidingForce / slip, F(0.0f));
  F targetLong = ratio * sx * s.invK * F(0.5f), targetLat = ratio * sy * s.invK;
  s.longitudinal = s.qf + (targetLong - s.qf) * s.relax;
  s.lateral = s.ql + (targetLat - s.ql) * s.relax;
}

}  // namespace qov
