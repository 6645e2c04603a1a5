// Sound output: one looping ring of stereo 16-bit frames at 44100 Hz that
// the program owns and writes just ahead of the play position, as it did
// with a looping wave buffer. The device reads the ring in place; nothing is
// queued. The position counts every frame handed to the device since the
// last start and never wraps, so it stays right however long the program
// runs.
#pragma once
#include <cstdint>

namespace qov {

constexpr int AUDIO_RATE = 44100;  // frames per second

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Opens the device for a ring of `frames` stereo frames (left, right
  // interleaved). The ring must outlive the open device. False when no device
  // opens.
  virtual bool Open(const int16_t* ring, int frames) = 0;
  // Starts playing the ring in a loop from frame 0.
  virtual bool Start() = 0;
  // Stops playing; the position is 0 afterwards.
  virtual bool Reset() = 0;
  virtual void Close() = 0;
  // Frames played since Start; false when the position cannot be read.
  virtual bool Position(uint64_t* frames) = 0;
  // What the debug log says of the device: the driver it plays through
  // ("" when closed) and why the last open could not use the device it
  // asked for ("" when it could). A sink with no device, as the one the
  // sound is rendered into off line, has nothing to say.
  virtual const char* DriverName() const { return ""; }
  virtual const char* LastError() const { return ""; }
};

// SDL's audio device. Where no device opens it plays to SDL's dummy driver,
// so the program's sound timeline runs on (silently) rather than failing;
// Open fails only when even that cannot start. The device's own buffer is
// 1024 frames, so frames written 0.1 s ahead of the position are never late.
AudioSink& SdlAudioSink();
// The driver the open device uses ("dummy" after the fallback), "" when
// closed.
const char* SdlAudioDriverName();
// Why the last open could not use the real device ("" when it could).
const char* SdlAudioError();

// A sink without a device: the position moves only when its owner advances
// it, and only while started; each failure can be asked for. The sound
// tests and the off-line listener play into it.
class FakeAudioSink : public AudioSink {
 public:
  bool Open(const int16_t* ring, int frames) override;
  bool Start() override;
  bool Reset() override;
  void Close() override;
  bool Position(uint64_t* frames) override;
  void Advance(uint64_t frames) {
    if (started) position += frames;
  }

  bool failOpen = false;
  bool failStart = false;
  bool failPosition = false;
  bool opened = false;
  bool started = false;
  uint64_t position = 0;
  const int16_t* ring = nullptr;
  int frames = 0;
  int openCount = 0;
  int closeCount = 0;
};

}  // namespace qov
