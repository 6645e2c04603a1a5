// NOT YET: sound and music. There is no output: the mixer does nothing and
// effects are not played.
#include "sound/sound_services.h"

namespace qov {

namespace {
PlaySoundObserver observer = nullptr;
MixObserver mixObserver = nullptr;
}  // namespace

int InitSound() { return 1; }
int LoadSounds() { return 1; }
void ShutdownSound() {}
void MixSoundFrame() {
  if (mixObserver) mixObserver();
}
void PlaySound(int sample, float left, float right) {
  if (observer) observer(sample, left, right);
}
void SyncMusicPosition() {}
void SetPlaySoundObserverForTesting(PlaySoundObserver o) { observer = o; }
void SetMixObserverForTesting(MixObserver o) { mixObserver = o; }

}  // namespace qov
