/*
 * Checks the rules every screen shares: default keys, the life of a child, and where the focus
 * goes on closing. Two plain screens, a parent and its child, are set up without any drawing; stub
 * frame functions decide whether a screen goes on or ends. The state looked at is mostly global
 * (FocusScreen, TextEntryOpen, ShowMessageHistory, RunMode), so it is set again before each test.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/input_state.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

// A frame function returns its own screen to go on and null to end. These two stubs give one
// result each.
Screen* KeepFrame(Screen* s) { return s; }
Screen* EndingFrame(Screen*) { return nullptr; }

class ScreenTest : public ::testing::Test {
 protected:
  // Also called by hand for each row of the key test, since a closing key leaves the child dead
  // and the focus moved.
  void SetUp() override {
    RunMode = RUN_GAME;
    FocusScreen = nullptr;
    ShowMessageHistory = 0;
    TextEntryOpen = 0;
    Screen::Init(&parent, nullptr, KeepFrame, Screen::DefaultEvent, nullptr, 0);
    Screen::Init(&child, &parent, KeepFrame, Screen::DefaultEvent, nullptr, 0);
  }
  // The focus must not keep pointing at a screen that is destroyed with the fixture.
  void TearDown() override {
    RunMode = RUN_GAME;
    FocusScreen = nullptr;
  }
  Screen parent{};
  Screen child{};
};

TEST_F(ScreenTest, DefaultEventKeys) {
  struct Row {
    int code;
    bool closes;
    bool flipsHistory;
  };
  // Letters are compared as key codes, so 'Q' and 'X' close while their lower-case codes, which
  // are different numbers, do nothing.
  const Row rows[] = {
      {13, true, false},  {27, true, false},   {'Q', true, false},   {'X', true, false},
      {'H', false, true}, {'q', false, false}, {'x', false, false},  {'A', false, false},
      {KEY_NAV_UP, false, false},
  };
  // T and '/' open the chat box: tests/ui/popups_test.cpp.
  for (const Row& row : rows) {
    SetUp();
    SetFocusScreen(&child);
    int code = row.code;
    Screen::DefaultEvent(&child, SCREEN_EVENT_KEY, &code);
    EXPECT_EQ(child.alive, row.closes ? 0 : 1) << row.code;
    EXPECT_EQ(FocusScreen, row.closes ? &parent : &child) << row.code;
    EXPECT_EQ(ShowMessageHistory, row.flipsHistory ? 1 : 0) << row.code;
  }
}

TEST_F(ScreenTest, OtherEventTypesAreIgnored) {
  int code = 27;
  // The code is Escape, which would close the child as a key event, so only the type 3 keeps it
  // alive.
  Screen::DefaultEvent(&child, 3, &code);
  EXPECT_EQ(child.alive, 1);
}

TEST_F(ScreenTest, ChildLifecycle) {
  // A null child leaves the present one in place.
  EXPECT_EQ(Screen::SetChild(&parent, &child), &child);
  // The result is the argument, null here, and not the child that stays in place.
  EXPECT_EQ(Screen::SetChild(&parent, nullptr), nullptr);
  EXPECT_EQ(parent.child, &child);

  // The child keeps running while its frame returns itself.
  Screen::RunChild(&parent);
  EXPECT_EQ(parent.child, &child);

  // A child that ends leaves null; the parent takes the focus back.
  child.frame = EndingFrame;
  SetFocusScreen(&child);
  TextEntryOpen = 1;
  Screen::RunChild(&parent);
  EXPECT_EQ(parent.child, nullptr);
  // Dropping the ended child and tidying up after it are two calls: RunChild has cleared the
  // pointer, and the focus and TextEntryOpen are checked after this one.
  Screen::ChildClosed(&parent);
  EXPECT_EQ(FocusScreen, &parent);
  EXPECT_EQ(TextEntryOpen, 0);

  // Without a child nothing runs.
  Screen::RunChild(&parent);
  EXPECT_EQ(parent.child, nullptr);
}

TEST_F(ScreenTest, ClosingTopLevelScreenLeavesNoFocus) {
  SetFocusScreen(&parent);
  // Closing hands the focus to the screen's parent, which is null for this one.
  Screen::Close(&parent);
  EXPECT_EQ(FocusScreen, nullptr);
  EXPECT_EQ(parent.alive, 0);
}

TEST_F(ScreenTest, RawKeysOnlyWithGraphics) {
  const struct {
    int runMode;
    int expected;
  } rows[] = {{RUN_GAME, 1}, {RUN_DEDICATED, 1}, {RUN_NOGFX, 0}, {RUN_INVISIBLE, 0}};
  for (const auto& row : rows) {
    RunMode = row.runMode;
    Screen s{};
    // The last argument asks for raw keys. The run mode can turn the request down, as the two
    // modes expecting 0 show.
    Screen::Init(&s, nullptr, KeepFrame, Screen::DefaultEvent, "menu", 1);
    EXPECT_EQ(s.rawKeys, row.expected) << row.runMode;
    EXPECT_EQ(s.alive, 1);
    EXPECT_EQ(s.child, nullptr);
    EXPECT_EQ(s.flags[0] | s.flags[1], 0);
  }
}

}  // namespace
}  // namespace qov
