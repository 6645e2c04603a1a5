// The in-race displays of a sample car drawn by the OpenGL device (SDL's
// offscreen driver on Mesa's software renderer) over a cleared screen: the
// overlay with its dials, the force diagram, the wheel and adjustment
// panels, the race menu and the race view's panel. Each test checks that
// its display drew where it stands; with QOV_PICTURE_DIR set each picture
// is written there as a PNG to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/events.h"
#include "graphics/arm_drawing.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "screens/race_options_panel.h"
#include "screens/race_view.h"
#include "screens/race_view_internal.h"
#include "graphics/colours.h"
#include "graphics/batches.h"
#include "graphics/render_textures.h"
#include "car/car.h"
#include "graphics/custom_view.h"
#include "session/race_overlay.h"
#include "session/race_scene.h"
#include "tests/session/session_fixture.h"
#include "tests/support/interface_picture.h"
#include "tests/support/model_fixture.h"
#include "tests/support/picture_match.h"
#include "tests/support/png.h"
#include "ui/controls.h"
#include "ui/font_draw.h"
#include "ui/interface_draw.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world_model.h"

namespace qov::testing {

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
constexpr uint32_t CLEAR = 0xFF204060;

class RaceOverlayPictureTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    StartInterfacePictures(WIDTH, HEIGHT);
    if (IsSkipped() || HasFatalFailure()) return;
    started = true;
    // The rims of the measuring pole, made at start-up.
    BuildArrowTables();
    AddPlayer("VZA", PLAYER_LOCAL);
    ASSERT_TRUE(Create());
    ViewMode = 0;
    PushBackgroundMode(2);
  }
  void TearDown() override {
    if (started) StopInterfacePictures();
    SessionTest::TearDown();
  }

  // A picture of what `draw` draws over a cleared screen.
  static ColourImage Picture(const char* name, const std::function<void()>& draw) {
    GfxBeginScene();
    GfxClear(CLEAR, 1, 1);
    draw();
    GfxEndScene();
    GfxPresent();
    ColourImage image = ReadBackBufferImage(*GfxDevice);
    if (const char* dir = getenv("QOV_PICTURE_DIR")) {
      EXPECT_TRUE(WritePng(std::string(dir) + "/" + name + ".png", image));
    }
    return image;
  }

  // One frame: the overlay, then the owner's child screens and the
  // interface over it.
  ColourImage Frame(const char* name) {
    return Picture(name, [this] {
      ClearControls();
      DrawRaceOverlay(session);
      if (owner.child) Screen::Frame(owner.child);
      DrawInterface();
    });
  }

  // The share of the pixels of a box (screen units) that are not the clear
  // colour.
  static double Drawn(const ColourImage& image, float x1, float y1, float x2, float y2) {
    const int px1 = int((x1 + 1) * WIDTH / 2), px2 = int((x2 + 1) * WIDTH / 2);
    const int py1 = int((y1 + 1) * HEIGHT / 2), py2 = int((y2 + 1) * HEIGHT / 2);
    int drawn = 0, all = 0;
    for (int y = py1; y < py2; ++y) {
      for (int x = px1; x < px2; ++x) {
        const uint8_t* p = &image.pixels[3 * (size_t(y) * WIDTH + size_t(x))];
        ++all;
        if (p[0] != 0x20 || p[1] != 0x40 || p[2] != 0x60) ++drawn;
      }
    }
    return all ? double(drawn) / all : 0;
  }

  bool started = false;
};

// The dials on the screen by view: the chase view always, the external
// views with their clocks setting on, the in-car view with its internal
// clocks at "virtual" (2), the custom view with its own clocks at 2.
TEST(RaceOrderTest, TheOrderEndsAboveTheDialsAndTheDisplayPagesButtons) {
  const int view = ViewMode, digital = DigitalSpeedo;
  struct Row {
    int view, digital, tab;
    bool letterbox;
    float bottom;
  } rows[] = {
      {3, 0, 0, false, 0.95f},            // in the car, dials in its dashboard
      {0, 0, 0, false, 0.5f},             // the chase view's dials on screen
      {0, 1, 0, false, 0.75f},            // the digital speedo
      {0, 1, 0, true, 0.5f},              // letterbox: 0.25 higher
      {3, 0, TAB_DISPLAY, false, 0.79f},  // the Display page's buttons
      {0, 0, TAB_DISPLAY, false, 0.5f},
  };
  for (const Row& r : rows) {
    ViewMode = r.view;
    DigitalSpeedo = r.digital;
    OptionsOpenTab = r.tab;
    EXPECT_FLOAT_EQ(RaceOrderBottom(r.letterbox), r.bottom) << r.view << " " << r.digital << " " << r.tab;
  }
  ViewMode = view;
  DigitalSpeedo = digital;
  OptionsOpenTab = 0;
}

TEST(DialsOnScreenTest, EachViewHasItsOwnClocksSetting) {
  struct Case {
    int view, external, internal, custom;
    bool shown;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},  {1, 0, 2, 2, false}, {1, 1, 0, 0, true},  {2, 1, 0, 0, true},
      {3, 1, 1, 2, false}, {3, 0, 2, 0, true},  {4, 1, 2, 1, false}, {4, 0, 0, 2, true},
  };
  const int view = ViewMode, external = ClocksExternal, internal = ClocksInternal, custom = CustomView.clocksMode;
  for (const Case& c : cases) {
    ViewMode = c.view;
    ClocksExternal = c.external;
    ClocksInternal = c.internal;
    CustomView.clocksMode = c.custom;
    EXPECT_EQ(DialsOnScreen(), c.shown) << "view " << c.view << " external " << c.external << " internal "
                                        << c.internal << " custom " << c.custom;
  }
  ViewMode = view;
  ClocksExternal = external;
  ClocksInternal = internal;
  CustomView.clocksMode = custom;
}

TEST_F(RaceOverlayPictureTest, TheOverlayWithItsDashboard) {
  DigitalSpeedo = 0;
  VirtualPedals = 1;
  SmallMap = 1;
  const ColourImage image = Frame("race_overlay");
  // The title line at the upper centre and the dials at the bottom.
  EXPECT_GT(Drawn(image, -0.4f, -0.95f, 0.4f, -0.7f), 0.005);
  EXPECT_GT(Drawn(image, -1.0f, 0.5f, 1.0f, 1.0f), 0.01);
}

// The lap counter and the place stand left of the timing column: where the
// column is narrow at their usual place, and further left when a long
// line (the clean lap checker with a best lap) widens it.
TEST_F(RaceOverlayPictureTest, TheLapCounterStandsLeftOfTheTimingColumn) {
  CurrentRace->znopOn = 0;
  TimingLine plain[8];
  EXPECT_FLOAT_EQ(LapCounterRight(plain, TimingLines(*session, plain, 8)), 0.62f);
  CurrentRace->znopOn = 1;
  CurrentRace->znopLapState = CurrentRace->znopNextState = 1;
  CurrentRace->bestValidSplitCount = 1;
  CurrentRace->bestValidTimes[0] = 18003;
  CurrentRace->bestValidLap = 3;
  TimingLine lines[8];
  const int n = TimingLines(*session, lines, 8);
  ASSERT_GE(n, 1);
  ASSERT_NE(std::string(lines[0].text).find("lap 3]"), std::string::npos) << lines[0].text;
  const float columnLeft = 0.97f - TextWidth(lines[0].text, 0.022f, InterfaceCodePage());
  ASSERT_LT(columnLeft, 0.62f);  // wide enough to reach the usual place
  EXPECT_LE(LapCounterRight(lines, n), columnLeft - 0.01f);
}

// An options page opened over the race: the title line shows only without
// one, the timing column also with the Display page, the steering gauge
// with the Controls page even where the view shows no dials.
TEST_F(RaceOverlayPictureTest, AnOptionsPageKeepsOnlyWhatItShows) {
  ViewMode = 3;  // in the car, dials in the dashboard: no gauge of their own
  ClocksInternal = 1;
  VirtualPedals = 0;
  struct Row {
    int tab;
    bool title, timing, gauge;
  } rows[] = {
      {0, true, true, false},
      {TAB_AUDIO, false, false, false},
      {TAB_DISPLAY, false, true, false},
      {TAB_CONTROLS, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tab);
    OptionsOpenTab = r.tab;
    const ColourImage image = Frame(("race_overlay_tab" + std::to_string(r.tab)).c_str());
    EXPECT_EQ(Drawn(image, -0.4f, -0.8f, 0.4f, -0.7f) > 0.005, r.title);
    // The lap counter "1/5" left of the column (its lines empty before the
    // start).
    EXPECT_EQ(Drawn(image, 0.45f, -0.95f, 0.65f, -0.88f) > 0.01, r.timing);
    // The gauge's arc 0.22 above the middle.
    EXPECT_EQ(Drawn(image, -0.3f, -0.23f, 0.3f, -0.2f) > 0.02, r.gauge);
  }
  OptionsOpenTab = 0;
}

TEST_F(RaceOverlayPictureTest, TheForceDiagram) {
  session->forceDiagram = 1;
  const ColourImage image = Frame("force_diagram");
  EXPECT_GT(Drawn(image, 0.05f, -0.95f, 0.95f, -0.27f), 0.02);
  EXPECT_GT(Drawn(image, 0.05f, 0.27f, 0.95f, 0.95f), 0.02);
}

TEST_F(RaceOverlayPictureTest, WheelAndAdjustmentPanels) {
  const struct {
    int panel;
    const char* name;
  } panels[] = {{1, "wheel_panels"}, {3, "live_settings"}, {4, "pit_instructions"}};
  for (const auto& p : panels) {
    InfoPanel = p.panel;
    const ColourImage image = Frame(p.name);
    EXPECT_GT(Drawn(image, 0.3f, 0.3f, 0.95f, 0.95f), 0.05) << p.name;
    if (p.panel != 1) continue;
    // The tyres' air (cold: blue) fills the left wheels' cross-sections as
    // it fills the right ones', the left drawn mirrored.
    int blue[2] = {0, 0};
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        const uint8_t* c = &image.pixels[3 * (size_t(y) * WIDTH + size_t(x))];
        if (c[2] > 200 && c[0] < 60 && c[1] < 120) ++blue[x < WIDTH / 2 ? 0 : 1];
      }
    }
    EXPECT_GT(blue[1], 200);
    EXPECT_NEAR(blue[0], blue[1], blue[1] / 5) << "left " << blue[0] << ", right " << blue[1];
  }
  InfoPanel = 0;
}

TEST_F(RaceOverlayPictureTest, TheRaceMenu) {
  // Esc in a race opens it as the session screen's child.
  Key(VK_ESCAPE);
  ASSERT_NE(owner.child, nullptr);
  const ColourImage image = Frame("race_menu");
  // The column of buttons at the left.
  EXPECT_GT(Drawn(image, -0.9f, -0.7f, -0.2f, 0.3f), 0.1);
  Screen::Close(owner.child);
  Screen::RunChild(&owner);
}

TEST_F(RaceOverlayPictureTest, TheRaceViewPanel) {
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, 3 << 16}, {0, 65536, 0}, 65536, 0, {0, 0, 65536});
  ASSERT_NE(Screen::SetChild(&owner, OpenRaceView(&owner, {0, 0, 3 << 16}, 0)), nullptr);
  const ColourImage image = Frame("race_view");
  // The key list at the left and the option rows at the lower right.
  EXPECT_GT(Drawn(image, -1.0f, -1.0f, -0.7f, 0.0f), 0.01);
  EXPECT_GT(Drawn(image, 0.05f, 0.4f, 1.0f, 1.0f), 0.05);
  LeaveRaceView();
  Screen::RunChild(&owner);
  EXPECT_EQ(GetRaceView(), nullptr);
  CurrentCamera = nullptr;
}

// The race view while placing objects: a start position placed in front of
// its camera is drawn in the world through the view's draw hook, a
// measuring pole beside it, over the scene and the panel.
TEST_F(RaceOverlayPictureTest, TheRaceViewDrawsTheLayoutInTheWorld) {
  const int keptOptions = ScreenOptions;
  ScreenOptions = (ScreenOptions | 0x20) & ~(0x8 | 0x400);
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, 3 << 16}, {0, 65536, 0}, 65536, 0, {0, 0, 65536});
  ASSERT_NE(Screen::SetChild(&owner, OpenRaceView(&owner, {0, 0, 3 << 16}, 0)), nullptr);
  // The view puts its camera on the track; the start position goes 8 m
  // ahead of it on the ground, 3 m to the right of the car ahead; the
  // measuring pole 5 m ahead, 2 m to the right.
  PlaceCamera(session);
  const FixedCamera& placed = *CurrentCamera;
  FixedVector ahead{Low32(-int64_t{placed.backVector.x}), Low32(-int64_t{placed.backVector.y}), 0};
  ASSERT_NE(FixedVector::Normalise(ahead), 0);
  FixedVector ground{Low32(int64_t{placed.position.x} + 8 * int64_t{ahead.x} + 3 * int64_t{ahead.y}),
                     Low32(int64_t{placed.position.y} + 8 * int64_t{ahead.y} - 3 * int64_t{ahead.x}), placed.position.z};
  LayoutRecord record;
  ASSERT_TRUE(MakeLayoutRecord(ground, 0.0f, 1, 12.0f, 0, &record));
  ASSERT_EQ(AddLayoutObject(record, false, false, nullptr), 1);
  float height = 0, heading = 0, pitch = 0, roll = 0;
  ASSERT_EQ(PlaceLayoutObject(record, ground, height, heading, pitch, roll), 1);
  TheRaceView->measuring = 1;
  TheRaceView->measure[0] = {Low32(int64_t{placed.position.x} + 5 * int64_t{ahead.x} + 2 * int64_t{ahead.y}),
                             Low32(int64_t{placed.position.y} + 5 * int64_t{ahead.y} - 2 * int64_t{ahead.x}), ground.z};
  const ColourImage image = Picture("race_view_layout", [&] {
    PlaceCamera(session);
    DrawRaceScene(session, 0);
    ClearControls();
    DrawRaceOverlay(session);
    if (FrameDrawHook) FrameDrawHook(FrameDrawArgument);
    Screen::Frame(owner.child);
    DrawInterface();
  });
  const Colour green = NamedColours[COLOUR_MUTED_GREEN];
  int marker = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    if (std::abs(image.pixels[i] - green.red) < 12 && std::abs(image.pixels[i + 1] - green.green) < 12 &&
        std::abs(image.pixels[i + 2] - green.blue) < 12) {
      ++marker;
    }
  }
  EXPECT_GT(marker, 50) << "the start position's arrow";
  LayoutEditState = 0;
  LeaveRaceView();
  Screen::RunChild(&owner);
  ScreenOptions = keptOptions;
  CurrentCamera = nullptr;
}

// The preview of a layout model stands where the object will: a 1 m
// square model 0.5 m up, turned an eighth of a turn, seen from 10 m above.
TEST_F(RaceOverlayPictureTest, TheModelPreviewStandsWhereTheObjectWillBePlaced) {
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, 10 << 16}, {0, 0, 65536}, 65536, 0, {0, 0, 65536});
  camera.heading = 0;
  camera.BuildViewMatrix();
  TrackWorld& w = *CurrentWorld;
  WorldModel model;
  model.kind = WORLD_MODEL_OBJECT;
  model.node = new ModelNode(BareNode("square"));
  const int32_t h = M / 2;
  const int a = AddPoint(*model.node, -h, -h, h), b = AddPoint(*model.node, h, -h, h);
  const int c = AddPoint(*model.node, h, h, h), d = AddPoint(*model.node, -h, h, h);
  // Both windings: seen from either side.
  AddTriangle(*model.node, uint16_t(a), uint16_t(b), uint16_t(c));
  AddTriangle(*model.node, uint16_t(a), uint16_t(c), uint16_t(d));
  AddTriangle(*model.node, uint16_t(a), uint16_t(c), uint16_t(b));
  AddTriangle(*model.node, uint16_t(a), uint16_t(d), uint16_t(c));
  w.models.push_back(std::move(model));
  const int index = static_cast<int>(w.models.size()) - 1;
  const int keptCount = w.modelCount;
  w.modelCount = index + 1;
  const ColourImage image = Picture("layout_preview", [&] {
    DrawLayoutModelPreview(index, {int32_t(1.5 * M), int32_t(-1.5 * M), 0}, 0.7853982f, 0.0f, 0.0f);
  });
  auto drawnAt = [&](double x, double y) {
    float sx = 0, sy = 0;
    EXPECT_EQ(ProjectToScreen({int32_t(x * M), int32_t(y * M), h}, &sx, &sy), 1);
    return Drawn(image, sx - 0.005f, sy - 0.005f, sx + 0.005f, sy + 0.005f);
  };
  EXPECT_GT(drawnAt(1.5, -1.5), 0.9) << "the middle";
  EXPECT_GT(drawnAt(1.5, -1.5 + 0.55), 0.9) << "a corner turned onto the y axis";
  EXPECT_LT(drawnAt(1.5 + 0.45, -1.5 + 0.45), 0.1) << "a corner of the square unturned";
  EXPECT_LT(drawnAt(-1.5, -1.5), 0.1);
  ReleaseRaceViewMarkers();
  w.models.pop_back();
  w.modelCount = keptCount;
  CurrentCamera = nullptr;
}

// A point-set shape (the sample track's cone) has no model tree: its
// preview is drawn too, seen from 10 m above at the place given.
TEST_F(RaceOverlayPictureTest, TheShapeModelsPreviewIsDrawnToo) {
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, 10 << 16}, {0, 0, 65536}, 65536, 0, {0, 0, 65536});
  camera.heading = 0;
  camera.BuildViewMatrix();
  const TrackWorld& w = *CurrentWorld;
  int cone = -1;
  for (int i = 0; i < w.modelCount && cone < 0; ++i) {
    if (w.models[static_cast<size_t>(i)].kind == WORLD_MODEL_SHAPE && w.models[static_cast<size_t>(i)].shape) cone = i;
  }
  ASSERT_GE(cone, 0) << "the sample track has a shape model";
  const ColourImage image = Picture("layout_shape_preview", [&] {
    DrawLayoutModelPreview(cone, {int32_t(1.5 * M), int32_t(-1.5 * M), 0}, 0.0f, 0.0f, 0.0f);
  });
  auto drawnAt = [&](double x, double y) {
    float sx = 0, sy = 0;
    EXPECT_EQ(ProjectToScreen({int32_t(x * M), int32_t(y * M), 0}, &sx, &sy), 1);
    return Drawn(image, sx - 0.01f, sy - 0.01f, sx + 0.01f, sy + 0.01f);
  };
  EXPECT_GT(drawnAt(1.5, -1.5), 0.5) << "the shape under its place";
  EXPECT_LT(drawnAt(-1.5, 1.5), 0.1) << "nothing elsewhere";
  ReleaseRaceViewMarkers();
  CurrentCamera = nullptr;
}

// The layout's markers and the measuring pole seen from 10 m straight
// above: the start arrow's head spans 1 m to each side at its place and
// ends 2 m ahead, its shaft 0.5 m to each side reaches 2 m back; a gate
// covers the metre ahead of its line over its whole width and its posts
// (1 m wide at the ends) the metre behind; the pole's black disc stands
// 2 m up.
TEST_F(RaceOverlayPictureTest, LayoutMarkersAndTheMeasuringPole) {
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, 10 << 16}, {0, 0, 65536}, 65536, 0, {0, 0, 65536});
  camera.heading = 0;
  camera.BuildViewMatrix();
  auto at = [](double x, double y) { return FixedVector{int32_t(x * 65536), int32_t(y * 65536), 0}; };
  const ColourImage image = Picture("layout_markers", [&] {
    // The start arrow at (-2, 0) heading along y; a gate of half width 3
    // at (2.5, -2) turned a quarter turn (its ahead is -x); the pole at
    // (0, 1.5).
    DrawLayoutMarker(at(-2, 0), 0.0f, 0.0f, 1);
    DrawLayoutMarker(at(2.5, -2), 1.5707963f, 3.0f, 2);
    DrawMeasurePole(at(0, 1.5));
  });
  auto pixel = [&](double x, double y, double z) {
    float sx = 0, sy = 0;
    EXPECT_EQ(ProjectToScreen({int32_t(x * 65536), int32_t(y * 65536), int32_t(z * 65536)}, &sx, &sy), 1);
    const int px = int((sx + 1) * WIDTH / 2), py = int((sy + 1) * HEIGHT / 2);
    const uint8_t* p = &image.pixels[3 * (size_t(py) * WIDTH + size_t(px))];
    return Colour{p[0], p[1], p[2], 0};
  };
  auto near = [](const Colour& a, const Colour& b) {
    return std::abs(a.red - b.red) < 12 && std::abs(a.green - b.green) < 12 && std::abs(a.blue - b.blue) < 12;
  };
  const Colour clear{0x20, 0x40, 0x60, 0}, green = NamedColours[COLOUR_MUTED_GREEN], red = NamedColours[COLOUR_MUTED_RED];
  const struct {
    const char* what;
    double x, y, z;
    Colour colour;
  } points[] = {
      {"arrow tip", -2, 1.8, 0, green},       {"beyond the tip", -2, 2.3, 0, clear},
      {"head's corner", -2.85, 0.05, 0, green}, {"beside the shaft", -2.8, -1, 0, clear},
      {"shaft", -2.3, -1.8, 0, green},        {"behind the shaft", -2, -2.3, 0, clear},
      {"ahead of the gate", 2.1, -2, 0, red},  {"gate's far end", 2.1, 0.8, 0, red},
      {"behind the line", 2.9, -2, 0, clear},  {"post behind", 2.9, 0.7, 0, red},
      {"beyond the gate", 2.1, 1.2, 0, clear}, {"pole's disc", 0, 1.5, 2, Colour{0, 0, 0, 0}},
  };
  for (const auto& p : points) {
    const Colour c = pixel(p.x, p.y, p.z);
    EXPECT_TRUE(near(c, p.colour)) << p.what << ": " << int(c.red) << " " << int(c.green) << " " << int(c.blue);
  }
  CurrentCamera = nullptr;
}

// Inside the car: with mirror mode 2 the race behind is drawn into the
// mirror texture and shown at the top of the screen between x -0.3 and
// 0.3 in a black frame; mirror mode 1 keeps it off the screen. A car whose
// model shows the black clock face gets its dials drawn into that texture.
TEST_F(RaceOverlayPictureTest, TheMirrorAndTheDashboardInsideTheCar) {
  ASSERT_NE(MirrorMaterial, nullptr);
  ASSERT_NE(ClockMaterials[CLOCK_BLACK], nullptr);
  const int keptView = ViewMode, keptMirror = MirrorMode, keptClocks = ClocksInternal;
  ViewMode = 3;
  ClocksInternal = 1;
  session->lookKey = 0;
  session->headPitch = 0;
  Car* car = session->viewedCar;
  ASSERT_NE(car, nullptr);
  ASSERT_FALSE(car->model.materials.empty());
  Material* keptHandle = car->model.materials[0].handle;
  car->model.materials[0].handle = ClockMaterials[CLOCK_BLACK];
  // The frame inside the car; a render texture shown over the whole
  // screen when asked.
  auto frame = [&](const char* name, Material* shown) {
    return Picture(name, [&] {
      DrawInCarTextures(session);
      ClearControls();
      DrawRaceOverlay(session);
      DrawInterface();
      if (!shown) return;
      SetScreenBatchMaterial(shown);
      const int a = BatchScreenVertexUnit(-1, -1, 0, 0, 0xFFFFFFFFu), b = BatchScreenVertexUnit(1, -1, 1, 0, 0xFFFFFFFFu);
      const int c = BatchScreenVertexUnit(1, 1, 1, 1, 0xFFFFFFFFu), d = BatchScreenVertexUnit(-1, 1, 0, 1, 0xFFFFFFFFu);
      BatchTriangle(a, b, c);
      BatchTriangle(a, c, d);
      FlushScreenBatch();
    });
  };
  MirrorMode = 2;
  ColourImage image = frame("in_car_mirror", nullptr);
  // The mirror's picture (x -0.3..0.3, y -0.9166..-0.75) and its frame.
  EXPECT_GT(Drawn(image, -0.28f, -0.9f, 0.28f, -0.77f), 0.95);
  EXPECT_GT(Drawn(image, -0.3015f, -0.85f, -0.3f, -0.8f), 0.95);
  EXPECT_LT(Drawn(image, -0.5f, -0.9f, -0.32f, -0.77f), 0.05) << "nothing left of the frame";
  frame("in_car_mirror_texture", MirrorMaterial);
  MirrorMode = 1;
  image = frame("in_car_mirror_off", nullptr);
  EXPECT_LT(Drawn(image, -0.28f, -0.9f, 0.28f, -0.77f), 0.05);
  // The dashboard: the speedometer at the left of the face, the rev counter
  // at the right, nothing in the face's top corners.
  image = frame("in_car_clocks", ClockMaterials[CLOCK_BLACK]);
  auto lit = [&](float x1, float y1, float x2, float y2) {
    const int px1 = int((x1 + 1) * WIDTH / 2), px2 = int((x2 + 1) * WIDTH / 2);
    const int py1 = int((y1 + 1) * HEIGHT / 2), py2 = int((y2 + 1) * HEIGHT / 2);
    int count = 0;
    for (int y = py1; y < py2; ++y) {
      for (int x = px1; x < px2; ++x) {
        const uint8_t* p = &image.pixels[3 * (size_t(y) * WIDTH + size_t(x))];
        if (p[0] + p[1] + p[2] > 120) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(lit(-0.95f, -0.65f, -0.05f, 0.25f), 200);
  EXPECT_GT(lit(0.05f, -0.65f, 0.95f, 0.25f), 200);
  EXPECT_EQ(lit(-1.0f, -1.0f, -0.7f, -0.7f), 0);
  car->model.materials[0].handle = keptHandle;
  ViewMode = keptView;
  MirrorMode = keptMirror;
  ClocksInternal = keptClocks;
}

// A host's race with two guests: the connections at the lower right, the
// host's "options" and for each guest "kick" and "ban", "SS" on every row
// and the take-over letters on the guests' rows: "S" lit, as the own car
// stands in its box with the pit stop done, "T" greyed, as the guests
// have no car. The race setup screen owns the buttons.
TEST_F(RaceOverlayPictureTest, TheConnectionsPanelWithItsButtons) {
  const char* names[3] = {"Ann", "Bob", "Cy"};
  UserTableCount = 3;
  for (int i = 0; i < 3; ++i) {
    snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "%s", names[i]);
    UserTable[i].ucid = static_cast<uint8_t>(i + 1);
  }
  NetworkGame = 1;
  MultiplayerGameOn = MultiplayerHost = 1;
  Car* car = CurrentRace->players[0].car.get();
  ASSERT_NE(car, nullptr);
  car->stopped = 1;
  car->pitLaneState = 4;
  const ColourImage image = Frame("race_connections");
  int owned = 0;
  for (int i = 0; i < Controls.count; ++i) owned += Controls.controls[i].owner == &owner ? 1 : 0;
  // Two names, options, two kicks, two bans, three SS, two T, two S.
  EXPECT_EQ(owned, 14);
  // The panel alone: the dials beside it show the time of day.
  const int left = int((-0.1f + 1) * WIDTH / 2), top = int((0.7f + 1) * HEIGHT / 2);
  const int right = int((0.65f + 1) * WIDTH / 2), bottom = int((0.95f + 1) * HEIGHT / 2);
  ColourImage panel;
  panel.width = right - left;
  panel.height = bottom - top;
  for (int y = top; y < bottom; ++y) {
    const auto row = image.pixels.begin() + 3 * (ptrdiff_t(y) * WIDTH + left);
    panel.pixels.insert(panel.pixels.end(), row, row + 3 * panel.width);
  }
  EXPECT_TRUE(MatchesPicture(panel, QOV_SOURCE_DIR "/tests/session/race_connections.png", 6, 64));
  MultiplayerGameOn = MultiplayerHost = 0;
  NetworkGame = 0;
  UserTableCount = 1;
}

}  // namespace
}  // namespace qov::testing
