/*
 * Lets an outside program read and steer the game through the functions hung on KarvoAbove.
 * Request picks the handler by packet size, and PackRequest then goes by the three-letter tag; the
 * handlers read fields at fixed byte offsets and change the game's globals or send an answer.
 * KarvoStateFlags gathers many of the same globals into one word, which the state packet and the
 * camera packet both carry, so a client can read back what it switched. InstallKarvoAnswers has to
 * run before the link can reach any of this.
 */
#include "screens/karvo_answers.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/little_endian.h"
#include "core/maths.h"
#include "core/start_options.h"
#include "core/text_codes.h"
#include "core/text_fields.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "karvo/camera_request.h"
#include "karvo/drumel.h"
#include "karvo/karvo_links.h"
#include "net/connection.h"
#include "net/net_services.h"
#include "platform/net_socket.h"
#include "screens/entry_menu.h"
#include "screens/race_view.h"
#include "session/game_session.h"
#include "session/karvo_events.h"
#include "session/race.h"
#include "sound/output.h"
#include "ui/chat_line.h"
#include "ui/interface_sound.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "net/game_packets.h"
#include "net/frame_stream.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr int MTC_MESSAGE_TYPE = 43;
// The 68 bytes are a 4-byte header with the type in its first byte, then 64 bytes of text.
constexpr int MTC_MESSAGE_SIZE = 68;

// "Screen Options " bits the state reports.
constexpr int OPTION_FOLLOW = 0x400;
constexpr int OPTION_PANEL_HIDDEN = 0x8;

void ShowLine(const char* text, int colour) {
  const int named = colour == KARVO_LINE_ERROR ? COLOUR_PASTEL_RED : colour == KARVO_LINE_GREY ? COLOUR_GREY : COLOUR_LIGHT_GREY;
  ShowMessage(text, &NamedColours[named], -1);
}

bool Quiet() { return (Karvo::ClientFlags() & ISF_QUIET) != 0; }

int ViewedIndex() {
  if (!CurrentSession || !CurrentRace) return 0;
  RacePlayer* p = FindViewedPlayer(CurrentSession);
  // The pointer difference is the index into the race's players. 0 also stands for no viewed
  // player, so callers cannot tell that from the first player.
  return p ? static_cast<int>(p - CurrentRace->players) : 0;
}

bool UserViewOn() { return CurrentSession && CurrentSession->userView; }

// The Drumel request: the stream to the client's address, or off.
void DrumelRequest(int32_t value) {
  // Outside RUN_GAME even a non-zero value closes the stream.
  if (RunMode != RUN_GAME || value == 0) {
    ShowInfoMessage("Drumel closed");
    Drumel::Close();
    DrumelMode = 0;
    return;
  }
  ShowInfoMessage("Drumel enabled");
  // The delay is stored before the open check, so a repeated request changes DrumelDelay while the
  // stream is open too. 250 becomes 100 and -5 becomes 1.
  DrumelDelay = std::clamp(value, 1, 100);
  if (Drumel::IsOpen()) return;
  FormatIPv4(Karvo::ClientAddress(), DrumelIp);
  snprintf(DrumelPort, sizeof DrumelPort, "%d", Karvo::ReplyPort());
  // A mode already set is kept; only 0 is replaced. The connection is made at once only in a race
  // or replay.
  if (DrumelMode == 0) DrumelMode = 3;
  if (SessionState == SESSION_RACE || SessionState == SESSION_REPLAY) Drumel::UDPConnect();
}

// A key from the client, with its Shift and Ctrl for the call only. Any
// chat line it ends runs with the link's rights.
void KeyRequest(const uint8_t* p) {
  int code = p[4];
  const int savedShift = ShiftHeld, savedCtrl = CtrlHeld;
  ShiftHeld = (p[5] & 1) ? 1 : 0;
  CtrlHeld = (p[5] & 2) ? 1 : 0;
  ChatLineSourceOverride scope(CHAT_FROM_OUTSIDE, Karvo::IsAuthenticated() ? 1 : 0);
  if (RunMode == RUN_GAME || RunMode == RUN_DEDICATED) {
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &code);
  } else if (Karvo::IsAuthenticated()) {
    // The console's keys are the host's own commands.
    HostConsoleKey(code);
  }
  ShiftHeld = savedShift;
  CtrlHeld = savedCtrl;
}

// One flag per packet: the word at 4 names it and the byte at 6 switches it. The values are the
// bits KarvoStateFlags reports, not those of ScreenOptions: 0x20 here changes 0x400 there. Two
// bits at once, such as 0xA0, match no case and end in the default.
void StateFlagRequest(const uint8_t* p) {
  const int flag = GetU16(p + 4);
  const bool on = p[6] != 0;
  switch (flag) {
    case 0x80:
      ShowNames = on ? 1 : 0;
      break;
    case 0x20:
      ScreenOptions = on ? ScreenOptions | OPTION_FOLLOW : ScreenOptions & ~OPTION_FOLLOW;
      break;
    case 0x40:
      ScreenOptions = on ? ScreenOptions | OPTION_PANEL_HIDDEN : ScreenOptions & ~OPTION_PANEL_HIDDEN;
      break;
    case 0x400:
      // The user's own value is what the settings file keeps.
      if (MpSpeedupOptUser < 0) MpSpeedupOptUser = MpSpeedupOpt;
      MpSpeedupOpt = on ? 1 : 0;
      break;
    case 0x1000:
      if (on && !SoundOutputStopped) PauseSoundOutput();
      if (!on && SoundOutputStopped) ResumeSoundOutput();
      break;
    default:
      if (!Quiet()) ShowMessage("Unknown StateFlagsPack", &NamedColours[COLOUR_PASTEL_RED], -1);
  }
}

// 255 leaves the mode or the car as it is. A non-zero player id in byte 6 wins over the index in
// byte 4; when no player has that id the index is not tried and the view stays on its car.
void ViewRequest(const uint8_t* p) {
  if (!CurrentSession || !CurrentRace) return;
  if (p[5] != 255) SetViewMode(p[5]);
  if (p[6] != 0) {
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
      if (CurrentRace->players[i].info.playerId == p[6]) ViewPlayerCar(i);
    }
  } else if (p[4] != 255 && p[4] < CurrentRace->playerCount) {
    ViewPlayerCar(p[4]);
  }
}

// The factor is 32768 / pi, so a quarter turn of 1.5708 gives 16384. A half turn would give 32768,
// one more than int16_t holds, hence the clamp to 32767.
int16_t AngleOf(float radians) {
  return static_cast<int16_t>(std::clamp<long>(std::lround(radians * 10430.378f), -32767, 32767));
}

void SendCamera() {
  uint8_t p[KARVO_CPP_SIZE] = {'C', 'P', 'P', 0};
  if (RunMode == RUN_GAME) {
    const uint16_t s = KarvoStateFlags();
    // Bit 8 is the user view. Without it the position stays zero, and the angles are filled only
    // from view mode 3 up.
    if (!(s & 8)) {
      float h = 0, pi = 0, r = 0;
      if (ViewMode >= 3) GetViewAngles(h, pi, r);
      PutU16(p + 16, static_cast<uint16_t>(AngleOf(h)));
      PutU16(p + 18, static_cast<uint16_t>(AngleOf(pi)));
      PutU16(p + 20, static_cast<uint16_t>(AngleOf(r)));
      float fov = DriverFov;
      memcpy(p + 24, &fov, 4);
    } else {
      FixedVector pos = CurrentCamera->position;
      if ((s & 0x20) && CurrentSession && CurrentSession->viewedCar) pos = pos - CurrentSession->viewedCar->position;
      PutU32(p + 4, static_cast<uint32_t>(pos.x));
      PutU32(p + 8, static_cast<uint32_t>(pos.y));
      PutU32(p + 12, static_cast<uint32_t>(pos.z));
      PutU16(p + 16, static_cast<uint16_t>(CurrentCamera->heading));
      PutU16(p + 18, static_cast<uint16_t>(CurrentCamera->pitch));
      float fov = EditorFov;
      memcpy(p + 24, &fov, 4);
    }
    p[22] = static_cast<uint8_t>(ViewedIndex());
    p[23] = static_cast<uint8_t>(ViewMode);
    PutU16(p + 30, s);
  }
  // The float goes out little-endian whatever the machine.
  uint32_t bits;
  memcpy(&bits, p + 24, 4);
  PutU32(p + 24, bits);
  Karvo::Send(p, sizeof p);
}

float FloatAt(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

// The client steers the camera.
void CameraRequestPacket(const uint8_t* p) {
  if (RunMode != RUN_GAME || !CurrentSession) return;
  CameraRequest r;
  r.position = {static_cast<int32_t>(GetU32(p + 4)), static_cast<int32_t>(GetU32(p + 8)),
                static_cast<int32_t>(GetU32(p + 12))};
  r.heading = GetU16(p + 16);
  r.pitch = GetU16(p + 18);
  r.roll = GetU16(p + 20);
  r.player = p[22];
  r.viewMode = p[23];
  r.fieldOfView = FloatAt(p + 24);
  r.timeMs = GetU16(p + 28);
  r.flags = GetU16(p + 30);
  // Taken before the calls below change them, so that a switch of mode or car can be noticed
  // further down.
  const int oldMode = ViewMode, oldPlayer = ViewedIndex();
  if (r.viewMode != 255) SetViewMode(r.viewMode);
  if (r.player != 255 && CurrentRace && r.player < CurrentRace->playerCount) ViewPlayerCar(r.player);
  // Bit 8 clear asks for a view from the race rather than the user view. Leaving the user view or
  // switching mode or car sets the time to 0, so the angles below are moved in 0 seconds.
  if (!(r.flags & 8)) {
    if (!UserViewOn()) {
      if (ViewMode != oldMode || ViewedIndex() != oldPlayer) r.timeMs = 0;
    } else {
      r.timeMs = 0;
      LeaveRaceView();
    }
    PendingCameraRequest = r;
    if (ViewMode == 3 || ViewMode == 4) {
      if (r.flags & 0x2000) {
        if (!IsViewControlled() && r.timeMs != 0) HoldViewAngles();
        // Half a turn is 32768. The cast to int16_t brings back the sign: 0xC000 becomes -16384,
        // which is -pi/2; without it the angle would come out as 3pi/2.
        const float k = 3.14159265f / 32768.0f;
        MoveViewAngles(static_cast<int16_t>(r.heading) * k, static_cast<int16_t>(r.pitch) * k,
                       static_cast<int16_t>(r.roll) * k, r.timeMs * 0.001f);
      } else {
        ReleaseViewControl();
      }
    }
    return;
  }
  if (!UserViewOn()) {
    // The request is stored and marked pending before EnterUserView, so that it is in place when
    // the view starts. CameraRequestPending is raised only on the user view's paths.
    r.timeMs = 0;
    PendingCameraRequest = r;
    CameraRequestPending = 1;
    EnterUserView();
    return;
  }
  PendingCameraRequest = r;
  CameraRequestPending = 1;
}

// A chat line from the client. Slash commands pass the repeat guard
// first; every line runs with the link's rights.
void TextRequest(const uint8_t* p) {
  const char* text = reinterpret_cast<const char*>(p + 4);
  bool guarded = IsMultiplayerGuest();
  if (text[0] == '/') {
    char word[16];
    SplitCommandWord(word, text);
    // For a slash line this replaces the guest rule above: "me" and known command words are
    // guarded on a host as well, an unknown word on neither.
    guarded = !strcasecmp(word, "me") || ChatCommandCode(word) != 0;
  }
  if (guarded && !AllowRepeatAction()) return;
  ProcessChatLine(text, CHAT_FROM_OUTSIDE, Karvo::IsAuthenticated() ? 1 : 0);
}

void MessageToRequest(const uint8_t* p) {
  const char* text = reinterpret_cast<const char*>(p + 8);
  int connection = p[4];
  if (p[5] != 0) {
    if (!CurrentRace) return;
    // Byte 5, a player id, overrides the connection in byte 4. Starting from -1 makes an unknown
    // id send nothing.
    connection = -1;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
      if (CurrentRace->players[i].info.playerId == p[5]) connection = CurrentRace->players[i].info.connection;
    }
    if (connection < 0) return;
  }
  // Connection 0 is answered here: the text is shown on this machine and no packet goes out.
  if (connection == 0) {
    ShowInfoMessage(text);
    return;
  }
  if (connection >= UserCount()) return;
  uint8_t packet[MTC_MESSAGE_SIZE] = {MTC_MESSAGE_TYPE};
  CopyStringPadded(reinterpret_cast<char*>(packet + 4), text, 64);
  SendControlPacket(connection, packet, sizeof packet);
}

// The client asks for a display mode, or for the window (0 by 0).
void ScreenModeRequest(const uint8_t* p) {
  if (CurrentWorld && CurrentWorld->IsLoading()) return;
  const int32_t bits = static_cast<int32_t>(GetU32(p + 4)), refresh = static_cast<int32_t>(GetU32(p + 8));
  const int32_t width = static_cast<int32_t>(GetU32(p + 12)), height = static_cast<int32_t>(GetU32(p + 16));
  if (width == 0 && height == 0) {
    if (!GfxWindowed) SetWindowedMode();
    return;
  }
  // Below GfxState 1 the adapter is not asked; the -1 leads to the same refusal as a mode that is
  // not in the list.
  const int index = GfxState >= 1 ? FindScreenMode(CurrentGfxAdapter(), bits, refresh, width, height) : -1;
  if (index < 0) {
    if (!Quiet()) ShowMessage("Karvo : unavailable screen mode", &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  if (index != DisplayModeIndex || GfxWindowed) SetFullScreenMode(index);
}

// 1 means the tag is known, even when a range check or a missing race left the request without an
// answer; 0 is kept for unknown tags. strcmp reads up to the terminating zero, so the tag is three
// letters and a zero byte.
int PackRequest(const uint8_t* p) {
  const char* tag = reinterpret_cast<const char*>(p);
  const int32_t value = static_cast<int32_t>(GetU32(p + 4));
  if (!strcmp(tag, "SSP")) {
    DrumelRequest(value);
  } else if (!strcmp(tag, "SCP")) {
    SendCamera();
  } else if (!strcmp(tag, "VTC")) {
    if (MultiplayerGameOn && IsMultiplayerHost() && PendingRaceAction != 0) {
      const uint8_t cancel[4] = {MPT_RACE_REQUEST, 8, 0, 0};
      QueueGamePacket(cancel, sizeof cancel);
    }
  } else if (!strcmp(tag, "SCH")) {
    KeyRequest(p);
  } else if (!strcmp(tag, "SFP")) {
    StateFlagRequest(p);
  } else if (!strcmp(tag, "SCC")) {
    ViewRequest(p);
  } else if (!strcmp(tag, "RES")) {
    if (CurrentRace && value >= 0 && value < CurrentRace->resultsCount) {
      uint8_t packet[KARVO_RES_SIZE];
      BuildKarvoResult(CurrentRace->results[value], nullptr, packet);
      Karvo::SendReliable(packet, sizeof packet);
    }
  } else if (!strcmp(tag, "NPL")) {
    // The max lets connection 0 through even when UserCount is 0.
    if (CurrentRace && value >= 0 && value < CurrentRace->playerCount &&
        CurrentRace->players[value].info.connection < std::max(UserCount(), 1)) {
      uint8_t packet[KARVO_NPL_SIZE];
      BuildKarvoNewPlayer(value, packet);
      Karvo::SendReliable(packet, sizeof packet);
    }
  } else if (!strcmp(tag, "NCN")) {
    if (value >= 0 && value < std::max(UserCount(), 1)) {
      uint8_t packet[KARVO_NCN_SIZE];
      BuildKarvoNewConnection(value, packet);
      Karvo::SendReliable(packet, sizeof packet);
    }
  } else if (!strcmp(tag, "NLP")) {
    SendKarvoNodeLap();
  } else if (!strcmp(tag, "MCI")) {
    SendKarvoCarInfo();
  } else if (!strcmp(tag, "ISM")) {
    SendKarvoMultiplayerInfo();
  } else {
    return 0;
  }
  return 1;
}

int Request(const uint8_t* p, int size) {
  switch (size) {
    case KARVO_PACK_SIZE:
      return PackRequest(p);
    case KARVO_CPP_SIZE:
      CameraRequestPacket(p);
      return 1;
    case KARVO_MST_SIZE:
      TextRequest(p);
      return 1;
    case KARVO_MTC_SIZE:
      MessageToRequest(p);
      return 1;
    case KARVO_MOD_SIZE:
      ScreenModeRequest(p);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int FindScreenMode(const GfxAdapter& adapter, int bits, int refresh, int width, int height) {
  int found = -1;
  const int count = std::min<int>(adapter.modeCount, static_cast<int>(adapter.modes.size()));
  for (int i = 0; i < count; ++i) {
    const GfxDisplayMode& m = adapter.modes[static_cast<size_t>(i)];
    const int modeBits = m.is16Bit ? 16 : 32;
    // A later match replaces an earlier one. Listed at 60, 75 and 85 with 80 asked for, the mode
    // at 75 is returned.
    if (!m.skip && modeBits == bits && m.width == width && m.height == height && m.refresh <= refresh) found = i;
  }
  return found;
}

uint16_t KarvoStateFlags() {
  uint16_t s = 0;
  if (SessionState == SESSION_RACE) s |= 1;
  if (SessionState == SESSION_REPLAY) s |= 2;
  if (CurrentSession && SessionPaused) s |= 4;
  // 0x18 is bit 8 plus bit 0x10, so a reader testing 8 sees the user view in both cases.
  if (UserViewOn()) s |= FreeCameraMode == 1 ? 0x18 : 8;
  if (ScreenOptions & OPTION_FOLLOW) s |= 0x20;
  if (ScreenOptions & OPTION_PANEL_HIDDEN) s |= 0x40;
  if (ShowNames) s |= 0x80;
  if (EntryMenuIsFree()) s |= 0x100;
  if (MultiplayerGameOn && !MultiplayerReplayPlaying) s |= 0x200;
  if (RunMode == RUN_GAME && MpSpeedupOpt) s |= 0x400;
  if (StartWindowed) s |= 0x800;
  if (SoundOutputStopped) s |= 0x1000;
  if (IsViewControlled()) s |= 0x2000;
  return s;
}

void BuildKarvoState(uint8_t p[KARVO_STA_SIZE]) {
  memset(p, 0, KARVO_STA_SIZE);
  memcpy(p, "STA", 4);
  uint32_t bits;
  memcpy(&bits, &TimeSpeed, 4);
  PutU32(p + 4, bits);
  PutU16(p + 8, KarvoStateFlags());
  p[10] = static_cast<uint8_t>(ViewMode);
  p[11] = static_cast<uint8_t>(ViewedIndex());
  if (CurrentRace) {
    p[12] = static_cast<uint8_t>(CurrentRace->playerCount);
    p[14] = CurrentRace->resultsCount;
    p[16] = CurrentRace->qualifyingMinutes;
    p[17] = CurrentRace->laps;
    p[27] = CurrentRace->wind;
  }
  p[13] = static_cast<uint8_t>(std::max(UserCount(), 1));
  p[15] = static_cast<uint8_t>(RaceKind);
  char track[8] = {};
  WorldFormatCurrentTrack(track, sizeof track);
  // At most 6 bytes, 20 to 25, since 26 and 27 hold the light scheme and the wind.
  CopyStringPadded(reinterpret_cast<char*>(p + 20), track, 6);
  p[26] = static_cast<uint8_t>(CurrentWorld ? CurrentWorld->lightSchemeIndex : 0);
}

void InstallKarvoAnswers() {
  KarvoAbove.acquireWinsock = AcquireWinsock;
  KarvoAbove.releaseWinsock = ReleaseWinsock;
  KarvoAbove.showLine = ShowLine;
  KarvoAbove.buildState = BuildKarvoState;
  KarvoAbove.sendPositions = SendKarvoPositions;
  KarvoAbove.request = Request;
  KarvoAbove.raceTime = KarvoRaceTime;
  KarvoAbove.describePlayer = DescribeKarvoPlayer;
  KarvoAbove.buildResult = BuildKarvoResult;
}

}  // namespace qov
