/*
 * Sets up the global state a front end screen runs on, drives it frame by frame and clears it away
 * again. The suite's folder is made first, because the sample data and the intro replay are
 * written to the current directory and later tests read them by relative path. Frame empties the
 * global control list and lets the screens fill it again. FindControl, Shows, Press and PressAt
 * read that list, so a test has to run a frame before it looks for or presses anything.
 */
#include "tests/screens/front_end_fixture.h"
#include "tests/support/net_watch.h"

#include <cstring>
#include <filesystem>

#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "controls/control_functions.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/program/main_window.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "screens/entry_screen.h"
#include "screens/race_setup.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tools/content/content.h"
#include "tools/intro/intro_replay.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {

// Static because the packet watcher is a plain function with no test object to reach; SetUp
// empties it for each test.
std::vector<FrontEndTest::Packet> FrontEndTest::packets;
std::unique_ptr<TempDir> FrontEndTest::folder;

namespace {

// Copies the bytes, so a recorded packet does not depend on the sender's buffer afterwards.
void WatchPackets(bool toHost, const uint8_t* data, size_t length) {
  FrontEndTest::packets.push_back({toHost, std::vector<uint8_t>(data, data + length)});
}

}  // namespace

void FrontEndTest::SetUpTestSuite() {
  folder = std::make_unique<TempDir>();
  std::string error;
  // A failed ASSERT returns from this function, so the replay is not attempted without its sample
  // data.
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  // The intro is a single-player race, whatever game an earlier test of
  // the process left on.
  SetMultiplayerOn(0);
  ASSERT_TRUE(intro::WriteIntroReplay(".", error)) << error;
}

void FrontEndTest::TearDownTestSuite() { folder.reset(); }

void FrontEndTest::SetUp() {
  BuildSineTables();
  Crc32MakeTable();
  BuildTyreSlipCurves();
  InitTextColours();
  ResetMessageLines();
  ResetPopups();
  ResetControlState();
  // The assignments that follow have the last word over anything read here.
  LoadConfig();
  SetDefaultControlBindings();
  ResetInputState();
  LoadAiNames("data\\misc\\drv.nam");
  FirstTime = 0;
  RunMode = RUN_GAME;
  StartKind = START_NORMAL;
  NoRender = 0;
  // Starts well above zero; with the default step, the first Frame moves it to 50020.
  GameClockMs = 50000;
  FrameGameMs = FrameRealMs = 0;
  TimeSpeed = 1.0f;
  // Fixed seeds make each test draw the same random sequence, whatever ran before it.
  SharedRandom = WorldRandom = 1;
  RaceKind = RACE_KIND_NONE;
  SessionState = SESSION_NONE;
  // A first run's race settings, whatever replay an earlier test played.
  SetupQualifyingMinutes = SetupRaceLength = 0;
  SetupWind = 1;
  TrackSelection = TrackSelectionRecord{};
  // A test that ends inside the menu leaves it behind; this test opens its
  // own.
  EntryMenu = nullptr;
  packets.clear();
  testing::WatchGamePackets(WatchPackets);
  // Each test starts without a race setup file or replays of earlier
  // tests, which the entry screen would choose.
  RemoveFile("data\\misc\\cfg.voz");
  std::error_code error;
  // Given an error code, a missing folder yields an empty range instead of an exception. Files
  // with other extensions stay.
  for (const auto& entry : std::filesystem::directory_iterator("data/spr", error)) {
    if (entry.path().extension() == ".spr") std::filesystem::remove(entry.path(), error);
  }
}

void FrontEndTest::TearDown() {
  // The session gets one last frame with running cleared, while its race and world still exist.
  if (GameSession* s = CurrentSession) {
    s->running = 0;
    GameSession::Frame(s);
  }
  // Deleting null is harmless, so tests that loaded no track pass through here too. The pointers
  // are nulled so that the next test does not meet freed objects.
  delete CurrentRace;
  CurrentRace = nullptr;
  delete CurrentWorld;
  CurrentWorld = nullptr;
  testing::WatchGamePackets(nullptr);
  ResetPopups();
  ResetControlState();
  ResetInputState();
  ReleaseAllMaterials(false);
  ForgetStandardTextures();
  ReleaseAllTextures(false);
  SetFocusScreen(nullptr);
  RunMode = RUN_GAME;
}

// Game and real time advance by the same amount, whatever TimeSpeed says. A pointer from
// FindControl refers to the list cleared here, so use it before the next call.
Screen* FrontEndTest::Frame(Screen* top, int ms) {
  GameClockMs += static_cast<uint32_t>(ms);
  FrameGameMs = FrameRealMs = ms;
  // Every frame is drawn, as the main loop's are with a display: a track
  // change marks only the frame of its display reset undrawn.
  NoRender = 0;
  ClearControls();
  return Screen::Frame(top);
}

void FrontEndTest::CloseAll(Screen* top) {
  // Menu, credits and exit screen take three rounds. The bound of eight turns a chain that never
  // ends into a failed expectation instead of a hang.
  for (int n = 0; top && n < 8; ++n) {
    top->alive = 0;
    top = Frame(top);
  }
  EXPECT_EQ(top, nullptr);
}

namespace {

// The styles whose text field holds a text (bars and sliders keep numbers
// there, cycle rows a list).
bool HoldsText(const InterfaceControl& c) {
  using S = ControlStyle;
  switch (c.style) {
    case S::PressButton:
    case S::CheckBox:
    case S::CornerButton:
    case S::Button:
    case S::Heading:
    case S::Label:
    case S::CursorLabel:
    case S::RightLabel:
    case S::PanelText:
    case S::VerticalText:
    case S::FloatText:
    case S::MilliText:
    case S::AngleText: return c.text.Text() != nullptr;
    // A new style that holds text must be listed above, or the searches below will not see it.
    default: return false;
  }
}

}  // namespace

const InterfaceControl* FrontEndTest::FindControl(const char* text) {
  for (int i = Controls.count - 1; i >= 0; --i) {
    const InterfaceControl& c = Controls.controls[i];
    // A label with the same text but no callback is passed over here, though Shows would find it.
    if (c.callback && HoldsText(c) && strcmp(c.text.Text(), text) == 0) return &c;
  }
  return nullptr;
}

bool FrontEndTest::Shows(const char* text) {
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (HoldsText(c) && strcmp(c.text.Text(), text) == 0) return true;
  }
  return false;
}

bool FrontEndTest::Press(const char* text, int press) {
  const InterfaceControl* c = FindControl(text);
  if (!c) return false;
  c->callback(c->owner, ControlWord(press), c->value);
  return true;
}

bool FrontEndTest::PressAt(float x, float y, int press) {
  for (int i = Controls.count - 1; i >= 0; --i) {
    const InterfaceControl& c = Controls.controls[i];
    // The right and bottom edges are excluded, so a point on the border of two adjoining controls
    // belongs to one of them.
    if (c.callback && c.owner && x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2) {
      c.callback(c.owner, ControlWord(press), c.value);
      return true;
    }
  }
  return false;
}

Screen* FrontEndTest::OpenMenuThroughTheIntro() {
  Screen* top = CreateEntryScreen(nullptr);
  int escape = 27;
  Screen::Event(top, SCREEN_EVENT_KEY, &escape);
  // At 20 ms a frame this allows 40 seconds of game time for the track to load.
  for (int n = 0; n < 2000 && top && !EntryMenu; ++n) top = Frame(top);
  EXPECT_NE(EntryMenu, nullptr);
  return top;
}

void FrontEndTest::TypeIntoEntryBox(const char* text) {
  // ASSERT leaves only this helper; the calling test carries on after the failure.
  ASSERT_TRUE(TextEntryBoxPopup.screen.alive) << "no text entry box";
  TextEntryField& f = TextEntryBoxPopup.field;
  // The box's own length limit and mode are passed back in, so the typed text is held to the same
  // rules.
  f.Init(f.maxLength, text, 0, f.mode);
  int enter = 13;
  Screen::Event(&TextEntryBoxPopup.screen, SCREEN_EVENT_KEY, &enter);
}

std::string FrontEndTest::LastMessage() {
  // Without this check an empty list would be read at index -1.
  if (MessageLines.count == 0) return "";
  return MessageLines.lines[MessageLines.count - 1].text;
}

std::vector<std::vector<uint8_t>> FrontEndTest::PacketsOfType(uint8_t type) {
  std::vector<std::vector<uint8_t>> found;
  for (const Packet& p : packets) {
    if (!p.bytes.empty() && p.bytes[0] == type) found.push_back(p.bytes);
  }
  return found;
}

}  // namespace qov::testing
