#include "screens/race_setup.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "controls/controllers.h"
#include "controls/force_feedback.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/file_list.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "graphics/shared_textures.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "screens/front_end_pictures.h"
#include "screens/garage.h"
#include "screens/options_screen.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/race_setup_file.h"
#include "session/screen_links.h"
#include "sound/effects.h"
#include "sound/output.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

RaceSetupScreen* RaceSetup = nullptr;
int CarListReady = 0;
int TrackReady = 0;
int SetupQualifyingMinutes = 0;
int SetupRaceLength = 0;
int SetupWind = 1;
int TrackChangeStep = 0;

namespace {

constexpr int ALL_CAR_MODELS = 0x3FFFF;
constexpr int DEFAULT_RACE_LENGTH = 3;   // laps of a first race
constexpr int FORCE_RESET_MS = 500;
constexpr int REFUSED_KEY_SAMPLE = 14;
constexpr int PLAYER_OPTIONS_TAB = 4;
constexpr int LAYOUT_NAME_SIZE = 32;

RaceSetupScreen* SetupOf(Screen* screen) { return reinterpret_cast<RaceSetupScreen*>(screen); }

// The race takes the settings the file or the defaults gave, and the
// globals the race's.
void TakeRaceSettings(Race& race) {
  SetupQualifyingMinutes = race.qualifyingMinutes;
  SetupRaceLength = race.laps;
  SetupWind = race.wind;
  TrackSelection.configuration = race.configuration;
  TrackSelection.reversed = race.reversed;
  TrackSelection.weather = race.lighting;
}

void UseDefaults(Race& race, bool joined) {
  if (!joined && ChosenCarAllowed()) SendJoinRequest();
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", MapName);
  snprintf(race.trackName, sizeof race.trackName, "%s", MapName);
  TrackSelection.configuration = 1;
  TrackSelection.weather = DefaultLighting;
  TrackSelection.reversed = 0;
}

// The hot lap: one local driver against the clock, without qualifying,
// race length or wind.
void SetUpHotLap(Race& race, bool readFailed) {
  while (race.playerCount > 0) race.RemovePlayer(race.playerCount - 1);
  if (ChosenCarAllowed()) SendJoinRequest();
  race.qualifyingMinutes = race.laps = race.wind = 0;
  if (readFailed) {
    race.configuration = 1;
    race.reversed = 0;
    race.lighting = DefaultLighting;
  }
  TakeRaceSettings(race);
}

void TakeFilePlayers(Race& race) {
  for (int i = 0; i < race.playerCount; ++i) {
    const RacePlayer& p = race.players[i];
    if (p.info.kind != PLAYER_LOCAL) continue;
    snprintf(SelectedCar, sizeof SelectedCar, "%s", p.carData.carName);
    PitStrategy.fuelStart = p.info.fuelStart;
    PitStrategy.fuelPit = p.info.fuelPit;
    PitStrategy.tyreLimit = p.info.tyreLimit;
    PitStrategy.strategy = p.info.strategy;
  }
}

// The race setup file of the last single-player race, or the defaults
// when there is none or it does not fit the loaded track.
void ReadRaceSetup(RaceSetupScreen* s, Race& race) {
  TrackWorld& world = *CurrentWorld;
  if (TrackSelection.configuration < 1) TrackSelection.configuration = 1;
  if (TrackSelection.configuration > world.configCount) TrackSelection.configuration = world.configCount;
  TrackSelection.reversed = TrackSelection.reversed > 0 ? 1 : 0;
  if (world.lightSchemeCount > 0 && TrackSelection.weather >= 0 && TrackSelection.weather < world.lightSchemeCount) {
    world.lightSchemeIndex = TrackSelection.weather;
  }
  const int read = LoadRaceSetup(race, RACE_SETUP_PATH, &s->screen);
  if (!read) {
    // No file on a first run, or one that does not fit: the box that
    // says why stays over the screen, which is drawn under it.
    if (s->screen.child) {
      s->popupOpen = 1;
      SetFocusScreen(&s->screen);
    }
    bool joined = false;
    if (HotlapMode) {
      SetUpHotLap(race, true);
      joined = true;
    } else {
      race.laps = DEFAULT_RACE_LENGTH;
      SetupRaceLength = DEFAULT_RACE_LENGTH;
    }
    return UseDefaults(race, joined);
  }
  TakeFilePlayers(race);
  race.lighting = world.lightSchemeIndex;
  CarListReady = 1;
  TakeRaceSettings(race);
  if (HotlapMode) SetUpHotLap(race, false);
}

void LoadPlayerChoice(RaceSetupScreen* s) {
  if (!SelectedCar[0]) return;
  CarData data;
  CarDataPacket::SetLocal(data);
  s->setup = data.setup;
  s->colours = data.colours;
  s->setupIndex = SetupIndex;
}

Screen* CloseRaceSetup(RaceSetupScreen* s) {
  DefaultLighting = TrackSelection.weather;
  HotlapMode = 0;
  RaceSetup = nullptr;
  RaceSetupFreePreview();
  if (Race* race = CurrentRace) {
    const TrackWorld* world = CurrentWorld;
    race->configuration = world ? world->configIndex : 0;
    race->reversed = world ? world->reversed : 0;
    race->lighting = world ? world->lightSchemeIndex : 0;
    race->hotLapMode = 0;
    if (!s->openedInMultiplayer) SaveRaceSetup(*race, RACE_SETUP_PATH, nullptr);
  }
  StopMultiplayer();
  delete CurrentRace;
  CurrentRace = nullptr;
  if (CurrentWorld) CurrentWorld->ClearLayout();
  // The logo's memory went to the car preview while the screen lived.
  if (RunMode < RUN_NOGFX) StandardMaterials.logo = LoadLogoTexture();
  delete s;
  return nullptr;
}

// The settings of the race setup go into the race it starts.
void TakeSetupIntoRace(Race& race) {
  race.skillLevel = static_cast<uint8_t>(SkillLevel);
  race.qualifyingMinutes = static_cast<uint8_t>(SetupQualifyingMinutes);
  race.laps = static_cast<uint8_t>(SetupRaceLength);
  race.wind = static_cast<uint8_t>(SetupWind);
  race.hotLapMode = static_cast<uint8_t>(HotlapMode);
  snprintf(race.trackName, sizeof race.trackName, "%s", MapName);
}

// A guest that joined a race in progress: the initial state decided the
// race; once its track and cars are here the race resumes at the step
// the others are at.
void ResumeJoinedRace(RaceSetupScreen* s) {
  Race* race = CurrentRace;
  if (!MultiplayerGameOn || MultiplayerReplayPlaying || RaceKind == RACE_KIND_NONE || CurrentSession || !race) return;
  if (!CurrentWorld || WorldLoadUnfinished() || !CarListReady || !TrackReady) return;
  UpdateTrackSelection();
  if (!CurrentWorld || WorldLoadUnfinished()) return;
  // The initial state set the race's own settings: the setup shows them.
  SetupQualifyingMinutes = race->qualifyingMinutes;
  SetupRaceLength = race->laps;
  SetupWind = race->wind;
  TakeSetupIntoRace(*race);
  RaceSetupFreePreview();
  // The race's step is the network clock's less the race's start frame.
  SetRaceClockBase();
  SessionState = SESSION_RACE;
  GameSession::Create(&s->screen, SESSION_KIND_RACE, 1);
}

// The network frames of the front end: this computer's frame is sent, and
// every frame all users have sent is played with its packets.
void RunFrameStream() {
  if (RaceKind == RACE_KIND_NONE) {
    SetRaceClockBase();
    ServiceHostConnections();
    // The UDP test of a joining guest and the guests' keep-alives.
    PollGuestSockets();
    UpdateNetwork();
  }
  Race* race = CurrentRace;
  while (static_cast<int32_t>(NetworkFrame) < StepDue && AllUsersReady() && SessionState == SESSION_NONE) {
    PlayMultiplayerFrame();
    race = CurrentRace;
    if (!race) break;
    for (int i = 0; i < race->playerCount; ++i) {
      RacePlayer& p = race->players[i];
      // Once: the packet is on its way (pending), or it was played and
      // the player holds its car.
      if (p.carDataSent || p.carData.carName[0] || p.info.connection != OwnConnectionId) continue;
      if (p.info.kind == PLAYER_LOCAL) SendCarData(p, 0);
      if (p.info.kind == PLAYER_LOCAL_AI) SendCarData(p, AiNameIndexOf(p.info.name));
    }
  }
}

// The host's side of a track change: once every user has the track the
// layout goes out, a chunk each time all have answered the last, and the
// change ends for everyone with the frame stream's track-loaded packet.
void StepTrackChange() {
  if (TrackChangeStep == 0 || !IsHostOrSinglePlayer() || !AllUsersHaveTrack() || WorldLoadUnfinished()) return;
  if (TrackChangeStep == 1) return StartTrackChange();
  ClearUserStatusByte();
  if (SendLayoutChunk()) {
    for (int i = 0; i < UserTableCount; ++i) {
      if (i != OwnConnectionId) UserTable[i].hasTrack = 0;
    }
    return;
  }
  TrackChangeStep = 0;
  const uint8_t loaded[4] = {MPT_TRACK_LOADED, 0, 0, 0};
  QueueGamePacket(loaded, sizeof loaded);
  UpdateNetwork();
}

void DrawScreen(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  if (Race* race = CurrentRace) {
    if (race->selectionTimer > 0) {
      race->selectionTimer -= FrameGameMs;
      if (race->selectionTimer <= 0) {
        race->selectionTimer = 0;
        const int row = race->selectedPlayer;
        if (row < 0 || row >= race->playerCount || race->players[row].info.kind != PLAYER_LOCAL) s->previewReset = 1;
      }
    }
  }
  AddRaceSetupControls(s);
  if (s->leaving && !MultiplayerGameOn) Screen::Close(screen);
  if (ControlType == 1) {
    s->forceTimer += FrameGameMs;
    if (s->forceTimer >= FORCE_RESET_MS) {
      s->forceTimer = 0;
      SetSteerForce(0.0f);
      SetShiftForce(0.0f, 0.0f);
    }
  }
  UpdateRaceSetupPreview(s);
  if (PreviewCar) {
    TrackWorld* world = CurrentWorld;
    CurrentWorld = nullptr;
    PreviewCar->RunToTime();
    CurrentWorld = world;
  }
  DrawRaceSetupPreview(s);
}

}  // namespace

bool ChosenCarAllowed() {
  const int car = FindCarName(SelectedCar);
  return car >= 0 && (AllowedCarsMask & (1u << car)) != 0;
}

void ClearDisallowedCar() {
  if (RunMode == RUN_GAME && SelectedCar[0] && !ChosenCarAllowed()) SelectedCar[0] = 0;
}

Screen* OpenRaceSetupScreen(Screen* parent) {
  auto* s = new RaceSetupScreen();
  RaceSetup = s;
  Screen::Init(&s->screen, parent, UpdateRaceSetupScreen, RaceSetupEvent, "setup", 1);
  s->randomSeed = NextSharedRandom();
  SetFocusScreen(&s->screen);
  ReleaseTexture(&StandardMaterials.logo);
  s->openedInMultiplayer = MultiplayerGameOn;
  if (!s->openedInMultiplayer) {
    AllowedCarsMask = ALL_CAR_MODELS;
    HostFlags = 0;
    ResetMultiplayerState(1, 0);
    // The front end's frames count from here: a step count left by an
    // earlier race or replay would file that many empty frames ahead of
    // the first request.
    ResetFrameStream();
    RaceStartMs = GameClockMs;
    SetRaceClockBase();
    RaceKind = RACE_KIND_NONE;
    TrackChangeStep = 0;
    delete CurrentRace;
    CurrentRace = new Race();
    Race& race = *CurrentRace;
    if (CurrentWorld && !CurrentWorld->LoadFailed()) {
      ReadRaceSetup(s, race);
    } else if (HotlapMode) {
      SetUpHotLap(race, true);
      UseDefaults(race, true);
    } else {
      UseDefaults(race, false);
    }
  }
  // A guest's car must be one the host allows: his join with another
  // would be refused and his connection dropped.
  if (s->openedInMultiplayer) ClearDisallowedCar();
  s->previewReset = 1;
  s->renderTextureReset = 1;
  LoadPlayerChoice(s);
  UpdateTrackSelection();
  if (IsHostOrSinglePlayer() && CurrentWorld && !WorldLoadUnfinished()) StartTrackChange();
  return &s->screen;
}

Screen* UpdateRaceSetupScreen(Screen* screen) {
  RaceSetupScreen* s = SetupOf(screen);
  if (!screen->alive) return CloseRaceSetup(s);
  if (s->renderTextureReset) {
    ResetRenderTextures();
    s->renderTextureReset = 0;
  }
  if (!CurrentSession && HostEndRequest && !screen->child && !WorldLoadUnfinished()) {
    if (RunMode < RUN_NOGFX && HostEndRequest == HOST_END) HostEndRequest = HOST_END_NONE;
    Screen::Close(screen);
  }
  if (SessionState == SESSION_NONE && !HostEndRequest) {
    RunFrameStream();
    ResumeJoinedRace(s);
  }
  if (CurrentSession) {
    GameSession::Frame(CurrentSession);
    // A display change during the race builds the track's graphics again.
    StepWorldLoad();
    return screen;
  }
  bool draw = true;
  if (screen->child) {
    const bool popup = s->popupOpen != 0;
    Screen::RunChild(screen);
    if (!screen->child) {
      s->popupOpen = 0;
      Screen::ChildClosed(screen);
    }
    draw = popup;
  }
  if (draw && !NoRender && (!screen->child || s->popupOpen)) DrawScreen(s);
  if (WorldLoadUnfinished()) {
    CurrentWorld->LoadStep();
    if (TrackLoading && !WorldLoadUnfinished()) {
      const uint8_t loaded[4] = {MPT_TRACK_LOADED, 0, 0, 0};
      SendToHost(loaded, sizeof loaded);
    }
  }
  StepTrackChange();
  return screen;
}

int RaceSetupEvent(Screen* screen, int type, void* data) {
  if (CurrentSession) {
    GameSession::Key(CurrentSession, type, data);
    return type;
  }
  if (HostEndRequest) return type;
  RaceSetupScreen* s = SetupOf(screen);
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  switch (code) {
    case '1':
    case 97:  // the numeric pad's 1
      if (MultiplayerGameOn && !MultiplayerReplayPlaying) SendVoteAction();
      break;
    case 'H': ShowMessageHistory ^= 1; break;
    case 'N':
      if (ShiftHeld) ToggleSoundPause();
      break;
    case 'O':
      if (!ShiftHeld) {
        PlaySound(REFUSED_KEY_SAMPLE, 0.5f, 0.5f);
        break;
      }
      [[fallthrough]];
    case 27: RaceSetupAction(screen, 0, SETUP_PLAYER + 100); break;
    case 'Q':
    case 'X': RaceSetupAction(screen, 0, MultiplayerGameOn ? SETUP_LEAVE_ONLINE : SETUP_BACK); break;
    case 'T':
      OpenChatBox(screen, nullptr);
      s->popupOpen = 1;
      break;
    case 111:
    case 191:
      OpenChatBox(screen, "/");
      s->popupOpen = 1;
      break;
    default: PlaySound(REFUSED_KEY_SAMPLE, 0.5f, 0.5f); break;
  }
  return type;
}

namespace {

void ConfirmLeave(Screen* parent, int, int) { RaceSetupAction(parent, 0, SETUP_BACK); }

void OpenOptions(Screen* screen, int playerTab) {
  if (screen->child) return;
  if (playerTab) Options = PLAYER_OPTIONS_TAB;
  Screen::SetChild(screen, OpenOptionsScreen(screen, 0));
}

}  // namespace

void RaceSetupAction(Screen* owner, ControlWord, ControlWord idWord) {
  RaceSetupScreen* s = SetupOf(owner);
  switch (idWord.Int()) {
    case SETUP_LEAVE_ONLINE:
      if (!MultiplayerGameOn) return RaceSetupAction(owner, 0, SETUP_BACK);
      if (!IsMultiplayerHost() && GuestJoining) return ShowCantWhilePlayerConnecting(TX_3a_leavgame);
      OpenYesNoBox(owner, ConfirmLeave, IsMultiplayerHost() ? TX_3a_endonlin : TX_3a_levonlin, nullptr, 0, 0, 0);
      s->popupOpen = 1;
      return;
    case SETUP_BACK:
      if (!MultiplayerGameOn) {
        Screen::Close(owner);
        return;
      }
      if (IsMultiplayerHost()) {
        // The game ends for everyone; this computer is a host of one again.
        StopMultiplayer();
        ResetMultiplayerState(1, 0);
      } else {
        SendLeave();
      }
      s->leaving = 1;
      return;
    case SETUP_GARAGE: return RequestGarage();
    case SETUP_TRACK: Screen::SetChild(owner, OpenTrackScreen(owner)); return;
    case SETUP_PLAYER: return OpenOptions(owner, 1);
    case SETUP_PLAYER + 100: return OpenOptions(owner, 0);
    default: return;
  }
}

bool RaceSetupIsFree() { return RaceSetup && !RaceSetup->screen.child && !CurrentSession; }
bool RaceSetupHasNoChild() { return RaceSetup && !RaceSetup->screen.child; }

void RaceSetupJoinRace() {
  if (RaceSetup) JoinOrSwapPosition(&RaceSetup->screen, 0, 0);
}

void RaceSetupRemoveLocalPlayers() {
  Race* race = CurrentRace;
  if (!RaceSetup || !race) return;
  for (int i = 0; i < race->playerCount; ++i) {
    if (race->players[i].info.kind == PLAYER_LOCAL) RemoveGridPlayer(&RaceSetup->screen, 0, i);
  }
}

void RaceSetupOpenGarage() {
  if (!RaceSetup) return;
  RaceSetupFreePreview();
  Screen::SetChild(&RaceSetup->screen, OpenGarageScreen(&RaceSetup->screen, 0));
}

void StartRaceFromRaceSetup() {
  Race* race = CurrentRace;
  if (!RaceSetup || !race || race->playerCount == 0) return;
  for (int i = 0; i < race->playerCount; ++i) {
    if (!UserIsReady(race->players[i].info.connection)) return;
  }
  RaceKind = IsQualifyingRunning() ? RACE_KIND_QUALIFYING : RACE_KIND_RACE;
  if (!CurrentWorld) {
    RaceKind = RACE_KIND_RACE;
    return;
  }
  TakeSetupIntoRace(*race);
  RaceSetupFreePreview();
  SessionState = SESSION_RACE;
  // The race takes the users' readiness: back on this screen after it,
  // nobody is ready, and the screen's buttons are there again.
  ClearUserStatusByte();
  GameSession::Create(&RaceSetup->screen, SESSION_KIND_RACE, 0);
  if (MultiplayerGameOn) WriteHostStatusFile();
}

void StartTrackChange() {
  ClearUserStatusByte();
  if (!HotlapMode) {
    char pattern[64];
    MakeLayoutPattern(pattern, sizeof pattern);
    FileList layouts;
    layouts.Build(pattern, FILELIST_NEWEST_FIRST, LAYOUT_NAME_SIZE, nullptr, false);
    if (layouts.Count() > 0 && LoadLayout(layouts.entries[0].name, 1)) {
      SendLayoutChunk();
      TrackChangeStep = 2;
      return;
    }
  }
  TrackChangeStep = 0;
  const uint8_t loaded[4] = {MPT_TRACK_LOADED, 0, 0, 0};
  QueueGamePacket(loaded, sizeof loaded);
  UpdateNetwork();
}

void RaceSetupTrackChanging() {
  if (RaceSetup) TrackChangeStep = 1;
}

void InstallRaceSetupLinks() {
  NetLinks.readyChanged = [] {
    if (SessionState == SESSION_NONE) StartRaceFromRaceSetup();
  };
  ScreensAbove.raceSetupOpenGarage = [] {
    if (RaceSetupHasNoChild()) RaceSetupOpenGarage();
  };
  ScreensAbove.raceSetupTrackChanging = RaceSetupTrackChanging;
}

int NextFreeAiName() {
  const char* used[RACE_MAX_PLAYERS];
  int count = 0;
  if (Race* race = CurrentRace) {
    for (int i = 0; i < race->playerCount; ++i) used[count++] = race->players[i].info.name;
  }
  return NextFreeAiName(used, count) ? 1 : 0;
}

void ToggleSoundPause() {
  const bool paused = SoundOutputStopped != 0;
  if (paused) {
    ResumeSoundOutput();
  } else {
    PauseSoundOutput();
  }
  char line[64];
  snprintf(line, sizeof line, TX_3a_shnsound, paused ? TX_3a_on_buttn : TX_3a_off_butt);
  ShowMessage(line, &NamedColours[COLOUR_GREEN], -1);
}

}  // namespace qov
