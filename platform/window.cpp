#include "platform/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx_api.h"
#include "platform/message_box.h"

namespace qov {

namespace {
SDL_Window* AsWindow(void* w) { return static_cast<SDL_Window*>(w); }

// Why the last StartVideo found no display, for the user's message.
char noDisplayReason[256] = "";

// SDL falls back to drivers that show nothing (offscreen, dummy) when the
// session's display does not open; a game that nobody can see is no
// display. Unless a driver is named for SDL, only the X11 or Wayland
// session that DISPLAY and WAYLAND_DISPLAY name counts.
bool SessionDisplay(const char* driver) {
  const char* named = getenv("SDL_VIDEODRIVER");
  if (named && *named) return true;
  return driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0);
}
}  // namespace

bool StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (!DisplayAvailable()) {
    snprintf(noDisplayReason, sizeof noDisplayReason, "neither DISPLAY nor WAYLAND_DISPLAY is set");
    return false;
  }
  // The program ends its main loop itself on the quit signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    snprintf(noDisplayReason, sizeof noDisplayReason, "SDL could not open one: %s", SDL_GetError());
    return false;
  }
  if (SessionDisplay(SDL_GetCurrentVideoDriver())) return true;
  StopVideo();
  snprintf(noDisplayReason, sizeof noDisplayReason, "SDL could not open the display that DISPLAY or WAYLAND_DISPLAY names");
  return false;
}

const char* NoDisplayReason() { return noDisplayReason; }

void StopVideo() {
  ReleaseOpenGlLibrary();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last subsystem gone: SDL's own helpers (its message bus link) go
  // too, so nothing of SDL outlives the program's end.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool VideoStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void GetDesktopSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (!VideoStarted()) return;
  SDL_Rect r;
  // The usable area leaves out panels and docks, as a desktop window's
  // client area does.
  if (SDL_GetDisplayUsableBounds(0, &r) == 0 || SDL_GetDisplayBounds(0, &r) == 0) {
    *width = r.w;
    *height = r.h;
  }
}

std::vector<PlatformDisplayMode> ListPlatformDisplayModes() {
  std::vector<PlatformDisplayMode> modes;
  if (!VideoStarted()) return modes;
  auto add = [&modes](const SDL_DisplayMode& m) {
    if (m.w <= 0 || m.h <= 0) return;
    PlatformDisplayMode p;
    p.width = m.w;
    p.height = m.h;
    p.refresh = m.refresh_rate;
    p.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    modes.push_back(p);
  };
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) add(m);
  }
  // Some drivers (the offscreen one among them) list no sized mode; the
  // desktop's own mode is then the one mode there is.
  SDL_DisplayMode desktop;
  if (modes.empty() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) add(desktop);
  return modes;
}

void* CreatePlatformWindow(const char* title, int x, int y, int width, int height, bool bordered) {
  if (!VideoStarted()) return nullptr;
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
  if (!bordered) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* w = SDL_CreateWindow(title, x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
  return w;
}

void DestroyPlatformWindow(void* window) {
  if (window) SDL_DestroyWindow(AsWindow(window));
}

void ShowPlatformWindow(void* window) {
  if (window) SDL_ShowWindow(AsWindow(window));
}

void SetPlatformWindowStyle(void* window, bool bordered, bool fullScreen, int width, int height, bool move, int x,
                            int y) {
  if (!window) return;
  SDL_Window* w = AsWindow(window);
  if (!fullScreen) SDL_SetWindowFullscreen(w, 0);
  SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
  if (width > 0 && height > 0) {
    SDL_SetWindowSize(w, width, height);
    // The full-screen mode of the window is the display mode it switches to.
    SDL_DisplayMode mode;
    if (fullScreen && SDL_GetWindowDisplayMode(w, &mode) == 0) {
      mode.w = width;
      mode.h = height;
      SDL_SetWindowDisplayMode(w, &mode);
    }
  }
  if (move) SDL_SetWindowPosition(w, x, y);
  SDL_ShowWindow(w);
  if (fullScreen) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
}

void GetPlatformWindowRect(void* window, int* x, int* y, int* width, int* height) {
  *x = *y = *width = *height = 0;
  if (!window) return;
  SDL_GetWindowPosition(AsWindow(window), x, y);
  SDL_GetWindowSize(AsWindow(window), width, height);
}

void ClipPlatformCursor(void* window, bool confine) {
  if (window) SDL_SetWindowGrab(AsWindow(window), confine ? SDL_TRUE : SDL_FALSE);
}

void WarpPlatformMouse(void* window, int x, int y) {
  if (window) SDL_WarpMouseInWindow(AsWindow(window), x, y);
}

void CapturePlatformMouse(bool capture) {
  if (VideoStarted()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void ShowPlatformCursor(bool show) {
  if (VideoStarted()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace qov
