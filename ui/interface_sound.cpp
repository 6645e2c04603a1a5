/*
 * Passes interface sounds to one installed player, and limits repeated actions by the time of the
 * last allowed one.
 */
#include "ui/interface_sound.h"

#include <cstdint>

#include "core/sample_numbers.h"
#include "platform/clock.h"

namespace qov {

namespace {
InterfaceSoundPlayer soundPlayer = nullptr;
bool lastActionKnown = false;
uint32_t lastActionMs = 0;
}  // namespace

void SetInterfaceSoundPlayer(InterfaceSoundPlayer player) { soundPlayer = player; }

void PlayInterfaceSound(int sample, float left, float right) {
  if (soundPlayer) soundPlayer(sample, left, right);
}

int AllowRepeatAction() {
  uint32_t now = timeGetTime();
  // Unsigned subtraction stays right when the clock wraps. A refused call leaves lastActionMs
  // alone, so it does not lengthen the wait.
  if (!lastActionKnown || now - lastActionMs > 500) {
    lastActionKnown = true;
    lastActionMs = now;
    return 1;
  }
  PlayInterfaceSound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
  return 0;
}

void ResetRepeatAction() { lastActionKnown = false; }

}  // namespace qov
