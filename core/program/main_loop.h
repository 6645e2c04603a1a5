// The main loop: one frame after another of the top screen, advancing the
// frame clock (core/frame_clock.h) as it goes.
#pragma once
#include <cstdint>

#include "core/core.h"
#include "core/frame_clock.h"

namespace qov {

struct Screen;

// The top screen: the one whose frame the loop runs.
extern Screen* TopScreen;

// The loop: StartMainLoop before the first frame, then RunFrame until it
// returns false. RunMainLoop runs TopScreen that way.
void StartMainLoop();
bool RunFrame(Screen** top);
void RunMainLoop();

// The pumping of window messages at the end of a frame. Returns false once
// the program is to quit.
bool PumpMessages();
// Forgets the key releases a pump held back for the next (input reset).
void ClearHeldKeyReleases();

}  // namespace qov
