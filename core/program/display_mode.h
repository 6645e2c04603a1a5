// The choice of the display mode over the graphics adapter's modes, and
// the Ctrl+C cursor-clip switch. The display's sizes and the window's
// cursor clipping are core/display.h.
#pragma once
#include <vector>

#include "core/core.h"
#include "core/display.h"
#include "graphics/gfx_services.h"
#include "platform/window.h"

namespace qov {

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
// Flips the clip bit of the current display and says which way it went.
void ToggleCursorClip();

}  // namespace qov
