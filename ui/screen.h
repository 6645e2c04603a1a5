// The record at the head of every screen, dialog and in-game view. The main
// loop runs one top screen; a screen may run a child inside its own frame.
// Key and mouse events go to one screen only, the focus screen.
#pragma once
#include <cstdint>

namespace qov {

struct Screen;

// Called once per frame; returns the screen to run next in this one's place:
// itself to go on, a replacement, or null to end (the program for a top
// screen, the child for a child screen).
using ScreenFrameFunction = Screen* (*)(Screen* screen);
// Type 1: a key (the data points to a 32-bit code); type 2: the mouse (the
// data points to a MouseEvent). The result is ignored by the callers.
using ScreenEventFunction = int (*)(Screen* screen, int type, void* data);

enum { SCREEN_EVENT_KEY = 1, SCREEN_EVENT_MOUSE = 2 };

// Navigation codes of key events, above the 0..255 of keys and characters.
enum : int {
  KEY_NAV_UP = 256,
  KEY_NAV_DOWN = 257,
  KEY_NAV_RIGHT = 258,
  KEY_NAV_LEFT = 259,
  KEY_NAV_PAGE_UP = 260,
  KEY_NAV_PAGE_DOWN = 261,
  KEY_NAV_DELETE = 262,
  KEY_NAV_COPY = 263,
  KEY_NAV_HOME = 264,
  KEY_NAV_END = 265,
  KEY_NAV_PASTE = 266,
  KEY_NAV_REPLAY_1 = 267,
  KEY_NAV_REPLAY_2 = 268,
  KEY_NAV_REPLAY_3 = 269,
  KEY_NAV_INSERT = 270,
};

struct Screen {
  Screen* parent;      // the screen that opened this one; null at top level
  Screen* child;       // the child running inside this one, or null
  uint8_t alive;       // 1 from Init until Close
  uint8_t rawKeys;     // 1: every key as a key event, no typed characters
  uint8_t flags[2];    // free for the screen's own use, 0 at Init
  const char* name;    // background picture shown when it takes the focus
  ScreenFrameFunction frame;
  ScreenEventFunction event;

  static Screen* Frame(Screen* screen) { return screen->frame(screen); }
  static int Event(Screen* screen, int type, void* data) { return screen->event(screen, type, data); }

  // Fills the record; raw keys only in the run modes that have graphics.
  static Screen* Init(Screen* screen, Screen* parent, ScreenFrameFunction frame, ScreenEventFunction event,
                      const char* name, int rawKeys);
  // Stores a non-null child; returns `child`.
  static Screen* SetChild(Screen* screen, Screen* child);
  // Runs the child's frame and keeps what it returns (null when it ended).
  static void RunChild(Screen* screen);
  // Gives the focus to the parent and clears `alive`; the screen frees
  // itself in its next frame.
  static void Close(Screen* screen);
  // Called by a parent once its child has ended: forgets the child, closes
  // the text entry state and takes the focus back.
  static void ChildClosed(Screen* screen);
  // The event handling of simple screens: Enter, Escape, Q and X close the
  // screen, H shows the message history, T and '/' open the chat box; mouse
  // events go to the interface controls.
  static int DefaultEvent(Screen* screen, int type, void* data);
};

// The screen that receives key and mouse events, or null.
extern Screen* FocusScreen;
// Makes `screen` the focus screen and shows its background picture.
void SetFocusScreen(Screen* screen);

}  // namespace qov
