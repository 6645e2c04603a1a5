// The display the program runs on: the desktop size, the picture size, and
// the main window's style and cursor clipping that go with them.
#pragma once

namespace qov {

extern int DesktopWidth;   // pixels, read first thing at start-up
extern int DesktopHeight;
extern int DisplayWidth;   // the picture (window client) size; 0 without graphics
extern int DisplayHeight;

// A window must fit on the desktop with its frame: at most the desktop less
// 128 x 96.
void LimitWindowedSize();
// Sizes and decorates the main window for windowed or full-screen display.
void ApplyWindowStyle();
// The mouse to the middle of the display.
void CentreMouse();

// Cursor clipping by the bits of "Screen Options ": 256 while windowed, 512
// in full screen.
constexpr int SCREEN_OPTION_CLIP_WINDOWED = 256;
constexpr int SCREEN_OPTION_CLIP_FULL_SCREEN = 512;
int CursorClipBit();
void ClipCursorToWindow();
void ReleaseCursorClip();
void UpdateCursorClip();

}  // namespace qov
