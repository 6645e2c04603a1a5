/*
 * Turns SDL events into window-style messages held in one queue, from which the caller takes one
 * at a time. PeekPlatformMessage polls SDL when the queue is empty, translates every waiting event
 * and hands out the front message. The caller can then pass a key message to
 * TranslatePlatformMessage, which puts the resulting character at the front, so it is read before
 * anything that was already waiting. Printable characters come by another path, from SDL's text
 * input through the converter. No lock guards the queue or the converter, so all of this has to
 * stay on one thread.
 */
#include "platform/events.h"

#include <SDL.h>

#include <deque>

#include "platform/utf8.h"

namespace qov {

namespace {

std::deque<PlatformMessage> queue;

// -1 says the code point has no byte; PostText then drops the character.
int Latin1Converter(uint32_t codePoint) { return codePoint < 256 ? static_cast<int>(codePoint) : -1; }
TextInputConverter textConverter = Latin1Converter;

// SDL scancode -> virtual-key code. Scancodes name the key's place, so the
// codes stay the same whatever the keyboard layout, as the stored key
// assignments expect.
int ScancodeTable(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  // SDL places 0 after 9, on the main keys and the keypad alike, so both zeros stand outside these
  // runs and have their own cases below.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  // SDL's codes for F13 to F24 do not follow on from F12, so a second run carries on at VK_F1 +
  // 12: F14 gives VK_F1 + 13.
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_7;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Left and right share one virtual key here; the scancode that a key message carries in bits
    // 16 to 23 of lParam still tells them apart.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    // 0 means the key has no virtual-key code, and its events post nothing.
    default: return 0;
  }
}

// `next` puts the message ahead of all that wait instead of behind them. `fromText` marks a
// character that came from text input rather than from a key message.
void Post(void* window, uint32_t message, WParam w, LParam l, bool fromText = false, bool next = false) {
  PlatformMessage m;
  m.window = window;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  m.fromText = fromText;
  if (next) {
    queue.push_front(m);
  } else {
    queue.push_back(m);
  }
}

// The buttons come from the caller's mask, but Shift and Ctrl are read from SDL as they stand at
// translation, not from the event.
WParam MouseButtonBits(uint32_t state) {
  WParam w = 0;
  if (state & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
  if (state & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
  if (state & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) w |= MK_SHIFT;
  if (mod & KMOD_CTRL) w |= MK_CONTROL;
  return w;
}

// Posts one character for each code point of UTF-8 text input.
void PostText(void* window, const char* text) {
  for (uint32_t cp : DecodeUtf8(text)) {
    int byte = textConverter(cp);
    // Results outside 1 to 255 are dropped: with the default converter, U+20AC gives -1 and posts
    // nothing, while U+00E9 posts 0xE9.
    if (byte > 0 && byte < 256) Post(window, WM_CHAR, static_cast<WParam>(byte), 1, true);
  }
}

void TranslateSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: Post(nullptr, WM_QUIT, 0, 0); break;
    case SDL_KEYMAPCHANGED: Post(nullptr, WM_INPUTLANGCHANGE, 0, 0); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = ScancodeTable(e.key.keysym.scancode);
      if (!vk) break;
      void* window = SDL_GetWindowFromID(e.key.windowID);
      bool down = e.type == SDL_KEYDOWN;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // Keys pressed with Alt, Alt itself and F10 are system keys, as the
      // window procedure's table expects.
      bool system = alt || vk == VK_MENU || vk == VK_F1 + 9;
      // The low word is a repeat count of 1, and the low eight bits of SDL's own scancode go into
      // bits 16 to 23: scancode 4 (A) gives 0x00040001.
      LParam l = 1 | (static_cast<LParam>(e.key.keysym.scancode & 0xFF) << 16);
      if (alt) l |= KEY_ALT_CONTEXT;
      // Bit 30 says the key was already down, which holds for repeats and for releases; bit 31 is
      // set for releases alone.
      if (e.key.repeat) l |= LParam(1) << 30;
      if (!down) l |= (LParam(1) << 30) | (LParam(1) << 31);
      uint32_t m = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
      Post(window, m, static_cast<WParam>(vk), l);
      break;
    }
    case SDL_TEXTINPUT:
      // Alt digits are the Alt code entry; they come from the key messages.
      if (SDL_GetModState() & KMOD_ALT) break;
      PostText(SDL_GetWindowFromID(e.text.windowID), e.text.text);
      break;
    case SDL_MOUSEMOTION:
      Post(SDL_GetWindowFromID(e.motion.windowID), WM_MOUSEMOVE, MouseButtonBits(e.motion.state),
           MakeLParam(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t m;
      if (e.button.button == SDL_BUTTON_LEFT) {
        m = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      } else if (e.button.button == SDL_BUTTON_MIDDLE) {
        m = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      } else {
        // Further buttons, such as the side ones, post no message.
        break;
      }
      // SDL's button state is the one after every queued event: a click
      // made within one frame would otherwise arrive as a press with the
      // button already up. This event's own button is taken from the event.
      uint32_t state = SDL_GetMouseState(nullptr, nullptr);
      uint32_t mask = SDL_BUTTON(e.button.button);
      state = down ? (state | mask) : (state & ~mask);
      Post(SDL_GetWindowFromID(e.button.windowID), m, MouseButtonBits(state), MakeLParam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL reports the opposite sign when the direction is flipped, so negating it gives the same
      // sign for the same movement. Purely horizontal scrolling has y = 0 and is dropped below.
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches == 0) break;
      int x = 0, y = 0;
      // The pointer's place is asked for separately, because x and y in the wheel event are scroll
      // amounts.
      uint32_t state = SDL_GetMouseState(&x, &y);
      // The signed amount goes through 16 bits so that a negative one cannot spill beyond the high
      // word: with 120 per notch, one notch back is -120, stored as 0xFF88 above the button bits.
      WParam w = MouseButtonBits(state) | (static_cast<WParam>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16);
      Post(SDL_GetWindowFromID(e.wheel.windowID), WM_MOUSEWHEEL, w, MakeLParam(x, y));
      break;
    }
    case SDL_WINDOWEVENT: {
      void* window = SDL_GetWindowFromID(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(window, WM_ACTIVATE, WA_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(window, WM_ACTIVATE, WA_INACTIVE, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Post(window, WM_SIZE, 0, MakeLParam(e.window.data1, e.window.data2));
          // Every change of size also counts as the end of sizing, so whatever a window does on
          // WM_EXITSIZEMOVE runs at each step of a drag.
          Post(window, WM_EXITSIZEMOVE, 0, 0);
          break;
        // wParam 1 sets this apart from the ordinary size message, which has 0; the zero size here
        // is no real window area.
        case SDL_WINDOWEVENT_MINIMIZED: Post(window, WM_SIZE, 1, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: Post(window, WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

}  // namespace

void PostPlatformMessage(const PlatformMessage& message) { queue.push_back(message); }

void PostQuitMessage() { Post(nullptr, WM_QUIT, 0, 0); }

bool PeekPlatformMessage(PlatformMessage* message) {
  // Messages already queued go out before SDL is asked again, so one poll's batch is used up
  // first. Without SDL's video only posted messages arrive. When nothing waits, `*message` is left
  // unchanged.
  if (queue.empty() && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
  }
  if (queue.empty()) return false;
  *message = queue.front();
  queue.pop_front();
  return true;
}

// Empties this queue alone; events SDL still holds are translated at a later peek.
void ClearPlatformMessages() { queue.clear(); }

void TranslatePlatformMessage(const PlatformMessage& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return;
  int vk = static_cast<int>(m.wParam);
  bool alt = (m.lParam & KEY_ALT_CONTEXT) != 0;
  // With Alt held, only digits yield a character: 5 on the main keys or on the keypad gives
  // WM_SYSCHAR '5'. Other keys end here without one.
  if (alt) {
    int digit = -1;
    if (vk >= '0' && vk <= '9') digit = vk - '0';
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) digit = vk - VK_NUMPAD0;
    if (digit >= 0) Post(m.window, WM_SYSCHAR, static_cast<WParam>('0' + digit), m.lParam, false, true);
    return;
  }
  // SDL's text input does not deliver these control characters, so they are made from the key.
  // Printable keys are left out, since SDL_TEXTINPUT already posts theirs and they would appear
  // twice.
  int ch = 0;
  switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    default: break;
  }
  // Ctrl with a letter gives its control code: C is 67 - 65 + 1 = 3. Ctrl is read from SDL's
  // present state, not from the message, hence the check that video is running.
  if (!ch && vk >= 'A' && vk <= 'Z' && SDL_WasInit(SDL_INIT_VIDEO) && (SDL_GetModState() & KMOD_CTRL)) {
    ch = vk - 'A' + 1;
  }
  if (ch) Post(m.window, WM_CHAR, static_cast<WParam>(ch), m.lParam, false, true);
}

LResult PlatformDefWindowProc(void* window, uint32_t message, WParam, LParam) {
  // WM_DESTROY goes to the back of the queue, so messages already waiting are seen before it.
  if (message == WM_CLOSE) Post(window, WM_DESTROY, 0, 0);
  return 0;
}

// Null brings back the Latin-1 converter, so textConverter can be called without a check.
void SetTextInputConverter(TextInputConverter converter) { textConverter = converter ? converter : Latin1Converter; }

int VirtualKeyOfScancode(int scancode) { return ScancodeTable(scancode); }

}  // namespace qov
