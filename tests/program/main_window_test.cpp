#include "core/program/main_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/program/display_mode.h"
#include "core/program/main_loop.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "screens/screen_services.h"
#include "session/adjust_panels.h"
#include "session/game_session.h"
#include "sound/sound_services.h"
#include "ui/screen.h"
#include "ui/ui.h"

namespace qov {
namespace {

std::vector<int> keys;
std::vector<MouseEvent> mice;
std::vector<int> sounds;

Screen* KeepFrame(Screen* s) { return s; }
int Recorder(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    keys.push_back(*static_cast<int*>(data));
    Screen::DefaultEvent(screen, type, data);
  } else {
    mice.push_back(*static_cast<MouseEvent*>(data));
  }
  return 0;
}
void RecordSound(int sample, float left, float right) {
  sounds.push_back(sample);
  StartEffectVoice(sample, left, right);
}

// Messages as the platform layer makes them from SDL events.
void Key(uint32_t message, int vk, bool alt = false) {
  PlatformMessage m;
  m.message = message;
  m.wParam = static_cast<WParam>(vk);
  m.lParam = 1 | (alt ? KEY_ALT_CONTEXT : 0);
  PostPlatformMessage(m);
}
void Down(int vk) { Key(WM_KEYDOWN, vk); }
void Up(int vk) { Key(WM_KEYUP, vk); }
void Typed(int ch) {
  PlatformMessage m;
  m.message = WM_CHAR;
  m.wParam = static_cast<WParam>(ch);
  m.fromText = true;
  PostPlatformMessage(m);
}
void AltCode(const char* digits) {
  Key(WM_SYSKEYDOWN, VK_MENU, true);
  for (const char* d = digits; *d; ++d) {
    Key(WM_SYSKEYDOWN, VK_NUMPAD0 + (*d - '0'), true);
    Key(WM_SYSKEYUP, VK_NUMPAD0 + (*d - '0'), true);
  }
  Key(WM_KEYUP, VK_MENU);
}
void MouseMessage(uint32_t message, WParam buttons, int x, int y) {
  PlatformMessage m;
  m.message = message;
  m.wParam = buttons;
  m.lParam = MakeLParam(x, y);
  PostPlatformMessage(m);
}
void Wheel(int notches) {
  PlatformMessage m;
  m.message = WM_MOUSEWHEEL;
  m.wParam = static_cast<WParam>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16;
  m.lParam = MakeLParam(900, 900);
  PostPlatformMessage(m);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPlatformMessages();
    ResetInputState();
    MessageCount = 0;
    InstallMessageHandlers();
    RunMode = RUN_GAME;
    SessionState = 1;
    MultiplayerReplayPlaying = 0;
    DisplayWidth = 800;
    DisplayHeight = 600;
    ScreenOptions = 6656;
    StartWindowed = 1;
    ShowNames = 0;
    keys.clear();
    mice.clear();
    sounds.clear();
    FakeClock::Install(100000);
    UseEffectPlayer(RecordSound);
    Screen::Init(&screen, nullptr, KeepFrame, Recorder, nullptr, 0);
    SetFocusScreen(&screen);
  }
  void TearDown() override {
    UseEffectPlayer(StartEffectVoice);
    FakeClock::Uninstall();
    ClearPlatformMessages();
    ResetInputState();
    FocusScreen = nullptr;
    DisplayWidth = DisplayHeight = 0;
  }
  Screen screen{};
};

TEST_F(MainWindowTest, AltCodeEntry) {
  struct Row {
    const char* digits;
    std::vector<int> delivered;
    int invalidSounds;
  };
  const Row rows[] = {
      {"65", {65}, 0},
      {"010", {}, 0},       // 10 is not printable
      {"127", {}, 0},
      {"233", {233}, 0},
      // A fourth digit is refused with the invalid-key sound; the three
      // before it stand.
      {"0657", {65}, 1},
  };
  for (const Row& row : rows) {
    SetUp();
    AltCode(row.digits);
    PumpMessages();
    EXPECT_EQ(keys, row.delivered) << row.digits;
    EXPECT_EQ(static_cast<int>(sounds.size()), row.invalidSounds) << row.digits;
    EXPECT_EQ(AltHeld, 0);
  }
}

TEST_F(MainWindowTest, AltCodeNeedsTranslation) {
  // A raw-key screen takes no typed characters, so no Alt code either.
  screen.rawKeys = 1;
  AltCode("65");
  PumpMessages();
  EXPECT_TRUE(keys.empty());
}

TEST_F(MainWindowTest, TranslationFollowsFocusScreenAndRawKeys) {
  // Non-raw screen: Escape arrives as the character 27 and closes it.
  Typed('q');
  Down(VK_ESCAPE);
  Typed('x');  // after the close there is no focus screen to take it
  PumpMessages();
  EXPECT_EQ(keys, (std::vector<int>{'q', 27}));
  EXPECT_EQ(screen.alive, 0);

  // Raw-key screen: the key code itself, no characters.
  SetUp();
  screen.rawKeys = 1;
  Down('Q');
  Typed('q');
  PumpMessages();
  EXPECT_EQ(keys, (std::vector<int>{'Q'}));
  EXPECT_EQ(KeyDown[int{'Q'}], 1);
  Up('Q');
  PumpMessages();
  EXPECT_EQ(KeyDown[int{'Q'}], 0);

  // No focus screen: nothing is translated or delivered.
  SetUp();
  FocusScreen = nullptr;
  Down(VK_RETURN);
  Typed('a');
  PumpMessages();
  EXPECT_TRUE(keys.empty());
}

// A raw-key screen whose T opens a text box: the T's own character,
// which comes after the key, does not land in the box; the keys after it do.
Screen textBox;
std::vector<int> boxKeys;
int BoxRecorder(Screen*, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) boxKeys.push_back(*static_cast<int*>(data));
  return 0;
}
int OpenBoxOnT(Screen*, int type, void* data) {
  if (type == SCREEN_EVENT_KEY && *static_cast<int*>(data) == 'T') {
    Screen::Init(&textBox, nullptr, KeepFrame, BoxRecorder, nullptr, 0);
    SetFocusScreen(&textBox);
  }
  return 0;
}

TEST_F(MainWindowTest, TheKeyThatOpensATextBoxTypesNothingIntoIt) {
  boxKeys.clear();
  Screen::Init(&screen, nullptr, KeepFrame, OpenBoxOnT, nullptr, 1);
  SetFocusScreen(&screen);
  Down('T');
  Typed('t');
  Up('T');
  Down('H');
  Typed('h');
  Down('I');
  Typed('i');
  PumpMessages();
  ASSERT_EQ(FocusScreen, &textBox);
  EXPECT_EQ(boxKeys, (std::vector<int>{'h', 'i'}));
}

// The controls read the key state once a frame: a key tapped between two
// frames is down for one of them.
TEST_F(MainWindowTest, AKeyTappedBetweenTwoFramesIsDownForOne) {
  screen.rawKeys = 1;
  Down('S');
  Up('S');
  PumpMessages();
  EXPECT_EQ(KeyDown[int{'S'}], 1) << "the frame after the tap sees it";
  PumpMessages();
  EXPECT_EQ(KeyDown[int{'S'}], 0);
  // Pressed, released and pressed again: it is held.
  Down('X');
  Up('X');
  Down('X');
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(KeyDown[int{'X'}], 1);
  Up('X');
  PumpMessages();
  EXPECT_EQ(KeyDown[int{'X'}], 0) << "a release in a later frame is at once";
  // Shift tapped alone is released at once.
  Down(VK_SHIFT);
  Up(VK_SHIFT);
  PumpMessages();
  EXPECT_EQ(ShiftHeld, 0);
}

TEST_F(MainWindowTest, NavigationKeys) {
  struct Row {
    int vk;
    int shift, ctrl;
    int code;
    int keyDownEntry;  // -1: none
  };
  const Row rows[] = {
      {VK_PRIOR, 0, 0, KEY_NAV_PAGE_UP, KEY_NAV_PAGE_UP},
      {VK_NEXT, 0, 0, KEY_NAV_PAGE_DOWN, KEY_NAV_PAGE_DOWN},
      {VK_END, 0, 0, KEY_NAV_END, -1},
      {VK_HOME, 0, 0, KEY_NAV_HOME, -1},
      {VK_UP, 0, 0, KEY_NAV_UP, KEY_NAV_UP},
      {VK_DOWN, 0, 0, KEY_NAV_DOWN, KEY_NAV_DOWN},
      {VK_RIGHT, 0, 0, KEY_NAV_RIGHT, KEY_NAV_RIGHT},
      {VK_LEFT, 0, 0, KEY_NAV_LEFT, KEY_NAV_LEFT},
      {VK_INSERT, 0, 0, KEY_NAV_INSERT, -1},
      {VK_INSERT, 0, 1, KEY_NAV_COPY, -1},
      {VK_INSERT, 1, 0, KEY_NAV_PASTE, -1},
      {VK_DELETE, 0, 0, KEY_NAV_DELETE, VK_DELETE},
      {'V', 0, 1, KEY_NAV_PASTE, -1},
      {VK_F1, 1, 0, KEY_NAV_REPLAY_1, -1},
      {VK_F1 + 2, 1, 0, KEY_NAV_REPLAY_3, -1},
  };
  for (const Row& row : rows) {
    SetUp();
    ShiftHeld = row.shift;
    CtrlHeld = row.ctrl;
    OnKeyDown(nullptr, WM_KEYDOWN, static_cast<WParam>(row.vk), 0);
    EXPECT_EQ(keys, (std::vector<int>{row.code})) << row.vk;
    if (row.keyDownEntry >= 0) {
      EXPECT_EQ(KeyDown[row.keyDownEntry], 1) << row.vk;
      OnKeyUp(nullptr, WM_KEYUP, static_cast<WParam>(row.vk), 0);
      EXPECT_EQ(KeyDown[row.keyDownEntry], 0) << row.vk;
    }
  }
}

TEST_F(MainWindowTest, ArrowHeldOnlyOutsideTextEntry) {
  OnKeyDown(nullptr, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(ArrowHeld[0], 1);
  OnKeyUp(nullptr, WM_KEYUP, VK_UP, 0);
  EXPECT_EQ(ArrowHeld[0], 0);
  TextEntryOpen = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(ArrowHeld[3], 0);
  // Other keys are not marked down while typing.
  OnKeyDown(nullptr, WM_KEYDOWN, 'W', 0);
  EXPECT_EQ(KeyDown[int{'W'}], 0);
}

TEST_F(MainWindowTest, StoredMessageKeys) {
  // With the chat box open, F1 leaves the message for the box.
  TextEntryOpen = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(PendingStoredMessage, 1);
  CtrlHeld = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F12, 0);
  EXPECT_EQ(PendingStoredMessage, 20);
  EXPECT_TRUE(sounds.empty());

  // Without it, a second press within 500 ms is refused with a sound.
  SetUp();
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F1, 0);
  FakeClock::Advance(300);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(sounds, (std::vector<int>{SAMPLE_INVALID_KEY}));
  FakeClock::Advance(501);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(PendingStoredMessage, 0);
}

TEST_F(MainWindowTest, InfoPanelKeys) {
  ShowNames = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F9, 0);
  EXPECT_EQ(InfoPanel, 1);
  EXPECT_EQ(ShowNames, 2);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F9, 0);
  EXPECT_EQ(InfoPanel, 0);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F12, 0);
  EXPECT_EQ(InfoPanel, 4);
  // The pit instructions' third item chosen, then the live settings: their
  // first item is the one selected.
  AdjustPanelSelection = 2;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F12 - 1, 0);
  EXPECT_EQ(InfoPanel, 3);
  EXPECT_EQ(AdjustPanelSelection, 0);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F12, 0);
  // During a replay F11 and F12 only close the panel, and F1 is a replay key.
  SessionState = 3;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F12 - 1, 0);
  EXPECT_EQ(InfoPanel, 0);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(keys, (std::vector<int>{KEY_NAV_REPLAY_1}));
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(MainWindowTest, CtrlShortcuts) {
  CtrlHeld = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(ScreenOptions & SCREEN_OPTION_CLIP_WINDOWED, SCREEN_OPTION_CLIP_WINDOWED);
  OnKeyDown(nullptr, WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(ScreenOptions & SCREEN_OPTION_CLIP_WINDOWED, 0);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(ScreenOptions & 2048, 0);  // 6656 has the results bit set
  // Ctrl+C with a text box open is the copy key.
  TextEntryOpen = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(keys, (std::vector<int>{KEY_NAV_COPY}));
  EXPECT_EQ(ScreenOptions & SCREEN_OPTION_CLIP_WINDOWED, 0);
  // Shift+F8 flips network debug.
  CtrlHeld = 0;
  ShiftHeld = 1;
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(NetworkDebug, 1);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(NetworkDebug, 0);
}

TEST_F(MainWindowTest, HostConsoleTakesKeysWithoutGraphics) {
  RunMode = RUN_NOGFX;
  OnChar(nullptr, WM_CHAR, 'a', 0);
  OnKeyDown(nullptr, WM_KEYDOWN, VK_UP, 0);
  EXPECT_TRUE(keys.empty());
}

TEST_F(MainWindowTest, MouseMessages) {
  MouseMessage(WM_MOUSEMOVE, 0, 100, 50);
  MouseMessage(WM_MOUSEMOVE, 0, 130, 40);
  PumpMessages();
  ASSERT_EQ(mice.size(), 2u);
  EXPECT_EQ(mice[1].x, 130);
  EXPECT_EQ(mice[1].dx, 30);
  EXPECT_EQ(mice[1].dy, -10);
  EXPECT_EQ(ControlMouseX, 130);

  // Outside the display: the last inside position stays, no movement. A
  // captured mouse left of the window reads as a huge unsigned word.
  MouseMessage(WM_MOUSEMOVE, 0, 850, 40);
  MouseMessage(WM_MOUSEMOVE, 0, -5, 610);
  PumpMessages();
  EXPECT_EQ(mice[2].x, 130);
  EXPECT_EQ(mice[2].dx, 0);
  EXPECT_EQ(mice[2].dy, 0);
  EXPECT_EQ(mice[3].x, 130);
  EXPECT_EQ(mice[3].y, 40);
  EXPECT_EQ(mice[3].dx, 0);

  // The wheel leaves position and movement as they were.
  MouseMessage(WM_MOUSEMOVE, 0, 140, 45);
  Wheel(-1);
  PumpMessages();
  ASSERT_EQ(mice.size(), 6u);
  EXPECT_EQ(mice[5].wheel, 2);
  EXPECT_EQ(mice[5].x, 140);
  EXPECT_EQ(mice[5].dx, 10);
  EXPECT_EQ(mice[5].dy, 5);
  EXPECT_EQ(KeyDown[5], 1);
  ClearFrameMouseFlags();
  EXPECT_EQ(KeyDown[5], 0);

  // Presses carry the modifiers; the middle button gives no event.
  CtrlHeld = 1;
  MouseMessage(WM_LBUTTONDOWN, MK_LBUTTON, 140, 45);
  MouseMessage(WM_LBUTTONUP, 0, 140, 45);
  MouseMessage(WM_MBUTTONDOWN, MK_MBUTTON, 140, 45);
  PumpMessages();
  ASSERT_EQ(mice.size(), 8u);
  EXPECT_EQ(mice[6].press, 1 + 4);
  EXPECT_EQ(mice[6].leftDown, 1);
  EXPECT_EQ(mice[7].release, 1);
  EXPECT_EQ(mice[7].leftDown, 0);
  EXPECT_EQ(KeyDown[3], 1);
  Wheel(0);
  PumpMessages();
  EXPECT_EQ(mice.size(), 8u);
}

TEST_F(MainWindowTest, DeactivationClearsModifiers) {
  Down(VK_SHIFT);
  Down(VK_CONTROL);
  PumpMessages();
  EXPECT_EQ(ShiftHeld, 1);
  PostPlatformMessage({nullptr, WM_ACTIVATE, WA_INACTIVE, 0, false});
  PumpMessages();
  EXPECT_EQ(ShiftHeld, 0);
  EXPECT_EQ(CtrlHeld, 0);
  Down(VK_SHIFT);
  PostPlatformMessage({nullptr, WM_ACTIVATE, WA_CLICKACTIVE, 0, false});
  PumpMessages();
  EXPECT_EQ(ShiftHeld, 1);
}

TEST_F(MainWindowTest, QuitMessages) {
  PostQuitMessage();
  EXPECT_FALSE(PumpMessages());
  EXPECT_EQ(QuitRequested, 1);
  ResetInputState();
  // Closing the window destroys it, which ends the loop.
  PostPlatformMessage({nullptr, WM_CLOSE, 0, 0, false});
  EXPECT_FALSE(PumpMessages());
}

TEST_F(MainWindowTest, MessageTable) {
  EXPECT_EQ(MainWindowProc(nullptr, WM_INPUTLANGCHANGE, 0, 0), 1);
  EXPECT_EQ(MainWindowProc(nullptr, 0x7777, 0, 0), 0);
  int before = MessageCount;
  for (int i = 0; i < 100; ++i) AddMessageHandler(0x7000 + i, OnPaint);
  EXPECT_EQ(MessageCount, MESSAGE_TABLE_SIZE);
  EXPECT_GT(MESSAGE_TABLE_SIZE, before);
  // The first pair for a message decides.
  EXPECT_EQ(MessageTable[0].message, static_cast<uint32_t>(WM_ACTIVATE));
}

}  // namespace
}  // namespace qov
