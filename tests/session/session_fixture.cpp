/*
 * Builds the ground the session tests stand on: a loaded sample track, a fresh race and an owner
 * screen, with watchers that copy game packets and count refusal sounds. The suite writes the
 * sample data once; SetUp then puts the game's globals back to known values, since tests in one
 * process share them. Time moves through Frame, which advances the clock and runs the session, and
 * input comes through Key. TearDown goes from the session down: the session, its screen, the race,
 * the world, then the watchers.
 */
#include "tests/session/session_fixture.h"
#include "tests/support/net_watch.h"

#include <cstring>

#include "car/car.h"
#include "car/tyre_slip_curve.h"
#include "controls/control_functions.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/program/main_window.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "sound/effects.h"
#include "tools/content/content.h"
#include "tools/content/sample_cars.h"
#include "ui/message_lines.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::testing {

std::vector<std::vector<uint8_t>> SessionTest::queued;
std::vector<std::vector<uint8_t>> SessionTest::toHost;
int SessionTest::refusals = 0;
std::unique_ptr<TempDir> SessionTest::folder;

namespace {

void WatchPackets(bool toHost, const uint8_t* data, size_t length) {
  (toHost ? SessionTest::toHost : SessionTest::queued).emplace_back(data, data + length);
}

// The sound is still started after the count, so watching changes nothing for the session.
void WatchSounds(int sample, float left, float right) {
  if (sample == SAMPLE_INVALID_KEY) SessionTest::refusals++;
  StartEffectVoice(sample, left, right);
}

}  // namespace

void SessionTest::SetUpTestSuite() {
  // The folder is made before the data, which is written to the current directory.
  folder = std::make_unique<TempDir>();
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
}

void SessionTest::TearDownTestSuite() { folder.reset(); }

void SessionTest::SetUp() {
  BuildSineTables();
  Crc32MakeTable();
  BuildTyreSlipCurves();
  InitTextColours();
  ResetMessageLines();
  LoadConfig();
  SetDefaultControlBindings();
  ResetInputState();
  ControllerInputs = {};
  DriverPosView = 0;
  InstantLook = 0;
  RunMode = RUN_GAME;
  GameClockMs = 50000;
  FrameGameMs = FrameRealMs = 0;
  TimeSpeed = 1.0f;
  SharedRandom = WorldRandom = 1;
  NetworkGame = 0;
  SessionPaused = 0;
  LessonPhase = 0;
  RaceKind = RACE_KIND_RACE;
  SessionState = SESSION_NONE;
  // The race setup's settings as a program starts: no qualifying.
  SetupQualifyingMinutes = SetupRaceLength = 0;
  SetupWind = 1;
  // No layout loaded, and the track's own race length.
  LayoutSource = 0;
  SetWorldRaceLength(0);
  UserTableCount = 1;
  for (MultiplayerUser& u : UserTable) u = MultiplayerUser{};
  snprintf(UserTable[0].driverName, sizeof UserTable[0].driverName, "%s", "Local");
  ClearBackgroundStack();
  queued.clear();
  toHost.clear();
  refusals = 0;
  testing::WatchGamePackets(WatchPackets);
  UseEffectPlayer(WatchSounds);
  world = std::make_unique<TrackWorld>();
  ASSERT_TRUE(world->Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE;
  // LoadStep is called until it stops asking for more; the limit of 100000 calls turns a load that
  // never ends into a failed assertion.
  for (int n = 0; result == WORLD_LOAD_MORE && n < 100000; n++) result = world->LoadStep();
  ASSERT_EQ(result, WORLD_LOAD_DONE);
  CurrentRace = new Race();
  CurrentRace->laps = 5;
  CurrentRace->wind = 0;
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
}

void SessionTest::TearDown() {
  // Clearing `running` and running one more frame is how a session ends. It has to happen while
  // the race and the world it uses still exist.
  if (GameSession* s = CurrentSession) {
    s->running = 0;
    GameSession::Frame(s);
  }
  // A screen the session opened over its owner (the user's view) goes with
  // the test, before the track it looks at.
  if (owner.child) {
    Screen::Close(owner.child);
    Screen::RunChild(&owner);
  }
  session = nullptr;
  delete CurrentRace;
  CurrentRace = nullptr;
  // A test may have put another world in CurrentWorld, so it is cleared only when it would be left
  // pointing at the one freed next.
  if (CurrentWorld == world.get()) CurrentWorld = nullptr;
  world.reset();
  GameSession::WatchRaceSteps(nullptr);
  testing::WatchGamePackets(nullptr);
  UseEffectPlayer(StartEffectVoice);
  ResetInputState();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  RunMode = RUN_GAME;
  // The ended session hands the focus back to its owner, which goes with
  // the test.
  if (FocusScreen == &owner) SetFocusScreen(nullptr);
}

RacePlayer& SessionTest::AddPlayer(const char* car, int kind, int connection) {
  Race& race = *CurrentRace;
  PlayerInfo info;
  snprintf(info.name, sizeof info.name, "Player %d", race.playerCount + 1);
  info.kind = static_cast<uint8_t>(kind);
  info.connection = static_cast<uint8_t>(connection);
  info.flags = kind == PLAYER_LOCAL_AI || kind == PLAYER_REMOTE_AI ? PF_AI_CONTROLS : 0;
  info.playerId = static_cast<uint8_t>(race.playerCount + 1);
  info.fuelStart = info.fuelPit = 50;
  info.tyreLimit = 30;
  RacePlayer* p = race.AddPlayer(info, TRUSTED_SENDER);
  EXPECT_NE(p, nullptr);
  // A code not found in CarCodes leaves 0, so the player gets the first model's definition under
  // the name that was given.
  int index = 0;
  for (int k = 0; k < CAR_MODEL_COUNT; k++) {
    if (strcmp(CarCodes[k], car) == 0) index = k;
  }
  content::CarDefinitionData data = content::SampleCarDefinition(index);
  snprintf(p->carData.carName, sizeof p->carData.carName, "%s", car);
  p->carData.setup = data.setups[0].setup;
  p->carData.colours = data.colourSets[0];
  return *p;
}

GameSession* SessionTest::Create(int kind, int resume) {
  session = GameSession::Create(&owner, kind, resume);
  return session;
}

void SessionTest::Frame(int ms) {
  GameClockMs += static_cast<uint32_t>(ms);
  FrameGameMs = FrameRealMs = ms;
  if (CurrentSession) GameSession::Frame(CurrentSession);
  // The frame may have ended the session, so the fixture's pointer is dropped with it and Key then
  // does nothing.
  if (!CurrentSession) session = nullptr;
}

void SessionTest::Key(int code, bool shift) {
  // Shift is held for this one event and released afterwards, so it does not reach the next key or
  // frame.
  ShiftHeld = shift ? 1 : 0;
  if (session) GameSession::Key(session, SCREEN_EVENT_KEY, &code);
  ShiftHeld = 0;
}

void OwnRaceTest::SetUp() {
  SessionTest::SetUp();
  // With both globals null, TearDown has no race to delete unless the test made one of its own.
  delete CurrentRace;
  CurrentRace = nullptr;
  CurrentWorld = nullptr;
  world.reset();
}

std::string SessionTest::LastMessage() {
  if (MessageLines.count == 0) return "";
  return MessageLines.lines[MessageLines.count - 1].text;
}

namespace {

// The step watcher is a plain function without an object, so it finds the drivers through this
// pointer. There is one pointer, so one PathDriversAtTheWheel can be at work at a time.
std::vector<PathDriver>* drivingNow = nullptr;

void DriveWithPathDrivers(GameSession*, int) {
  if (!drivingNow || !CurrentRace) return;
  for (size_t i = 0; i < drivingNow->size(); i++) {
    // A player whose car is not built yet has none here and is passed over.
    Car* car = CurrentRace->players[i].car.get();
    if (car) (*drivingNow)[i].Drive(*car);
  }
}

}  // namespace

PathDriversAtTheWheel::PathDriversAtTheWheel(const TrackPath& path, int count, float grip, float spread) {
  for (int i = 0; i < count; i++) drivers.emplace_back(path, grip - spread * static_cast<float>(i));
  drivingNow = &drivers;
  GameSession::WatchRaceSteps(DriveWithPathDrivers);
}

PathDriversAtTheWheel::~PathDriversAtTheWheel() {
  GameSession::WatchRaceSteps(nullptr);
  drivingNow = nullptr;
}

}  // namespace qov::testing
