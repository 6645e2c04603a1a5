#include "sound/engine_sound_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/data_file.h"
#include "tests/support/byte_builder.h"

namespace qov {
namespace {

using testing::Bytes;

struct Point {
  float time, value, startSlope, endSlope;
};

// A curve read from a hand-written record, sorted and sampled.
EngineSoundCurve FromPoints(const std::vector<Point>& pts, size_t trailing = 0) {
  Bytes b;
  b.I32(static_cast<int32_t>(pts.size()));
  for (const Point& p : pts) b.F32(p.time).F32(p.value).F32(p.startSlope).F32(p.endSlope);
  b.Zeros(trailing);
  std::vector<uint8_t> file = {'K', 'W', 'E', 'N', 'G', 'I', 0, 250};
  file.insert(file.end(), b.data.begin(), b.data.end());
  DataFile f;
  int version = 0;
  EXPECT_TRUE(f.OpenImage(file.data(), file.size(), "KWENGI", nullptr, &version, 250));
  EngineSoundCurve c;
  c.Read(f);
  EXPECT_FALSE(f.Overrun());
  EXPECT_EQ(f.Remaining(), trailing);
  c.SortPoints();
  c.Sample();
  return c;
}

double SampleTime(int k) { return k / 44100.0; }
// 3u^2 - 2u^3: a Hermite segment from 0 to 1 with flat ends.
double Smooth(double u) { return u * u * (3.0 - 2.0 * u); }

int NonZero(const EngineSoundCurve& c) {
  int n = 0;
  for (int32_t s : c.samples) n += s != 0;
  return n;
}

TEST(EngineSoundCurveTest, Cases) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    int built, sampleLength, nonZero;
  };
  const Case cases[] = {
      // Samples 0..44 lie at or before 1 ms.
      {"one point: silent, as long as its time", {{0.001f, 0.7f, 3, 4}}, 1, 45, 0},
      {"first point before 1e-6 s: unbuilt", {{5e-7f, 1, 0, 0}, {0.002f, 0, 0, 0}}, 0, 0, 0},
      {"two points at one time: unbuilt", {{0.001f, 1, 0, 0}, {0.001f, 0.5f, 0, 0}, {0.002f, 0, 0, 0}}, 0, 0, 0},
      {"no points", {}, 0, 0, 0},
      {"past 800 samples: cut", {{0.01f, 1, 0, 0}, {0.03f, 0, 0, 0}}, 1, 800, 799},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineSoundCurve curve = FromPoints(c.points);
    EXPECT_EQ(curve.built, c.built);
    EXPECT_EQ(curve.sampleLength, c.sampleLength);
    EXPECT_EQ(NonZero(curve), c.nonZero);
  }
}

TEST(EngineSoundCurveTest, SamplesAPulseAgainstItsShape) {
  // Up to 1 at 2 ms, back to 0 at 4 ms (the last value is forced to 0),
  // flat at every point: two smooth steps.
  EngineSoundCurve c = FromPoints({{0.004f, 0.8f, 0, 0}, {0.002f, 1.0f, 0, 0}});
  ASSERT_EQ(c.built, 1);
  EXPECT_FLOAT_EQ(c.sortedTime[0], 0.002f);
  EXPECT_EQ(c.sortedValue[1], 0.0f);
  for (int k : {0, 22, 60, 88, 120, 150, 176}) {
    double t = SampleTime(k);
    double expected = t <= 0.002 ? Smooth(t / 0.002) : 1.0 - Smooth((t - 0.002) / 0.002);
    EXPECT_NEAR(c.samples[k], expected * 32767.0, 2.0) << k;
  }
  // Sample 176 is the last at or before 4 ms.
  EXPECT_EQ(c.sampleLength, 177);
  EXPECT_EQ(c.samples[177], 0);
}

TEST(EngineSoundCurveTest, SlopesScaleWithTheSegmentTime) {
  // From 0 at time 0 to 0 at 1 ms with a start slope of 1000 per second
  // (a second point makes the first one's value count): value(u) =
  // d s0 (u - 2u^2 + u^3) with d = 0.001, the start slope's Hermite term.
  EngineSoundCurve two = FromPoints({{0.001f, 0.0f, 1000.0f, 0.0f}, {0.002f, 0.0f, 0.0f, 0.0f}});
  for (int k : {5, 11, 30}) {
    double u = SampleTime(k) / 0.001;
    double expected = 0.001 * 1000.0 * (u - 2 * u * u + u * u * u);
    EXPECT_NEAR(two.samples[k], expected * 32767.0, 2.0) << k;
  }
}

TEST(EngineSoundCurveTest, EqualTimesSortNewestFirst) {
  EngineSoundCurve c = FromPoints({{0.003f, 0.1f, 0, 0}, {0.001f, 0.2f, 0, 0}, {0.003f, 0.3f, 0, 0}});
  EXPECT_FLOAT_EQ(c.sortedTime[0], 0.001f);
  EXPECT_FLOAT_EQ(c.sortedValue[0], 0.2f);
  // The third point came last and went before the first one of its time.
  EXPECT_FLOAT_EQ(c.sortedValue[1], 0.3f);
  EXPECT_EQ(c.built, 0);  // two points at one time
}

TEST(EngineSoundCurveTest, KeepsTheFirst64PointsAndReadsPastTheRest) {
  std::vector<Point> many;
  for (int i = 0; i < 70; ++i) many.push_back({0.0001f * static_cast<float>(i + 1), 0.5f, 0, 0});
  EngineSoundCurve c = FromPoints(many, 8);
  EXPECT_EQ(c.pointCount, 64);
  EXPECT_FLOAT_EQ(c.time[63], 0.0064f);
  EXPECT_EQ(c.built, 1);
}

TEST(EngineSoundCurveTest, AFailedRebuildClearsTheBuiltFlag) {
  EngineSoundCurve c = FromPoints({{0.001f, 1.0f, 0, 0}, {0.002f, 0, 0, 0}});
  ASSERT_EQ(c.built, 1);
  // The car sound varies a copy's points and rebuilds it.
  c.sortedTime[1] = c.sortedTime[0];
  c.BuildSegments();
  EXPECT_EQ(c.built, 0);
  c.Sample();
  EXPECT_EQ(NonZero(c), 0);
  EXPECT_EQ(c.sampleLength, 0);
}

TEST(EngineSoundCurveTest, RefusesCountsTheDataCannotHold) {
  for (int32_t count : {-1, 3, 1 << 30}) {
    SCOPED_TRACE(count);
    Bytes b;
    b.I32(count).F32(0.001f).F32(1).F32(0).F32(0);  // one point only
    std::vector<uint8_t> file = {'K', 'W', 'E', 'N', 'G', 'I', 0, 250};
    file.insert(file.end(), b.data.begin(), b.data.end());
    DataFile f;
    ASSERT_TRUE(f.OpenImage(file.data(), file.size(), "KWENGI", nullptr, nullptr, 250));
    EngineSoundCurve c;
    c.Read(f);
    EXPECT_TRUE(f.Overrun());
    EXPECT_EQ(c.pointCount, 0);
  }
}

}  // namespace
}  // namespace qov
