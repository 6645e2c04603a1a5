// Window messages. The program's window procedure is written for (message,
// wParam, lParam) triples with virtual-key codes; SDL events are translated
// into those triples here, so the message table stays as designed and tests
// feed it synthetic messages.
#pragma once
#include <cstdint>

namespace qov {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message ids, with the numbers the window procedure's table is keyed on.
enum : uint32_t {
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_INPUTLANGCHANGE = 0x0051,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
  WM_EXITSIZEMOVE = 0x0232,
};

// Activation states in the low word of WM_ACTIVATE's wParam.
enum { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// Button and modifier bits of a mouse message's wParam.
enum { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };

// One notch of the mouse wheel in the high word of WM_MOUSEWHEEL's wParam.
constexpr int WHEEL_DELTA = 120;

// Virtual-key codes: the key numbers stored in the configuration files.
// Letters and digits are their upper-case ASCII codes.
enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,  // Alt
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60,
  VK_NUMPAD9 = 0x69,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F3 = 0x72,
  VK_F4 = 0x73,
  VK_F5 = 0x74,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
  VK_F12 = 0x7B,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA,       // ;
  VK_OEM_PLUS = 0xBB,    // =
  VK_OEM_COMMA = 0xBC,   // ,
  VK_OEM_MINUS = 0xBD,   // -
  VK_OEM_PERIOD = 0xBE,  // .
  VK_OEM_2 = 0xBF,       // /
  VK_OEM_3 = 0xC0,       // `
  VK_OEM_4 = 0xDB,       // [
  VK_OEM_5 = 0xDC,       // backslash
  VK_OEM_6 = 0xDD,       // ]
  VK_OEM_7 = 0xDE,       // '
  VK_OEM_102 = 0xE2,     // the extra key beside left Shift
};

// Bit 29 of a key message's lParam: Alt was held (the "context code").
constexpr LParam KEY_ALT_CONTEXT = LParam(1) << 29;

// One queued message. `fromText` marks characters that came from text
// input: they stand for what translating the key messages would give, so
// they are delivered only when the main loop translates.
struct PlatformMessage {
  void* window = nullptr;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  bool fromText = false;
};

// Packs two 16-bit values into an lParam (x low, y high), as mouse and size
// messages carry them.
inline LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
inline int LowWord(uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
inline int HighWord(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// The signed 16-bit parts, for coordinates and wheel deltas.
inline int SignedLowWord(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int SignedHighWord(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

// Appends a message to the queue (tests, and messages the program sends
// itself).
void PostPlatformMessage(const PlatformMessage& message);
void PostQuitMessage();

// Removes the oldest waiting message. When the queue is empty, pending SDL
// events are translated first (only once the video subsystem runs). Never
// blocks; false when nothing waits.
bool PeekPlatformMessage(PlatformMessage* message);

// Drops every waiting message (tests).
void ClearPlatformMessages();

// What the main loop's translation step does with a key message: Backspace,
// Tab, Enter and Escape and Ctrl+letters give their control characters, and
// digits typed while Alt is held give WM_SYSCHAR digits (the Alt code entry).
// The character becomes the next message, as if typed right after the key.
// Other characters arrive from text input as `fromText` messages.
void TranslatePlatformMessage(const PlatformMessage& message);

// The default handling of messages the window procedure does not handle:
// closing the window destroys it (WM_DESTROY follows); everything else is
// ignored.
LResult PlatformDefWindowProc(void* window, uint32_t message, WParam wParam, LParam lParam);

// Turns a Unicode character typed by the user into a byte of the keyboard
// code page, or -1 when it has none. The font code installs the converter of
// the current keyboard code page; until then Latin-1 is used.
using TextInputConverter = int (*)(uint32_t codePoint);
void SetTextInputConverter(TextInputConverter converter);

// The virtual-key code of an SDL scancode, 0 for keys the program has no code
// for. Exposed for tests of the table.
int VirtualKeyOfScancode(int scancode);

}  // namespace qov
