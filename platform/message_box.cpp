/*
 * Shows a message through a replaceable function pointer. ShowPlatformMessageBox fills in a
 * missing caption or text and calls the installed function, at first SystemMessageBox, which tries
 * SDL and falls back to stderr.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace qov {

namespace {

const char* DefaultCaption(MessageBoxKind kind) {
  switch (kind) {
    case MESSAGE_BOX_ERROR: return "Error";
    case MESSAGE_BOX_WARNING: return "Warning";
    default: return "Information";
  }
}
}  // namespace

bool DisplayAvailable() {
  // A video driver named for SDL (a console framebuffer, or the offscreen
  // driver that tests draw on) is a display too.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = getenv(name);
    // A variable set to an empty string counts as not set.
    if (value && *value) return true;
  }
  return false;
}

void SystemMessageBox(MessageBoxKind kind, const char* caption, const char* text, void* owner) {
  if (DisplayAvailable()) {
    Uint32 flags = kind == MESSAGE_BOX_ERROR     ? SDL_MESSAGEBOX_ERROR
                   : kind == MESSAGE_BOX_WARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    // SDL returns 0 once the box was shown and closed; on failure control falls through, so the
    // text still reaches stderr.
    if (SDL_ShowSimpleMessageBox(flags, caption, text, static_cast<SDL_Window*>(owner)) == 0) return;
  }
  fprintf(stderr, "%s: %s\n", caption, text);
}

namespace {
// Initialised at compile time, so a box can be shown even from constructors that run before main.
constinit MessageBoxFunction messageBox = SystemMessageBox;
}  // namespace

// The pointer is called unchecked, so it must not be null; pass SystemMessageBox to go back.
void UseMessageBox(MessageBoxFunction box) { messageBox = box; }

void ShowPlatformMessageBox(MessageBoxKind kind, const char* caption, const char* text, void* owner) {
  if (!caption || !*caption) caption = DefaultCaption(kind);
  if (!text) text = "";
  messageBox(kind, caption, text, owner);
}

}  // namespace qov
