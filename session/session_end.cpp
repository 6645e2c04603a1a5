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
#include "graphics/light_texture.h"
#include "karvo/drumel.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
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

// The replays of the session: an auto-saved replay is kept, the temporary
// one goes.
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

// The session's background modes come off the stack.
void RemoveSessionBackgrounds(GameSession* s) {
  if (ViewMode > 2) RemoveBackgroundMode();
  RemoveBackgroundMode();
  if (s->startCover) {
    PopBackgroundMode();
    s->startCover = 0;
  }
  if (TopBackgroundMode() == 1) ShowMessageF(TX_3a_thexhase, SessionKindText());
}

// The owner's picture, and the first picture up the focus chain.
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
  SessionSteppedLastFrame = 0;
  Drumel::Close();
  CarDetailFactor = CarVoiceGain = 1.0f;
  TimeSpeed = 1.0f;
  CloseReplays(s);
  s->forceDiagram = 0;
  MessageBlockValue = 0;
  SetRadioEnabled(0);
  ReleaseLightTexture();
  CreateFlatLightTexture();
  SessionPaused = 0;
  // The entry screen's replays leave nothing behind.
  if (s->introSession || s->menuReplaySession) {
    delete CurrentRace;
    CurrentRace = nullptr;
    SessionState = SESSION_NONE;
    if (CurrentWorld) CurrentWorld->ClearLayout();
  }
  EndSessionDrivers();
  if (!s->introSession) CloseMusicFile();
  CurrentSession = nullptr;
  // A race that stays keeps its results for the setup screen.
  if (Race* race = CurrentRace) {
    // The distance and fuel of every car go out before the cars do.
    race->SendDistanceReports();
    race->FreePlayerObjects();
    if (NetworkGame) {
      for (MultiplayerUser& u : UserTable) u.inRace = 0;
    }
  }
  // The outside program hears that the race ended.
  if (Karvo::IsConnected()) {
    uint8_t packet[8] = {'R', 'E', 'N', 0};
    Karvo::SendReliable(packet, sizeof packet);
  }
  RemoveSessionBackgrounds(s);
  // A force-feedback wheel goes slack once no race drives it.
  if (ControlType == 1) {
    SetSteerForce(0);
    SetShiftForce(0, 0);
  }
  if (CurrentWorld) CurrentWorld->ReleaseLayoutBodies();
  s->physics.Clear();
  ResetLayoutMarkers();
  if (TrackIrState == 0 && TrackIrStopData() != 0) {
    WriteDebugLog("TrackIR : could not stop");
    CloseTrackIR();
  }
  RestorePictures(s);
  ClearPhysicsWorld();
  delete s;
}

}  // namespace qov
