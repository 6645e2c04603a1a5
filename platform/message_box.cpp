#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qov {

namespace {
MessageBoxSink sink = nullptr;

const char* DefaultCaption(MessageBoxKind kind) {
  switch (kind) {
    case MESSAGE_BOX_ERROR: return "Error";
    case MESSAGE_BOX_WARNING: return "Warning";
    default: return "Information";
  }
}
}  // namespace

bool DisplayAvailable() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  // SDL's offscreen driver draws without any display (screen tests and
  // screenshots).
  const char* driver = getenv("SDL_VIDEODRIVER");
  return (x11 && *x11) || (wayland && *wayland) || (driver && strcmp(driver, "offscreen") == 0);
}

void ShowPlatformMessageBox(MessageBoxKind kind, const char* caption, const char* text, void* owner) {
  if (!caption || !*caption) caption = DefaultCaption(kind);
  if (!text) text = "";
  if (sink) {
    sink(kind, caption, text);
    return;
  }
  if (DisplayAvailable()) {
    Uint32 flags = kind == MESSAGE_BOX_ERROR     ? SDL_MESSAGEBOX_ERROR
                   : kind == MESSAGE_BOX_WARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption, text, static_cast<SDL_Window*>(owner)) == 0) return;
  }
  fprintf(stderr, "%s: %s\n", caption, text);
}

void SetMessageBoxSinkForTesting(MessageBoxSink s) { sink = s; }

}  // namespace qov
