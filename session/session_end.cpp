// The end of a session: the first frame after its running flag was
// cleared puts back what the session changed and frees it.
#include <cstdio>

#include "car/car.h"
#include "controls/force_feedback.h"
#include "controls/head_tracking.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/frame_clock.h"
#include "graphics/gfx_services.h"
#include "graphics/light_texture_pending.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "session/session_pending.h"
#include "sound/car_sound.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

extern float CarDetailFactor;
extern int MessageBlockValue;

namespace {

// Step 2: the replays of the session.
void CloseReplays(GameSession* s) {
  if (!NetworkGame) {
    if (IsSprRecording()) GameSession::SaveAutoReplay(s);
    CloseSpReplay();
    if (s->tempReplayName[0]) {
      char path[64];
      snprintf(path, sizeof path, "data\\spr\\%s.spr", s->tempReplayName);
      RemoveFile(path);
    }
  } else {
    if (IsMprRecording()) GameSession::SaveAutoReplay(s);
    StopMpReplay();
  }
}

// Step 9: the session's background modes come off the stack.
void RemoveSessionBackgrounds(GameSession* s) {
  if (ViewMode > 2) RemoveBackgroundMode();
  RemoveBackgroundMode();
  if (s->startCover) {
    PopBackgroundMode();
    s->startCover = 0;
  }
  if (TopBackgroundMode() == 1) ShowMessageF(TX_3a_thexhase, SessionKindText());
}

// Step 15: the owner's picture, and the first picture up the focus chain.
void RestorePictures(GameSession* s) {
  if (s->owner) s->owner->name = s->savedPicture;
  for (Screen* screen = FocusScreen; screen; screen = screen->parent) {
    if (screen->name) {
      SetBackgroundPicture(screen->name);
      break;
    }
  }
}

}  // namespace

void EndSession(GameSession* s) {
  // 1.
  SessionSteppedLastFrame = 0;
  CarDetailFactor = CarVoiceGain = 1.0f;
  TimeSpeed = 1.0f;
  // 2.
  CloseReplays(s);
  // 3.
  s->forceDiagram = 0;
  MessageBlockValue = 0;
  SetRadioEnabled(0);
  ReleaseLightTexture();
  CreateFlatLightTexture();
  SessionPaused = 0;
  // 4. The entry screen's replays leave nothing behind.
  if (s->introSession || s->menuReplaySession) {
    delete CurrentRace;
    CurrentRace = nullptr;
    SessionState = SESSION_NONE;
    if (CurrentWorld) CurrentWorld->ClearLayout();
  }
  // 5.
  EndSessionDrivers();
  if (!s->introSession) CloseMusicFile();
  // 6.
  CurrentSession = nullptr;
  // 7. A race that stays keeps its results for the setup screen.
  if (Race* race = CurrentRace) {
    // The distance and fuel of every car go out before the cars do.
    race->SendDistanceReports();
    race->FreePlayerObjects();
    if (NetworkGame) {
      for (MultiplayerUser& u : UserTable) u.inRace = 0;
    }
  }
  // 8.
  if (Karvo::IsConnected()) {
    uint8_t packet[8] = {'R', 'E', 'N', 0};
    Karvo::Send(packet, sizeof packet);
  }
  // 9.
  RemoveSessionBackgrounds(s);
  // 10.
  if (ControlType == 1) {
    SetSteerForce(0);
    SetShiftForce(0, 0);
  }
  // 11.
  if (CurrentWorld) CurrentWorld->ReleaseLayoutBodies();
  s->physics.Clear();
  // 13.
  ResetLayoutMarkers();
  if (TrackIrState == 0 && TrackIrStopData() != 0) {
    WriteDebugLog("TrackIR : could not stop");
    CloseTrackIR();
  }
  // 15.
  RestorePictures(s);
  // 16.
  ClearPhysicsWorld();
  delete s;
}

}  // namespace qov
