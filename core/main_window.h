// The main window and its messages. The window procedure looks each message
// up in a small table and calls its handler; the handlers turn keys and the
// mouse into events of the focus screen, keep the key-state table that the
// controls read, and carry the program-wide shortcuts.
#pragma once
#include <cstdint>

#include "platform/events.h"

namespace qov {

using MessageHandler = LResult (*)(void* window, uint32_t message, WParam wParam, LParam lParam);

struct MessageTableEntry {
  uint32_t message;
  MessageHandler handler;
};
constexpr int MESSAGE_TABLE_SIZE = 64;
extern MessageTableEntry MessageTable[MESSAGE_TABLE_SIZE];
extern int MessageCount;

// Ends the main loop after the frame in which it is set.
extern int QuitRequested;
void RequestQuit();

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

// Appends a pair while fewer than 64 are in the table; returns 1.
int AddMessageHandler(uint32_t message, MessageHandler handler);
// Fills the table and puts the mouse at (0, 0).
void InstallMessageHandlers();
LResult MainWindowProc(void* window, uint32_t message, WParam wParam, LParam lParam);

// Creates the main window (console style: the small window of the host
// console). Returns 0 when it cannot be created.
int CreateMainWindow(void* instance, int showCommand, int consoleStyle);
void DestroyMainWindow();
// Sizes and decorates the window for windowed or full-screen display.
void ApplyWindowStyle();
void CentreMouse();
// 1 when more than 500 ms passed since the last allowed action; else the
// invalid-key sound and 0. Guards actions against key repeat.
int AllowRepeatAction();
void SwitchToStoredMode(int index);
// Rebuilds what lives on the graphics device after it was reset.
void ResetAfterDisplayChange();
// Display modes may change: graphics run and no track is loading.
bool DisplayChangesAllowed();
// A single-player or multiplayer replay is playing.
bool ReplayPlaying();

// The handlers of the table.
LResult OnActivate(void* window, uint32_t message, WParam wParam, LParam lParam);
LResult OnPaint(void* window, uint32_t message, WParam wParam, LParam lParam);
LResult OnKeyDown(void* window, uint32_t message, WParam wParam, LParam lParam);
LResult OnKeyUp(void* window, uint32_t message, WParam wParam, LParam lParam);
LResult OnChar(void* window, uint32_t message, WParam wParam, LParam lParam);
LResult OnMouse(void* window, uint32_t message, WParam wParam, LParam lParam);

// End of frame: the wheel entries of KeyDown and the click codes of the
// mouse record last one frame.
void ClearFrameMouseFlags();
// Back to the state before any message (tests).
void ResetInputState();

}  // namespace qov
