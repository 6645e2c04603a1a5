/*
 * Holds the frame-timing globals at their start values, steps the shared generator and fills the
 * correction table.
 */
#include "core/frame_clock.h"

#include "core/rounding.h"

namespace qov {

uint32_t SharedRandom = 0;
uint32_t NowMs = 0;
int FrameRealMs = 0;
int FrameGameMs = 0;
uint32_t GameClockMs = 0;
uint32_t FrameNumber = 0;
float TimeSpeed = 1.0f;
int ClockAdjust = 0;
int ClockAdjustTable[51];
uint32_t LastClockStep = 0;
int Paused = 0;
int NoRender = 0;
float TextAspectScale = 1.0f;
Colour BlinkColours[3];
FrameDrawFunction FrameDrawHook = nullptr;
void* FrameDrawArgument = nullptr;

uint32_t NextSharedRandom() {
  // Visits all 65536 values before repeating: 0, 1, 6, 31 and so on.
  SharedRandom = (SharedRandom * 5 + 1) & 0xFFFF;
  return SharedRandom;
}

void FillClockAdjustTable() {
  ClockAdjustTable[0] = 0;
  // Starts at 1 because 5000 / 0 has no value; entry 3 becomes 1667.
  for (int i = 1; i <= 50; ++i) ClockAdjustTable[i] = Rounded(5000.0 / i);
}

}  // namespace qov
