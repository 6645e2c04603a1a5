/*
 * Links screens into a chain of parents and children and moves the focus along it. A parent runs
 * its child from its own frame through RunChild, while events go straight to FocusScreen. Close
 * returns the focus at once but only marks the record dead, so the screen's own frame function
 * must notice that and return a replacement or null.
 */
#include "ui/screen.h"

#include "core/core.h"
#include "core/input_state.h"
#include "graphics/gfx_services.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"

namespace qov {

Screen* FocusScreen = nullptr;

void SetFocusScreen(Screen* screen) {
  FocusScreen = screen;
  // Closing a top screen passes null here: the focus is cleared and the last background stays.
  if (screen && screen->name) SetBackgroundPicture(screen->name);
}

Screen* Screen::Init(Screen* screen, Screen* parent, ScreenFrameFunction frame, ScreenEventFunction event,
                     const char* name, int rawKeys) {
  screen->parent = parent;
  screen->child = nullptr;
  screen->alive = 1;
  // Without graphics the keys go to the host console; no screen takes them raw.
  screen->rawKeys = RunMode < RUN_NOGFX ? static_cast<uint8_t>(rawKeys != 0) : 0;
  screen->flags[0] = 0;
  screen->flags[1] = 0;
  screen->name = name;
  screen->frame = frame;
  screen->event = event;
  return screen;
}

Screen* Screen::SetChild(Screen* screen, Screen* child) {
  // The opening functions return null when a dialog is refused, and that must not drop a child
  // that is still running.
  if (child) screen->child = child;
  return child;
}

void Screen::RunChild(Screen* screen) {
  if (screen->child) screen->child = Frame(screen->child);
}

void Screen::Close(Screen* screen) {
  SetFocusScreen(screen->parent);
  screen->alive = 0;
}

void Screen::ChildClosed(Screen* screen) {
  screen->child = nullptr;
  TextEntryOpen = 0;
  SetFocusScreen(screen);
}

int Screen::DefaultEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    int code = *static_cast<int*>(data);
    switch (code) {
      case 13:
      case 27:
      case 'Q':
      case 'X': Close(screen); break;
      case 'H': ShowMessageHistory = !ShowMessageHistory; break;
      case 'T': OpenChatBox(screen, nullptr); break;
      case 111:  // numeric-pad '/'
      case 191:  // the '/' key
        OpenChatBox(screen, "/");
        break;
      default: break;
    }
  } else if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
  }
  return 0;
}

}  // namespace qov
