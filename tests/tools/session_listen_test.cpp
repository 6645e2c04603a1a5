// The listening tool's recording: a sample car accelerating through the
// gears, heard through the game session. Its pitch must be the engine's
// firing frequency as the revs rise, and the echo lines must reach the
// output where walls stand beside the road and nowhere else.
#include "tools/listen/session_listen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov::testing {
namespace {

constexpr int RATE = 44100;
constexpr int FRAME = 441;     // output frames per recorded game frame
constexpr int WINDOW = 4096;   // frames of one pitch estimate (93 ms)

struct Recordings {
  std::unique_ptr<TempDir> dir;
  listen::ListenRecording heard;    // with the echo lines
  listen::ListenRecording withoutEchoes;
};
Recordings* recordings = nullptr;

class SessionListenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    recordings = new Recordings;
    recordings->dir = std::make_unique<TempDir>();
    BuildSineTables();
    Crc32MakeTable();
    InitTextColours();
    LoadConfig();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    listen::ListenOptions options;
    ASSERT_TRUE(listen::ListenToSession(options, recordings->heard, error)) << error;
    options.echoBoost = 0;
    ASSERT_TRUE(listen::ListenToSession(options, recordings->withoutEchoes, error)) << error;
  }
  static void TearDownTestSuite() {
    delete recordings;
    recordings = nullptr;
  }
};

// Magnitude of the Hann-windowed left channel at one frequency.
double Magnitude(const std::vector<double>& window, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / RATE);
  double s1 = 0, s2 = 0;
  for (double v : window) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2));
}

// The fundamental of a window: the strongest frequency from 40 to 600 Hz
// (in steps of 0.25 %), or a half or a third of it where that is no more
// than 6 dB weaker, as the ear hears the lowest strong partial.
double Fundamental(const std::vector<int16_t>& pcm, size_t first) {
  std::vector<double> window(WINDOW);
  for (int i = 0; i < WINDOW; ++i) {
    window[static_cast<size_t>(i)] = pcm[2 * (first + static_cast<size_t>(i))] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (WINDOW - 1)));
  }
  auto strongest = [&](double from, double to, double* level) {
    double best = from;
    *level = -1;
    for (double f = from; f < to; f *= 1.0025) {
      const double m = Magnitude(window, f);
      if (m > *level) {
        *level = m;
        best = f;
      }
    }
    return best;
  };
  double peak = 0;
  const double f = strongest(40, 600, &peak);
  for (int d : {3, 2}) {
    double level = 0;
    const double below = strongest(f / d * 0.98, f / d * 1.02, &level);
    if (level >= peak / 2) return below;
  }
  return f;
}

// A four-stroke fires each cylinder once every two crank turns, a
// two-stroke every turn.
double FiringHz(const listen::ListenRecording& r, const listen::ListenFrame& f) {
  const double turns = f.engineSpeed / (2 * M_PI);
  return r.cylinders * turns / (r.twoStroke ? 1 : 2);
}

TEST_F(SessionListenTest, TheCarMovesOffAndChangesUpThroughTheGears) {
  const listen::ListenRecording& r = recordings->heard;
  ASSERT_EQ(r.frames.size(), 1000u);
  ASSERT_EQ(r.pcm.size(), 1000u * FRAME * 2);
  int topGear = 0;
  for (const listen::ListenFrame& f : r.frames) topGear = std::max(topGear, f.gear);
  EXPECT_GE(topGear, 4);  // third gear at least
  EXPECT_GT(r.frames.back().speed, 20.0f);
}

// Every 0.1 s where the revs hold within 1 % over the window, the pitch
// heard is the firing frequency of the engine at those revs, within 4 %.
// Where the exhaust makes the second harmonic the stronger by more than
// 6 dB the ear may take the octave; that may happen in a few windows, but
// the pitch is never anything but the firing frequency or its octave.
TEST_F(SessionListenTest, ThePitchFollowsTheFiringFrequencyAsTheRevsRise) {
  const listen::ListenRecording& r = recordings->heard;
  ASSERT_GT(r.cylinders, 0);
  int windows = 0, matched = 0;
  double lowest = 1e9, highest = 0;
  for (size_t start = 0; start + WINDOW <= r.pcm.size() / 2; start += 4410) {
    const size_t a = start / FRAME, b = (start + WINDOW - 1) / FRAME;
    double low = 1e9, high = 0, sum = 0;
    for (size_t i = a; i <= b; ++i) {
      const double hz = FiringHz(r, r.frames[i]);
      low = std::min(low, hz);
      high = std::max(high, hz);
      sum += hz;
    }
    if (high > low * 1.01 || low < 40) continue;
    const double firing = sum / static_cast<double>(b - a + 1);
    const double heard = Fundamental(r.pcm, start);
    ++windows;
    if (std::fabs(heard / firing - 1) < 0.04) {
      ++matched;
      lowest = std::min(lowest, firing);
      highest = std::max(highest, firing);
      continue;
    }
    const bool octave = std::fabs(heard / (2 * firing) - 1) < 0.04 || std::fabs(heard / (firing / 2) - 1) < 0.04;
    EXPECT_TRUE(octave) << "at " << static_cast<double>(start) / RATE << " s the firing frequency is " << firing
                        << " Hz, the pitch heard " << heard << " Hz";
  }
  EXPECT_GE(windows, 30);
  EXPECT_GE(matched, windows * 9 / 10);
  // Matched over a real range of revs, not at one speed.
  EXPECT_GT(highest, lowest * 1.3);
}

// The echo lines are fed where the track's echo tables say walls stand:
// there the output differs from the same drive without echoes by a share
// that can be heard, and where no wall stands (no sends for longer than
// the longest line's delay) the two are the same to the bit.
TEST_F(SessionListenTest, EchoesAreHeardNearWallsAndNowhereElse) {
  const listen::ListenRecording& a = recordings->heard;
  const listen::ListenRecording& b = recordings->withoutEchoes;
  ASSERT_EQ(a.pcm.size(), b.pcm.size());
  ASSERT_EQ(a.frames.size(), b.frames.size());
  double nearDifference = 0, nearDry = 0;
  int nearFrames = 0, openFrames = 0, lastSend = -1000;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    // The same drive both times: the echoes do not touch the car.
    ASSERT_EQ(a.frames[i].engineSpeed, b.frames[i].engineSpeed) << i;
    if (a.frames[i].echoSend > 0) lastSend = static_cast<int>(i);
    double difference = 0, dry = 0;
    for (size_t k = i * FRAME * 2; k < (i + 1) * FRAME * 2; ++k) {
      const double d = static_cast<double>(a.pcm[k]) - b.pcm[k];
      difference += d * d;
      dry += static_cast<double>(b.pcm[k]) * b.pcm[k];
    }
    if (a.frames[i].echoSend > 0.1f) {
      ++nearFrames;
      nearDifference += difference;
      nearDry += dry;
    } else if (static_cast<int>(i) - lastSend > 80) {  // 0.8 s: past the 0.73 s line
      ++openFrames;
      EXPECT_EQ(difference, 0.0) << i;
    }
  }
  ASSERT_GT(nearFrames, 100);
  ASSERT_GT(openFrames, 20);
  // Reflections are heard at -25 dB of the direct sound and above.
  EXPECT_GT(nearDifference, 0.003 * nearDry);
  // And no echo comes back louder than the sound itself.
  EXPECT_LT(nearDifference, nearDry);
}

}  // namespace
}  // namespace qov::testing

namespace qov::testing {
namespace {

// Two stereo frames written by the tool, against the RIFF WAVE layout
// written out by hand: 44 header bytes, then little-endian values.
TEST(ListenWavTest, TheWavIsARiffPcmFileOfTheValuesGiven) {
  TempDir dir;
  ASSERT_TRUE(listen::WriteWav("two.wav", {1, -2, 32767, -32767}));
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 44, 0, 0, 0,  // 36 + 8 data bytes
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0,                      // format block size
      1, 0, 2, 0,                       // PCM, two channels
      0x44, 0xAC, 0, 0,                 // 44100 frames a second
      0x10, 0xB1, 0x02, 0,              // 176400 bytes a second
      4, 0, 16, 0,                      // 4 bytes a frame, 16 bits a value
      'd', 'a', 't', 'a', 8, 0, 0, 0,
      0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x01, 0x80,
  };
  EXPECT_EQ(ReadFileBytes("two.wav"), expected);
  EXPECT_FALSE(listen::WriteWav("no/such/folder/x.wav", {}));
}

}  // namespace
}  // namespace qov::testing
