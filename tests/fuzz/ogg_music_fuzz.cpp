// seeds: data/ogg/*.ogg
// A music file streamed as the player streams it: headers, pages, packets
// and the sliding window, for many frames of the mixer, with every read
// inside the window and every write inside the ring.
#include <cstddef>
#include <cstdint>

#include "sound/music.h"
#include "sound/sound_services.h"
#include "tests/fuzz/sound_fuzz_output.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeAudioSink& sink = fuzz::SoundOutput();
  SyncMusicPosition();
  PlayMusicData(data, size, "fuzz");
  // Uneven frames, as a running game gives them.
  for (int i = 0; i < 200 && MusicFileOpen(); ++i) {
    MixSoundFrame();
    sink.Advance(static_cast<uint64_t>(300 + (i * 977) % 1500));
  }
  CloseMusicFile();
  return 0;
}
