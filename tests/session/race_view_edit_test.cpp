// The race view as the layout editor over a running session, driven by
// scripted keys and the mouse: the layout edit and laps messages each key
// queues, the refusals it shows, and the pointer above the horizon, which
// places and moves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/input_state.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "platform/events.h"
#include "screens/race_view.h"
#include "screens/race_view_internal.h"
#include "tests/session/session_fixture.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "world/layout_object.h"
#include "world/track_world.h"

namespace qov::testing {
namespace {

using Packet = std::vector<uint8_t>;

class RaceViewEditTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    AddPlayer("VZA", PLAYER_LOCAL);
    ASSERT_TRUE(Create());
    FixedCamera::Init(&camera, {0, 0, 3 << 16}, {0, 65536, 0}, 65536, 0, {0, 0, 65536});
    GfxScreenWidth = 640;
    GfxScreenHeight = 480;
    savedOptions = ScreenOptions;
    ScreenOptions = (ScreenOptions | 0x20) & ~(0x8 | 0x400);
    // As the U key opens it: the session leaves the camera to the view.
    session->userView = 1;
    ASSERT_NE(Screen::SetChild(&owner, OpenRaceView(&owner, {0, 0, 3 << 16}, 0)), nullptr);
    PointAtGround();
    queued.clear();
  }
  void TearDown() override {
    // Leaving asks nothing about edits that are not saved.
    LayoutEditState = 0;
    LeaveRaceView();
    Screen::RunChild(&owner);
    FocusScreen = nullptr;
    for (auto& k : KeyDown) k = 0;
    CurrentCamera = nullptr;
    GfxScreenWidth = GfxScreenHeight = 0;
    ScreenOptions = savedOptions;
    SessionTest::TearDown();
  }

  // Below the middle of the screen the pointer meets the ground.
  static void PointAtGround() {
    ControlMouseX = 320;
    ControlMouseY = 440;
  }
  static void PointAtSky() {
    ControlMouseX = 320;
    ControlMouseY = 0;
  }
  // One frame of the view with `key` held, then one released; the
  // session's frames then play the queued packets (half a second).
  void Press(int key) {
    ClearControls();
    KeyDown[key] = 1;
    Screen::Frame(owner.child);
    KeyDown[key] = 0;
    ClearControls();
    Screen::Frame(owner.child);
    for (int i = 0; i < 50; ++i) Frame(10);
  }
  // The view's frames and the race's steps until the camera has settled
  // on its height above the ground.
  void Settle() {
    for (int i = 0; i < 60; ++i) {
      ClearControls();
      Screen::Frame(owner.child);
      Frame(10);
    }
  }
  std::vector<Packet> EditsQueued() const {
    std::vector<Packet> out;
    for (const Packet& p : queued) {
      if (!p.empty() && (p[0] == 45 || p[0] == 52)) out.push_back(p);
    }
    return out;
  }
  static int LayoutObjects() { return CurrentWorld ? CurrentWorld->layoutObjectCount : -1; }

  FixedCamera camera;
  int savedOptions = 0;
};

TEST_F(RaceViewEditTest, TheStartPositionIsPlacedOnce) {
  Press('S');
  const std::vector<Packet> edits = EditsQueued();
  ASSERT_EQ(edits.size(), 2u);
  // The add message: action 0, a marker record (flags 128, index 0) with
  // the placement heading 0 as 128; then race length 1.
  ASSERT_EQ(edits[0].size(), 12u);
  EXPECT_EQ(edits[0][0], 45);
  EXPECT_EQ(edits[0][1], 0);
  EXPECT_EQ(edits[0][9], 0x80);
  EXPECT_EQ(edits[0][10], 0);
  EXPECT_EQ(edits[0][11], 128);
  EXPECT_EQ(edits[1], (Packet{52, 1, 0, 0}));
  EXPECT_EQ(LayoutObjects(), 1);
  queued.clear();
  Press('S');
  EXPECT_EQ(LastMessage(), "A start position has already been created");
  EXPECT_TRUE(EditsQueued().empty());
  EXPECT_EQ(LayoutObjects(), 1);
}

// The free camera goes where the arrow keys send it: a tenth of a second
// of Up at the low move speed (40 m/s) is 4 m along the view, reached on
// the camera's smooth channels as the race steps on.
TEST_F(RaceViewEditTest, TheArrowKeysMoveTheFreeCamera) {
  ASSERT_EQ(ScreenOptions & VIEW_FOLLOW, 0);
  Settle();
  const FixedVector before = CurrentCamera->position;
  FrameRealMs = 100;
  ArrowHeld[0] = 1;
  ClearControls();
  Screen::Frame(owner.child);
  ArrowHeld[0] = 0;
  Settle();
  const float dx = (CurrentCamera->position.x - before.x) / 65536.0f;
  const float dy = (CurrentCamera->position.y - before.y) / 65536.0f;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 4.0f, 0.1f);
}

TEST_F(RaceViewEditTest, AMoveNeedsGroundUnderThePointer) {
  Press('F');  // a finish line, selected
  ASSERT_EQ(LayoutObjects(), 1);
  // With ground under the pointer the move is a remove and an add.
  queued.clear();
  ControlMouseY = 420;
  Press('M');
  std::vector<Packet> edits = EditsQueued();
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0][1], 1) << "remove";
  EXPECT_EQ(edits[1][1], 0) << "add";
  EXPECT_EQ(edits[0][9], edits[1][9]) << "the same marker kind and width";
  EXPECT_NE(Packet(edits[0].begin() + 4, edits[0].begin() + 8), Packet(edits[1].begin() + 4, edits[1].begin() + 8));
  EXPECT_EQ(LayoutObjects(), 1);
  // Above the horizon nothing is removed, moved or placed; a marker key
  // still sets the race length of the course to one lap.
  queued.clear();
  PointAtSky();
  Press('M');
  Press('1');
  EXPECT_EQ(EditsQueued(), (std::vector<Packet>{{52, 1, 0, 0}}));
  EXPECT_EQ(LayoutObjects(), 1);
}

// The texts of the controls of one frame of the view.
std::vector<std::string> PanelTexts(Screen* view) {
  ClearControls();
  Screen::Frame(view);
  std::vector<std::string> texts;
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (c.style == ControlStyle::Label || c.style == ControlStyle::Button) texts.emplace_back(c.text.Text());
  }
  return texts;
}

bool Has(const std::vector<std::string>& texts, const char* text) {
  for (const std::string& t : texts) {
    if (t == text) return true;
  }
  return false;
}

TEST_F(RaceViewEditTest, ThePanelOffersEditingBeforeObjectsArePlaced) {
  ScreenOptions &= ~0x20;
  std::vector<std::string> texts = PanelTexts(owner.child);
  EXPECT_TRUE(Has(texts, "Place objects :"));
  EXPECT_TRUE(Has(texts, "Load layout"));
  EXPECT_TRUE(Has(texts, "keys"));
  EXPECT_FALSE(Has(texts, "edit keys"));
  EXPECT_FALSE(Has(texts, "Clear all"));
  ScreenOptions |= 0x20;
  texts = PanelTexts(owner.child);
  EXPECT_TRUE(Has(texts, "edit keys"));
  EXPECT_TRUE(Has(texts, "Clear all"));
  EXPECT_TRUE(Has(texts, "chalk"));
}

// Runs the button of one frame of the view that shows `text`; false when
// there is none.
bool PressButton(Screen* view, const char* text) {
  ClearControls();
  Screen::Frame(view);
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl c = Controls.controls[i];
    if (c.style == ControlStyle::Button && c.callback && c.text.Text() && strcmp(c.text.Text(), text) == 0) {
      c.callback(c.owner, ControlWord(0), c.value);
      return true;
    }
  }
  return false;
}

// The sample track's models: the cone and the tyre stack are shapes, the
// hut a modelled object; the start gantry and the wind turbine are the
// track's own, which the editor may not place.
TEST_F(RaceViewEditTest, EachKindOffersTheModelsTheEditorMayPlace) {
  ASSERT_TRUE(PressButton(owner.child, "cones"));
  std::vector<std::string> texts = PanelTexts(owner.child);
  EXPECT_TRUE(Has(texts, "cone"));
  ASSERT_TRUE(PressButton(owner.child, "tyres"));
  texts = PanelTexts(owner.child);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "tyres"), 2) << "the kind and the model";
  ASSERT_TRUE(PressButton(owner.child, "objects"));
  texts = PanelTexts(owner.child);
  EXPECT_TRUE(Has(texts, "hut"));
  EXPECT_FALSE(Has(texts, "gantry"));
  EXPECT_FALSE(Has(texts, "turbine"));
  // A cone chosen, O places one.
  ASSERT_TRUE(PressButton(owner.child, "cones"));
  ASSERT_TRUE(PressButton(owner.child, "cone"));
  Press('O');
  const std::vector<Packet> edits = EditsQueued();
  ASSERT_EQ(edits.size(), 1u) << LastMessage();
  EXPECT_EQ(edits[0][0], 45);
  EXPECT_EQ(edits[0][1], 0) << "add";
  EXPECT_EQ(LayoutObjects(), 1);
}

// An object lands on the ground under the pointer: drawn with the view's
// own camera it shows where the pointer was.
TEST_F(RaceViewEditTest, AnObjectLandsUnderThePointer) {
  ASSERT_TRUE(PressButton(owner.child, "cones"));
  ASSERT_TRUE(PressButton(owner.child, "cone"));
  Settle();
  ControlMouseX = 400;
  ControlMouseY = 400;
  Press('O');
  ASSERT_EQ(LayoutObjects(), 1) << LastMessage();
  const WorldObject& cone = *CurrentWorld->objects[CurrentWorld->objectCount - 1];
  // The ground the pointer met: the camera's height below the camera.
  const int32_t ground = CurrentCamera->position.z - static_cast<int32_t>(std::lround(CameraHeight * 65536.0f));
  float sx = 0, sy = 0;
  ASSERT_TRUE(ProjectToScreen({cone.x, cone.y, ground}, &sx, &sy));
  // Screen units -1 .. 1 over 640 x 480 pixels; the record keeps whole
  // sixteenths of a metre, some 5 pixels at the cone's 7 m.
  EXPECT_NEAR((sx + 1) * 320, 400, 6);
  EXPECT_NEAR((sy + 1) * 240, 400, 6);
}

TEST_F(RaceViewEditTest, AnObjectNeedsAModelChosen) {
  Press('O');
  EXPECT_EQ(LastMessage(), "No object type is selected");
  EXPECT_TRUE(EditsQueued().empty());
  Press(VK_DELETE);
  EXPECT_EQ(LastMessage(), "No object is selected to delete");
  EXPECT_TRUE(EditsQueued().empty());
}

// The layout holds at most 512 objects: with 511 placed the start
// position is the 512th, and the finish line after it is refused.
TEST_F(RaceViewEditTest, TheLayoutStopsAt512Objects) {
  TrackWorld& w = *CurrentWorld;
  for (int i = 0; i < 511; ++i) {
    auto* object = new LayoutObject((i % 32) << 16, (i / 32) << 16);
    object->Build();
    w.objects[w.objectCount++] = object;
    ++w.layoutObjectCount;
  }
  Press('S');
  std::vector<Packet> edits = EditsQueued();
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0][0], 45);
  EXPECT_EQ(edits[0][1], 0) << "add";
  EXPECT_EQ(LayoutObjects(), 512);
  queued.clear();
  Press('F');
  EXPECT_EQ(LastMessage(), "Can't add more objects");
  EXPECT_TRUE(EditsQueued().empty());
  EXPECT_EQ(LayoutObjects(), 512);
}

}  // namespace
}  // namespace qov::testing
