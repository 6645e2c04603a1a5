/*
 * Drives the list of controls with made-up mouse events and checks the variables, callbacks,
 * sounds and popups that result. A test adds controls, sends a press and then a release or moves,
 * and reads what RecordCall stored in Calls. Press codes are sums of bits: 1 left, 2 right, 4
 * Ctrl, 8 Shift. A drag needs a press first and then KeyDown[1] set while further events move the
 * mouse. The list, the remembered press, the drag and the clipboard are globals, so steps within a
 * test build on each other.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ui/interface_fixture.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {
namespace {

using testing::Calls;
using testing::RecordCall;
using testing::Sounds;

using S = ControlStyle;

class ControlsTest : public testing::InterfaceTest {
 protected:
  // The height is fixed at -0.1 to 0.1, so At(x, 0) hits by x alone. A null `who` turns into the
  // owner, so a control without an owner has to be added through AddControl directly.
  void Add(float x1, float x2, ControlWord value, ControlWord text, ControlWord p1, ControlWord p2, S style,
           Screen* who = nullptr, ControlCallback callback = RecordCall) {
    AddControl(who ? who : &owner, x1, -0.1f, x2, 0.1f, value, text, p1, p2, style, nullptr, callback);
  }
  // Typing into the focus screen (the text entry box) and Enter.
  static void Type(const char* text) {
    // The cast keeps bytes above 127 from turning into negative key codes where char is signed.
    for (const char* p = text; *p; ++p) SendKey(static_cast<unsigned char>(*p));
    SendKey(13);
  }
};

TEST_F(ControlsTest, TheFirst768ControlsAreKeptAndTheLastOneKeptIsOnTop) {
  // All 800 lie on the same spot and carry their index as value, so the callback tells which one
  // was hit.
  for (int i = 0; i < 800; ++i) Add(-0.5f, 0.5f, i, 0, 0, 0, S::PressButton);
  EXPECT_EQ(Controls.count, 768);
  EXPECT_EQ(Mouse(&owner, At(0.2f, 0, 1, 0)), 1);
  // The click sound is panned by the mouse x: 0.5 -+ 0.25 x.
  ASSERT_EQ(Sounds.size(), 1u);
  EXPECT_EQ(Sounds[0].sample, SAMPLE_BUTTON_CLICK);
  EXPECT_NEAR(Sounds[0].left, 0.45f, 1e-6);
  EXPECT_NEAR(Sounds[0].right, 0.55f, 1e-6);
  // The press makes the sound; the callback waits for the release.
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Mouse(&owner, At(0.2f, 0, 0, 1)), 1);
  ASSERT_EQ(Calls.size(), 1u);
  // Indices 0 to 767 were kept and the last 32 dropped, so the topmost is 767.
  EXPECT_EQ(Calls[0].b.Int(), 767);
  EXPECT_EQ(Calls[0].owner, &owner);
}

TEST_F(ControlsTest, PressOnOneButtonAndReleaseOnAnotherDoesNothing) {
  Add(-0.5f, -0.3f, 1, 0, 0, 0, S::Button);
  Add(0.3f, 0.5f, 2, 0, 0, 0, S::Button);
  EXPECT_EQ(Mouse(&owner, At(-0.4f, 0, 1, 0)), 1);
  // The second button still takes the release, hence 1, but the press was remembered for the
  // first.
  EXPECT_EQ(Mouse(&owner, At(0.4f, 0, 0, 1)), 1);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(ControlPress.code, 0);
  // The memory is gone: a release back on the first button does nothing.
  EXPECT_EQ(Mouse(&owner, At(-0.4f, 0, 0, 1)), 1);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(ControlsTest, APressOutsideEveryControlIsLeftToTheScreenOverAnEmptyList) {
  Add(-0.5f, -0.3f, 1, 0, 0, 0, S::Button);
  EXPECT_EQ(Mouse(&owner, At(0.8f, 0.8f, 1, 0)), 0);
  EXPECT_EQ(Controls.count, 0);
  // Movement alone touches nothing.
  Add(-0.5f, -0.3f, 1, 0, 0, 0, S::Button);
  EXPECT_EQ(Mouse(&owner, At(0.8f, 0.8f)), 0);
  EXPECT_EQ(Controls.count, 1);
  // Without graphics the controls take nothing.
  RunMode = RUN_NOGFX;
  // The button added above is still in the list under this point, so the 0 comes from the run
  // mode.
  EXPECT_EQ(Mouse(&owner, At(-0.4f, 0, 1, 0)), 0);
}

TEST_F(ControlsTest, ControlsWithoutOwnerLetTheClickThrough) {
  Add(-0.5f, 0.5f, 7, 0, 0, 0, S::Button);
  // Added later, this one lies on top of button 7 at the clicked point.
  AddControl(nullptr, -0.5f, -0.5f, 0.5f, 0.5f, 8, 0, 0, 0, S::Button, nullptr, RecordCall);
  Click(&owner, 0, 0);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].b.Int(), 7);
}

TEST_F(ControlsTest, WhatEachClickStyleHandsItsCallback) {
  // Pressed with Shift+left (9), released with the left button.
  struct Row {
    S style;
    // `a` is either the press code or param1. `b` is the value, except for IntButton, which hands
    // over param1 there.
    int a, b;  // expected: value 11, param1 22, press 9
  } rows[] = {
      {S::PressButton, 9, 11}, {S::CheckBox, 9, 11}, {S::CornerButton, 22, 11}, {S::Button, 22, 11},
      {S::Label, 22, 11},      {S::IntButton, 9, 22}, {S::HelpButton, 22, 11},  {S::GlyphButton, 9, 11},
      {S::FlatRect, 22, 11},   {S::VerticalText, 9, 11}, {S::BitRow, 22, 11},   {S::TimeButton, 22, 11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.style));
    ClearControls();
    Calls.clear();
    Add(-0.5f, 0.5f, 11, 0, 22, 0, r.style);
    Mouse(&owner, At(0, 0, 9, 0));
    // The release code is 1, so a 9 in the callback must have been remembered from the press.
    Mouse(&owner, At(0, 0, 0, 1));
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].a.Int(), r.a);
    EXPECT_EQ(Calls[0].b.Int(), r.b);
  }
}

TEST_F(ControlsTest, FloatBarDragThenRightButtonPutsTheValueBack) {
  float value = 1.0f;
  // 1 unit wide: 400 pixels cover the range 0..2.
  Add(-0.5f, 0.5f, &value, 0.0f, 2.0f, nullptr, S::FloatBar);
  EXPECT_EQ(Mouse(&owner, At(0, 0, 1, 0)), 1);
  EXPECT_EQ(ControlDrag.kind, DRAG_FLOAT);
  KeyDown[1] = 1;
  MouseEvent e = At(0, 0);
  // 100 of 400 pixels is a quarter of the range of 2, so 1.0 grows by 0.5.
  e.x += 100;
  EXPECT_EQ(Mouse(&owner, e), DRAG_FLOAT);
  EXPECT_FLOAT_EQ(value, 1.5f);
  ASSERT_EQ(Calls.size(), 1u);
  e.x += 1000;
  Mouse(&owner, e);
  EXPECT_FLOAT_EQ(value, 2.0f);  // clamped to the range
  Calls.clear();
  // The right button ends the drag even with the left still held, and the callback reports the
  // restored value with zeros.
  KeyDown[2] = 1;
  EXPECT_EQ(Mouse(&owner, e), 1);
  EXPECT_FLOAT_EQ(value, 1.0f);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].a.Int(), 0);
  EXPECT_EQ(Calls[0].b.Int(), 0);
  EXPECT_EQ(ControlDrag.kind, DRAG_NONE);
  EXPECT_EQ(CancelControlDrag(), 0);
}

TEST_F(ControlsTest, ReleasingTheLeftButtonKeepsTheDraggedValue) {
  float value = 0.5f;
  Add(-0.5f, 0.5f, &value, 0.0f, 2.0f, nullptr, S::FloatBar);
  Mouse(&owner, At(0, 0, 1, 0));
  KeyDown[1] = 1;
  MouseEvent e = At(0, 0);
  // 40 of 400 pixels is a tenth of the range of 2: 0.5 - 0.2 = 0.3.
  e.x -= 40;
  Mouse(&owner, e);
  EXPECT_FLOAT_EQ(value, 0.3f);
  KeyDown[1] = 0;
  // The first event with the button up ends the drag and is not taken itself.
  EXPECT_EQ(Mouse(&owner, e), 0);
  EXPECT_EQ(ControlDrag.kind, DRAG_NONE);
  EXPECT_FLOAT_EQ(value, 0.3f);
}

TEST_F(ControlsTest, ByteSliderDragsInWholeStepsAndCallsBackOnChange) {
  uint8_t value = 4;
  // 0.5 units: 200 pixels over the bytes 0..10.
  AddByteSlider(&owner, -0.25f, -0.1f, 0.25f, 0.1f, &value, 0.0f, 1.0f, nullptr, 0, 10, nullptr, RecordCall);
  Mouse(&owner, At(0, 0, 1, 0));
  EXPECT_EQ(ControlDrag.kind, DRAG_BYTE);
  KeyDown[1] = 1;
  MouseEvent e = At(0, 0);
  e.x += 30;  // 10 x 30 / 200 = 1.5: one step
  Mouse(&owner, e);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(Calls.size(), 1u);
  // The distance counts from the press, 35 pixels in all, not from the last event.
  e.x += 5;  // 1.75: still one step, no call
  Mouse(&owner, e);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(Calls.size(), 1u);
  KeyDown[2] = 1;
  Mouse(&owner, e);
  EXPECT_EQ(value, 4);
}

TEST_F(ControlsTest, TypedValuesReadACommaAsAPointAndAreChecked) {
  // The limits are in the stored unit, so the typed number is converted before the check: 2.5
  // becomes 2500 against 5000, and 90 degrees become 1.57 against 2. A nan compares false with
  // both limits, so it needs its own row to show that it is refused.
  struct Row {
    S style;
    float minimum, maximum;
    const char* typed;
    float stored;             // when accepted
    const char* message;      // else the message box text
  } rows[] = {
      {S::FloatBar, 0, 2, "1,5", 1.5f, nullptr},
      {S::FloatBar, 0, 2, "3", 0, "New value is too high"},
      {S::FloatBar, 0, 2, "-1", 0, "New value is too low"},
      {S::FloatBar, 0, 2, "nan", 0, "New value is too low"},
      {S::MilliBar, 0, 5000, "2.5", 2500, nullptr},
      {S::AngleBar, 0, 2, "90", 1.5707964f, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    // Without a new start the second row would still find the first row's call in Calls.
    Fresh();
    float value = 1.0f;
    Add(-0.5f, 0.5f, &value, r.minimum, r.maximum, "%.2f", r.style);
    EXPECT_EQ(Mouse(&owner, At(0, 0, 2, 0)), 1);
    // Type sends its keys to the focus screen, so the box must have the focus before typing.
    ASSERT_EQ(FocusScreen, &TextEntryBoxPopup.screen);
    EXPECT_EQ(owner.child, &TextEntryBoxPopup.screen);
    EXPECT_EQ(TextEntryBoxPopup.field.maxLength, 16);
    Type(r.typed);
    if (r.message) {
      // A refused value leaves the variable alone, makes no call and puts a message box in the
      // place of the entry box.
      EXPECT_FLOAT_EQ(value, 1.0f);
      EXPECT_TRUE(Calls.empty());
      ASSERT_EQ(owner.child, &MessageBoxPopup.screen);
      EXPECT_STREQ(MessageBoxPopup.text, r.message);
    } else {
      EXPECT_FLOAT_EQ(value, r.stored);
      ASSERT_EQ(Calls.size(), 1u);
      EXPECT_EQ(owner.child, nullptr);
      EXPECT_EQ(FocusScreen, &owner);
    }
  }
}

TEST_F(ControlsTest, ATypedValueGoesToTheBarThatAskedForIt) {
  float a = 1.0f, b = 1.0f;
  AddControl(&owner, -0.9f, -0.1f, -0.1f, 0.1f, &a, 0.0f, 2.0f, "%.1f", S::FloatBar, nullptr, RecordCall);
  // The 4 typed below fits this range of 0..5 but not the 0..2 of the first bar, so a mix-up of
  // the two would store it.
  AddControl(&owner, 0.1f, -0.1f, 0.9f, 0.1f, &b, 0.0f, 5.0f, "%.1f", S::FloatBar, nullptr, RecordCall);
  Mouse(&owner, At(-0.5f, 0, 2, 0));
  ASSERT_EQ(FocusScreen, &TextEntryBoxPopup.screen);
  // A drag begun on the other bar while the box is open.
  Mouse(FocusScreen, At(0.5f, 0, 1, 0));
  EXPECT_EQ(ControlDrag.variable, &b);
  // Ends the drag by hand, so that the typed text is the one thing left that could change a value.
  ControlDrag.kind = DRAG_NONE;
  Type("4");
  EXPECT_EQ(MessageBoxPopup.screen.alive, 1);  // 4 is above the range of the first bar
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 1.0f);
}

TEST_F(ControlsTest, TheTypingTitleShowsTheValueInItsOwnUnits) {
  float value = 0.5f;
  Add(-0.5f, 0.5f, &value, 0.0f, 2.0f, "%.1f deg", S::AngleBar);
  Mouse(&owner, At(0, 0, 2, 0));
  // The variable holds radians: 0.5 x 180 / pi = 28.65, shown with one decimal.
  EXPECT_STREQ(TextEntryBoxPopup.title, "Enter new value for 28.6 deg");
  // Without a format a right click types nothing.
  Fresh();
  Add(-0.5f, 0.5f, &value, 0.0f, 2.0f, nullptr, S::FloatBar);
  EXPECT_EQ(Mouse(&owner, At(0, 0, 2, 0)), 1);
  EXPECT_EQ(owner.child, nullptr);
}

TEST_F(ControlsTest, TypedByteAndShortValuesAreScaledIntoTheirRanges) {
  uint8_t byte = 0;
  AddByteSlider(&owner, -0.5f, -0.1f, 0.5f, 0.1f, &byte, 10.0f, 20.0f, "%.0f", 0, 200, nullptr, RecordCall);
  Mouse(&owner, At(0, 0, 2, 0));
  // Byte 0 stands for the low end of the shown range 10..20.
  EXPECT_STREQ(TextEntryBoxPopup.title, "Enter new value for 10");
  Type("15");
  EXPECT_EQ(byte, 100);  // halfway: (15 - 10) / 10 x 200

  Fresh();
  uint16_t scaled = 0, plain = 0;
  AddShortSlider(&owner, -0.5f, -0.1f, 0.5f, 0.1f, &scaled, 0.0f, 4.0f, "%.2f", 1, nullptr, RecordCall);
  Mouse(&owner, At(0, 0, 2, 0));
  Type("1");
  EXPECT_EQ(scaled, 16384);  // round(1 x 65534 / 4) = round(16383.5), the even neighbour

  Fresh();
  // With 0 in place of the 1 above, the short holds the number itself. As a share of 65534, 300.4
  // of 1000 would be stored as about 19686.
  AddShortSlider(&owner, -0.5f, -0.1f, 0.5f, 0.1f, &plain, 0.0f, 1000.0f, "%.0f", 0, nullptr, RecordCall);
  Mouse(&owner, At(0, 0, 2, 0));
  Type("300.4");
  EXPECT_EQ(plain, 300);
}

TEST_F(ControlsTest, CtrlRightCopiesAndShiftRightPastesClamped) {
  float a = 1.25f, b = 0.0f;
  // Neither bar has a format; typing needs one, copying and pasting do not.
  AddControl(&owner, -0.9f, -0.1f, -0.1f, 0.1f, &a, 0.0f, 2.0f, nullptr, S::FloatBar, nullptr, RecordCall);
  AddControl(&owner, 0.1f, -0.1f, 0.9f, 0.1f, &b, 0.0f, 1.0f, nullptr, S::FloatBar, nullptr, RecordCall);
  EXPECT_EQ(Mouse(&owner, At(-0.5f, 0, 6, 0)), 1);
  EXPECT_FLOAT_EQ(ControlClipboard.value, 1.25f);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Mouse(&owner, At(0.5f, 0, 10, 0)), 1);
  // 1.25 is cut to this bar's maximum of 1.0.
  EXPECT_FLOAT_EQ(b, 1.0f);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].a.Int(), 10);
}

TEST_F(ControlsTest, SwatchesAndChannelBarsPassThePressOnToTheControlsBelow) {
  Colour colour = {10, 20, 30, 0}, other = {200, 100, 50, 0};
  Add(-0.5f, 0.5f, 5, 0, 0, 0, S::Button);
  // Lies over the button, yet hands the press on after copying its colour.
  AddControl(&owner, -0.5f, -0.1f, 0.5f, 0.1f, 0, 0, 0, 0, S::ColourSwatch, &colour, RecordCall);
  EXPECT_EQ(Mouse(&owner, At(0, 0, 6, 0)), 1);  // the button below remembered the press
  EXPECT_EQ(ControlClipboard.colour, colour);
  EXPECT_EQ(ControlPress.code, 6);
  ClearControls();
  AddControl(&owner, -0.5f, -0.1f, 0.5f, 0.1f, 0, 0, 0, 0, S::ColourSwatch, &other, RecordCall);
  Mouse(&owner, At(0, 0, 10, 0));
  EXPECT_EQ(other, colour);
  // A plain click on a swatch alone reaches nothing.
  ClearControls();
  Calls.clear();
  AddControl(&owner, -0.5f, -0.1f, 0.5f, 0.1f, 0, 0, 0, 0, S::ColourSwatch, &other, RecordCall);
  EXPECT_EQ(Mouse(&owner, At(0, 0, 1, 0)), 0);
  EXPECT_TRUE(Calls.empty());
  // A channel bar pastes the clipboard's int into its byte, within its range.
  ClearControls();
  ControlClipboard.intValue = 300;
  Add(-0.5f, 0.5f, &colour.green, 10, 160, 0, S::ColourChannelBar);
  // The paste happens although 0 comes back: the bar passes the press on and nothing lies below to
  // take it.
  EXPECT_EQ(Mouse(&owner, At(0, 0, 10, 0)), 0);
  EXPECT_EQ(colour.green, 160);
}

TEST_F(ControlsTest, ScrollTrackDragMovesByTheVisibleCountPerThumbHeight) {
  int position = 0;
  // 1 unit high (300 pixels), 10 of 40 rows visible: the thumb is
  // round(1 x (10 x 0.5 / 40) x 600) = 75 pixels.
  AddControl(nullptr, -0.1f, -0.5f, 0.1f, 0.5f, &position, 0, 10, 40, S::ScrollTrack, nullptr, nullptr);
  Mouse(&owner, At(0, 0, 1, 0));
  ASSERT_EQ(ControlDrag.kind, DRAG_SCROLL);
  // The span is the thumb's height, not the track's. The thumb has 300 - 75 = 225 pixels of travel
  // for the 30 possible first rows, again 10 rows per 75 pixels, so it keeps up with the mouse.
  EXPECT_EQ(ControlDrag.span, 75);
  KeyDown[1] = 1;
  MouseEvent e = At(0, 0);
  e.y += 75;
  EXPECT_EQ(Mouse(&owner, e), DRAG_SCROLL);
  EXPECT_EQ(position, 10);
  e.y += 1000;
  Mouse(&owner, e);
  // 1075 pixels would be 143 rows; the last first row is 40 - 10 = 30.
  EXPECT_EQ(position, 30);
  e.y -= 5000;
  Mouse(&owner, e);
  EXPECT_EQ(position, 0);
  // The right button cancels no scroll drag: the position stays.
  KeyDown[2] = 1;
  EXPECT_EQ(Mouse(&owner, e), 1);
  EXPECT_EQ(ControlDrag.kind, DRAG_SCROLL);
}

TEST_F(ControlsTest, AnEmptyListScrollsNowhere) {
  int position = 0;
  auto frame = [&] {
    ClearControls();
    // With 0 rows and 10 visible, total minus visible is -10. The position must not follow it
    // below 0.
    AddScrollBar(&owner, -0.2f, -0.1f, -0.5f, 0.1f, 0.5f, &position, 10, 0);
  };
  frame();
  Mouse(&owner, At(0, 0, 1, 0));  // on the track
  EXPECT_EQ(ControlDrag.kind, DRAG_NONE);
  KeyDown[1] = 1;
  Mouse(&owner, At(0, 0.3f));
  frame();
  Click(&owner, 0, 0.48f);  // the down button
  frame();
  // Wheel value 2 scrolls down; x = -0.15 is left of the bar's own edge at -0.1.
  Mouse(&owner, At(-0.15f, 0, 0, 0, 2));
  EXPECT_EQ(position, 0);
  frame();
  Click(&owner, 0, -0.48f);  // the up button
  EXPECT_EQ(position, 0);
}

TEST_F(ControlsTest, TheWheelScrollsTheFirstFrameUnderTheMouseWithinTheList) {
  int position = 0;
  // 10 of 15 rows visible: the last first row is 5.
  auto frame = [&] {
    ClearControls();
    // The row numbers are computed when the control is added, so the frame has to be built again
    // after each wheel step.
    AddControl(nullptr, -0.5f, -0.5f, 0.5f, 0.5f, &position, position, position + 10, 15, S::ScrollFrame, nullptr,
               nullptr);
  };
  frame();
  EXPECT_EQ(Mouse(&owner, At(0, 0, 0, 0, 1)), 1);
  EXPECT_EQ(position, 0);
  // Two steps more than the 5 rows there are to scroll, to run into the end.
  for (int i = 0; i < 7; ++i) {
    frame();
    Mouse(&owner, At(0, 0, 0, 0, 2));
  }
  EXPECT_EQ(position, 5);
  frame();
  EXPECT_EQ(Mouse(&owner, At(0.8f, 0.8f, 0, 0, 2)), 0);
  EXPECT_EQ(Controls.count, 1);  // a wheel over nothing leaves the list
}

TEST_F(ControlsTest, SpinButtons) {
  struct Row {
    const char* name;
    S style;
    // For floats param1 is the step; for shorts a 1 there selects the ratio. param2 is the limit
    // in the button's direction, but the ratio rows pass 0 and still reach 9. Float values move in
    // whole steps: 1.2 counts as 2 steps of 0.5, so up gives 1.5 and down 0.5, not 1.7 and 0.7.
    ControlWord param1, param2;
    int button;
    float before, after;  // the variable as a number
  } rows[] = {
      {"byte up", S::ByteUp, 0, 255, 1, 250, 251},
      {"byte up by ten, capped", S::ByteUp, 0, 255, 2, 250, 255},
      {"byte down by ten to the minimum", S::ByteDown, 0, 5, 2, 7, 5},
      {"short up by ten, capped", S::ShortUp, 0, 105, 2, 100, 105},
      {"short down", S::ShortDown, 0, 0, 1, 100, 99},
      // A ratio 0.5 + 7 x value / 65534 stepped by 0.001: 0.501 is
      // round(0.001 x 65534 / 7) = 9.
      {"ratio up", S::ShortUp, 1, 0, 1, 0, 9},
      {"ratio down stays at 0.5", S::ShortDown, 1, 0, 1, 0, 0},
      {"float up in steps", S::FloatUp, 0.5f, 2.0f, 1, 1.2f, 1.5f},
      {"float up by ten, capped", S::FloatUp, 0.5f, 2.0f, 2, 1.2f, 2.0f},
      {"float down", S::FloatDown, 0.5f, 0.0f, 1, 1.2f, 0.5f},
      {"float step of 0", S::FloatUp, 0.0f, 2.0f, 1, 1.2f, 1.2f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearControls();
    Calls.clear();
    uint8_t byte = static_cast<uint8_t>(r.before);
    uint16_t word = static_cast<uint16_t>(r.before);
    float number = r.before;
    bool isByte = r.style == S::ByteUp || r.style == S::ByteDown;
    bool isFloat = r.style == S::FloatUp || r.style == S::FloatDown;
    // The style decides how the memory behind the pointer is read and written, so the variable's
    // type must match it.
    void* variable = isByte ? static_cast<void*>(&byte) : isFloat ? static_cast<void*>(&number) : &word;
    Add(-0.5f, 0.5f, variable, 0, r.param1, r.param2, r.style);
    Click(&owner, 0, 0, r.button);
    float after = isByte ? byte : isFloat ? number : word;
    EXPECT_FLOAT_EQ(after, r.after);
    // The call comes even where the value stays the same, as with a step of 0, unlike in a slider
    // drag.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].a.Int(), 0);
  }
}

TEST_F(ControlsTest, TripleScreenUnitsAreAThirdAsWide) {
  GfxTripleScreen = 1;
  Add(0.9f, 1.2f, 3, 0, 0, 0, S::Button);
  // Pixel 534 of 800 is x = 3 x (2 x 534 / 800 - 1) = 1.005.
  MouseEvent e = At(0, 0, 1, 0);
  // With a single screen this pixel would be x = 0.335, outside the button.
  e.x = 534;
  EXPECT_EQ(Mouse(&owner, e), 1);
  e.press = 0;
  e.release = 1;
  Mouse(&owner, e);
  EXPECT_EQ(Calls.size(), 1u);
  // A bar one unit wide spans a sixth of the display.
  ClearControls();
  float value = 0;
  Add(0.0f, 1.0f, &value, 0.0f, 1.0f, nullptr, S::FloatBar);
  e.x = 500;  // x = 0.75
  e.press = 1;
  e.release = 0;
  Mouse(&owner, e);
  // The display is 6 units wide here, so one unit is 800 / 6 = 133 pixels instead of 400.
  EXPECT_EQ(ControlDrag.span, 133);
}

}  // namespace
}  // namespace qov
