// The race's sound: cars mixed from the session's write position to a
// little ahead of the play position, the nearest four heard, the echo
// lines' delays, low-pass and send gains, and what reaches the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "graphics/gfx_services.h"
#include "platform/audio.h"
#include "session/session_sound.h"
#include "sound/car_sound.h"
#include "sound/sound_services.h"
#include "tests/session/session_fixture.h"

namespace qov::testing {
namespace {

constexpr int LAG_FRAMES = 8820;  // round(0.2 x 44100): the "Sound Lag " default
// The echo lines' delays as the session makes them: 267.27274 x 120^((k+1)/8).
constexpr int ECHO_LENGTHS[ECHO_LINES] = {486, 885, 1609, 2928, 5327, 9690, 17629, 32073};

// A session whose sound output plays into a fake sink.
class SessionSoundTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    UseAudioSink(&sink);
    ASSERT_EQ(InitSound(), 1);
    ASSERT_EQ(SoundOutputStopped, 0);
    SoundLag = 0.2f;
    EchoBoost = 2.0f;
    EffectsVolume = 1.0f;
    CarVoiceGain = 1.0f;
    camera = DefaultCamera;
    CurrentCamera = &camera;
  }
  void TearDown() override {
    WatchSessionSoundMix(nullptr);
    CurrentCamera = nullptr;
    SessionTest::TearDown();
    ShutdownSound();
    UseAudioSink(nullptr);
  }

  // `count` cars of the race, built by the session, engines turning.
  void MakeCars(int count) {
    for (int i = 0; i < count; ++i) AddPlayer("VZA", PLAYER_LOCAL_AI);
    ASSERT_NE(Create(), nullptr);
    for (int i = 0; i < count; ++i) {
      Car& car = CarAt(i);
      car.engine.speed = 300;  // rad/s
      car.engine.throttle = 1;
      car.enabled = 1;
    }
  }
  Car& CarAt(int i) { return *CurrentRace->players[i].car; }
  // A car `metres` east of the camera, which looks north.
  void PlaceEastOfCamera(int i, float metres) {
    camera.position = {0, 0, 0};
    camera.backVector = {0, -65536, 0};
    CarAt(i).position = {static_cast<int32_t>(metres * 65536), 0, 0};
    CarAt(i).velocity = {};
  }

  FakeAudioSink sink;
  FixedCamera camera;
};

// ---- The echo lines on their own ----

// Lines as the session makes them, with no sends.
void MakeLines(EchoLine (&lines)[ECHO_LINES]) {
  for (int k = 0; k < ECHO_LINES; ++k) {
    lines[k] = EchoLine();
    lines[k].gainLeft = lines[k].gainRight = 0;
    lines[k].length = ECHO_LENGTHS[k];
  }
}

// Runs the lines over `total` frames of silence after a left impulse of
// 1000 at frame 0, in updates of at most a buffer's length; the wet left
// and right channels of every frame.
std::vector<float> ImpulseResponse(EchoLine (&lines)[ECHO_LINES], int total, int channel) {
  std::vector<float> out;
  bool first = true;
  while (static_cast<int>(out.size()) < total) {
    int n = std::min(SOUND_MIX_FRAMES, total - static_cast<int>(out.size()));
    float(*dry)[2] = SessionDryBuffer();
    float(*wet)[2] = SessionWetBuffer();
    memset(dry, 0, sizeof(float) * 2 * SOUND_MIX_FRAMES);
    memset(wet, 0, sizeof(float) * 2 * SOUND_MIX_FRAMES);
    if (first) dry[0][0] = 1000;
    first = false;
    RunEchoLines(lines, n);
    for (int i = 0; i < n; ++i) out.push_back(wet[i][channel]);
  }
  return out;
}

// Each line gives the impulse back once its delay has passed, through a
// one-pole low-pass: 0.2 of it at once, then 0.8 of that each frame until
// it has died away below 0.001.
TEST(EchoLinesTest, EachLineReturnsAnImpulseAfterItsDelayThroughItsLowPass) {
  static EchoLine lines[ECHO_LINES];
  for (int k = 0; k < ECHO_LINES; ++k) {
    SCOPED_TRACE(k);
    MakeLines(lines);
    lines[k].gainLeft = 0.1f;  // the impulse enters the line at 100
    std::vector<float> wet = ImpulseResponse(lines, ECHO_LENGTHS[k] + 200, 0);
    for (int i = 0; i < ECHO_LENGTHS[k]; ++i) ASSERT_EQ(wet[static_cast<size_t>(i)], 0.0f) << i;
    // 0.2 x 100, then 0.8 of the state a frame; the first state below
    // 0.001 is the last heard.
    int i = ECHO_LENGTHS[k];
    for (float expected = 20;; expected *= 0.8f, ++i) {
      ASSERT_NEAR(wet[static_cast<size_t>(i)], expected, expected * 1e-4f) << i;
      if (expected <= 0.001f) break;
    }
    ++i;
    for (; i < static_cast<int>(wet.size()); ++i) ASSERT_EQ(wet[static_cast<size_t>(i)], 0.0f) << i;
  }
}

// A fifth of each side's echo goes into the other side's sends: an echo
// on the left comes back on the right one delay later.
TEST(EchoLinesTest, EchoesCrossToTheOtherSide) {
  static EchoLine lines[ECHO_LINES];
  MakeLines(lines);
  lines[0].gainLeft = 0.1f;
  lines[0].gainRight = 0.5f;
  std::vector<float> right = ImpulseResponse(lines, 2 * 486 + 5, 1);
  // The left echo is 20, 16, 12.8, ...; a fifth of it times 0.5 enters the
  // right side and comes back 486 frames later at a fifth of that.
  EXPECT_EQ(right[485], 0.0f);
  EXPECT_EQ(right[486 + 485], 0.0f);
  EXPECT_NEAR(right[2 * 486], 0.2f * (0.2f * 20 * 0.5f), 1e-5f);
}

// Sends that make the lines ring up for ever are held at a bound: the
// values stay numbers.
TEST(EchoLinesTest, LinesThatRingUpStayFinite) {
  static EchoLine lines[ECHO_LINES];
  MakeLines(lines);
  for (EchoLine& e : lines) e.gainLeft = e.gainRight = 255 * 3 * 0.006f;
  float(*dry)[2] = SessionDryBuffer();
  float(*wet)[2] = SessionWetBuffer();
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < SOUND_MIX_FRAMES; ++i) {
      dry[i][0] = dry[i][1] = 30000;
      wet[i][0] = wet[i][1] = 0;
    }
    RunEchoLines(lines, SOUND_MIX_FRAMES);
  }
  for (int i = 0; i < SOUND_MIX_FRAMES; ++i) {
    ASSERT_TRUE(std::isfinite(wet[i][0]) && std::isfinite(wet[i][1])) << i;
  }
  EXPECT_GT(wet[SOUND_MIX_FRAMES - 1][0], 1e6f);
}

// ---- Send gains from the car's echo table ----

struct GainCase {
  const char* name;
  float nearLimit, farLimit, distance;  // m
  bool swapped;                         // the listener faces the other way
  float left[ECHO_LINES], right[ECHO_LINES];  // expected table units x 0.012
};

// Row r of the table: left send k is 10 r + k, right send k is 100 + 10 r + k.
TEST(EchoGainsTest, TheCarsPlaceBetweenItsLimitsBlendsTwoEnvironments) {
  const GainCase cases[] = {
      // At the near limit plus 0.4 m: environments 0 and 1, weights 1 and 0.
      {"at the near limit", -10, 10, -9.6f, false, {0, 1, 2, 3, 4, 5, 6, 7}, {100, 101, 102, 103, 104, 105, 106, 107}},
      {"left of the road", -10, 10, -30, false, {0, 1, 2, 3, 4, 5, 6, 7}, {100, 101, 102, 103, 104, 105, 106, 107}},
      {"right of the road", -10, 10, 12, false, {70, 71, 72, 73, 74, 75, 76, 77}, {170, 171, 172, 173, 174, 175, 176, 177}},
      // Half way: s = 3.5, environments 3 and 4 at half each.
      {"half way", -10, 10, 0, false, {35, 36, 37, 38, 39, 40, 41, 42}, {135, 136, 137, 138, 139, 140, 141, 142}},
      // Limits closer than 0.6 m apart are spread to 0.6 m about their middle.
      {"narrow", 0, 0.5f, 0.25f, false, {35, 36, 37, 38, 39, 40, 41, 42}, {135, 136, 137, 138, 139, 140, 141, 142}},
      // Seen from the other way round, the table's sides change places.
      {"facing back", -10, 10, -9.6f, true, {100, 101, 102, 103, 104, 105, 106, 107}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.name);
    EchoBoost = 2.0f;
    static EchoLine lines[ECHO_LINES];
    Car car;
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) {
        car.nodeCopy.nodeTable[r * 16 + k] = static_cast<uint8_t>(10 * r + k);
        car.nodeCopy.nodeTable[r * 16 + 8 + k] = static_cast<uint8_t>(100 + 10 * r + k);
      }
    }
    car.nodeCopy.direction = {0, 1, 0};  // the road runs north
    car.nodeCopy.outerLeft = c.nearLimit;
    car.nodeCopy.outerRight = c.farLimit;
    car.lateralPosition = c.distance;
    Matrix3 listener = IdentityMatrix3();  // right east, forward north
    if (c.swapped) {
      listener.m[0][0] = -1;
      listener.m[1][1] = -1;
    }
    SetEchoGains(lines, car, listener);
    for (int k = 0; k < ECHO_LINES; ++k) {
      EXPECT_NEAR(lines[k].gainLeft, c.left[k] * 0.012f, 1e-5f) << k;
      EXPECT_NEAR(lines[k].gainRight, c.right[k] * 0.012f, 1e-5f) << k;
    }
  }
}

// ---- The session's update ----

TEST_F(SessionSoundTest, WithoutCarsTheRingAndTheWritePositionStay) {
  ASSERT_NE(Create(), nullptr);
  sink.Advance(1000);
  session->soundPosition = 1234;
  memset(OutputRing, 0, sizeof OutputRing);
  GameSession::UpdateSound(session, 0, 0);
  EXPECT_EQ(session->soundPosition, 1234);
  for (int i = 0; i < OUTPUT_RING_FRAMES * 2; ++i) ASSERT_EQ(OutputRing[i], 0) << i;
}

// From the write position up to the play position plus the lag, and no
// further; the ring wraps at its end.
TEST_F(SessionSoundTest, CarsAreMixedFromTheWritePositionToTheLagAhead) {
  MakeCars(1);
  ViewMode = 3;
  session->viewedCar = &CarAt(0);
  const int play = OUTPUT_RING_FRAMES - 5000;
  sink.Advance(static_cast<uint64_t>(play));
  ASSERT_EQ(GetPlayPosition(), play);
  session->soundPosition = play + 100;
  memset(OutputRing, 0, sizeof OutputRing);
  GameSession::UpdateSound(session, 1, 1);
  const int target = (play + LAG_FRAMES) % OUTPUT_RING_FRAMES;
  EXPECT_EQ(session->soundPosition, target);
  auto inMix = [&](int f) {
    int from = play + 100;
    int offset = (f - from + OUTPUT_RING_FRAMES) % OUTPUT_RING_FRAMES;
    return offset < LAG_FRAMES - 100;
  };
  int heard = 0;
  for (int f = 0; f < OUTPUT_RING_FRAMES; ++f) {
    bool sound = OutputRing[2 * f] != 0 || OutputRing[2 * f + 1] != 0;
    if (!inMix(f)) {
      ASSERT_FALSE(sound) << f;
    }
    if (sound) ++heard;
  }
  EXPECT_GT(heard, (LAG_FRAMES - 100) / 2);
  // The next frame goes on from there.
  sink.Advance(735);
  GameSession::UpdateSound(session, 1, 1);
  EXPECT_EQ(session->soundPosition, (target + 735) % OUTPUT_RING_FRAMES);
}

// After a pause the frames up to the play position are gone: nothing is
// mixed in that frame and the write position moves on to the target.
TEST_F(SessionSoundTest, AfterALongPauseNothingIsMixedAndTheWritePositionJumps) {
  MakeCars(1);
  session->viewedCar = &CarAt(0);
  GameSession::UpdateSound(session, 1, 1);
  sink.Advance(30000);
  memset(OutputRing, 0, sizeof OutputRing);
  GameSession::UpdateSound(session, 1, 1);
  EXPECT_EQ(session->soundPosition, (30000 + LAG_FRAMES) % OUTPUT_RING_FRAMES);
  for (int i = 0; i < OUTPUT_RING_FRAMES * 2; ++i) ASSERT_EQ(OutputRing[i], 0) << i;
}

// Only the four nearest cars are heard, a car that takes no part in
// collisions keeps its place muted, and the car the camera rides in
// comes first however far the camera is.
TEST_F(SessionSoundTest, TheFourNearestEnabledCarsAreHeard) {
  MakeCars(6);
  const float metres[6] = {60, 10, 40, 20, 50, 30};  // car i's distance
  struct Case {
    const char* name;
    int disabled;  // -1 none
    int inside;    // the car the camera rides in, -1 none
    bool heard[6];
  } cases[] = {
      {"nearest four", -1, -1, {false, true, true, true, false, true}},
      {"one muted", 3, -1, {false, true, true, false, false, true}},
      // Heard from the farthest car, the nearest to it are the others.
      {"riding in the farthest", -1, 0, {true, false, true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 6; ++i) {
      PlaceEastOfCamera(i, metres[i]);
      CarAt(i).enabled = i == c.disabled ? 0 : 1;
      CarAt(i).sound->previousLevel = -1;
    }
    ViewMode = c.inside >= 0 ? 3 : 0;
    session->viewedCar = c.inside >= 0 ? &CarAt(c.inside) : nullptr;
    const float listener = c.inside >= 0 ? metres[c.inside] : 0;
    sink.Advance(2000);
    session->soundPosition = (GetPlayPosition() + 100) % OUTPUT_RING_FRAMES;
    GameSession::UpdateSound(session, c.inside >= 0 ? 1 : 0, 0);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(IsHeardCar(CarAt(i)), c.heard[i]) << i;
      float level = CarAt(i).sound->previousLevel;
      if (!c.heard[i]) {
        EXPECT_EQ(level, 0.0f) << i;
      } else if (i == c.inside) {
        EXPECT_EQ(level, 1.0f) << i;
      } else {
        EXPECT_NEAR(level, 3.0f / std::fabs(metres[i] - listener), 1e-5f) << i;  // 3 m / r at full volume
      }
    }
  }
}

// What reaches the ring is round(dry + wet) added to what is there,
// saturating, the frames wrapping at the ring's end.
TEST_F(SessionSoundTest, TheMixIsAddedIntoTheRingWithSaturation) {
  MakeCars(1);
  session->viewedCar = &CarAt(0);
  // An echo on the first line's left: 50 x 2 x 0.006.
  for (int r = 0; r < 8; ++r) CarAt(0).nodeCopy.nodeTable[r * 16] = 50;
  const int play = OUTPUT_RING_FRAMES - 3000;
  sink.Advance(static_cast<uint64_t>(play));
  session->soundPosition = play + 10;
  for (int f = 0; f < OUTPUT_RING_FRAMES; ++f) {
    OutputRing[2 * f] = static_cast<int16_t>(f % 3 == 0 ? 32700 : f % 3 == 1 ? -32700 : 0);
    OutputRing[2 * f + 1] = static_cast<int16_t>(-OutputRing[2 * f]);
  }
  static std::vector<int16_t> before;
  before.assign(OutputRing, OutputRing + OUTPUT_RING_FRAMES * 2);
  static std::vector<float> mix;
  WatchSessionSoundMix([](int frames) {
    mix.clear();
    for (int i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) mix.push_back(SessionDryBuffer()[i][c] + SessionWetBuffer()[i][c]);
    }
  });
  GameSession::UpdateSound(session, 1, 1);
  ASSERT_EQ(mix.size(), static_cast<size_t>(2 * (LAG_FRAMES - 10)));
  int saturated = 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    size_t at = (static_cast<size_t>(2 * (play + 10)) + i) % before.size();
    long expected = before[at] + std::lround(mix[i]);
    if (expected > 32767 || expected < -32767) ++saturated;
    expected = std::clamp(expected, -32767L, 32767L);
    ASSERT_NEAR(OutputRing[at], expected, 1) << i;
  }
  EXPECT_GT(saturated, 0);
}

// The session frame mixes the race's sound unless paused, and the count
// of voices mixed in the frame before sets the voice-count gain.
TEST_F(SessionSoundTest, TheFrameMixesTheSoundUnlessPaused) {
  MakeCars(2);
  Frame(10);
  sink.Advance(441);
  CarSoundsMixed = 64;
  CarVoiceGain = 1.0f;
  Frame(10);
  EXPECT_NEAR(CarVoiceGain, 0.333f * 0.1f + 0.666f, 1e-6f);
  EXPECT_EQ(session->soundPosition, (441 + LAG_FRAMES) % OUTPUT_RING_FRAMES);
  SessionPaused = 1;
  sink.Advance(441);
  Frame(10);
  EXPECT_EQ(session->soundPosition, (441 + LAG_FRAMES) % OUTPUT_RING_FRAMES);
  SessionPaused = 0;
}

}  // namespace
}  // namespace qov::testing
