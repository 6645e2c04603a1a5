// Creating the session, starting and restarting its race, and placing the
// cars on the grid.
#include "session/game_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/maths.h"
#include "core/rounding.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "graphics/light_texture.h"
#include "graphics/tyre_marks.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "sound/car_sound.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world_scene.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

int CarBuildingFlag = 0;
float CarDetailFactor = 1.0f;

namespace {

constexpr float PI = 3.14159265f;
// Milliseconds of the race clock given to each car built at creation, so
// that the first frame does not run the steps its loading took.
constexpr uint32_t MS_PER_CAR_BUILT = 250;
// The first echo line's delay (frames) before it grows by 120^(1/8) a line.
constexpr double ECHO_BASE_FRAMES = 267.27274;
constexpr double ECHO_SPAN = 120.0;
// Race steps before the start cover goes: it hides the cars settling.
constexpr uint32_t CAR_REFRESH_MS = 12000, CAR_REFRESH_KEPT_MS = 4000;

void InitDials(GameSession& s) {
  // Needles sweep from -0.666 pi to -1.3 pi but for the clock and the two
  // small gauges.
  const float start = -2.0923008f, range = -4.0840704f;
  s.dials[0].Init(180, 5, start, range, nullptr);
  s.dials[1].Init(10, 1, start, range, s.gearText);
  s.dials[2].Init(15, 1, start, range, nullptr);
  s.dials[3].Init(12, 1, PI / 2, -2 * PI, nullptr);
  s.dials[4].Init(1, 1, 2.0923008f, -1.0461504f, "TEMP");
  s.dials[5].Init(1, 1, 2.0923008f, -1.0461504f, "FUEL");
  s.dials[6].Init(100, 5, start, range, nullptr);
  s.steerGauge[0] = s.steerGauge[1] = 0;
  s.steerGauge[2] = 0.7853982f;
}

// The race clock of a new race, or of one that already runs elsewhere;
// returns the step the race starts from.
int SetCreationClock(int resume, int carsBuilt) {
  Race& race = *CurrentRace;
  if (!resume) {
    // A new race starts now, not when the clock's base was last set: the
    // first frame would otherwise run every step since then.
    if (!NetworkGame) {
      RaceStartMs = GameClockMs;
      ResetFrameStream();
    }
    RaceStartMs += MS_PER_CAR_BUILT * static_cast<uint32_t>(carsBuilt);
    return 0;
  }
  if (MultiplayerReplayPlaying) {
    RaceStartMs = GameClockMs + MS_PER_CAR_BUILT * static_cast<uint32_t>(carsBuilt) - 10 * race.stepCounter;
    return static_cast<int>(race.stepCounter);
  }
  return StepDue - RaceStartFrame;
}

// A record of the initial game state that arrived: the condition packet
// begins with its type, a damage record with a non-zero byte, and a race
// state that never arrived is all zeros (one that did holds at least the
// take-over bytes of 255 or a best lap).
bool ConditionReceived(const RacePlayer& p) { return p.condition[0] != 0; }
bool RaceStateReceived(const RacePlayer& p) {
  for (uint8_t b : p.raceState) {
    if (b) return true;
  }
  return false;
}

// A race joined in progress takes the state its cars had.
void ResumeCars(GameSession&) {
  Race& race = *CurrentRace;
  if (CurrentWorld) CurrentWorld->EndStartLights();
  int checkpoints = CurrentWorld ? CurrentWorld->GetCheckpointCount() : 0;
  for (int i = 0; i < race.playerCount; i++) {
    RacePlayer& p = race.players[i];
    Car* car = p.car.get();
    if (!car) continue;
    // The flag counters start again: the flags shown before this program
    // joined are not its to count.
    car->blueFlags = car->yellowFlags = 0;
    car->stepCounter = static_cast<int32_t>(race.stepCounter);
    // Every split passed: the car's next crossing of the line is a lap.
    car->nextCheckPoint = checkpoints + 1;
    if (ConditionReceived(p)) car->ReadConditionPacket(p.condition);
    if (p.damage[0]) {
      for (int k = 0; k < MAX_DAMAGE_IMPACTS; k++) {
        const uint8_t* bytes = p.damage + 4 + 4 * k;
        if (!bytes[1]) continue;
        DamageImpact impact;
        impact.Read(bytes);
        car->AddDamageImpact(impact);
      }
      car->meshRebuild = 1;
    }
    if (RaceStateReceived(p)) car->ReadRaceState(p.raceState);
    // A car whose result is final had finished before this program joined.
    if (car->resultFinal) car->MarkFinished();
    // The published times and laps are the car's own from here on.
    car->totalTime = car->publishedTotalTime;
    car->lapsDone = car->lapsKnown;
  }
  race.orderCount = 0;
  if (NetworkGame && !MultiplayerReplayPlaying) {
    if (IsMultiplayerGuest()) {
      const uint8_t request[4] = {41, 0, 0, 0};
      SendToHost(request, sizeof request);
    }
    if (MprAutoSave && RunMode == RUN_GAME) StartMpRecording(1);
  }
}

// Every player's car of the race; a local player driving by mouse finds it
// centred. Returns how many cars were built.
int BuildRaceCars(GameSession* s) {
  Race* race = CurrentRace;
  if (!race) return 0;
  int built = 0;
  race->carsLoaded = 1;
  race->orderCount = 0;
  CarBuildingFlag = 1;
  for (int i = 0; i < race->playerCount; i++) {
    if (GameSession::AddCar(s, i)) built++;
    if (race->players[i].info.kind == PLAYER_LOCAL && ControlType == 0 && RunMode == RUN_GAME) CentreMouse();
  }
  CarBuildingFlag = 0;
  return built;
}

// The echo lines of the session's sound, from 11 ms to 0.73 s, each longer
// than the one before by the same factor.
void InitEchoLines(GameSession* s) {
  const double growth = Pow(ECHO_SPAN, 1.0 / 8.0);
  for (int k = 0; k < ECHO_LINES; k++) {
    EchoLine& e = s->echo[k];
    e.gainLeft = e.gainRight = 0.2f;
    e.length = Rounded(ECHO_BASE_FRAMES * Pow(growth, k + 1));
  }
}

}  // namespace

const char* SessionKindText() {
  if (!CurrentRace || CurrentRace->laps == 0) return TX_3a_smlpract;
  return RaceKind == RACE_KIND_QUALIFYING ? TX_3a_smlqulng : TX_3a_sml_race;
}

GameSession* GameSession::Create(Screen* owner, int kind, int resume) {
  GameSession* s = new GameSession();
  s->controls.Clear();
  s->pendingCommands.Clear();
  SetPhysicsWorld(&s->physics);
  s->resetRenderTargets = 1;
  s->owner = owner;
  // The garage picture behind the menus while the race runs.
  if (owner) {
    s->savedPicture = owner->name;
    owner->name = "garage";
  }
  int state = SessionState;
  SessionState = SESSION_NONE;
  SetBackgroundPicture("garage");
  SessionState = state;
  s->running = 1;
  s->customView = 0;
  CurrentSession = s;
  ReleaseLightTexture();
  InsertBackgroundMode(2);
  ViewMode = 2;
  if (RunMode != RUN_GAME) ShowNames = 1;
  // The intro plays under the menu's music; any other session silences it.
  if (kind == SESSION_KIND_INTRO) {
    s->introSession = 1;
  } else {
    CloseMusicFile();
    if (kind == SESSION_KIND_MENU_REPLAY) s->menuReplaySession = 1;
  }
  int built = BuildRaceCars(s);
  int startStep = CurrentRace ? SetCreationClock(resume, built) : 0;
  InitEchoLines(s);
  if (CurrentRace) StartRace(s, SessionState == SESSION_REPLAY, resume, startStep);
  if (resume && CurrentRace) ResumeCars(*s);
  // The dashboard, the radio, the light of the track's scheme and the head
  // tracker.
  InitDials(*s);
  SetRadioEnabled(1);
  if (CurrentWorld) CurrentWorld->ApplyLightScheme(0);
  CreateLightTexture();
  StartTrackIr();
  if (!NetworkGame && ShowNames == 1) ShowNames = 2;
  CarDetailFactor = CarVoiceGain = 1.0f;
  return s;
}

// A multiplayer host draws the race's wind and tells every computer, itself
// included, so that all blow the same; a single player's world draws its
// own.
static void SendRaceWind() {
  uint16_t seed = static_cast<uint16_t>(NextSharedRandom());
  float strength = 0, heading = 0;
  CurrentWorld->RandomWind(strength, heading);
  uint8_t packet[12] = {40, 0, static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8)};
  uint32_t bits[2];
  memcpy(&bits[0], &strength, 4);
  memcpy(&bits[1], &heading, 4);
  for (int i = 0; i < 2; i++) {
    for (int b = 0; b < 4; b++) packet[4 + 4 * i + b] = static_cast<uint8_t>(bits[i] >> (8 * b));
  }
  QueueGamePacket(packet, sizeof packet);
}

// The race's own state and the track's, back to a start.
static void ResetRaceAndWorld(GameSession* s, int replay, int keepResults, int startStep) {
  Race& race = *CurrentRace;
  // A host kicks idle players only in a race (not a practice) on a track
  // with a path, and only from start places it chose itself.
  AutoKickActive = IsMultiplayerHost() && AutoKick && !MultiplayerReplayPlaying && CurrentWorld &&
                   CurrentWorld->drivingPath && race.laps != 0 && !LayoutStartSet;
  JoinRequested = 0;
  ClearSmoke();
  ClearSkidMarks();
  // Under the start cover of a restart the line says what starts.
  if (TopBackgroundMode() == 1) ShowMessageF(TX_3a_thexisst, SessionKindText());
  s->outOfSync = 0;
  s->hornSent = s->hornChanged = s->flashSent = s->flashChanged = 0;
  race.Restart(keepResults != 0);
  CancelAllVotes();
  if (NetworkGame && !keepResults) RaceStartFrame = static_cast<int32_t>(NetworkFrame);
  s->controlTime = 0;
  s->controls.Clear();
  s->pendingCommands.Clear();
  // A race records the world it runs in; a replay puts the recorded seed
  // back so that the world's random events come again.
  race.stepCounter = static_cast<uint32_t>(startStep);
  if (!replay) {
    race.worldSeed = WorldRandom;
    if (CurrentWorld) {
      race.configuration = CurrentWorld->configIndex;
      race.reversed = CurrentWorld->reversed;
      race.lighting = CurrentWorld->lightSchemeIndex;
    }
    SessionState = SESSION_RACE;
  } else {
    WorldRandom = static_cast<uint16_t>(race.worldSeed);
    SessionState = SESSION_REPLAY;
  }
  ApplyLayoutMarkers(true);
  if (!CurrentWorld) return;
  CurrentWorld->ResetForRace();
  if (IsMultiplayerHost() && !MultiplayerReplayPlaying && race.wind) SendRaceWind();
}

// Every car to its place, and the viewed car by player kind (local before
// remote before AI).
static int PlaceCarsAndChooseView(GameSession* s, int keepResults) {
  Race& race = *CurrentRace;
  s->ownCar = s->viewedCar = nullptr;
  // The cars queue the skins this race needs as they take their places.
  ClearMissingSkins();
  int viewType = 2;
  int bestKind = 4;
  for (int i = 0; i < race.playerCount; i++) {
    RacePlayer& p = race.players[i];
    if (!keepResults) p.info.gridPlace = static_cast<uint8_t>(i);
    if (p.aiDriver) ResetAiDriver(*p.aiDriver, s->replayPlayback);
    if (Car* car = p.car.get()) {
      if (RaceKind == RACE_KIND_QUALIFYING) s->qualifyPlacing = 1;
      GameSession::PlaceCarOnGrid(s, i, 0);
      s->qualifyPlacing = 0;
      int kind = p.info.kind <= PLAYER_LOCAL_AI ? p.info.kind : 3;
      if (kind < bestKind) {
        bestKind = kind;
        s->viewedCar = car;
        if (kind == PLAYER_LOCAL) {
          s->ownCar = car;
          if (!s->replayPlayback) viewType = DriverPosView ? 4 : 3;
        }
      }
    }
    SetControlLetters(p);
  }
  return viewType;
}

// The outside program hears of the start: the race's length, its cars, the
// track, the lighting and the wind.
static void SendRaceStartToKarvo(const Race& race) {
  uint8_t packet[20] = {'R', 'S', 'T', 0};
  if (RaceKind == RACE_KIND_QUALIFYING) {
    packet[5] = race.qualifyingMinutes;
  } else {
    packet[4] = race.laps;
  }
  packet[6] = static_cast<uint8_t>(race.playerCount);
  char track[8] = {};
  WorldFormatCurrentTrack(track, sizeof track);
  memcpy(packet + 8, track, 6);
  packet[14] = static_cast<uint8_t>(race.lighting);
  packet[15] = race.wind;
  Karvo::SendReliable(packet, sizeof packet);
}

void GameSession::StartRace(GameSession* s, int replay, int keepResults, int startStep) {
  Race* racePointer = CurrentRace;
  if (!s || !racePointer) return;
  Race& race = *racePointer;
  ResetRaceAndWorld(s, replay, keepResults, startStep);
  s->replayPlayback = static_cast<uint8_t>(replay || MultiplayerReplayPlaying ? 1 : 0);
  if (!s->replayPlayback) TimeSpeed = 1.0f;
  int viewType = PlaceCarsAndChooseView(s, keepResults);
  if (!NetworkGame && SprAutoSave && SessionState != SESSION_REPLAY) StartSpRecording();
  if (NetworkGame && MprAutoSave && !MultiplayerReplayPlaying && RunMode == RUN_GAME && !keepResults) {
    StartMpRecording(0);
  }
  if (!s->keepViewType) SetViewType(s, viewType);
  // The layout's objects and the cars go into a physics world of their
  // own: nothing of the race before stays in it.
  if (CurrentWorld) CurrentWorld->ReleaseLayoutBodies();
  s->physics.Clear();
  if (CurrentWorld) CurrentWorld->BuildLayoutBodies();
  s->physics.AddPlayerCars();
  if (!s->replayPlayback) race.ClearBestLap();
  // A control held through the start acts only once released.
  s->resetLatch = s->pitLimiterLatch = 1;
  if (RaceKind == RACE_KIND_QUALIFYING) {
    if (!s->replayPlayback) s->qualifyingRun = 1;
    ReportRaceStart(0, race.qualifyingMinutes);
  } else {
    ReportRaceStart(race.laps, 0);
  }
  // The start cover hides the cars settling on their springs.
  if (TopBackgroundMode() != 1 && !s->startCover) {
    PushBackgroundMode(1);
    s->startCover = 1;
    s->stepCount = 0;
  }
  if (Karvo::IsConnected()) SendRaceStartToKarvo(race);
  s->carRefreshTime = GameClockMs + (keepResults ? CAR_REFRESH_KEPT_MS : CAR_REFRESH_MS);
}

void GameSession::PlaceCarOnGrid(GameSession* s, int index, int pit) {
  Race& race = *CurrentRace;
  RacePlayer& p = race.players[index];
  Car* car = p.car.get();
  if (!car) return;
  if (!s->replayPlayback) car->ReloadSkin(false);
  car->stepCounter = static_cast<int32_t>(race.stepCounter);
  if (car->pathFollower) car->pathFollower->Reset();
  FixedVector at;
  float heading = 0;
  if (pit) {
    AltGridPosition(s, at, heading, p.info.gridPlace);
  } else {
    GridPosition(s, at, heading, p.info.gridPlace, car);
  }
  car->ApplyPlayerFlags(p.info.flags);
  // A recording of the race before does not run on into this one.
  car->StopRecorder();
  car->ResetRaceState(p.info.tyreLimit);
  car->SetPosition(at.x, at.y, at.z);
  car->ResetAtPosition(heading, 1, 0);
  car->engine.Start();
  car->startedOnGrid = pit ? 0 : 1;
  if (car->setup) car->wantedSetup = *car->setup;
  // A car added to a race that already has results takes no part in them.
  if (IsRaceRunning() && LayoutSource == 0 && race.resultsCount != 0) car->finished = 1;
  car->fuel = p.info.fuelStart * 0.01f * car->tankCapacity;
  car->UpdateMassProperties();
  if (pit) car->handbrake = 1.0f;
  car->ClearRaceResult();
}

void GameSession::GridPosition(GameSession* s, FixedVector& position, float& heading, int place, Car* car) {
  Race& race = *CurrentRace;
  TrackWorld* world = CurrentWorld;
  position = {};
  heading = 0;
  if (!world) return;
  // The replay records the track's own start place, even where qualifying
  // or a hot lap moves the car.
  world->GetStartPosition(position, heading, place, false, nullptr);
  if (place >= 0 && place < RACE_MAX_PLAYERS) race.startPlaces[place] = position;
  TrackPath* path = world->drivingPath;
  bool pathUsable = path && path->HasNodes() && path->finishNode >= 0;
  // Qualifying: one car every ten nodes back from the line.
  if (s->qualifyPlacing && pathUsable) {
    int node = path->finishNode - 10 * place;
    while (node < 0) node += path->nodeCount;
    const PathNode& n = path->nodes[static_cast<size_t>(node % path->nodeCount)];
    const PathDirection& d = n.direction;
    float w = (n.leftLimit + n.rightLimit) * 16384.0f;
    position = n.position;
    position.x += Rounded(w * d.y);
    position.y -= Rounded(w * d.x);
    heading = Atan2(-d.x, d.y);
  } else if (race.hotLapMode) {
    // Hot laps start where the layout's start marker says, else at the
    // first place of the path.
    if (LayoutStartSet) {
      position = LayoutStartPosition;
      heading = LayoutStartHeading;
    } else if (pathUsable) {
      const PathNode& n = path->nodes[static_cast<size_t>(path->finishNode)];
      position = n.position;
      heading = Atan2(-n.direction.x, n.direction.y);
    }
  }
  // The path follower finds its place at the car's new position.
  if (car && car->pathFollower && pathUsable) car->pathFollower->IsLost(position);
}

void GameSession::AltGridPosition(GameSession*, FixedVector& position, float& heading, int place) {
  position = {};
  heading = 0;
  if (CurrentWorld) CurrentWorld->GetPitPosition(position, heading, place, nullptr);
}

void StartReplayPlayback() {
  GameSession* s = CurrentSession;
  if (!s) return;
  GameSession::StartRace(s, 1, 0, 0);
  Screen* child = s->owner ? s->owner->child : nullptr;
  if (s->owner) s->owner->child = nullptr;
  // The replay of the race being driven leaves the race setup as the
  // driver set it: a race's replay records no qualifying, and reading it
  // took the qualifying off the race setup for the races after.
  const int qualifying = SetupQualifyingMinutes, length = SetupRaceLength, wind = SetupWind;
  if (OpenSpReplay(s->owner, LastSprName(), 0) && !(s->owner && s->owner->child)) {
    ReadSprRaceSetup(s->owner);
    SessionState = SESSION_REPLAY;
  }
  SetupQualifyingMinutes = qualifying;
  SetupRaceLength = length;
  SetupWind = wind;
  if (s->owner) s->owner->child = child;
}

void WatchReplay() {
  GameSession* s = CurrentSession;
  if (!s || NetworkGame) return;
  if (s->replayPlayback) {
    CloseSpReplay();
    if (LessonPhase == 0) ShowMessage(TX_3a_replrest, &NamedColours[COLOUR_LIGHT_GREY], -1);
    s->keepViewType = 1;
    StartReplayPlayback();
    s->keepViewType = 0;
    return;
  }
  if (!IsSprRecording()) {
    ShowMessage(TX_3a_replnotr, &NamedColours[COLOUR_LIGHT_GREY], -1);
    return;
  }
  if (s->stepCount > 400) {
    CloseSpReplay();
    if (SaveSpReplay()) StartReplayPlayback();
  }
}

void StopSpRecording() {
  if (IsSprRecording() && !IsWatchingReplay()) CloseSpReplay();
}

void OnReplayEnd() {
  GameSession* s = CurrentSession;
  if (!s) return;
  if (Karvo::IsConnected() && s->menuReplaySession) {
    RequestSessionEnd();
  } else {
    s->replayRestart = 1;
  }
}

void LeaveRaceMenu() {
  if (CurrentSession) GameSession::Leave(CurrentSession);
}

}  // namespace qov
