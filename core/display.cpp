/*
 * Applies the global picture size, window mode and option bits to the main window, its cursor and
 * the mouse. Each call uses MainWindowHandle as it stands, and DisplayWidth and DisplayHeight must
 * be settled before the window is styled or the mouse centred.
 */
#include "core/display.h"

#include <algorithm>

#include "core/core.h"
#include "core/input_state.h"
#include "platform/window.h"

namespace qov {

int DesktopWidth = 0;
int DesktopHeight = 0;
int DisplayWidth = 0;
int DisplayHeight = 0;

void LimitWindowedSize() {
  // A desktop size of 0 would turn the limits negative. A 1024 x 768 desktop caps the window at
  // 896 x 672.
  if (DesktopWidth <= 0 || DesktopHeight <= 0) return;
  DisplayWidth = std::min(DisplayWidth, DesktopWidth - 128);
  DisplayHeight = std::min(DisplayHeight, DesktopHeight - 96);
}

int CursorClipBit() { return StartWindowed ? SCREEN_OPTION_CLIP_WINDOWED : SCREEN_OPTION_CLIP_FULL_SCREEN; }

void ClipCursorToWindow() { ClipPlatformCursor(MainWindowHandle, true); }

void ReleaseCursorClip() { ClipPlatformCursor(MainWindowHandle, false); }

void UpdateCursorClip() {
  if (ScreenOptions & CursorClipBit()) {
    ClipCursorToWindow();
  } else {
    ReleaseCursorClip();
  }
}

void ApplyWindowStyle() {
  if (StartWindowed) {
    SetPlatformWindowStyle(MainWindowHandle, true, false, DisplayWidth, DisplayHeight, false, 0, 0);
  } else {
    SetPlatformWindowStyle(MainWindowHandle, false, true, DisplayWidth, DisplayHeight, true, 0, 0);
  }
}

void CentreMouse() {
  Mouse.x = DisplayWidth / 2;
  Mouse.y = DisplayHeight / 2;
  WarpPlatformMouse(MainWindowHandle, Mouse.x, Mouse.y);
}

}  // namespace qov
