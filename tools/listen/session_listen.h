// The listening tool's race: one sample car accelerating from the grid of
// the sample track, run headless by the game session with its sound
// mixed into a fake output, the played frames kept as a recording. What
// the session heard each frame (revs, echo sends, the cars' and the
// echoes' levels) is kept beside it, so that a test can check the sound
// against the engine and its surroundings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::listen {

struct ListenOptions {
  const char* car = "VZA";  // sample car code
  int config = 0;           // the track configuration (0: Grand Prix)
  int seconds = 10;
  float echoBoost = 2.0f;   // "Echo Boost "
  float soundLag = 0.2f;    // "Sound Lag ", s
  float carVolume = 10;     // "Vol Car " 0..20
};

// One 10 ms game frame of the recording.
struct ListenFrame {
  float engineSpeed = 0;  // rad/s
  int gear = 0;           // 0 reverse, 1 neutral, 2 first ...
  float speed = 0;        // m/s
  float echoSend = 0;     // sum of the eight lines' send gains, both sides
  float dryLevel = 0;     // RMS of the cars' mix, 16-bit scale
  float wetLevel = 0;     // RMS of the echo lines' output, 16-bit scale
};

struct ListenRecording {
  int cylinders = 0;
  bool twoStroke = false;
  std::vector<int16_t> pcm;  // stereo frames at 44100 Hz, left then right
  std::vector<ListenFrame> frames;
};

// The working folder must hold the sample data. Runs the race and fills
// the recording; false with a reason when the race or the sound does not
// start.
bool ListenToSession(const ListenOptions& options, ListenRecording& out, std::string& error);

// 16-bit stereo PCM at 44100 Hz as a RIFF WAVE file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo);

// A grey spectrogram of the left channel: one column per `hop` frames, one
// row per `binHz` from 0 (bottom) to `topHz`, darker where louder, in dB.
bool WriteSpectrogram(const std::string& path, const std::vector<int16_t>& stereo, int hop, float binHz, float topHz);

}  // namespace qov::listen
