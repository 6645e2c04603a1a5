/*
 * Checks the message queue and the small helpers around it. Messages are posted to a queue that
 * outlives a single test, a key press can put a character message at its front, and the tests read
 * the result by emptying the queue. For that reason each test that counts messages clears the
 * queue first. The remaining tests need no queue: they check fixed mappings and the packing of two
 * 16-bit halves into one value.
 */
#include "platform/events.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <vector>

namespace qov {
namespace {

// Each successful peek has to take the message off the queue, or this loop would not end.
std::vector<PlatformMessage> Drain() {
  std::vector<PlatformMessage> out;
  PlatformMessage m;
  while (PeekPlatformMessage(&m)) out.push_back(m);
  return out;
}

PlatformMessage KeyMessage(uint32_t message, int vk, bool alt) {
  PlatformMessage m;
  m.message = message;
  m.wParam = static_cast<WParam>(vk);
  m.lParam = 1 | (alt ? KEY_ALT_CONTEXT : 0);
  return m;
}

TEST(EventsTest, TranslationGivesTheNextCharacter) {
  struct Row {
    uint32_t message;
    int vk;
    bool alt;
    uint32_t charMessage;  // 0: none
    int ch;
  };
  const Row rows[] = {
      {WM_KEYDOWN, VK_RETURN, false, WM_CHAR, 13},
      {WM_KEYDOWN, VK_ESCAPE, false, WM_CHAR, 27},
      {WM_KEYDOWN, VK_BACK, false, WM_CHAR, 8},
      {WM_KEYDOWN, VK_TAB, false, WM_CHAR, 9},
      {WM_SYSKEYDOWN, VK_NUMPAD0 + 6, true, WM_SYSCHAR, '6'},
      {WM_SYSKEYDOWN, '5', true, WM_SYSCHAR, '5'},
      {WM_SYSKEYDOWN, 'A', true, 0, 0},  // letters come from text input
      {WM_KEYDOWN, 'A', false, 0, 0},
      {WM_KEYUP, VK_RETURN, false, 0, 0},
  };
  for (const Row& row : rows) {
    ClearPlatformMessages();
    PostPlatformMessage(KeyMessage(WM_KEYUP, 'Z', false));  // already waiting
    TranslatePlatformMessage(KeyMessage(row.message, row.vk, row.alt));
    std::vector<PlatformMessage> got = Drain();
    if (row.charMessage) {
      // The translated key itself is not queued, so the two are the character and the waiting
      // release of Z.
      ASSERT_EQ(got.size(), 2u) << row.vk;
      // The character comes before what was already queued.
      EXPECT_EQ(got[0].message, row.charMessage) << row.vk;
      EXPECT_EQ(static_cast<int>(got[0].wParam), row.ch) << row.vk;
      EXPECT_FALSE(got[0].fromText);
    } else {
      EXPECT_EQ(got.size(), 1u) << row.vk;
    }
  }
}

TEST(EventsTest, ClosingTheWindowDestroysIt) {
  ClearPlatformMessages();
  // Closing queues WM_DESTROY while painting queues nothing, so both calls together leave exactly
  // one message.
  EXPECT_EQ(PlatformDefWindowProc(nullptr, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(PlatformDefWindowProc(nullptr, WM_PAINT, 0, 0), 0);
  std::vector<PlatformMessage> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, static_cast<uint32_t>(WM_DESTROY));
}

TEST(EventsTest, ScancodeTable) {
  // Left and right modifiers share one virtual key, as do both Enter keys. A scancode without a
  // virtual key gives 0.
  const int rows[][2] = {
      {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},           {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_F1, VK_F1},        {SDL_SCANCODE_F12, VK_F12},
      {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5}, {SDL_SCANCODE_KP_DIVIDE, 111},
      {SDL_SCANCODE_SLASH, 191},      {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_RALT, VK_MENU},   {SDL_SCANCODE_PAGEUP, VK_PRIOR}, {SDL_SCANCODE_DELETE, VK_DELETE},
      {SDL_SCANCODE_LEFT, VK_LEFT},   {SDL_SCANCODE_KP_ENTER, VK_RETURN}, {SDL_SCANCODE_GRAVE, VK_OEM_3},
      {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_MUTE, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(VirtualKeyOfScancode(row[0]), row[1]) << row[0];
}

TEST(EventsTest, WordHelpers) {
  // In 16 bits -5 is 65536 - 5 = 65531, so the same low half reads as either number, and its sign
  // must not spill into the high half.
  LParam l = MakeLParam(-5, 600);
  EXPECT_EQ(SignedLowWord(static_cast<uintptr_t>(l)), -5);
  EXPECT_EQ(LowWord(static_cast<uintptr_t>(l)), 65531);
  EXPECT_EQ(HighWord(static_cast<uintptr_t>(l)), 600);
}

}  // namespace
}  // namespace qov
