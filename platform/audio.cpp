#include "platform/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace qov {

namespace {

// 1024 frames (23 ms): small enough that the mixer's 0.1 s lead is never
// overtaken by the device.
constexpr int DEVICE_BUFFER_FRAMES = 1024;

// The sound library under SDL's ALSA driver prints every failed attempt to
// open a device ("ALSA lib ...") on stderr, which is the program's own: on
// a machine without a sound device that is eight lines at every start,
// though the dummy driver then plays on silently and the reason is logged.
// Its messages go nowhere instead. The library is the one SDL uses (already
// loaded with SDL, or loaded here first and kept so that SDL gets the same
// one); without it there is nothing to quiet.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaMessages() {
  static bool done = false;
  if (done) return;
  done = true;
  void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) library = dlopen("libasound.so.2", RTLD_LAZY);
  if (!library) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set) set(DropAlsaMessage);
}

class SdlSink : public AudioSink {
 public:
  bool Open(const int16_t* ring, int frames) override;
  bool Start() override;
  bool Reset() override;
  void Close() override;
  bool Position(uint64_t* frames) override;
  const char* DriverName() const override { return device_ ? driver_ : ""; }
  const char* LastError() const override { return error_; }

 private:
  static void Callback(void* self, Uint8* stream, int length);
  bool OpenWithDriver(const char* driver);

  SDL_AudioDeviceID device_ = 0;
  const int16_t* ring_ = nullptr;
  int frames_ = 0;
  char driver_[32] = "";
  char error_[128] = "";
  // Written by the device's thread, read by the main thread.
  std::atomic<uint64_t> cursor_{0};
};

// Runs on SDL's audio thread: copies the next frames of the ring as they
// stand and moves the cursor past them. The main thread writes only frames
// well ahead of the cursor (or long behind it), never the ones copied here.
void SdlSink::Callback(void* self, Uint8* stream, int length) {
  SdlSink* sink = static_cast<SdlSink*>(self);
  uint64_t cursor = sink->cursor_.load(std::memory_order_relaxed);
  int wanted = length / 4;
  int index = static_cast<int>(cursor % static_cast<uint64_t>(sink->frames_));
  int done = 0;
  while (done < wanted) {
    int run = sink->frames_ - index;
    if (run > wanted - done) run = wanted - done;
    memcpy(stream + static_cast<size_t>(done) * 4, sink->ring_ + static_cast<size_t>(index) * 2,
           static_cast<size_t>(run) * 4);
    done += run;
    index = 0;
  }
  sink->cursor_.store(cursor + static_cast<uint64_t>(wanted), std::memory_order_release);
}

bool SdlSink::OpenWithDriver(const char* driver) {
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The forced driver serves this attempt only; a later reopen tries the
  // real device again.
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!started) {
    snprintf(error_, sizeof error_, "%s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = DEVICE_BUFFER_FRAMES;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // callback always sees 16-bit stereo at 44100 Hz.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    snprintf(error_, sizeof error_, "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  snprintf(driver_, sizeof driver_, "%s", name ? name : "");
  return true;
}

bool SdlSink::Open(const int16_t* ring, int frames) {
  if (device_) Close();
  if (!ring || frames <= 0) return false;
  ring_ = ring;
  frames_ = frames;
  cursor_.store(0);
  // The program ends its main loop itself on SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietAlsaMessages();
  error_[0] = 0;
  if (OpenWithDriver(nullptr)) return true;
  // No device here (a server, a container): the dummy driver keeps time as
  // a device would, so music and effects run their course unheard. The
  // reason the real device failed stays readable.
  char reason[sizeof error_];
  memcpy(reason, error_, sizeof reason);
  bool opened = OpenWithDriver("dummy");
  if (opened) memcpy(error_, reason, sizeof reason);
  return opened;
}

bool SdlSink::Start() {
  if (!device_) return false;
  cursor_.store(0);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlSink::Reset() {
  if (!device_) return false;
  // Once this returns the callback is not running and will not run again
  // until Start, so the cursor can be rewound safely.
  SDL_PauseAudioDevice(device_, 1);
  cursor_.store(0);
  return true;
}

void SdlSink::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSink::Position(uint64_t* frames) {
  if (!device_) return false;
  *frames = cursor_.load(std::memory_order_acquire);
  return true;
}

SdlSink sdlSink;

}  // namespace

AudioSink& SdlAudioSink() { return sdlSink; }
const char* SdlAudioDriverName() { return sdlSink.DriverName(); }
const char* SdlAudioError() { return sdlSink.LastError(); }

bool FakeAudioSink::Open(const int16_t* r, int n) {
  ++openCount;
  if (failOpen) return false;
  ring = r;
  frames = n;
  opened = true;
  started = false;
  position = 0;
  return true;
}

bool FakeAudioSink::Start() {
  if (!opened || failStart) return false;
  started = true;
  position = 0;
  return true;
}

bool FakeAudioSink::Reset() {
  if (!opened) return false;
  started = false;
  position = 0;
  return true;
}

void FakeAudioSink::Close() {
  if (!opened) return;
  ++closeCount;
  opened = false;
  started = false;
}

bool FakeAudioSink::Position(uint64_t* out) {
  if (!opened || failPosition) return false;
  *out = position;
  return true;
}

}  // namespace qov
