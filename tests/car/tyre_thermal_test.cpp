// The tyre's thermal step on a wheel of its own: the ambient fixed point,
// the outside air cooling a faster tyre more, the inside air taking more
// heat at a higher pressure, the burst and a car driven elsewhere.
#include <gtest/gtest.h>

#include <cmath>

#include "car/tyre_spec.h"
#include "car/wheel.h"

namespace qov {
namespace {

constexpr double AMBIENT = 293.15;

struct Tyre {
  TyreSpec spec;
  Wheel wheel;

  // Every part of the tyre at `tread` K, its inside air and rim at `air` K.
  explicit Tyre(double tread = AMBIENT, double air = AMBIENT) {
    spec.radius = 0.3f;
    spec.zoneArea = 0.003f;
    spec.sidewallArea = 0.01f;
    spec.rimVolume = 0.0001f;
    spec.rimWidth = 0.2f;
    spec.rimRadius = 0.2f;
    wheel.Init();
    wheel.airMass = 0.02f;
    wheel.pressure = 200000.0f;
    // Heat capacities (J/K): rubber 2000 J/(kg K) x 910 kg/m3, air 1005,
    // rim 1000 x 2700.
    const double thickness = 0.03 * 0.3;
    for (TreadSegment& s : wheel.segments) {
      for (TreadZone& z : s.zones) {
        z.thickness = static_cast<float>(thickness);
        z.treadEnergy = static_cast<float>(tread * thickness * 0.003 * 2000 * 910);
        z.surfaceEnergy = static_cast<float>(tread * 0.003 * 2000 * 910 * 0.3 * 0.001);
      }
      for (float& e : s.sidewallEnergy) e = static_cast<float>(tread * 0.3 * 0.015 * 0.01 * 2000 * 910);
      s.dirt = 0;
    }
    wheel.airHeat = static_cast<float>(air * 0.02 * 1005);
    wheel.rimHeat = static_cast<float>(air * 0.0001 * 1000 * 2700);
  }
  double SurfaceT(int segment = 0) const {
    return wheel.segments[segment].zones[1].surfaceEnergy / (0.003 * 2000 * 910 * 0.3 * 0.001);
  }
  double SidewallT() const { return wheel.segments[0].sidewallEnergy[0] / (0.3 * 0.015 * 0.01 * 2000 * 910); }
  double RimT() const { return wheel.rimHeat / (0.0001 * 1000 * 2700); }
  double AirT() const { return wheel.airHeat / (0.02 * 1005); }
};

TEST(TyreThermalTest, ATyreAtAmbientStaysThere) {
  Tyre t;
  for (int i = 0; i < 1000; ++i) t.wheel.StepThermal(t.spec, 0.01f, std::sqrt(30.0f + 1.0f), false);
  EXPECT_NEAR(t.SurfaceT(7), AMBIENT, 1e-3);
  EXPECT_NEAR(t.SidewallT(), AMBIENT, 1e-3);
  EXPECT_NEAR(t.RimT(), AMBIENT, 1e-3);
  EXPECT_NEAR(t.AirT(), AMBIENT, 1e-3);
  EXPECT_EQ(t.wheel.flat, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.wheel.temperatureDisplay[i], 0) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.wheel.wearDisplay[i], 7) << i;
}

TEST(TyreThermalTest, AFasterCarCoolsTheOutsideMore) {
  Tyre slow(373.15, 373.15), fast(373.15, 373.15);
  for (int i = 0; i < 100; ++i) {
    slow.wheel.StepThermal(slow.spec, 0.01f, std::sqrt(0.0f + 1.0f), false);
    fast.wheel.StepThermal(fast.spec, 0.01f, std::sqrt(50.0f + 1.0f), false);
  }
  EXPECT_LT(slow.SurfaceT(), 373.15);
  EXPECT_LT(fast.SurfaceT(), slow.SurfaceT() - 1.0);
  EXPECT_LT(fast.SidewallT(), slow.SidewallT());
  EXPECT_LT(fast.RimT(), slow.RimT());
}

TEST(TyreThermalTest, TheInsideAirTakesMoreHeatAtAHigherPressure) {
  Tyre low(373.15, AMBIENT), high(373.15, AMBIENT);
  low.wheel.pressure = 50000.0f;
  high.wheel.pressure = 300000.0f;
  low.wheel.StepThermal(low.spec, 0.01f, 1.0f, false);
  high.wheel.StepThermal(high.spec, 0.01f, 1.0f, false);
  EXPECT_GT(low.AirT(), AMBIENT);
  EXPECT_GT(high.AirT() - AMBIENT, 1.5 * (low.AirT() - AMBIENT));
}

TEST(TyreThermalTest, ATreadPastTheDisplayTopBursts) {
  struct Case {
    double tread;  // K
    int flat;
    uint8_t display;  // of the zones: (T - 293.15) x 63 / 180, at most 63
  };
  const Case cases[] = {{353.15, 0, 21}, {470.0, 0, 62}, {474.0, 1, 63}, {600.0, 1, 63}};
  for (const Case& c : cases) {
    Tyre t(c.tread, AMBIENT);
    t.wheel.StepThermal(t.spec, 0.01f, 1.0f, false);
    EXPECT_EQ(t.wheel.flat, c.flat) << c.tread;
    EXPECT_EQ(t.wheel.temperatureDisplay[1], c.display) << c.tread;
    EXPECT_EQ(t.wheel.temperatureDisplay[3], 0) << c.tread;  // the air
  }
}

TEST(TyreThermalTest, ACarDrivenElsewhereKeepsOneSegment) {
  Tyre t(AMBIENT, AMBIENT);
  // Segment 0 hot and dirty, the rest untouched.
  Tyre hot(353.15, AMBIENT);
  t.wheel.segments[0] = hot.wheel.segments[0];
  t.wheel.segments[0].dirt = 0.24f;
  const float before = t.wheel.segments[5].zones[1].treadEnergy;
  t.wheel.StepThermal(t.spec, 0.01f, 1.0f, true);
  EXPECT_EQ(t.wheel.segments[5].zones[1].treadEnergy, before);
  EXPECT_LT(t.wheel.segments[0].zones[1].treadEnergy, hot.wheel.segments[0].zones[1].treadEnergy);
  // The bytes come from segment 0 alone: 60 K above ambient, full dirt.
  EXPECT_EQ(t.wheel.temperatureDisplay[0], 21);
  EXPECT_EQ(t.wheel.dirtDisplay, 7);
}

// Each segment's update reads only its own state and the step's air, so a
// segment of a full tyre must end with the same bits as that segment
// stepped alone as the one segment of a car driven elsewhere. Every segment
// and zone starts at its own temperature and thickness, so values taken
// from a neighbour show.
TEST(TyreThermalTest, EachSegmentEndsAsIfSteppedAlone) {
  Tyre full(AMBIENT, 310.0);
  for (int i = 0; i < TREAD_SEGMENTS; ++i) {
    TreadSegment& s = full.wheel.segments[i];
    for (int z = 0; z < TREAD_ZONES; ++z) {
      s.zones[z].thickness *= 1.0f - 0.01f * static_cast<float>(i + z);
      s.zones[z].treadEnergy *= 1.0f + 0.013f * static_cast<float>(i) + 0.05f * static_cast<float>(z);
      s.zones[z].surfaceEnergy *= 1.0f + 0.021f * static_cast<float>(i) - 0.03f * static_cast<float>(z);
    }
    s.sidewallEnergy[0] *= 1.0f + 0.007f * static_cast<float>(i);
    s.sidewallEnergy[1] *= 1.0f - 0.009f * static_cast<float>(i);
    s.dirt = 0.015f * static_cast<float>(i);
  }
  const Wheel before = full.wheel;
  full.wheel.StepThermal(full.spec, 0.01f, 3.0f, false);
  for (int i = 0; i < TREAD_SEGMENTS; ++i) {
    Tyre alone(AMBIENT, 310.0);
    alone.wheel = before;
    alone.wheel.segments[0] = before.segments[i];
    alone.wheel.StepThermal(alone.spec, 0.01f, 3.0f, true);
    const TreadSegment& a = alone.wheel.segments[0];
    const TreadSegment& f = full.wheel.segments[i];
    for (int z = 0; z < TREAD_ZONES; ++z) {
      EXPECT_EQ(f.zones[z].thickness, a.zones[z].thickness) << i << " " << z;
      EXPECT_EQ(f.zones[z].treadEnergy, a.zones[z].treadEnergy) << i << " " << z;
      EXPECT_EQ(f.zones[z].surfaceEnergy, a.zones[z].surfaceEnergy) << i << " " << z;
    }
    EXPECT_EQ(f.sidewallEnergy[0], a.sidewallEnergy[0]) << i;
    EXPECT_EQ(f.sidewallEnergy[1], a.sidewallEnergy[1]) << i;
    EXPECT_EQ(f.dirt, a.dirt) << i;
  }
}

}  // namespace
}  // namespace qov
