// The main window: an SDL window. Nothing here is needed by a host that runs
// without a display; every function is safe to call without one and then
// does nothing (or answers zero).
#pragma once
#include <vector>

namespace qov {

// Starts SDL's video subsystem once (leaving the quit signals to the
// program's own handlers). False when no display can be opened.
bool StartVideo();
// Why the last failed StartVideo found no display ("neither DISPLAY nor
// WAYLAND_DISPLAY is set", or SDL's reason); empty before any failure.
const char* NoDisplayReason();
// Stops it again (at the very end of the program, or of a failed start).
void StopVideo();
bool VideoStarted();

// The desktop's size in pixels (display 0), or 0 x 0 without a display.
void GetDesktopSize(int* width, int* height);

// One mode of a display as SDL reports it.
struct PlatformDisplayMode {
  int width = 0;
  int height = 0;
  int refresh = 0;  // Hz, 0 when unknown
  int bitsPerPixel = 32;
};
// Every mode of display 0, largest first as SDL lists them; empty without a
// display.
std::vector<PlatformDisplayMode> ListPlatformDisplayModes();

// Creates a window with the client size given (a height of 0 becomes 1) at
// the position given; `bordered` gives the title bar and frame of a normal
// window. Returns null on failure.
void* CreatePlatformWindow(const char* title, int x, int y, int width, int height, bool bordered);
void DestroyPlatformWindow(void* window);
void ShowPlatformWindow(void* window);
// Sets the window's decoration, client size and (when `move` is set)
// position; `fullScreen` takes the whole display.
void SetPlatformWindowStyle(void* window, bool bordered, bool fullScreen, int width, int height, bool move, int x,
                            int y);
// Window rectangle in desktop coordinates.
void GetPlatformWindowRect(void* window, int* x, int* y, int* width, int* height);

// Keeps the mouse inside the window (true) or lets it go (false).
void ClipPlatformCursor(void* window, bool confine);
// Moves the mouse to a point of the window's client area.
void WarpPlatformMouse(void* window, int x, int y);
// Mouse capture while a button is held: moves outside the window still
// arrive.
void CapturePlatformMouse(bool capture);
// Shows or hides the mouse pointer over the program's windows.
void ShowPlatformCursor(bool show);

}  // namespace qov
