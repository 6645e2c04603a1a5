#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "car/car_definition.h"
#include "core/car_tables.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "core/rounding.h"
#include "sound/car_sound.h"
#include "sound/samples.h"
#include "tests/sound/car_sound_fixture.h"
#include "tools/content/content.h"

namespace qov {
namespace {

class EngineSynthTest : public testing::CarSoundTest {
 protected:
  // A pulse shape of points (time s, value, slopes 0).
  static void Shape(EngineSoundCurve& c, std::vector<std::pair<float, float>> points) {
    c.pointCount = static_cast<int32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      c.time[i] = points[i].first;
      c.value[i] = points[i].second;
      c.startSlope[i] = c.endSlope[i] = 0;
    }
    c.SortPoints();
  }
  CarSound::EngineMix Mix(int type, int cylinders, float frequency) {
    CarSound::EngineMix m;
    m.type = type;
    m.banks = type == 0 ? 1 : 2;
    m.frequency = frequency;
    m.level = 1;
    m.left = m.right = 1;
    m.amplitude = 0.5f;
    m.speedScale = 0.5f;
    m.shape = &shape;
    m.cylinders = cylinders;
    m.firingCounter = &counter;
    m.seeds = seeds;
    m.pitch = 1;
    m.stiffness = 150;
    m.nodeMass = 0.00005f;
    m.damping = 0.02f;
    m.outputScale = 1.5f;
    return m;
  }
  EngineSoundCurve shape;
  int32_t counter = 0;
  uint16_t seeds[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};

TEST_F(EngineSynthTest, EveryEngineTypeFiresItsCylindersInOrder) {
  struct Row {
    int type, cylinders;
    std::vector<std::pair<int, int>> places;  // (bank, stage) by firing counter
  };
  const Row rows[] = {
      {0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {1, 6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}},
      {2, 8, {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {0, 3}, {1, 2}, {1, 3}}},
      {3, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
  };
  for (const Row& row : rows) {
    for (int c = 0; c < row.cylinders; ++c) {
      int bank = -1, stage = -1;
      CarSound::FiringPlace(row.type, row.cylinders, c, &bank, &stage);
      EXPECT_EQ(std::make_pair(bank, stage), row.places[static_cast<size_t>(c)]) << row.type << " " << c;
    }
  }
  // The mixer follows the order: a V8 of the second order at full throttle
  // starts one pulse per firing on those stages.
  Shape(shape, {{0.0005f, 1.0f}, {0.001f, 0.0f}});
  CarSound& s = *car.sound;
  std::vector<float> out(2 * 40000);
  SharedRandom = 1;
  CarSound::EngineMix m = Mix(2, 8, 441);  // a firing every 100 frames
  std::vector<std::pair<int, int>> started;
  for (int f = 0; f < 800; ++f) {
    int before = s.pulseCount;
    s.MixEngine(1, m, out.data());
    if (s.pulseCount > before) started.push_back({s.pulses[s.pulseCount - 1].bank, s.pulses[s.pulseCount - 1].stage});
  }
  ASSERT_GE(started.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(started[i], rows[2].places[i]) << i;
}

TEST_F(EngineSynthTest, AtZeroThrottleAboutHalfTheFiringsMakeNoPulse) {
  Shape(shape, {{0.0002f, 1.0f}, {0.0004f, 0.0f}});
  CarSound& s = *car.sound;
  std::vector<float> out(2);
  struct Row {
    float skip;
    double share;  // of the firings that start a pulse
  };
  for (const Row& row : {Row{0.5f, 0.5}, Row{0.0f, 1.0}, Row{0.25f, 0.75}}) {
    SharedRandom = 12345;
    CarSound::EngineMix m = Mix(0, 4, 2205);  // a firing every 20 frames
    m.skipShare = row.skip;
    int firings = 0, pulses = 0;
    for (int f = 0; f < 200000; ++f) {
      s.pulseCount = 0;
      int before = counter;
      s.MixEngine(1, m, out.data());
      if (counter != before) {
        ++firings;
        pulses += s.pulseCount;
      }
    }
    ASSERT_GT(firings, 9000);
    EXPECT_NEAR(static_cast<double>(pulses) / firings, row.share, 0.02) << row.skip;
  }
}

TEST_F(EngineSynthTest, APulseIsTheShapeScaledForTheFiring) {
  Shape(shape, {{0.002f, 0.8f}, {0.004f, -0.4f}, {0.006f, 0.3f}});
  EnginePulse p;
  // No spread: the points' times / (pitch x max(h, 0.1)), values x max(g,
  // 0.1); the last value is 0 as in every pulse.
  EnginePulse::Start(p, 1, 3, 0.05f, 0.5f, shape, 0, 777, 1.0f);
  ASSERT_EQ(p.curve.pointCount, 3);
  EXPECT_FLOAT_EQ(p.curve.sortedTime[0], 0.004f);
  EXPECT_FLOAT_EQ(p.curve.sortedTime[2], 0.012f);
  EXPECT_FLOAT_EQ(p.curve.sortedValue[0], 0.08f);
  EXPECT_FLOAT_EQ(p.curve.sortedValue[1], -0.04f);
  EXPECT_EQ(p.curve.sortedValue[2], 0);
  EXPECT_EQ(p.bank, 1);
  EXPECT_EQ(p.stage, 3);
  // Twice the engine speed: half as long.
  EnginePulse q;
  EnginePulse::Start(q, 0, 0, 0.05f, 1.0f, shape, 0, 777, 1.0f);
  EXPECT_FLOAT_EQ(q.curve.sortedTime[2], 0.006f);
  // A spread varies each point by up to +-spread/2 from the seed's draws:
  // seed 0 draws 1, 6, 31 for the first point, so its value is x (1 + 0.1
  // x 0.001 x (1 - 500)).
  EnginePulse r;
  EnginePulse::Start(r, 0, 0, 1.0f, 1.0f, shape, 0.1f, 0, 1.0f);
  EXPECT_FLOAT_EQ(r.curve.sortedValue[0], 0.8f * (1 + 0.0001f * (1 - 500)));

  // The pulse plays its segments into its stage and ends after the last.
  ResonatorBank banks[2];
  int frames = 0;
  while (!EnginePulse::Next(q, banks) && frames < 1000) ++frames;
  EXPECT_EQ(frames, 265);  // 0.006 s at 44100 frames per second, the last frame included
}

TEST_F(EngineSynthTest, TheSecondBankIsHeard64FramesAfterTheFirst) {
  Shape(shape, {{0.001f, 1.0f}, {0.002f, 0.0f}});
  CarSound& s = *car.sound;
  std::vector<float> out(2 * 300, 0.0f);
  SharedRandom = 1;
  CarSound::EngineMix m = Mix(1, 2, 10);  // one firing in these frames
  counter = 1;  // the next firing is on bank 1
  s.MixEngine(300, m, out.data());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[2 * i], 0) << i;

  CarSound other;
  std::vector<float> first(2 * 300, 0.0f);
  counter = 0;
  SharedRandom = 1;
  other.MixEngine(300, m, first.data());
  // The same pulse on bank 0, 64 frames sooner.
  float loudest = 0;
  for (int i = 0; i + 64 < 300; ++i) {
    ASSERT_FLOAT_EQ(first[2 * i], out[2 * (i + 64)]) << i;
    loudest = std::max(loudest, std::fabs(first[2 * i]));
  }
  EXPECT_GT(loudest, 100);
}

TEST_F(EngineSynthTest, AnEngineBelowTheAudibleLevelIsNotMixed) {
  Shape(shape, {{0.001f, 1.0f}, {0.002f, 0.0f}});
  CarSound& s = *car.sound;
  std::vector<float> out(2 * 1000, 0.0f);
  CarSound::EngineMix m = Mix(0, 4, 200);
  m.level = 0.01f;
  CarSoundsMixed = 0;
  s.MixEngine(1000, m, out.data());
  for (float v : out) ASSERT_EQ(v, 0);
  EXPECT_EQ(s.pulseCount, 0);
  EXPECT_EQ(CarSoundsMixed, 0);
  m.level = 0.5f;
  s.MixEngine(1000, m, out.data());
  EXPECT_EQ(CarSoundsMixed, 2);  // the engine counts twice
  // With many voices playing the gain falls and quiet voices drop out.
  UpdateCarVoiceGain(64);
  EXPECT_NEAR(CarVoiceGain, 0.333f * 0.1f + 0.666f, 1e-6f);
  UpdateCarVoiceGain(8);
  EXPECT_NEAR(CarVoiceGain, 0.333f + 0.666f * (0.333f * 0.1f + 0.666f), 1e-6f);
}

TEST_F(EngineSynthTest, RampedVoicesLoopAndTurnNoiseVoicesWrapBothWays) {
  SetSample(SAMPLE_WIND, {10, 20, 30});
  SoundVoice v;
  v.sample = &SoundSamples[SAMPLE_WIND];
  std::vector<float> out(2 * 8, 0.0f);
  // The volume ramps from 0 to 1 over the frames; the sample loops.
  MixRampedVoice(4, v, 1, 1, 0.5f, out.data());
  EXPECT_FLOAT_EQ(out[0], 2.5f);
  EXPECT_FLOAT_EQ(out[2], 10.0f);
  EXPECT_FLOAT_EQ(out[4], 22.5f);
  EXPECT_FLOAT_EQ(out[6], 10.0f);
  EXPECT_FLOAT_EQ(out[7], 5.0f);
  // Forward-backward: turns at each end.
  SetSample(SAMPLE_WIND, {10, 20, 30}, SAMPLE_FORWARD_BACKWARD);
  SoundVoice fb;
  fb.sample = &SoundSamples[SAMPLE_WIND];
  fb.left = fb.right = 1;
  fb.level = 1;
  std::fill(out.begin(), out.end(), 0.0f);
  MixRampedVoice(8, fb, 1, 1, 1, out.data());
  std::vector<float> heard;
  for (int i = 0; i < 8; ++i) heard.push_back(out[2 * i]);
  EXPECT_EQ(heard, (std::vector<float>{10, 20, 30, 30, 20, 10, 10, 20}));

  // A noise voice at a negative rate reads its table backward, wrapping
  // from index 0 to the end, never before it.
  const int32_t table[4] = {100, 200, 300, 400};
  SoundVoice n;
  float back = -6.28318530718f * 44100 / 4;  // one value back per frame
  std::vector<float> noise(2 * 6, 0.0f);
  MixNoiseVoice(6, n, 0, 4, table, back, 1, 1, 1, noise.data());  // the rate ramps in
  std::fill(noise.begin(), noise.end(), 0.0f);
  n.tablePosition = 1;
  MixNoiseVoice(6, n, 0, 4, table, back, 1, 1, 1, noise.data());
  std::vector<float> read;
  for (int i = 0; i < 6; ++i) read.push_back(noise[2 * i]);
  EXPECT_EQ(read, (std::vector<float>{200, 100, 400, 300, 200, 100}));
}

// Power of the left channel at one frequency.
double PowerAt(const std::vector<float>& out, double hz) {
  double re = 0, im = 0;
  size_t frames = out.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    double a = 2 * M_PI * hz * static_cast<double>(i) / 44100;
    re += out[2 * i] * std::cos(a);
    im += out[2 * i] * std::sin(a);
  }
  return std::sqrt(re * re + im * im) / static_cast<double>(frames);
}

// The engine is heard at its firing frequency: the voice repeats with each
// firing, far more than with each crank turn or between firings, at every
// speed.
TEST_F(EngineSynthTest, TheEngineVoiceFollowsTheFiringFrequency) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  Car sample;
  CarLoadRequest r;
  r.car = CarCodes[0];  // an inline four
  r.setupIndex = 0;
  ASSERT_EQ(CarDefinition::Load(sample, r), 1);
  for (float& m : sample.engine.soundMix) m = 0;  // the engine voice alone
  sample.engine.throttle = 1;
  sample.engine.load = 0;
  for (float rpm : {2000.0f, 4000.0f, 6000.0f}) {
    sample.engine.speed = rpm * 0.10471976f;
    double firing = 4 * sample.engine.speed / (2 * M_PI) / 2;
    std::vector<float> out(2 * 22050, 0.0f);
    CarSoundListener.buffer = out.data();
    SharedRandom = 1;
    sample.UpdateSound(22050, 1, 1, 0);  // settles to the new speed
    std::fill(out.begin(), out.end(), 0.0f);
    sample.UpdateSound(22050, 1, 1, 0);
    double at = PowerAt(out, firing);
    EXPECT_GT(at, 5 * PowerAt(out, firing / 2)) << rpm;
    EXPECT_GT(at, 5 * PowerAt(out, firing * 1.5)) << rpm;
    EXPECT_GT(at, 5 * PowerAt(out, firing * 0.97)) << rpm;
  }
}

// One second of each sample car's engine at 4000 rpm and full throttle,
// heard from inside: any change to the synthesis or to the sample cars'
// engines shows here. The hash is CRC-32 of the rounded 16-bit values.
TEST_F(EngineSynthTest, GoldenEngineRenderOfEverySampleCar) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  Crc32MakeTable();
  static const uint32_t golden[CAR_MODEL_COUNT] = {
      0xB5715433,  // VZA
      0x889581BE,  // VQA
      0x9F97E735,  // VQN
      0x1E3E94FE,  // JN7
      0x8E422C10,  // WYL
      0x62311408,  // ZK2
      0xB4731936,  // ZK9
      0x57F1ACB3,  // YHN
      0x346C80C3,  // QW3
      0x0BD2F134,  // JEP
      0x39A976F3,  // HJ2
      0xB0A83704,  // WQS
      0x5402A039,  // VZU
      0x7869B649,  // QWU
      0x7ABBEDEF,  // WQ6
      0x6426BC1B,  // WYU
      0xE17C7AAB,  // VQU
      0x70FE49DF,  // HJU
  };
  bool print = getenv("QOV_PRINT_GOLDEN") != nullptr;
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    Car sample;
    CarLoadRequest r;
    r.car = CarCodes[i];
    r.setupIndex = 0;
    ASSERT_EQ(CarDefinition::Load(sample, r), 1) << CarCodes[i];
    sample.engine.speed = 4000 * 0.10471976f;
    sample.engine.throttle = 1;
    sample.engine.load = 0;
    std::vector<float> out(2 * 44100, 0.0f);
    CarSoundListener.buffer = out.data();
    SharedRandom = 1;
    sample.UpdateSound(44100, 1, 1, 0);
    uint32_t crc = 0;
    float loudest = 0;
    for (float v : out) {
      int16_t s = static_cast<int16_t>(std::max(-32767, std::min(32767, static_cast<int>(Rounded(v)))));
      crc = Crc32AddWord(crc, static_cast<uint16_t>(s));
      loudest = std::max(loudest, std::fabs(v));
    }
    if (print) printf("      0x%08X,  // %s\n", crc, CarCodes[i]);
    EXPECT_GT(loudest, 3000) << CarCodes[i];
    EXPECT_EQ(crc, golden[i]) << CarCodes[i];
  }
}

}  // namespace
}  // namespace qov
