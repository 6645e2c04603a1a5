// The interface's own sounds: button clicks, the invalid-key sound of a
// refused key or a repeated action. The sound system sits above the
// interface and installs the player at start-up; until then the interface is
// silent.
#pragma once

namespace qov {

using InterfaceSoundPlayer = void (*)(int sample, float left, float right);
void SetInterfaceSoundPlayer(InterfaceSoundPlayer player);
// A sample (core/sample_numbers.h) at a left and right volume.
void PlayInterfaceSound(int sample, float left, float right);

// 1 when more than 500 ms passed since the last allowed action; else the
// invalid-key sound and 0. Guards actions against key repeat.
int AllowRepeatAction();
// The next action is allowed whatever the time (tests start afresh).
void ResetRepeatAction();

}  // namespace qov
