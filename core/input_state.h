// The keyboard and mouse state of the frame: kept by the main window's
// handlers, read by the interface controls, the control functions and the
// race keys.
#pragma once
#include <cstdint>

namespace qov {

// 1 while a key is down, by code: 1..5 the mouse buttons and wheel (left,
// right, middle, wheel up, wheel down), 6..255 virtual-key codes, 256..261
// Up, Down, Right, Left, Page Up, Page Down. The wheel entries last one frame.
constexpr int KEY_CODE_COUNT = 262;
extern uint8_t KeyDown[KEY_CODE_COUNT];

extern int ShiftHeld;
extern int CtrlHeld;
extern int AltHeld;
// Digits typed while Alt is held (at most 3) and their count.
extern char AltCode[4];
extern int AltCodeLength;
// Arrow keys held, for the free camera: up, down, right, left.
extern int ArrowHeld[4];
// Set while a text entry box or the host console line is open.
extern int TextEntryOpen;
// 1 + the stored chat message chosen by a function key while a text entry
// box is open; 0 for none. The entry box takes it.
extern int PendingStoredMessage;
// The in-race information panel chosen by F9..F12 (0 none, 1..4).
extern int InfoPanel;

// The data of mouse events (type 2).
struct MouseEvent {
  int x;          // pixels in the client area: the last position inside the display
  int y;
  int dx;         // movement since the previous position; 0 when outside the display
  int dy;
  int leftDown;   // 0/1
  int rightDown;  // 0/1
  int press;      // 1 left or 2 right pressed by this message, +4 with Ctrl, +8 with Shift
  int release;    // 1 left or 2 right released by this message
  int wheel;      // 0 none, 1 up, 2 down
};
extern MouseEvent Mouse;

}  // namespace qov
