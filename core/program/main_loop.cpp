#include "core/program/main_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/program/display_mode.h"
#include "core/program/main_window.h"
#include "core/rounding.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/signals.h"
#include "session/game_session.h"
#include "sound/sound_services.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_draw.h"
#include "ui/screen.h"
#include "ui/ui.h"

namespace qov {

Screen* TopScreen = nullptr;

namespace {
uint32_t previousNowMs = 0;
}  // namespace

void StartMainLoop() {
  GameClockMs = 0;
  FrameGameMs = 0;
  NowMs = timeGetTime();
  previousNowMs = NowMs;
}

namespace {

int MinimumFrameTime() {
  int minimum = (GameLimitFps || RunMode != RUN_GAME) ? MinFrameTime : 0;
  if (SessionState == 1 || !SessionSteppedLastFrame) minimum = std::max(minimum, MenuFrameLimit);
  return minimum;
}

void SetBlinkColours() {
  if (GameClockMs % 1000 <= 500) {
    MakeColour(BlinkColours[0], 255, 0, 0);
    MakeColour(BlinkColours[1], 0, 255, 0);
    MakeColour(BlinkColours[2], 120, 150, 220);
  } else {
    MakeColour(BlinkColours[0], 250, 140, 120);
    MakeColour(BlinkColours[1], 100, 220, 60);
    MakeColour(BlinkColours[2], 255, 255, 160);
  }
  // Flashing message lines use the first slot.
  FlashingColour = BlinkColours[0];
}

void MeasureTime() {
  NowMs = timeGetTime();
  FrameRealMs = static_cast<int>(NowMs - previousNowMs);
  int minimum = MinimumFrameTime();
  int sleep = MinSleep;
  if (FrameRealMs < minimum && minimum - FrameRealMs > MinSleep) sleep = minimum - FrameRealMs;
  if (sleep > 0) {
    Sleep(static_cast<uint32_t>(sleep));
    NowMs = timeGetTime();
    FrameRealMs = static_cast<int>(NowMs - previousNowMs);
  }
  previousNowMs = NowMs;
}

void ComputeGameTime() {
  // A stall (loading, a dragged window) at a high time speed would otherwise
  // throw the race far ahead in one frame.
  if (FrameRealMs > 2000 && TimeSpeed > 1.5f) {
    TimeSpeed = 1.0f;
    ShowMessageFloat(TX_3a_timetmsx, TimeSpeed, &NamedColours[COLOUR_LIGHT_GREY]);
  }
  float product = static_cast<float>(FrameRealMs) * TimeSpeed;
  FrameGameMs = Rounded(product);
  if (ClockAdjust != 0) {
    int k = std::min(std::abs(ClockAdjust), 50);
    uint32_t step = NowMs / static_cast<uint32_t>(ClockAdjustTable[k]);
    if (step != LastClockStep) {
      LastClockStep = step;
      FrameGameMs += ClockAdjust > 0 ? 1 : -1;
    }
  }
  // The game clock never runs backwards (a slowed frame of 0 ms less the
  // correction's millisecond).
  if (FrameGameMs < 0) FrameGameMs = 0;
  if (Paused) FrameGameMs = 0;
  GameClockMs += static_cast<uint32_t>(FrameGameMs);
}

void ComputeScales() {
  if (RunMode >= RUN_NOGFX) {
    LodScale = 1.0f;
  } else if (WidthAffectsLod) {
    LodScale = DisplayWidth > 0 ? 1024.0f / (static_cast<float>(DisplayWidth) * UserLod) : 1.0f / UserLod;
  } else {
    LodScale = 1.0f / UserLod;
  }
  if (DisplayWidth != 0 && DisplayHeight != 0) {
    float a = static_cast<float>(DisplayWidth) / static_cast<float>(DisplayHeight);
    if (GfxTripleScreen) a /= 3.0f;
    TextAspectScale = 0.95f * std::min(1.0f, std::sqrt(1.333f / a));
  } else {
    TextAspectScale = 1.0f;
  }
}

}  // namespace

namespace {

// The controls read the key state once a frame: a key pressed and released
// between two frames (a quick tap while frames are slow) would never be
// seen down. Its release waits for the next pump; a modifier's does not
// (an Alt code ends with Alt's release, and Shift or Ctrl alone does
// nothing).
constexpr int HELD_RELEASES = 16;
PlatformMessage heldReleases[HELD_RELEASES];
int heldReleaseCount = 0;

bool IsModifier(int key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }

int KeyOf(const PlatformMessage& m) { return static_cast<int>(m.wParam & 0xFF); }

void DropHeldRelease(int key) {
  for (int i = 0; i < heldReleaseCount; ++i) {
    if (KeyOf(heldReleases[i]) == key) heldReleases[i--] = heldReleases[--heldReleaseCount];
  }
}

}  // namespace

void ClearHeldKeyReleases() { heldReleaseCount = 0; }

bool PumpMessages() {
  PlatformMessage m;
  // The releases held back by the last pump, now that a frame saw the keys.
  const int held = heldReleaseCount;
  PlatformMessage releases[HELD_RELEASES];
  std::copy(heldReleases, heldReleases + held, releases);
  heldReleaseCount = 0;
  for (int i = 0; i < held; ++i) {
    const PlatformMessage& r = releases[i];
    MainWindowProc(r.window, r.message, r.wParam, r.lParam);
  }
  bool pressed[256] = {};
  // A typed character belongs to the key press before it: as a key's
  // characters are made only when its message is translated, a key that
  // opens a text box from a screen taking raw keys (T for the chat line)
  // types nothing into the box it opened.
  bool keyTranslated = true;
  while (PeekPlatformMessage(&m)) {
    if (m.message == WM_QUIT) {
      QuitRequested = 1;
      continue;
    }
    if (m.message == WM_KEYDOWN) {
      // Pressed again after a release held back: it is down.
      DropHeldRelease(KeyOf(m));
      pressed[KeyOf(m)] = true;
    } else if (m.message == WM_KEYUP && pressed[KeyOf(m)] && !IsModifier(KeyOf(m)) &&
               heldReleaseCount < HELD_RELEASES) {
      heldReleases[heldReleaseCount++] = m;
      continue;
    }
    // Keys become characters only while the focus screen takes typed text.
    bool translate = FocusScreen && FocusScreen->rawKeys == 0;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) keyTranslated = translate;
    if (m.fromText && !(translate && keyTranslated)) continue;
    if (translate) TranslatePlatformMessage(m);
    MainWindowProc(m.window, m.message, m.wParam, m.lParam);
  }
  return !QuitRequested;
}

bool RunFrame(Screen** top) {
  if (QuitRequested) return false;
  if (!*top) {
    RequestQuit();
    return false;
  }
  ++FrameNumber;
  NextSharedRandom();
  if (RunMode == RUN_NOGFX) RefreshHostConsole();
  MeasureTime();
  ComputeGameTime();
  SetBlinkColours();
  BackgroundDrawn = 0;
  ClearControls();
  if (RunMode < RUN_NOGFX && DisplayWidth != 0 && DisplayHeight != 0) {
    NoRender = 0;
    DrawBackground();
  } else {
    NoRender = 1;
  }
  ComputeScales();
  Screen* next = Screen::Frame(*top);
  ReadControllersOutsideSession();
  if (!NoRender) {
    if (!BackgroundDrawn) ClearScreen();
    DrawInterface();
    if (FrameDrawHook) FrameDrawHook(FrameDrawArgument);
    if (!NoRender) {
      EndFrame();
      if (!NoRender) PresentFrame();
    }
  }
  if (next) {
    MixSoundFrame();
  } else {
    RequestQuit();
  }
  *top = next;
  ClearFrameMouseFlags();
  if (QuitSignalReceived()) RequestQuit();
  if (QuitRequested) return false;
  return PumpMessages();
}

void RunMainLoop() {
  StartMainLoop();
  while (RunFrame(&TopScreen)) {
  }
}

}  // namespace qov
