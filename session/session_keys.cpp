// The in-game keys. Keys bound to a control function drive the car and
// come here only with Shift held; keys that change the race itself go out
// as game packet 17 and act when the packet is played, in single player as
// in network games.
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "car/car.h"
#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "core/config.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "session/race_scene.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/events.h"
#include "session/adjust_panels.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "session/race_overlay.h"
#include "session/screen_links.h"
#include "sound/effects.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "ui/controls.h"
#include "ui/interface_sound.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/text_table.h"

namespace qov {

int MessageBlockValue = 0;
int ShowForces = 0;
int ShowOverlay = 1;

namespace {

// What a stage made of a key: KEY_DONE ends the matter in silence, even where the key had no
// effect, KEY_REFUSED makes Key play the invalid key sound, and KEY_NEXT passes the key from
// FirstStage on to ReplayStage or ThirdStage.
enum KeyResult { KEY_DONE, KEY_REFUSED, KEY_NEXT };

constexpr int KEY_F1 = KEY_NAV_REPLAY_1, KEY_F2 = KEY_NAV_REPLAY_2, KEY_F3 = KEY_NAV_REPLAY_3;
// Lengths of the replay name entries.
constexpr int SPR_NAME_LENGTH = 28;

void Refuse() { PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f); }

void Info(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

// Changes nothing by itself: the request takes effect when the packet is played, so code after the
// call must not expect the new state yet. The keys here use subcode 4 for pause, 5 and 6 for time
// speed, 7 from PitKey and 8 from EscapeKey.
void QueueRequest(uint8_t subcode) {
  const uint8_t packet[4] = {17, subcode, 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

bool Digit(int code, int digit) { return code == '0' + digit || code == VK_NUMPAD0 + digit; }

bool AssignedToControl(int code) {
  for (int f = 0; f < CONTROL_FUNCTION_COUNT; f++) {
    if (ControlKey[f] == code) return true;
  }
  return false;
}

// The host, or a player of this connection in the race, may ask for race
// actions.
bool MayAskRaceAction() {
  return (NetworkGame ? !IsMultiplayerGuest() : true) || (CurrentRace && CurrentRace->HasOwnConnectionPlayer());
}

void RaceAction(void (*request)()) {
  if (MayAskRaceAction()) {
    request();
  } else {
    Info(TX_3a_novtnolo);
  }
}

// An open child screen normally takes the controls off the car in ControlsLive;
// keepDrivingWhileTyping lifts that while the text is typed. KeepControlClock clears the flag
// again once the owner has no child.
void OpenChat(GameSession* s, const char* initial) {
  OpenChatBox(s->owner, initial);
  s->keepDrivingWhileTyping = 1;
}

// Called back with the name typed into the entry box. The session may have ended by then, hence
// the test of CurrentSession.
void SaveReplayNamed(Screen*, const char* name, int) {
  if (CurrentSession) SaveSpReplayAs(CurrentSession, name);
}

void SaveMpReplayNamed(Screen*, const char* name, int) {
  if (CurrentSession) SaveMpReplayAs(CurrentSession, name);
}

// ---- First stage: every session ----

KeyResult FirstStage(GameSession* s, int code) {
  // These keys work in replays as well as in races. Cases that return KEY_NEXT leave the other
  // Shift state of the same letter to a later stage: H alone toggles the message history, while
  // Shift+H can reach Letter and change the horn.
  switch (code) {
    case VK_TAB:
      GameSession::NextViewedCar(s, ShiftHeld);
      return KEY_DONE;
    case 'F':
      if (ShiftHeld) {
        ShowOverlay = !ShowOverlay;
      } else {
        ShowForces = !ShowForces;
      }
      return KEY_DONE;
    case 'H':
      if (ShiftHeld) return KEY_NEXT;
      ShowMessageHistory = !ShowMessageHistory;
      return KEY_DONE;
    case 'L':
      if (!ShiftHeld || RunMode != RUN_GAME) return KEY_NEXT;
      s->forceDiagram = !s->forceDiagram;
      return KEY_DONE;
    case 'M': {
      if (!ShiftHeld) return KEY_NEXT;
      MirrorMode = (MirrorMode + 1) % 3;
      const char* names[3] = {TX_3a_smalloff, TX_3a_smalreal, TX_3a_smalvrtl};
      ShowMessage2(TX_3a_mirrinfo, names[MirrorMode], &NamedColours[COLOUR_LIGHT_GREY]);
      return KEY_DONE;
    }
    case 'N':
      if (ShiftHeld) {
        if (SoundOutputStopped) {
          ResumeSoundOutput();
        } else {
          PauseSoundOutput();
        }
      } else {
        // ShowNames is also the index into names, so the cycle must not outgrow the array. The
        // third setting is offered only in RUN_GAME; elsewhere the cycle is 0, 1, 0.
        ShowNames = (ShowNames + 1) % (RunMode == RUN_GAME ? 3 : 2);
        const char* names[3] = {TX_3a_namesoff, TX_3a_connlist, TX_3a_namesovr};
        Info(names[ShowNames]);
      }
      return KEY_DONE;
    case 'P':
      if (ShiftHeld) return KEY_REFUSED;
      if (CtrlHeld) return KEY_DONE;
      // A multiplayer replay is paused directly, since CatchUpNetworkGame does not call
      // PlayMultiplayerFrame while one runs. Single player goes through packet 17, and in a live
      // network game the key is swallowed without effect.
      if (MultiplayerReplayPlaying) {
        SessionPaused = !SessionPaused;
      } else if (!NetworkGame) {
        QueueRequest(4);
      }
      return KEY_DONE;
    case 'U':
      if (!ShiftHeld || s->introSession || LessonPhase != 0) return KEY_REFUSED;
      EnterUserView();
      return KEY_DONE;
    case 'V':
      // Adding 4 modulo 5 is a step back that avoids a negative view: view 0 gives 4 and view 3
      // gives 7 % 5 = 2.
      SetViewType(s, ShiftHeld ? (ViewMode + 4) % 5 : (ViewMode + 1) % 5);
      return KEY_DONE;
    case KEY_F1:
      SelectDefaultView();
      return KEY_DONE;
    case KEY_F2:
    case KEY_F3:
      if (MultiplayerReplayPlaying) {
        code == KEY_F2 ? HalveTimeSpeed() : DoubleTimeSpeed();
      } else if (!NetworkGame) {
        QueueRequest(code == KEY_F2 ? 5 : 6);
      }
      return KEY_DONE;
    default:
      break;
  }
  if (Digit(code, 1)) {
    if (NetworkGame) {
      if (!MultiplayerReplayPlaying) SendVoteAction();
    } else if (LessonPhase == 0) {
      WatchReplay();
    }
    return KEY_DONE;
  }
  return KEY_NEXT;
}

// The race menu as the session screen's child: form 0 in a race, 1 while
// a replay plays in the game, 2 for a replay of the menu.
void OpenRaceMenu(GameSession* s, int form) {
  if (ScreensAbove.openRaceMenu && s->owner && !s->owner->child) {
    Screen::SetChild(s->owner, ScreensAbove.openRaceMenu(s->owner, form));
  }
}

// ---- Second stage: the entry screen's replay and replays of the menu ----

void ReplayStage(GameSession* s, int code) {
  // Only a replay opened from the menu gets the race menu on Escape; the entry screen's replay and
  // a multiplayer replay end at once.
  bool menu = s->menuReplaySession && !s->introSession && !MultiplayerReplayPlaying;
  if (code == VK_ESCAPE) {
    if (menu) {
      OpenRaceMenu(s, 2);
      return;
    }
    // With running at 0, GameSession::Frame calls EndSession instead of stepping the race.
    RaceKind = RACE_KIND_NONE;
    s->running = 0;
  } else if (code == VK_SPACE && s->introSession) {
    RaceKind = RACE_KIND_NONE;
    s->running = 0;
  } else if (code == 'T') {
    OpenChat(s, nullptr);
  } else if (code == VK_DIVIDE || code == VK_OEM_2) {
    OpenChat(s, "/");
  } else if (code == 'X' && ShiftHeld) {
    RequestSessionEnd();
  }
}

// ---- Third stage: races and lessons ----

void SaveReplayKey(GameSession* s) {
  if (!NetworkGame) {
    if (LessonPhase != 0) return;
    // A recording whose keeping failed may be named again.
    if (ReplayAwaitsName(false)) {
      OpenTextEntryBox(s->owner, SaveReplayNamed, TX_3a_namesprs, SPR_NAME_LENGTH, 0, "", 0, 0);
      return;
    }
    if (!IsSprRecording()) return Info(TX_3a_replnotr);
    // More than 400 steps, which is 4 s of race at 0.01 s each, must have run before a name is
    // asked for; a shorter recording gets no box and no message.
    if (s->stepCount > 400) OpenTextEntryBox(s->owner, SaveReplayNamed, TX_3a_namesprs, SPR_NAME_LENGTH, 0, "", 0, 0);
    return;
  }
  if (!IsMprRecording() && !ReplayAwaitsName(true)) return Info(TX_3a_replnotr);
  OpenTextEntryBox(s->owner, SaveMpReplayNamed, TX_3a_namemprs, SPR_NAME_LENGTH, 0, "", 0, 0);
}

// The order of the tests decides what Escape acts on: first a join request, then for a host a
// pending race action, and only with neither does it open the race menu. A lesson is left without
// a menu.
void EscapeKey(GameSession* s) {
  if (JoinRequested) {
    JoinRequested = 0;
    return Info(TX_3a_cancaujo);
  }
  if (NetworkGame && !IsMultiplayerGuest()) {
    if (PendingRaceAction) return QueueRequest(8);
    return OpenRaceMenu(s, IsWatchingReplay() ? 1 : 0);
  }
  if (LessonPhase != 0) return GameSession::Leave(s);
  OpenRaceMenu(s, IsWatchingReplay() ? 1 : 0);
}

// The refusals come before StopSpRecording, so a key that is turned down leaves the recording
// running.
KeyResult PitKey(GameSession* s) {
  if (!ShiftHeld || LessonPhase != 0) return KEY_REFUSED;
  if (s->replayPlayback) {
    ShowMessageBox(s->owner, TX_3a_nochsetr);
    return KEY_DONE;
  }
  if (GuestJoining && CurrentRace && CurrentRace->HasLocalPlayer()) {
    char line[128];
    snprintf(line, sizeof line, TX_3a_cantjoin, TX_3a_cntrpits);
    ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
    return KEY_DONE;
  }
  RacePlayer* player = s->ownCar ? FindPlayerOfCar(*s->ownCar) : nullptr;
  if (!player) return KEY_REFUSED;
  StopSpRecording();
  // If another car than the one on the track has been selected, subcode 7 goes out; with the same
  // car, packet 18 does. The names are compared without regard to case.
  if (strcasecmp(player->carData.carName, SelectedCar) != 0) {
    QueueRequest(7);
  } else {
    const uint8_t pit[4] = {18, 0, 0, 0};
    QueueGamePacket(pit, sizeof pit);
  }
  return KEY_DONE;
}

KeyResult Letter(GameSession* s, int code) {
  if (code == 'I') {
    s->pendingCommands[CTL_IGNITION] = 1;
    return KEY_DONE;
  }
  if (code == 'T') {
    if (LessonPhase == 0 && SessionState != SESSION_REPLAY) OpenChat(s, nullptr);
    return KEY_DONE;
  }
  if (!ShiftHeld) return KEY_REFUSED;
  switch (code) {
    case 'C':
      Info(TX_3a_reinicnt);
      InitControllers();
      return KEY_DONE;
    case 'G':
      if (!s->ownCar) return KEY_REFUSED;
      if (!s->replayPlayback) {
        char line[64];
        // autoGears still holds the old state, because the command only waits in pendingCommands:
        // a car with automatic gears on is announced as off.
        snprintf(line, sizeof line, TX_3a_shgautos, s->ownCar->autoGears ? TX_3a_off_butt : TX_3a_on_buttn);
        Info(line);
        s->pendingCommands[CTL_AUTO_GEARS] = 1;
      }
      return KEY_DONE;
    case 'H': {
      PlayerProfile.hornNumber = static_cast<uint8_t>((PlayerProfile.hornNumber + 1) % 5);
      char line[32];
      snprintf(line, sizeof line, TX_3a_hrntypev, PlayerProfile.hornNumber + 1);
      Info(line);
      return KEY_DONE;
    }
    case 'K':
      CloseMusicFile();
      return KEY_DONE;
    case 'O':
      return LessonPhase == 0 ? KEY_DONE : KEY_REFUSED;  // the options screen belongs to the screens
    case 'Q':
      if (LessonPhase != 0) return KEY_REFUSED;
      RaceAction(RequestQualify);
      return KEY_DONE;
    case 'R':
      if (LessonPhase != 0) return KEY_REFUSED;
      RaceAction(RequestStartRace);
      return KEY_DONE;
    case 'S': return PitKey(s);
    case 'W':
      ReopenSoundOutput();
      Info(TX_3a_reinisnd);
      FreeSounds();
      LoadSounds();
      return KEY_DONE;
    case 'X':
      if (LessonPhase != 0) {
        GameSession::Leave(s);
        return KEY_DONE;
      }
      // The pause key's request is queued ahead of the end request, as race steps are not run
      // while the session is paused.
      if (SessionPaused) QueueRequest(4);
      RaceAction(RequestEndRace);
      return KEY_DONE;
    default: return KEY_REFUSED;
  }
}

void ChangeForce(float by) {
  // The strength is held to 0 to 200 before it is shown, so 198 plus 5 gives 200 and 3 minus 5
  // gives 0.
  FfStrength = std::clamp(FfStrength + by, 0.0f, 200.0f);
  ShowMessageFloat(TX_3a_frcvalpc, FfStrength, &NamedColours[COLOUR_LIGHT_GREY]);
}

KeyResult ThirdStage(GameSession* s, int code) {
  // A key bound to a control function is swallowed here without Shift, so driving with it neither
  // triggers a command below nor sounds the refusal.
  if (AssignedToControl(code) && !ShiftHeld) return KEY_DONE;
  // The range test relies on the arrow key codes lying together between KEY_NAV_UP and
  // KEY_NAV_LEFT. These keys end here in silence even when no panel is open.
  if (code == VK_RETURN || (code >= KEY_NAV_UP && code <= KEY_NAV_LEFT)) {
    // The live settings and pit instructions panels take the driver's own
    // car's keys.
    Car* car = s->viewedCar;
    if (car && car == s->ownCar && !s->replayPlayback && !MultiplayerReplayPlaying) {
      if (InfoPanel == 3) LiveSettingsKey(*car, code);
      if (InfoPanel == 4) PitInstructionsKey(*car, code);
    }
    return KEY_DONE;
  }
  if (code == VK_ESCAPE) {
    EscapeKey(s);
    return KEY_DONE;
  }
  if (Digit(code, 0)) {
    s->pendingCommands[CTL_INDICATORS] = 1;
    return KEY_DONE;
  }
  for (int d = 7; d <= 9; d++) {
    if (Digit(code, d)) {
      // Together with 0 above, the keys 0, 7, 8 and 9 leave the values 1, 2, 3 and 4.
      s->pendingCommands[CTL_INDICATORS] = static_cast<uint16_t>(d - 5);
      return KEY_DONE;
    }
  }
  if (Digit(code, 2)) {
    SaveReplayKey(s);
    return KEY_DONE;
  }
  if (code >= 'A' && code <= 'Z') return Letter(s, code);
  switch (code) {
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      if (AllowRepeatAction()) {
        // From 0 or 1 the plain key alternates between 1 and 0, while Shift reaches at least 2 and
        // so gives 0.
        MessageBlockValue += ShiftHeld ? 2 : 1;
        if (MessageBlockValue >= 2) MessageBlockValue = 0;
        const uint8_t packet[4] = {64, static_cast<uint8_t>(MessageBlockValue), 0, 0};
        QueueGamePacket(packet, sizeof packet);
        UpdateNetwork();
      }
      return KEY_DONE;
    case VK_DIVIDE:
    case VK_OEM_2:
      if (LessonPhase == 0) OpenChat(s, "/");
      return KEY_DONE;
    case VK_OEM_COMMA: ChangeForce(-5); return KEY_DONE;
    case VK_OEM_PERIOD: ChangeForce(5); return KEY_DONE;
    case KEY_NAV_HOME: SetViewedCar(s, s->ownCar); return KEY_DONE;
    default: return KEY_REFUSED;
  }
}

}  // namespace

// The type says what data points to: a MouseEvent or an int key code. In replays the refusal sound
// comes only from keys that FirstStage refuses, as ReplayStage reports no result.
void GameSession::Key(GameSession* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    auto* event = static_cast<MouseEvent*>(data);
    if (!HandleControlMouse(s->owner, event) && (event->press & 3) == 2 && SteerLook > 1) CentreMouse();
    return;
  }
  if (type != SCREEN_EVENT_KEY) return;
  int code = *static_cast<int*>(data);
  // A screen without raw keys (the entry menu with its replays) hands on
  // typed characters: a small letter is its key (Shift says itself), not
  // the keypad code it shares.
  if (s->owner && !s->owner->rawKeys && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  KeyResult result = FirstStage(s, code);
  if (result == KEY_NEXT) {
    if (s->introSession || MultiplayerReplayPlaying || s->menuReplaySession) {
      ReplayStage(s, code);
      return;
    }
    result = ThirdStage(s, code);
  }
  if (result == KEY_REFUSED) Refuse();
}

}  // namespace qov
