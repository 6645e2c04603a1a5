#include "tools/listen/session_listen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "car/car.h"
#include "car/car_sound_inputs.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/rounding.h"
#include "platform/audio.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/session_sound.h"
#include "sound/sound_services.h"
#include "tests/support/headless_race.h"
#include "tests/support/png.h"

namespace qov::listen {

namespace {

constexpr int FRAME_MS = 10;  // one race step a frame
constexpr int FRAME_OUTPUT = OUTPUT_RATE * FRAME_MS / 1000;
// Frames waited at most for the start lights, and recorded before the car
// moves off.
constexpr int START_LIMIT = 3000;
constexpr int LEAD_FRAMES = 50;
// m/s: the car has moved off under its own power.
constexpr float LAUNCH_SPEED = 2.0f;

// The levels of the session's last mix, summed over the frame.
double drySquares = 0, wetSquares = 0;
int mixedFrames = 0;

void OnMix(int frames) {
  float(*dry)[2] = SessionDryBuffer();
  float(*wet)[2] = SessionWetBuffer();
  for (int i = 0; i < frames; ++i) {
    drySquares += double{dry[i][0]} * dry[i][0] + double{dry[i][1]} * dry[i][1];
    wetSquares += double{wet[i][0]} * wet[i][0] + double{wet[i][1]} * wet[i][1];
  }
  mixedFrames += frames;
}

// The ring's frames from `from` up to `to` (the frames played since the
// last look), appended to the recording.
void KeepPlayed(int from, int to, std::vector<int16_t>& pcm) {
  for (int f = from; f != to; f = f + 1 == OUTPUT_RING_FRAMES ? 0 : f + 1) {
    pcm.push_back(OutputRing[2 * f]);
    pcm.push_back(OutputRing[2 * f + 1]);
  }
}

// Sound output into a fake sink for as long as it lives.
struct FakeOutput {
  FakeAudioSink sink;
  FakeOutput() {
    UseAudioSink(&sink);
    InitSound();
  }
  ~FakeOutput() {
    WatchSessionSoundMix(nullptr);
    ShutdownSound();
    UseAudioSink(nullptr);
  }
};

}  // namespace

bool ListenToSession(const ListenOptions& options, ListenRecording& out, std::string& error) {
  out = ListenRecording();
  FakeOutput output;
  if (SoundOutputStopped) {
    error = "the sound output did not start";
    return false;
  }
  if (!LoadSounds()) {
    error = "the sound samples did not load";
    return false;
  }
  const float savedBoost = EchoBoost, savedLag = SoundLag;
  EchoBoost = options.echoBoost;
  SoundLag = options.soundLag;
  const float savedVolume = EffectsVolume;
  SetEffectsVolume(options.carVolume);
  testing::HeadlessRace race;
  if (!race.Begin(options.config, 5, {options.car})) {
    EchoBoost = savedBoost;
    SoundLag = savedLag;
    EffectsVolume = savedVolume;
    error = "the sample track or car did not load";
    return false;
  }
  race.Record();
  GameSession* s = CurrentSession;
  Car* car = CurrentRace->players[0].car.get();
  s->viewedCar = car;
  ViewMode = 3;  // heard from inside the car
  out.cylinders = car->engine.cylinders;
  out.twoStroke = TwoStroke(*car);
  WatchSessionSoundMix(OnMix);
  // The recording starts half a second before the car moves off, once the
  // start lights have let it go.
  const int wanted = options.seconds * 1000 / FRAME_MS;
  int launch = -1;
  // A frame's cars are mixed the sound lag ahead of the play position:
  // they are heard that many frames later.
  const int lagFrames = (Rounded(SoundLag * OUTPUT_RATE) + FRAME_OUTPUT - 1) / FRAME_OUTPUT;
  int played = GetPlayPosition();
  for (int n = 0; CurrentSession == s; ++n) {
    if (launch < 0 && n >= START_LIMIT) break;
    if (launch >= 0 && n > launch - LEAD_FRAMES + wanted + lagFrames) break;
    // The sample driver changes gears as a player with automatic gears.
    car->autoGears = car->autoClutch = 1;
    // The frame's time passes at the device, then the game frame and the
    // mixer run as the main loop has them.
    output.sink.Advance(FRAME_OUTPUT);
    const int play = GetPlayPosition();
    KeepPlayed(played, play, out.pcm);
    played = play;
    drySquares = wetSquares = 0;
    mixedFrames = 0;
    GameClockMs += FRAME_MS;
    FrameGameMs = FrameRealMs = FRAME_MS;
    GameSession::Frame(s);
    MixSoundFrame();
    ListenFrame f;
    f.engineSpeed = car->engine.speed;
    f.gear = car->gear;
    f.speed = car->speed;
    for (const EchoLine& e : s->echo) f.echoSend += e.gainLeft + e.gainRight;
    if (mixedFrames > 0) {
      f.dryLevel = static_cast<float>(std::sqrt(drySquares / (2.0 * mixedFrames)));
      f.wetLevel = static_cast<float>(std::sqrt(wetSquares / (2.0 * mixedFrames)));
    }
    out.frames.push_back(f);
    if (launch < 0 && car->speed > LAUNCH_SPEED) launch = n;
  }
  race.End();
  EchoBoost = savedBoost;
  SoundLag = savedLag;
  EffectsVolume = savedVolume;
  if (launch < 0) {
    error = "the car did not move off";
    return false;
  }
  // The frames played after game frame n were kept at the next frame's
  // start, and they hold the cars as frame n - lagFrames mixed them.
  const int first = std::max(0, launch - LEAD_FRAMES);
  out.frames.erase(out.frames.begin(), out.frames.begin() + first);
  out.frames.resize(std::min(out.frames.size(), static_cast<size_t>(wanted)));
  const size_t from = std::min(out.pcm.size(), static_cast<size_t>(first + 1 + lagFrames) * FRAME_OUTPUT * 2);
  out.pcm.erase(out.pcm.begin(), out.pcm.begin() + static_cast<std::ptrdiff_t>(from));
  out.pcm.resize(std::min(out.pcm.size(), out.frames.size() * FRAME_OUTPUT * 2));
  return true;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo) {
  const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
  uint8_t header[44];
  auto tag = [&](int at, const char* t) { std::copy(t, t + 4, header + at); };
  tag(0, "RIFF");
  PutU32(header + 4, 36 + dataBytes);
  tag(8, "WAVE");
  tag(12, "fmt ");
  PutU32(header + 16, 16);            // format block size
  PutU16(header + 20, 1);             // PCM
  PutU16(header + 22, 2);             // channels
  PutU32(header + 24, OUTPUT_RATE);   // frames per second
  PutU32(header + 28, OUTPUT_RATE * 4);  // bytes per second
  PutU16(header + 32, 4);             // bytes per frame
  PutU16(header + 34, 16);            // bits per value
  tag(36, "data");
  PutU32(header + 40, dataBytes);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;
  std::vector<uint8_t> bytes(dataBytes);
  for (size_t i = 0; i < stereo.size(); ++i) PutU16(&bytes[2 * i], static_cast<uint16_t>(stereo[i]));
  ok = ok && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

bool WriteSpectrogram(const std::string& path, const std::vector<int16_t>& stereo, int hop, float binHz, float topHz) {
  constexpr int WINDOW = 4096;
  const int total = static_cast<int>(stereo.size() / 2);
  if (hop < 1 || binHz <= 0 || topHz <= binHz) return false;
  const int rows = static_cast<int>(topHz / binHz);
  const int columns = std::max(1, (total - WINDOW) / hop + 1);
  std::vector<float> db(static_cast<size_t>(rows) * columns, -120.0f);
  std::vector<double> frame(WINDOW);
  for (int c = 0; c < columns; ++c) {
    for (int i = 0; i < WINDOW; ++i) {
      const int at = c * hop + i;
      const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (WINDOW - 1));
      frame[static_cast<size_t>(i)] = at < total ? stereo[static_cast<size_t>(2 * at)] * hann : 0;
    }
    for (int r = 0; r < rows; ++r) {
      // Goertzel at the row's frequency.
      const double w = 2 * M_PI * (r + 0.5) * binHz / OUTPUT_RATE;
      const double k = 2 * std::cos(w);
      double s1 = 0, s2 = 0;
      for (double v : frame) {
        const double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
      db[static_cast<size_t>(r) * columns + c] = static_cast<float>(10 * std::log10(power + 1e-9));
    }
  }
  const float top = *std::max_element(db.begin(), db.end());
  testing::GreyImage image;
  image.width = columns;
  image.height = rows;
  image.pixels.resize(db.size());
  // 80 dB from black (the loudest) to white.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const float below = std::clamp(top - db[static_cast<size_t>(r) * columns + c], 0.0f, 80.0f);
      image.pixels[static_cast<size_t>(rows - 1 - r) * columns + c] = static_cast<uint8_t>(below * 255 / 80);
    }
  }
  return testing::WritePng(path, image);
}

}  // namespace qov::listen
