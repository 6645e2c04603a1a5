// The main window and its messages. The window procedure looks each message
// up in a small table and calls its handler; the handlers turn keys and the
// mouse into events of the focus screen, keep the key-state table that the
// controls read (core/input_state.h), and carry the program-wide shortcuts.
#pragma once
#include <cstdint>

#include "core/input_state.h"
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

// Appends a pair while fewer than 64 are in the table; returns 1.
int AddMessageHandler(uint32_t message, MessageHandler handler);
// Fills the table and puts the mouse at (0, 0).
void InstallMessageHandlers();
LResult MainWindowProc(void* window, uint32_t message, WParam wParam, LParam lParam);

// Creates the main window (console style: the small window of the host
// console). Returns 0 when it cannot be created.
int CreateMainWindow(void* instance, int showCommand, int consoleStyle);
void DestroyMainWindow();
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
