/*
 * Defines the keyboard and mouse state as plain globals, all zero until something writes them.
 */
#include "core/input_state.h"

namespace qov {

uint8_t KeyDown[KEY_CODE_COUNT];
int ShiftHeld = 0;
int CtrlHeld = 0;
int AltHeld = 0;
char AltCode[4];
int AltCodeLength = 0;
int ArrowHeld[4];
int TextEntryOpen = 0;
int PendingStoredMessage = 0;
int InfoPanel = 0;
MouseEvent Mouse;

}  // namespace qov
