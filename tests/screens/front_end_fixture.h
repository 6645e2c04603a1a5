// The front end's tests: the sample data (with the intro replay the content
// builder records) written once for the suite into a folder of its own, the
// program's tables and settings as start-up leaves them, a fake clock the
// test moves, the game packets and message lines watched, and the controls
// a frame adds pressed by their text.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "ui/controls.h"
#include "ui/screen.h"

namespace qov::testing {

class FrontEndTest : public ::testing::Test {
 public:
  struct Packet {
    bool toHost;
    std::vector<uint8_t> bytes;
  };
  static std::vector<Packet> packets;

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // One main-loop frame of `top` after the clock moved by `ms`: the control
  // list is cleared first, as the main loop does. Returns what the frame
  // returned (the screen, its replacement or null).
  Screen* Frame(Screen* top, int ms = 20);
  // Frames until `done` holds or `limit` frames ran; true when it held.
  template <typename Done>
  bool RunUntil(Screen*& top, Done done, int limit, int ms = 20) {
    for (int n = 0; n < limit && top; ++n) {
      if (done()) return true;
      top = Frame(top, ms);
    }
    return top && done();
  }
  // The control of the last frame whose text is `text` (the last added
  // when several are), or null.
  static const InterfaceControl* FindControl(const char* text);
  // Whether any control of the last frame, a label too, shows `text`.
  static bool Shows(const char* text);
  // Runs the callback of that control as a click with `press` (1 left, 2
  // right button) does; false when there is none.
  static bool Press(const char* text, int press = 1);
  // Closes `top` and the screens that follow it when it closes (the
  // credits and the exit screen after the menu).
  void CloseAll(Screen* top);
  // Runs the callback of the topmost control with one at (x, y), as a
  // click with `press` does; false when there is none.
  static bool PressAt(float x, float y, int press = 1);
  // Escape on a new entry screen: the menu once the track has loaded.
  Screen* OpenMenuThroughTheIntro();
  static std::string LastMessage();
  // What the user types into the text entry box that is open, then Enter.
  static void TypeIntoEntryBox(const char* text);
  // The game packets of one type queued since the last clear.
  static std::vector<std::vector<uint8_t>> PacketsOfType(uint8_t type);

  static std::unique_ptr<TempDir> folder;
};

}  // namespace qov::testing
