#include "ui/option_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/interface_fixture.h"
#include "ui/interface_colours.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {
namespace {

using testing::AfterCalls;
using testing::RecordAfter;
using S = ControlStyle;

class OptionRowsTest : public testing::InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    SetScreenTitle("Options", 0, 0.5f, 0);
    ClearControls();
  }
  static std::vector<InterfaceControl> List() { return {Controls.controls, Controls.controls + Controls.count}; }
  static const char* names[4];
  static const char** list[4];
};
const char* OptionRowsTest::names[4] = {"low", "mid", "high", "top"};
const char** OptionRowsTest::list[4] = {&names[0], &names[1], &names[2], &names[3]};

TEST_F(OptionRowsTest, TheTitleChoosesTheRowLayout) {
  SetScreenTitle("Game", 6, 0.3f, 1);
  EXPECT_FLOAT_EQ(CurrentRowLayout.labelX1, -0.65f);
  EXPECT_FLOAT_EQ(CurrentRowLayout.valueX2, 0.2f);
  EXPECT_FLOAT_EQ(CurrentRowLayout.height, 0.06f);
  ASSERT_EQ(Controls.count, 1);
  const InterfaceControl& h = Controls.controls[0];
  EXPECT_EQ(h.style, S::Heading);
  EXPECT_EQ(h.x1, -1.0f);
  EXPECT_EQ(h.y1, -1.0f);
  EXPECT_EQ(h.x2, 0.3f);
  EXPECT_EQ(h.y2, -0.83f);
  EXPECT_EQ(h.colour, &InterfaceColours.titleGrey);
  EXPECT_EQ(h.codePage, 0);
  // A layout number outside the table keeps the current layout.
  SetScreenTitle("Game", 12, 0.3f, 0);
  EXPECT_FLOAT_EQ(CurrentRowLayout.labelX1, -0.65f);
}

TEST_F(OptionRowsTest, ChoiceButtonsShareTheValueColumnAndTheLastEndsAtItsEdge) {
  int value = 0;
  AddChoiceRow(&owner, "Detail", 0.2f, &value, 3, list, RecordAfter, nullptr, 0);
  std::vector<InterfaceControl> c = List();
  ASSERT_EQ(c.size(), 4u);  // label and three choices, no help
  EXPECT_EQ(c[0].style, S::Label);
  EXPECT_EQ(c[0].owner, nullptr);
  float edges[4] = {0.05f, 0.25f, 0.45f, 0.65f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[size_t(i + 1)].style, S::ChoiceButton);
    EXPECT_NEAR(c[size_t(i + 1)].x1, edges[i], 1e-6);
    EXPECT_NEAR(c[size_t(i + 1)].x2, edges[i + 1], 1e-6);
    EXPECT_FLOAT_EQ(c[size_t(i + 1)].y2, 0.3f);
  }
  EXPECT_EQ(c[3].x2, 0.65f);
  EXPECT_EQ(c[1].colour, &InterfaceColours.textSelected);
  EXPECT_EQ(c[1].param2.bits, 0u);  // the current choice has no after-change call
  EXPECT_EQ(c[2].colour, &InterfaceColours.textUnselected);
  Click(&owner, 0.55f, 0.25f);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(AfterCalls.size(), 1u);
  // Choosing the current one again calls nothing after.
  ClearControls();
  AddChoiceRow(&owner, "Detail", 0.2f, &value, 3, list, RecordAfter, nullptr, 0);
  Click(&owner, 0.55f, 0.25f);
  EXPECT_EQ(AfterCalls.size(), 1u);
}

TEST_F(OptionRowsTest, ChoiceWidthsForEachCount) {
  // The value column of layout 2 is 0.05..0.65, of layout 5 -0.3..0.2.
  struct Row {
    int layout, count;
    float width, lastX2;
  } rows[] = {{2, 1, 0.6f, 0.65f}, {2, 2, 0.3f, 0.65f}, {2, 4, 0.15f, 0.65f}, {5, 3, 0.5f / 3, 0.2f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    SetScreenTitle("t", r.layout, 0.0f, 0);
    ClearControls();
    int value = -1;
    AddChoiceRow(&owner, "x", 0.0f, &value, r.count, list, nullptr, nullptr, 0);
    ASSERT_EQ(Controls.count, 1 + r.count);
    for (int i = 1; i <= r.count; ++i) {
      EXPECT_NEAR(Controls.controls[i].x2 - Controls.controls[i].x1, r.width, 1e-5);
      EXPECT_EQ(Controls.controls[i].param1.Int(), i - 1);
    }
    EXPECT_EQ(Controls.controls[r.count].x2, r.lastX2);
    EXPECT_FLOAT_EQ(Controls.controls[1].y2, RowLayouts[r.layout].height);
  }
}

TEST_F(OptionRowsTest, CornerButtons) {
  AddBackButton(&owner, 1, testing::RecordCall, nullptr);
  EXPECT_EQ(BackButtonShown, 1);
  AddGoButton(&owner, 2, testing::RecordCall, nullptr, 0.2f);
  AddOkButton(&owner, 3, testing::RecordCall);
  std::vector<InterfaceControl> c = List();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_STREQ(c[0].text.Text(), "back");
  EXPECT_EQ(c[0].style, S::CornerButton);
  EXPECT_EQ(c[0].colour, &InterfaceColours.buttonRed);
  EXPECT_EQ(c[0].x2, -0.75f);
  EXPECT_STREQ(c[1].text.Text(), "GO");
  EXPECT_NEAR(c[1].x1, 0.55f, 1e-6);
  EXPECT_EQ(c[1].x2, 1.0f);
  EXPECT_EQ(c[1].colour, &InterfaceColours.buttonGreen);
  EXPECT_STREQ(c[2].text.Text(), "OK");
  Click(&owner, 0.8f, 0.9f);
  ASSERT_EQ(testing::Calls.size(), 1u);
  EXPECT_EQ(testing::Calls[0].b.Int(), 2);
  ClearControls();
  EXPECT_EQ(BackButtonShown, 0);
  AddPageButtons(&owner, testing::RecordCall);
  ASSERT_EQ(Controls.count, 2);
  EXPECT_STREQ(Controls.controls[0].text.Text(), "\x8b");
  EXPECT_STREQ(Controls.controls[1].text.Text(), "\x9b");
  EXPECT_EQ(Controls.controls[1].value.Int(), 1);
}

TEST_F(OptionRowsTest, AHelpKeyAddsTheQuestionButton) {
  int value = 0;
  AddCycleRow(&owner, "Sound", 0.0f, &value, 2, OffOnNames, nullptr, nullptr, 0);
  EXPECT_EQ(Controls.count, 2);
  ClearControls();
  AddCycleRow(&owner, "Sound", 0.0f, &value, 2, OffOnNames, nullptr, "h_sound", 1);
  ASSERT_EQ(Controls.count, 3);
  const InterfaceControl& help = Controls.controls[2];
  EXPECT_EQ(help.style, S::HelpButton);
  EXPECT_EQ(help.x1, 0.7f);
  EXPECT_EQ(help.x2, 0.8f);
  EXPECT_STREQ(help.value.Text(), "Sound");
  EXPECT_STREQ(help.param1.Text(), "h_sound");
  EXPECT_EQ(Controls.controls[0].colour, &NamedColours[COLOUR_MUTED_RED]);  // the warning
  // The click opens the help screen of the key, titled with the row's
  // label, as the owner's child.
  Click(&owner, 0.75f, 0.05f);
  ASSERT_NE(owner.child, nullptr);
  Screen* opened = owner.child;
  opened->alive = 0;
  EXPECT_EQ(Screen::Frame(opened), nullptr);
  owner.child = nullptr;
  SetFocusScreen(nullptr);
}

TEST_F(OptionRowsTest, CycleAndToggleRowsStepTheirVariables) {
  int cycle = 1, bits = 0x5;
  auto frame = [&] {
    ClearControls();
    AddCycleRow(&owner, "Level", 0.0f, &cycle, 3, list, RecordAfter, nullptr, 0);
    AddToggleRow(&owner, "Flag", 0.2f, &bits, 0x4, OnOffNames, RecordAfter, nullptr);
  };
  frame();
  Click(&owner, 0.3f, 0.05f);
  EXPECT_EQ(cycle, 2);
  frame();
  Click(&owner, 0.3f, 0.05f);
  EXPECT_EQ(cycle, 0);
  frame();
  Click(&owner, 0.3f, 0.25f);
  EXPECT_EQ(bits, 0x1);
  EXPECT_EQ(AfterCalls.size(), 3u);
  // A value that is not in the list starts it again.
  cycle = 7;
  frame();
  Click(&owner, 0.3f, 0.05f);
  EXPECT_EQ(cycle, 0);
}

TEST_F(OptionRowsTest, ATextRowEditsItsBufferWithinItsLength) {
  char name[8] = "abc";
  AddTextEntryRow(&owner, "Name", 0.0f, name, sizeof name, nullptr);
  ASSERT_EQ(Controls.count, 2);
  const InterfaceControl& field = Controls.controls[1];
  EXPECT_EQ(field.style, S::TextField);
  EXPECT_EQ(field.codePage, 0);
  EXPECT_EQ(field.colour, &InterfaceColours.textString);
  Click(&owner, 0.3f, 0.05f);
  ASSERT_EQ(owner.child, &TextEntryBoxPopup.screen);
  EXPECT_STREQ(TextEntryBoxPopup.title, "Name");
  EXPECT_STREQ(TextEntryBoxPopup.field.text, "abc");
  for (const char* p = "defghijk"; *p; ++p) SendKey(*p);
  SendKey(13);
  EXPECT_STREQ(name, "abcdefg");
  EXPECT_EQ(EditedTextTarget, nullptr);
  // The masked row.
  ClearControls();
  AddTextValueRow(&owner, "Password", 0.0f, name, sizeof name, nullptr);
  Click(&owner, 0.3f, 0.05f);
  EXPECT_EQ(TextEntryBoxPopup.field.mode, ENTRY_HIDDEN);
}

TEST_F(OptionRowsTest, FloatAndAngleRows) {
  float value = 0.25f;
  AddFloatRow(&owner, "Gain %.2f", 0.0f, &value, 0.0f, 1.0f, "h_gain", RecordAfter);
  ASSERT_EQ(Controls.count, 3);
  const InterfaceControl& text = Controls.controls[0];
  const InterfaceControl& bar = Controls.controls[1];
  EXPECT_EQ(text.style, S::FloatText);
  EXPECT_FLOAT_EQ(text.value.Float(), 0.25f);
  EXPECT_EQ(bar.style, S::FloatBar);
  EXPECT_EQ(bar.value.Ptr<float>(), &value);
  EXPECT_FLOAT_EQ(bar.param1.Float(), 1.0f);
  EXPECT_STREQ(bar.param2.Text(), "Gain %.2f");
  EXPECT_EQ(bar.colour, &InterfaceColours.bigText);
  ClearControls();
  AddAngleRow(&owner, "Pitch %.1f", 0.0f, &value, -0.4f, 0.4f, nullptr, nullptr);
  EXPECT_EQ(Controls.controls[0].style, S::AngleText);
  EXPECT_EQ(Controls.controls[1].style, S::AngleBar);
}

TEST_F(OptionRowsTest, TheColourEditorSplitsIntoASwatchAndThreeBars) {
  Colour colour = {10, 20, 30, 0};
  AddColourEditor(&owner, 1, 0.0f, 0.0f, 0.6f, 0.3f, &colour, 10, 160, nullptr);
  ASSERT_EQ(Controls.count, 4);
  const InterfaceControl* c = Controls.controls;
  EXPECT_EQ(c[0].style, S::ColourSwatch);
  EXPECT_EQ(c[0].colour, &colour);
  EXPECT_EQ(c[0].text.Int(), 1);
  EXPECT_NEAR(c[0].x2, 0.3f, 1e-6);
  // Thirds of 0.3: 0..0.1, 0.1..0.2, 0.2..0.3.
  float tops[3] = {0.0f, 0.1f, 0.2f};
  uint8_t* bytes[3] = {&colour.red, &colour.green, &colour.blue};
  NamedColourIndex colours[3] = {COLOUR_MUTED_RED, COLOUR_MUTED_GREEN, COLOUR_MUTED_BLUE};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[i + 1].style, S::ColourChannelBar);
    EXPECT_NEAR(c[i + 1].x1, 0.3f, 1e-6);
    EXPECT_NEAR(c[i + 1].y1, tops[i], 1e-6);
    EXPECT_NEAR(c[i + 1].y2, tops[i] + 0.1f, 1e-6);
    EXPECT_EQ(c[i + 1].value.Ptr<uint8_t>(), bytes[i]);
    EXPECT_EQ(c[i + 1].colour, &NamedColours[colours[i]]);
    EXPECT_EQ(c[i + 1].text.Int(), 10);
    EXPECT_EQ(c[i + 1].param1.Int(), 160);
  }
  // A colour row is two rows high.
  ClearControls();
  AddColourRow(&owner, "Colour", 0.1f, &colour, 10, 160, nullptr, nullptr);
  EXPECT_NEAR(Controls.controls[1].y2, 0.3f, 1e-6);
}

TEST_F(OptionRowsTest, TheScrollBar) {
  int position = 3;
  AddScrollBar(&owner, -0.8f, 0.8f, -0.5f, 0.9f, 0.5f, &position, 10, 40);
  ASSERT_EQ(Controls.count, 4);
  const InterfaceControl* c = Controls.controls;
  S styles[4] = {S::ScrollUp, S::ScrollTrack, S::ScrollDown, S::ScrollFrame};
  float y1[4] = {-0.5f, -0.46f, 0.46f, -0.5f}, y2[4] = {-0.46f, 0.46f, 0.5f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[i].style, styles[i]);
    EXPECT_NEAR(c[i].y1, y1[i], 1e-6);
    EXPECT_NEAR(c[i].y2, y2[i], 1e-6);
    EXPECT_EQ(c[i].text.Int(), 3);
    EXPECT_EQ(c[i].param1.Int(), 13);
    EXPECT_EQ(c[i].param2.Int(), 40);
  }
  EXPECT_EQ(c[0].owner, &owner);
  EXPECT_EQ(c[1].owner, nullptr);
  EXPECT_EQ(c[3].x1, -0.8f);
  EXPECT_EQ(c[3].colour, &NamedColours[COLOUR_GREY]);
}

}  // namespace
}  // namespace qov
