// SDL events as SDL delivers them, through SDL's own queue under its
// offscreen video driver, turned into the window messages the window
// procedure is written for.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/window.h"

namespace qov {
namespace {

class SdlEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(StartVideo()) << NoDisplayReason();
    // A window without OpenGL: only its id is needed, and Mesa's EGL leaves
    // an allocation behind when SDL unloads it.
    sdlWindow = SDL_CreateWindow("events", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    window = sdlWindow;
    windowId = SDL_GetWindowID(sdlWindow);
  }
  void TearDown() override {
    ClearPlatformMessages();
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    StopVideo();
    unsetenv("SDL_VIDEODRIVER");
  }

  // Pushes one event and returns every message it became (events that SDL
  // made itself, such as the window being shown, are drained first).
  std::vector<PlatformMessage> Translate(SDL_Event event) {
    std::vector<PlatformMessage> got;
    PlatformMessage m;
    while (PeekPlatformMessage(&m)) {
    }
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    while (PeekPlatformMessage(&m)) got.push_back(m);
    return got;
  }

  SDL_Event Key(uint32_t type, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
  }
  SDL_Event Button(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  SDL_Event Window(uint8_t event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
  }

  SDL_Window* sdlWindow = nullptr;
  void* window = nullptr;
  uint32_t windowId = 0;
};

// A key message's lParam: repeat count 1, the scancode in bits 16..23.
LParam KeyBits(int scancode) { return 1 | (static_cast<LParam>(scancode) << 16); }
constexpr LParam PREVIOUSLY_DOWN = LParam(1) << 30;
constexpr LParam RELEASED = LParam(1) << 31;
WParam WheelNotches(int notches) { return static_cast<WParam>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16; }

struct Expected {
  uint32_t message;
  WParam wParam;
  LParam lParam;
  bool ofWindow;  // the message names the window the event came from
};

TEST_F(SdlEventsTest, EventsBecomeWindowMessages) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = windowId;
  motion.motion.state = SDL_BUTTON_LMASK;
  motion.motion.x = 300;
  motion.motion.y = 150;
  SDL_Event wheelUp{};
  wheelUp.type = SDL_MOUSEWHEEL;
  wheelUp.wheel.windowID = windowId;
  wheelUp.wheel.y = 1;
  SDL_Event wheelFlipped = wheelUp;
  wheelFlipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_Event sideways = wheelUp;
  sideways.wheel.y = 0;
  sideways.wheel.x = 1;
  SDL_Event quit{};
  quit.type = SDL_QUIT;

  struct Row {
    const char* what;
    SDL_Event event;
    std::vector<Expected> messages;
  };
  const Row rows[] = {
      {"Escape pressed", Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), {{WM_KEYDOWN, VK_ESCAPE, KeyBits(41), true}}},
      {"Escape released", Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE),
       {{WM_KEYUP, VK_ESCAPE, KeyBits(41) | PREVIOUSLY_DOWN | RELEASED, true}}},
      {"A held down", Key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, 1),
       {{WM_KEYDOWN, 'A', KeyBits(4) | PREVIOUSLY_DOWN, true}}},
      {"Alt+F4", Key(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT),
       {{WM_SYSKEYDOWN, VK_F4, KeyBits(61) | KEY_ALT_CONTEXT, true}}},
      {"Alt released", Key(SDL_KEYUP, SDL_SCANCODE_LALT),
       {{WM_SYSKEYUP, VK_MENU, KeyBits(226) | PREVIOUSLY_DOWN | RELEASED, true}}},
      {"F10 is a system key", Key(SDL_KEYDOWN, SDL_SCANCODE_F10), {{WM_SYSKEYDOWN, VK_F1 + 9, KeyBits(67), true}}},
      {"right Ctrl", Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL), {{WM_KEYDOWN, VK_CONTROL, KeyBits(228), true}}},
      {"a key without a code", Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE), {}},
      {"move with the left button held", motion, {{WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(300, 150), true}}},
      // The button's own state comes from the event, not from SDL's state
      // after the queue, which a click within one frame has already undone.
      {"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
       {{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20), true}}},
      {"left release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21),
       {{WM_LBUTTONUP, 0, MakeLParam(11, 21), true}}},
      {"right press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6),
       {{WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 6), true}}},
      {"middle release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 7, 8),
       {{WM_MBUTTONUP, 0, MakeLParam(7, 8), true}}},
      {"a side button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), {}},
      {"wheel away from the user", wheelUp, {{WM_MOUSEWHEEL, WheelNotches(1), -1, true}}},
      {"wheel on a flipped device", wheelFlipped, {{WM_MOUSEWHEEL, WheelNotches(-1), -1, true}}},
      {"sideways wheel", sideways, {}},
      {"window closed", Window(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0, 0, true}}},
      {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATE, WA_ACTIVE, 0, true}}},
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATE, WA_INACTIVE, 0, true}}},
      {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480),
       {{WM_SIZE, 0, MakeLParam(640, 480), true}, {WM_EXITSIZEMOVE, 0, 0, true}}},
      {"quit", quit, {{WM_QUIT, 0, 0, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<PlatformMessage> got = Translate(row.event);
    ASSERT_EQ(got.size(), row.messages.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const Expected& want = row.messages[i];
      EXPECT_EQ(got[i].message, want.message);
      EXPECT_EQ(got[i].wParam, want.wParam);
      if (want.lParam != -1) {
        EXPECT_EQ(got[i].lParam, want.lParam);
      }
      EXPECT_EQ(got[i].window, want.ofWindow ? window : nullptr);
      EXPECT_FALSE(got[i].fromText);
    }
  }
}

TEST_F(SdlEventsTest, TypedTextBecomesCharactersOfTheCodePage) {
  struct Row {
    const char* text;       // UTF-8 as SDL gives it
    std::vector<int> bytes;  // Latin-1 until the font code installs its page
  };
  const Row rows[] = {
      {"a", {'a'}},
      {"\xC3\xA9", {0xE9}},            // e acute
      {"x\xE2\x82\xACy", {'x', 'y'}},  // the euro sign has no Latin-1 byte
      {"\xA9z", {'z'}},                // a stray continuation byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId;
    snprintf(e.text.text, sizeof e.text.text, "%s", row.text);
    std::vector<PlatformMessage> got = Translate(e);
    ASSERT_EQ(got.size(), row.bytes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, static_cast<uint32_t>(WM_CHAR));
      EXPECT_EQ(static_cast<int>(got[i].wParam), row.bytes[i]);
      EXPECT_TRUE(got[i].fromText);
      EXPECT_EQ(got[i].window, window);
    }
  }
}

}  // namespace
}  // namespace qov
