// The session frame and the race step. A race runs in fixed 0.01 s steps:
// each displayed frame reads the controls once and runs as many steps as
// the race clock owes, each step one network frame of the packet stream.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "controls/control_functions.h"
#include "controls/force_feedback.h"
#include "controls/player_input.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/gfx_services.h"
#include "graphics/tyre_marks.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/race_overlay.h"
#include "session/race_scene.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "session/screen_links.h"
#include "session/session_net.h"
#include "session/lesson_run.h"
#include "sound/car_sound.h"
#include "sound/output.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world_scene.h"
#include "world/tree_object.h"
#include "world/world.h"

namespace qov {

extern float CarDetailFactor;
void EndSession(GameSession* session);

namespace {

// Steps the start cover hides, alone and with other users.
constexpr int START_COVER_STEPS = 50, START_COVER_STEPS_MULTI = 200;
// Seconds over which the steering force fades in once the controls are live.
constexpr float FORCE_FADE_SECONDS = 2.0f;
constexpr int LAP_FILE_NAME_LENGTH = 32;

// The name of the file that takes the viewed car's next lap of data.
void LapDataNamed(Screen*, const char* name, int) {
  if (CurrentSession) SetLapDataName(CurrentSession, name);
}

// The frame-time window of the frame rate display.
int frameTimes[32];
int frameTimeIndex = 0;

// The steering force sent to the wheel: smoothed, in "FF Steps " levels,
// small changes held back.
float smoothedForce = 0;
int lastForceLevel = 0;
int forceFrames = 0;

GameSession::RaceStepObserver stepObserver = nullptr;
bool fullNetworkSteps = false;

bool ControlsLive(const GameSession& s) {
  if (!s.ownCar || SessionPaused || s.replayPlayback || s.ownCar->outOfPlay) return false;
  return !(s.owner && s.owner->child) || s.keepDrivingWhileTyping;
}

// The start of a frame: render targets, the start cover once the cars
// have settled, a restart the host asked for and a viewed car.
void BeginFrame(GameSession* s) {
  s->resetRenderTargets = 0;
  if (RunMode == RUN_GAME && s->startCover) {
    int cover = NetworkGame && UserTableCount >= 2 ? START_COVER_STEPS_MULTI : START_COVER_STEPS;
    // A replay out of sync stands still: its steps never reach the cover's
    // end, and the frozen scene with its "replay OOS error" must show.
    if (s->stepCount > cover || s->outOfSync) {
      PopBackgroundMode();
      s->startCover = 0;
    }
  }
  if (HostRestartPending && !(s->owner && s->owner->child)) {
    LessonEndSession();
    RequestSessionEnd();
  }
  if (!s->viewedCar) GameSession::NextViewedCar(s, 0);
}

// The control clock, the cursor and the frame times.
void KeepControlClock(GameSession* s) {
  bool child = s->owner && s->owner->child;
  s->controlTime += FrameGameMs * 0.001f;
  if (s->userView && !child) {
    s->controlTime = 0;
    s->userView = 0;
  }
  if (!ControlsLive(*s)) {
    s->controlTime = 0;
    if (ControlType == 1) {
      SetSteerForce(0);
      SetShiftForce(0, 0);
    }
  }
  if (!child) s->keepDrivingWhileTyping = 0;
  frameTimes[frameTimeIndex] = FrameRealMs;
  frameTimeIndex = (frameTimeIndex + 1) % 32;
}

// The look keys of the in-car views.
void ReadLookKeys(GameSession* s) {
  s->lookKey = 0;
  if (RunMode != RUN_GAME || ViewMode <= 2) return;
  int keys = s->keyboardDriving;
  int rear = IsControlDown(KAC_REAR, keys), left = IsControlDown(KAC_LEFT, keys), right = IsControlDown(KAC_RIGHT, keys);
  if (rear || (left && right)) {
    s->lookKey = 1;
  } else if (left) {
    s->lookKey = 2;
  } else if (right) {
    s->lookKey = 3;
  }
}

// Single player: each due step plays one network frame and runs one race
// step; the controls copied at the start of the frame stay in the car for
// every step of it.
void CatchUpSinglePlayer(GameSession* s) {
  if (LastFrameSent < StepDue) {
    if (SessionState == SESSION_RACE && s->ownCar) s->ownCar->controls = s->controls;
    UpdateNetwork();
  }
  ServiceHostConnections();
  bool more = static_cast<int32_t>(NetworkFrame) < StepDue - FrameDelay && AllUsersReady();
  while (more && CurrentSession == s) {
    PlayMultiplayerFrame();
    GameSession::TallyVotes(s);
    more = static_cast<int32_t>(NetworkFrame) < StepDue - FrameDelay && AllUsersReady();
    if (!SessionPaused && CurrentRace) {
      GameSession::RaceStep(s, more ? 0 : 1);
    } else {
      GameSession::UpdateLookDirection(s);
    }
  }
}

// The position packets that came for remote cars, each applied once the
// race reaches its step. The packet's step travels as its low 16 bits
// alone, so it is compared with the race step round the 16-bit circle (a
// plain comparison would hold every packet back once the race passes step
// 65535, or let one through from the far future).
void ApplyQueuedPositions(GameSession* s, Race& race, bool graphic) {
  const int32_t now = static_cast<int32_t>(race.stepCounter);
  for (int i = 0; i < race.playerCount; i++) {
    RacePlayer& p = race.players[i];
    Car* car = p.car.get();
    if (p.queuedFlag) {
      const int16_t age = PositionPacketAge(race.stepCounter, static_cast<uint32_t>(p.queuedStep));
      if (age >= 0) {
        if (car && car->drivenElsewhere) car->ReadPositionPacket(p.queuedPosition, now - age, car == s->viewedCar ? 1 : 0);
        p.queuedFlag = 0;
      }
    }
    if (!graphic && car) {
      car->ExtrapolateRemote();
      car->UpdateTrackProgress(0);
      car->stepCounter++;
    }
  }
}

// A network game (its network part waits for the multiplayer subsystem):
// the frames are played, then the race steps it owes.
void CatchUpNetworkGame(GameSession* s) {
  s->hornChanged = s->flashChanged = 0;
  if (!MultiplayerReplayPlaying) {
    if (SessionState == SESSION_RACE && s->ownCar) s->ownCar->controls = s->controls;
    while (static_cast<int32_t>(NetworkFrame) < StepDue - FrameDelay && AllUsersReady()) {
      PlayMultiplayerFrame();
      GameSession::TallyVotes(s);
      SendFrameRateReport();
    }
  }
  Race* race = CurrentRace;
  while (race && CurrentRace == race && SessionState == SESSION_RACE &&
         static_cast<int32_t>(race->stepCounter) < StepDue - RaceStartFrame) {
    if (MultiplayerReplayPlaying) {
      NetworkFrame = race->stepCounter;
      if (PlayMprStep(race->stepCounter)) {
        s->running = 0;
        RaceKind = RACE_KIND_NONE;
      }
    }
    const bool graphic = RunMode == RUN_GAME || fullNetworkSteps;
    if (!graphic) {
      if (CurrentWorld) CurrentWorld->Step();
      GameSession::CountStep(s);
    }
    ApplyQueuedPositions(s, *race, graphic);
    if (graphic) GameSession::RaceStep(s, static_cast<int32_t>(race->stepCounter) == StepDue - RaceStartFrame - 1);
    race->CheckStalledCars();
  }
  if (race && CurrentRace == race && NetworkGame) SendLocalPositionPackets(*race);
}

// The steering force, faded in and held back in small changes.
void FeedSteeringForce(GameSession* s) {
  if (!s->ownCar || SessionPaused || ControlType != 1 || !ControlsLive(*s)) return;
  Car& car = *s->ownCar;
  float fade = std::min(s->controlTime / FORCE_FADE_SECONDS, 1.0f);
  float f = std::clamp(FfStrength * car.aligningTorque * fade * 0.0002f, -1.0f, 1.0f);
  float a = car.speed < 1 ? 0.2f : car.speed < 5 ? car.speed / 5 : 1.0f;
  smoothedForce = a * f + (1 - a) * smoothedForce;
  int level = Rounded(FfSteps * smoothedForce);
  int d = std::abs(level - lastForceLevel);
  if (d == 0) return;
  forceFrames++;
  int wait = d < 3 ? 16 : d < 6 ? 8 : d < 12 ? 4 : d < 24 ? 2 : 1;
  if (forceFrames >= wait) {
    SetSteerForce(static_cast<float>(level) / FfSteps);
    forceFrames = 0;
    lastForceLevel = level;
  }
}

// Fewer details on the cars while many are drawn.
void UpdateCarDetail() {
  if (!IsExternalView() && DynamicLod != 0) {
    float f = std::min((CarsDrawn - 4) * 0.010869565f, 1.0f);
    f = std::min(1 - f * DynamicLod, 1.0f);
    f = std::max(f * f, 0.1f);
    CarDetailFactor = 0.666f * CarDetailFactor + 0.333f * f;
  } else {
    CarDetailFactor = 1.0f;
  }
  CarsDrawn = 0;
}

// The child screen (the in-race menu or the race view) runs in the race's
// frame, and the race is drawn behind it.
void RunChildAndPlaceCamera(GameSession* s, Screen* childAtStart, bool drawn) {
  if (drawn && !s->userView) DrawInCarTextures(s);
  Screen* owner = s->owner;
  if (s->userView) {
    if (owner && owner->child) Screen::RunChild(owner);
    return;
  }
  if (s->askLapFileName && owner && !owner->child) {
    s->askLapFileName = 0;
    OpenTextEntryBox(owner, LapDataNamed, TX_3a_namenldf, LAP_FILE_NAME_LENGTH, 0, "", 0, 0);
  }
  if (owner && childAtStart && owner->child == childAtStart) {
    Screen::RunChild(owner);
    if (TopBackgroundMode() == 1) return;
  }
  if (drawn) PlaceCamera(s);
}

// Fewer sound details while many voices play. The detail factor is the car
// sounds' voice-count gain.
void UpdateSoundDetail() {
  UpdateCarVoiceGain(CarSoundsMixed);
  CarSoundsMixed = 0;
}

// What is drawn and heard of the race in this frame.
void PresentRace(GameSession* s, Screen* childAtStart) {
  int top = TopBackgroundMode();
  bool drawn = top != 0 && top != 1 && top != 4 && !NoRender;
  UpdateCarDetail();
  SessionSteppedLastFrame = s->viewedCar ? 1 : 0;
  RunChildAndPlaceCamera(s, childAtStart, drawn);
  if (CurrentSession != s) return;
  UpdateSoundDetail();
  if (!SessionPaused && !s->outOfSync && !SoundOutputStopped) {
    bool inside = ViewMode == 3 || ViewMode == 4;
    GameSession::UpdateSound(s, inside ? 1 : 0, inside && s->viewedCar && !s->viewedCar->openRoof ? 1 : 0);
  }
  if (RaceKind == RACE_KIND_QUALIFYING && CurrentRace) {
    int64_t left = int64_t{CurrentRace->qualifyingMinutes} * 6000 - int64_t{CurrentRace->stepCounter} + 600;
    if (left < 0) AutoKickActive = 0;
  }
  if (drawn) {
    DrawTrackSky();
    DrawRaceScene(s, 0);
  }
  DrawRaceOverlay(s);
}

}  // namespace

void GameSession::WatchRaceSteps(RaceStepObserver observer) { stepObserver = observer; }
void GameSession::StepNetworkRacesFully(bool on) { fullNetworkSteps = on; }

void GameSession::Frame(GameSession* s) {
  Screen* childAtStart = s->owner ? s->owner->child : nullptr;
  OpenSessionDrumel(s);
  BeginFrame(s);
  if (!s->running) {
    EndSession(s);
    return;
  }
  if (s->replayRestart) {
    s->replayRestart = 0;
    WatchReplay();
  }
  if (JoinRequested && CurrentRace && !CurrentRace->HasLocalPlayer()) RequestJoinRace();
  KeepControlClock(s);
  // A paused replay holds the race clock still.
  if (SessionPaused && MultiplayerReplayPlaying) RaceStartMs += static_cast<uint32_t>(FrameGameMs);
  SetRaceClockBase();
  if (NetworkGame && !MultiplayerReplayPlaying) {
    ServiceHostConnections();
    if (LastFrameSent < StepDue || s->hornChanged || s->flashChanged) UpdateNetwork();
    PollGuestSockets();
  }
  s->keyboardDriving = static_cast<uint8_t>(!(s->owner && s->owner->child) && !ShiftHeld);
  ReadPlayerControls(*s);
  ReadLookKeys(s);
  if (!NetworkGame) {
    CatchUpSinglePlayer(s);
  } else {
    CatchUpNetworkGame(s);
  }
  if (CurrentSession != s) return;
  FeedDrumel(s);
  FeedSteeringForce(s);
  if (NetworkGame && !MultiplayerReplayPlaying) CheckEmergencyRestart();
  if (!s->running) return;
  // The trees sway once a frame, not once a step: nobody sees them between.
  if (RunMode == RUN_GAME && !SessionPaused && NoTrees != 2) TreeObject::SwayStep();
  PresentRace(s, childAtStart);
}

void GameSession::RaceStep(GameSession* s, int lastOfFrame) {
  if (SessionState == SESSION_NONE) return;
  Race* race = CurrentRace;
  if (!race) return;
  if (stepObserver) stepObserver(s, lastOfFrame);
  // A replay carries the AI's controls: its drivers only run live.
  if (SessionState != SESSION_REPLAY && !MultiplayerReplayPlaying) race->UpdateAiDrivers();
  // A replay that no longer matches stands still.
  if (s->outOfSync) return;
  if (CurrentWorld) CurrentWorld->Step();
  bool recording = IsSprRecording();
  if (recording) {
    RecordSprStep(*race);
  } else if (SessionState == SESSION_REPLAY) {
    PlaySprStep(race->stepCounter);
  }
  // The last step of a session only advances time.
  if (!s->running) {
    race->stepCounter++;
    return;
  }
  FixedVector wind;
  if (CurrentWorld) wind = {FixedOfMetres(CurrentWorld->windX), FixedOfMetres(CurrentWorld->windY), 0};
  UpdateSmoke(wind);
  s->physics.Step(lastOfFrame);
  if (recording) KeepSprControls(*race);
  // The race view's camera follows its car and moves on its smooth
  // channels step by step.
  if (s->userView && !SessionPaused) {
    if (ScreensAbove.stepRaceView) ScreensAbove.stepRaceView();
    StepCameraMotion(0.01f);
  }
  UpdateLookDirection(s);
  CountStep(s);
  // The race order is sorted once in 128 steps (1.28 s).
  if ((race->stepCounter & 127) == 0) race->SortPositions();
}

int16_t PositionPacketAge(uint32_t raceStep, uint32_t packetStep) {
  return static_cast<int16_t>(static_cast<uint16_t>(raceStep - packetStep));
}

void GameSession::CountStep(GameSession* s) {
  if (CurrentRace) CurrentRace->stepCounter++;
  s->stepCount++;
  if (s->messageCountdown1) s->messageCountdown1--;
  if (s->messageCountdown2) s->messageCountdown2--;
}

}  // namespace qov
