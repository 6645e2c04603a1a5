// The display the program runs on: the desktop size, the chosen display
// mode and window size, and cursor clipping.
#pragma once
#include <vector>

#include "core/core.h"
#include "graphics/gfx_services.h"
#include "platform/window.h"

namespace qov {

extern int DesktopWidth;   // pixels, read first thing at start-up
extern int DesktopHeight;
extern int DisplayWidth;   // the picture (window client) size; 0 without graphics
extern int DisplayHeight;

// The adapter record chosen by the graphics layer.
GfxAdapter* GetCurrentAdapter();

// The adapter's mode list from the display's real modes, in the order the
// choice expects (width, height, format, refresh). Each size is offered in a
// 16-bit and a 32-bit format, each with the refresh rate 0 ("the default
// rate") besides its real rates, so that a configured mode of refresh 0, such
// as the default "Screen Info 1 0 1024 768", matches every display that has
// that size.
std::vector<DisplayModeEntry> BuildDisplayModeList(const std::vector<PlatformDisplayMode>& modes);

// The choice of the display mode from "Screen Info " (and of the stored
// modes) over the adapter's list. Below RUN_NOGFX sets DisplayModeIndex,
// StoredModeIndex, DisplayWidth and DisplayHeight (and replaces the
// configured mode by the chosen one when none matched); at RUN_NOGFX and
// above all three are 0.
void ChooseDisplayMode(const GfxAdapter& adapter);
// A window must fit on the desktop with its frame: at most the desktop less
// 128 x 96.
void LimitWindowedSize();

// Cursor clipping by the bits of "Screen Options ": 256 while windowed, 512
// in full screen.
constexpr int SCREEN_OPTION_CLIP_WINDOWED = 256;
constexpr int SCREEN_OPTION_CLIP_FULL_SCREEN = 512;
int CursorClipBit();
void ClipCursorToWindow();
void ReleaseCursorClip();
void UpdateCursorClip();
void ToggleCursorClip();

}  // namespace qov
