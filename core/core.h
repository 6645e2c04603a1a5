// The application core's global state. Each pointer is null while its object
// does not exist.
#pragma once

#include "core/config.h"
#include "core/start_options.h"

namespace qov {

// The platform window of the main window; null before it exists and for a
// host that runs without a window.
extern void* MainWindowHandle;

// The minimum frame time while no race is being stepped, ms (25).
extern int MenuFrameLimit;
// Level-of-detail scale read by the graphics layer.
extern float LodScale;
// Index of the chosen display mode in the adapter's mode list, -1 until
// chosen; and of the four stored modes of Shift+F9 .. Shift+F12.
extern int DisplayModeIndex;
extern int StoredModeIndex[4];

}  // namespace qov
