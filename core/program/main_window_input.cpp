// Keys, characters and the mouse: the handlers of the main window's table.
#include <cstdio>
#include <cstdlib>

#include "core/program/display_mode.h"
#include "core/program/main_window.h"
#include "graphics/gfx_services.h"
#include "net/net_services.h"
#include "platform/window.h"
#include "screens/screen_services.h"
#include "session/adjust_panels.h"
#include "session/game_session.h"
#include "sound/sound_services.h"
#include "ui/chat_line.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_sound.h"
#include "ui/screen.h"
#include "ui/stored_messages.h"
#include "ui/ui.h"

namespace qov {

namespace {

// A single bit of ScreenOptions, so that an exclusive or flips it and leaves the other options
// alone.
constexpr int SCREEN_OPTION_SHOW_RESULTS = 2048;

// A key event for the focus screen, or for the host console when the
// program runs without graphics. A key that ends a slider drag goes no
// further.
void Deliver(int code) {
  if (CancelControlDrag()) return;
  if (RunMode < RUN_NOGFX) {
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &code);
  } else {
    HostConsoleKey(code);
  }
}

// The order must match the KEY_NAV_ codes, since ArrowCode adds this index to KEY_NAV_UP: VK_RIGHT
// gives KEY_NAV_UP + 2. The same index selects the ArrowHeld entry. Anything else counts as left,
// so callers pass arrow keys only.
int ArrowIndex(int vk) {
  switch (vk) {
    case VK_UP: return 0;
    case VK_DOWN: return 1;
    case VK_RIGHT: return 2;
    default: return 3;  // VK_LEFT
  }
}

// The navigation codes of the arrow keys (also their KeyDown entries).
int ArrowCode(int vk) { return KEY_NAV_UP + ArrowIndex(vk); }

// F1..F12 without Shift. Returns true when the key was handled here, false
// when it goes on as a replay key (F1..F3 during a replay).
bool FunctionKey(int n) {
  if (AltHeld) {
    SetViewMode(n);
    return true;
  }
  bool replay = ReplayPlaying();
  // n counts from 0, so this is F9 to F12 and n - 7 gives panels 1 to 4. F10 (n = 9) opens panel
  // 2, and pressed again sets InfoPanel back to 0. During a replay F11 and F12 only close the
  // panel.
  if (n >= 8 && !CtrlHeld) {
    InfoPanelScroll = 0;
    // The panels' selected item starts at the top of every page.
    AdjustPanelSelection = 0;
    if (replay && n >= 10) {
      InfoPanel = 0;
      return true;
    }
    int panel = n - 7;
    InfoPanel = InfoPanel == panel ? 0 : panel;
    if (InfoPanel != 0 && ShowNames == 1) ShowNames = 2;
    return true;
  }
  if (!replay) {
    // F1 to F8 give messages 0 to 7, as F9 to F12 without Ctrl have returned above; Ctrl+F1 to
    // Ctrl+F12 give 8 to 19.
    int index = CtrlHeld ? 8 + n : n;
    if (TextEntryOpen) {
      // Stored one higher than the index, because 0 means that no message is pending.
      PendingStoredMessage = index + 1;
    } else if (AllowRepeatAction()) {
      ProcessChatLine(StoredMessages[index]);
    }
    return true;
  }
  // In a replay F4 and above are swallowed here, while F1 to F3 return false and OnKeyDown
  // delivers them as replay keys.
  return n > 2;
}

void OtherKey(int code) {
  if (code >= 256) return;
  Screen* s = FocusScreen;
  if (!CtrlHeld) {
    // Only a screen taking raw keys gets the key itself. A screen taking typed text gets the
    // character through OnChar instead, so no key arrives twice.
    if (s && s->rawKeys && RunMode < RUN_NOGFX) Screen::Event(s, SCREEN_EVENT_KEY, &code);
  } else {
    bool digit = (code >= '0' && code <= '8') || (code >= VK_NUMPAD0 && code <= VK_NUMPAD0 + 8);
    if (digit) {
      if (RunMode >= RUN_NOGFX) {
        HostConsoleKey(code);
      } else if (s && !s->rawKeys) {
        Deliver(code);
      }
    }
  }
  // Typing into a text box must not work the controls that read this table. OnKeyUp clears entries
  // regardless, so a key already down when the box opened does not stay down.
  if (!TextEntryOpen) KeyDown[code] = 1;
}

}  // namespace

LResult OnKeyDown(void*, uint32_t, WParam wParam, LParam) {
  int key = static_cast<int>(wParam & 0xFF);
  if (key >= VK_F1 && key <= VK_F12 && !ShiftHeld) {
    if (FunctionKey(key - VK_F1)) return 0;
    Deliver(KEY_NAV_REPLAY_1 + (key - VK_F1));
    return 0;
  }
  // Function keys without Shift were handled above, so they still work with Alt. The auto-repeat
  // of Alt itself also ends here, which keeps the digits already collected in AltCode.
  if (AltHeld) return 0;
  switch (key) {
    case VK_BACK:
    case VK_PAUSE:
    case VK_NUMLOCK:
    case VK_SCROLL: return 0;
    case VK_TAB:
      // Leaving the switch with break, here and in the Ctrl letters below, treats the key as an
      // ordinary one and ends in OtherKey.
      if (!CtrlHeld) break;
      ScreenOptions ^= SCREEN_OPTION_SHOW_RESULTS;
      ShowMessage((ScreenOptions & SCREEN_OPTION_SHOW_RESULTS) ? TX_3a_ctabshwr : TX_3a_ctabhidr,
                  &NamedColours[COLOUR_LIGHT_ORANGE], -1);
      return 0;
    case VK_SHIFT: ShiftHeld = 1; return 0;
    case VK_CONTROL: CtrlHeld = 1; return 0;
    case VK_MENU:
      AltCodeLength = 0;
      AltCode[0] = 0;
      AltHeld = 1;
      return 0;
    case VK_PRIOR:
    case VK_NEXT: {
      int code = key == VK_PRIOR ? KEY_NAV_PAGE_UP : KEY_NAV_PAGE_DOWN;
      // Recorded under the navigation code, not the virtual key; OnKeyUp has to clear the same
      // entry.
      KeyDown[code] = 1;
      Deliver(code);
      return 0;
    }
    case VK_END: Deliver(KEY_NAV_END); return 0;
    case VK_HOME: Deliver(KEY_NAV_HOME); return 0;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (!TextEntryOpen) ArrowHeld[ArrowIndex(key)] = 1;
      KeyDown[ArrowCode(key)] = 1;
      Deliver(ArrowCode(key));
      return 0;
    case VK_INSERT: Deliver(CtrlHeld ? KEY_NAV_COPY : ShiftHeld ? KEY_NAV_PASTE : KEY_NAV_INSERT); return 0;
    case VK_DELETE:
      KeyDown[VK_DELETE] = 1;
      Deliver(KEY_NAV_DELETE);
      return 0;
    case 'C':
      if (!CtrlHeld) break;
      if (TextEntryOpen) {
        Deliver(KEY_NAV_COPY);
      } else {
        ToggleCursorClip();
      }
      return 0;
    case 'H':
      if (!CtrlHeld) break;
      ClearMessageLines();
      return 0;
    case 'T':
      if (!CtrlHeld) break;
      RequestTcpPositions();
      return 0;
    case 'V':
      if (!CtrlHeld) break;
      Deliver(KEY_NAV_PASTE);
      return 0;
    default: break;
  }
  // A function key gets this far only with Shift held. Shift+F6 and Shift+F7 match none of the
  // tests below and go on to OtherKey.
  if (key >= VK_F1 && key <= VK_F12) {  // with Shift
    int n = key - VK_F1;
    if (n <= 2) {
      Deliver(KEY_NAV_REPLAY_1 + n);
      return 0;
    }
    if (n == 3) {
      if (DisplayChangesAllowed()) {
        if (StartWindowed) {
          SetFullScreenMode(DisplayModeIndex);
        } else {
          SetWindowedMode();
        }
      }
      return 0;
    }
    if (n == 4) {
      if (CurrentLanguage[0]) {
        ResetTexts();
        LoadLanguage(CurrentLanguage);
        SetInterfaceCodePage();
      }
      return 0;
    }
    if (n == 7) {
      NetworkDebug = !NetworkDebug;
      char text[64];
      snprintf(text, sizeof text, TX_3a_shf8nwdb, NetworkDebug ? "On" : "Off");
      ShowMessage(text, &NamedColours[COLOUR_ORANGE], -1);
      return 0;
    }
    // Shift+F9 to Shift+F12 select stored modes 0 to 3, the four that ChooseDisplayMode looked up.
    if (n >= 8) {
      if (DisplayChangesAllowed()) SwitchToStoredMode(StoredModeIndex[n - 8]);
      return 0;
    }
  }
  OtherKey(key);
  return 0;
}

LResult OnChar(void*, uint32_t, WParam wParam, LParam) {
  int code = static_cast<int>(wParam);
  if (code >= 256) {
    ShowMessageInt("Unknown key %d", code, &NamedColours[COLOUR_PASTEL_RED]);
    return 0;
  }
  // Digits typed with Alt held are collected, at most three, and become one character when Alt is
  // released.
  if (AltHeld && code >= '0' && code <= '9') {
    if (AltCodeLength < 3) {
      AltCode[AltCodeLength++] = static_cast<char>(code);
      AltCode[AltCodeLength] = 0;
    } else {
      PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
    }
    return 0;
  }
  Deliver(code);
  return 0;
}

LResult OnKeyUp(void*, uint32_t, WParam wParam, LParam) {
  int key = static_cast<int>(wParam & 0xFF);
  switch (key) {
    case VK_SHIFT: ShiftHeld = 0; return 0;
    case VK_CONTROL: CtrlHeld = 0; return 0;
    case VK_MENU: {
      AltHeld = 0;
      if (AltCodeLength > 0) {
        int value = atoi(AltCode);
        AltCodeLength = 0;
        AltCode[0] = 0;
        // Read as decimal: 1, 6, 5 delivers character 165, and 065 delivers 65. Control codes, 127
        // and values above 255 are dropped.
        if ((value >= 32 && value <= 126) || (value >= 128 && value <= 255)) Deliver(value);
      }
      return 0;
    }
    case VK_PRIOR: KeyDown[KEY_NAV_PAGE_UP] = 0; return 0;
    case VK_NEXT: KeyDown[KEY_NAV_PAGE_DOWN] = 0; return 0;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      KeyDown[ArrowCode(key)] = 0;
      ArrowHeld[ArrowIndex(key)] = 0;
      return 0;
    case VK_DELETE: KeyDown[VK_DELETE] = 0; return 0;
    default: KeyDown[key] = 0; return 0;
  }
}

LResult OnMouse(void*, uint32_t message, WParam wParam, LParam lParam) {
  Mouse.wheel = 0;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: CapturePlatformMouse(true); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: CapturePlatformMouse(false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      bool down = message == WM_MBUTTONDOWN;
      // Entries 1, 2 and 3 are the left, right and middle buttons, 4 and 5 the wheel up and down.
      // The middle button returns here, so the focus screen gets no mouse event for it.
      KeyDown[3] = down ? 1 : 0;
      CapturePlatformMouse(down);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int delta = SignedHighWord(wParam);
      if (delta > 0) {
        KeyDown[4] = 1;
        Mouse.wheel = 1;
      } else if (delta < 0) {
        KeyDown[5] = 1;
        Mouse.wheel = 2;
      } else {
        return 0;
      }
      break;
    }
    default: break;
  }
  // A wheel message carries screen coordinates rather than window ones, so the last known position
  // is kept.
  if (Mouse.wheel == 0) {
    // Unsigned words: a captured mouse left or above the window reads as a
    // large value and so counts as outside the display.
    int x = LowWord(static_cast<uintptr_t>(lParam));
    int y = HighWord(static_cast<uintptr_t>(lParam));
    // On a display 1024 wide, a pointer 5 pixels left of the window reads as 65531: Mouse.x stays
    // and dx is 0. Each axis is judged alone, so y may still move.
    if (x < DisplayWidth) {
      Mouse.dx = x - Mouse.x;
      Mouse.x = x;
    } else {
      Mouse.dx = 0;
    }
    if (y < DisplayHeight) {
      Mouse.dy = y - Mouse.y;
      Mouse.y = y;
    } else {
      Mouse.dy = 0;
    }
  }
  Mouse.leftDown = (wParam & MK_LBUTTON) ? 1 : 0;
  Mouse.rightDown = (wParam & MK_RBUTTON) ? 1 : 0;
  KeyDown[1] = static_cast<uint8_t>(Mouse.leftDown);
  KeyDown[2] = static_cast<uint8_t>(Mouse.rightDown);
  int modifiers = (CtrlHeld ? 4 : 0) + (ShiftHeld ? 8 : 0);
  // The button is in the low two bits with the modifiers added: Ctrl+left is 5, Shift+right is 10,
  // and left with both is 13. The release code carries no modifiers.
  Mouse.press = message == WM_LBUTTONDOWN ? 1 + modifiers : message == WM_RBUTTONDOWN ? 2 + modifiers : 0;
  Mouse.release = message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 0;
  ControlMouseX = Mouse.x;
  ControlMouseY = Mouse.y;
  if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &Mouse);
  return 0;
}

// RunFrame calls this after the screen's frame and before the next pump, so a click or wheel step
// pumped at the end of one frame is seen by the whole next one. The wheel has no release message
// to clear its entries; the button entries 1 to 3 stay until the button goes up.
void ClearFrameMouseFlags() {
  KeyDown[4] = 0;
  KeyDown[5] = 0;
  Mouse.press = 0;
  Mouse.release = 0;
  Mouse.wheel = 0;
}

}  // namespace qov
