// The race requests of the keys and the host's commands (end, restart,
// qualify, join), each a game packet 17 or a join request to the host, and
// the race questions the cars and the network ask of the session: whether
// a race runs, whether its distance is done, whether a vote is settled.
#include <cstdio>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// While a guest joins, the race stays as it is: the action is refused.
bool RefusedWhileJoining(const char* action) {
  if (!GuestJoining) return false;
  char line[128];
  snprintf(line, sizeof line, TX_3a_cantjoin, action);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
  return true;
}

// A request the local user already voted for is not sent again.
void QueueRaceRequest(const char* action, int vote, int subcode) {
  if (RefusedWhileJoining(action)) return;
  if (UserTable[OwnConnectionId].vote == vote) return;
  const uint8_t packet[4] = {MPT_RACE_REQUEST, static_cast<uint8_t>(subcode), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void RefuseQualify(const char* why) {
  char line[128];
  snprintf(line, sizeof line, TX_3a_noqual_x, why);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
}

}  // namespace

void SetRaceClockBase() {
  // In a multiplayer game the frames due are the network clock's.
  if (MultiplayerGameOn && !MultiplayerReplayPlaying) {
    StepDue = LocalFrameNumber();
    return;
  }
  const int32_t since = static_cast<int32_t>(GameClockMs - RaceStartMs);
  StepDue = since > 0 ? since / 10 : 0;
  FramesDue = StepDue;
}

bool IsQualifyingRunning() {
  const TrackPath* path = CurrentWorld ? CurrentWorld->drivingPath : nullptr;
  return SetupQualifyingMinutes > 0 && SetupRaceLength > 0 && path && path->IsClosed();
}

bool RaceVoteSettled() { return !(PendingRaceAction != 0 && PendingRaceCountdown < 200); }

bool RaceRunning() { return CurrentRace && RaceKind != RACE_KIND_QUALIFYING && CurrentRace->laps != 0; }

bool RaceDistanceDone(int laps, int32_t totalTime) {
  const Race* race = CurrentRace;
  if (!race || race->laps == 0) return false;
  // Above 190 the laps byte gives hours.
  if (race->laps > 190) return int64_t{totalTime} >= int64_t{race->laps - 190} * 360000;
  return laps >= race->NumLaps();
}

void CancelAllVotes() {
  bool running = PendingRaceAction != 0;
  for (const MultiplayerUser& u : UserTable) running |= u.vote != 0;
  if (running) Karvo::SendVoteCancel();
  for (MultiplayerUser& u : UserTable) u.vote = u.voteExpiry = 0;
  PendingRaceAction = 0;
  PendingRaceCountdown = 0;
}

void RequestEndRace() { QueueRaceRequest(TX_3a_cendrace, 1, 0); }

void RequestStartRace() {
  if (LayoutSource != 0 && CurrentRace && CurrentRace->playerCount > 1 && !GuestJoining) {
    // On a layout the others race on: the driver leaves the race and, once
    // out of it, joins it again at its start.
    const uint8_t packet[4] = {MPT_RACE_REQUEST, 7, 0, 0};
    QueueGamePacket(packet, sizeof packet);
    JoinRequested = 1;
    return;
  }
  QueueRaceRequest(TX_3a_crestart, 2, 1);
}

void RequestQualify() {
  if (LayoutStartSet) return RefuseQualify(TX_3a_qulfauto);
  if (!CurrentRace || CurrentRace->laps == 0) return RefuseQualify(TX_3a_qulfprac);
  if (CurrentRace->qualifyingMinutes == 0) return RefuseQualify(TX_3a_qulfnote);
  QueueRaceRequest(TX_3a_cqualify, 3, 2);
}

void RequestLeave() {
  if (RefusedWhileJoining(TX_3a_leavebtn)) return;
  if (CurrentRace) CurrentRace->SendDistanceReports();
  SendLeave();
}

// Another car within 6 m of the layout's start, across the ground.
bool StartIsBlocked() {
  const Race* race = CurrentRace;
  if (!race) return false;
  constexpr int64_t REACH = 0x60000;  // 6 m in 16.16
  for (int i = 0; i < race->playerCount; ++i) {
    const Car* car = race->players[i].car.get();
    if (!car) continue;
    const int64_t dx = int64_t{car->position.x} - LayoutStartPosition.x;
    const int64_t dy = int64_t{car->position.y} - LayoutStartPosition.y;
    if (dx * dx + dy * dy < REACH * REACH) return true;
  }
  return false;
}

// A program joins the race with its driver by asking the host, which
// answers with the player record for everyone; single player adds its
// players through the race setup.
void RequestJoinRace() {
  JoinRequested = 0;
  if (MultiplayerReplayPlaying) return;
  if (LayoutStartSet && StartIsBlocked()) return ShowInfoMessage(TX_3a_autojblk);
  if (!SelectedCar[0]) return ShowInfoMessage(TX_3a_nocarsel);
  if (RefusedWhileJoining(TX_3a_joinrace)) return;
  StopSpRecording();
  PlayerInfo info;
  PlayerInfo::SetLocal(info);
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, packet);
  packet[0] = MPT_JOIN_RACE;
  SendToHost(packet, sizeof packet);
}

void PitUserCars(int user) {
  Race* race = CurrentRace;
  if (!race || SessionState != SESSION_RACE || !IsVoteSettled()) return;
  bool reported = false;
  for (int i = 0; i < race->playerCount; i++) {
    RacePlayer& p = race->players[i];
    if (p.info.connection != user || p.info.kind > PLAYER_REMOTE) continue;
    if (p.car) {
      if (IsMultiplayerHost() && !reported) SendPlayerIdToMaster(user, LSP_PITTED);
      reported = true;
      if (p.info.kind == PLAYER_REMOTE) {
        char line[128];
        snprintf(line, sizeof line, TX_3a_x_pitted, p.info.name);
        ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
      }
      RemovePlayerCar(p);
    }
    p.info.flags |= PF_WAITING_FOR_CAR;
  }
}

}  // namespace qov
