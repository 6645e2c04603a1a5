// Frame timing. Every piece of timing in the program derives from these
// globals, which the main loop advances once a frame: races step on the game
// clock, interface blinking and time-outs read it, and the multiplayer clock
// correction works through ClockAdjust.
#pragma once
#include <cstdint>

#include "core/colour.h"

namespace qov {

extern uint32_t SharedRandom;   // 0..65535, stepped x = x * 5 + 1 each frame and at each draw
extern uint32_t NowMs;          // timeGetTime() at the start of the frame, re-read after a sleep
extern int FrameRealMs;         // real ms since the previous frame
extern int FrameGameMs;         // game ms of this frame
extern uint32_t GameClockMs;    // sum of FrameGameMs since the loop started
extern uint32_t FrameNumber;    // frames run since the loop started: work limited per frame counts by it
extern float TimeSpeed;         // game time per real time
extern int ClockAdjust;         // -50..50: one game ms gained or lost every 5000 / |ClockAdjust| ms
extern int ClockAdjustTable[51];  // entry i = 5000 / i rounded, i = 1..50
extern uint32_t LastClockStep;
extern int Paused;              // the game clock stands still while set
extern int NoRender;            // 1: this frame draws nothing
extern float TextAspectScale;
// Blinking interface texts: slot 0 alternates red and pastel red, 1 green and
// muted green, 2 muted blue and pastel yellow, each half a game second.
extern Colour BlinkColours[3];
// Installed by the race view: called after the interface layer each drawn
// frame.
using FrameDrawFunction = void (*)(void* argument);
extern FrameDrawFunction FrameDrawHook;
extern void* FrameDrawArgument;

// One step of the shared generator; returns the new value.
uint32_t NextSharedRandom();
void FillClockAdjustTable();

}  // namespace qov
