// NOT YET: the network. The frame stream runs for this computer's user
// alone: UpdateNetwork files the frame's packet block as the local user's
// next frame (and empty frames up to the race clock), and
// PlayMultiplayerFrame plays it through the game packet handlers of the
// race control, the pits, the horn, the world state and the message
// block. There are no other users, so every user's block is there and no
// sync check, relay or lag report runs.
#include "net/frame_stream.h"

#include <cstring>
#include <deque>
#include <vector>

#include "car/car.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/track_path.h"
#include "world/layout_messages.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

int32_t FrameDelay = 0;
int32_t RaceStartFrame = 0;
int32_t LastFrameSent = 0;

MultiplayerUser UserTable[MAX_USERS];
int UserTableCount = 1;
int GuestJoining = 0;
int JoinRequested = 0;
int HostRestartPending = 0;

namespace {

// The outgoing block of the current frame: packets as [n][n bytes].
constexpr size_t PACKET_BLOCK_LIMIT = 253;
constexpr size_t PACKET_BLOCK_HEADER = 6;
std::vector<uint8_t> packetBlock;
// The local user's frames not yet played, oldest first. A frame that
// would be played after more than this many stays unplayed is dropped:
// no session plays them then.
constexpr size_t RING_FRAMES = 8192;
std::deque<std::vector<uint8_t>> localRing;

GamePacketObserver packetObserver = nullptr;
PendingPacketHandler pendingPacketHandler = nullptr;
PendingPacketHandler pendingHostHandler = nullptr;

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float ReadFloat(const uint8_t* p) {
  uint32_t bits = ReadU32(p);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// The local frame number during a race is the race clock's step.
int32_t LocalFrameNumber() { return StepDue; }

void FileFrame(std::vector<uint8_t> frame) {
  localRing.push_back(std::move(frame));
  if (localRing.size() > RING_FRAMES) localRing.pop_front();
  ++LastFrameSent;
}

// 40: the host's wind and the state of the world's wind generator. Only
// the host's own block sets them (a guest's, live or in a replay, changes
// nothing), and only with a wind the host's draw can make.
void PlayWorldState(int user, const uint8_t* p, size_t n) {
  if (n < 12 || !CurrentWorld || user != HostConnectionId()) return;
  float strength = ReadFloat(p + 4), heading = ReadFloat(p + 8);
  if (!WindInRange(strength, heading)) return;
  WorldRandom = static_cast<uint16_t>(p[2] | p[3] << 8);
  CurrentWorld->SetWind(strength, heading);
}

// 64: a user blocked or unblocked messages.
void PlayBlockMessages(int user, const uint8_t* p, size_t n) {
  if (n < 2 || user < 0 || user >= UserTableCount) return;
  char line[128];
  snprintf(line, sizeof line, p[1] ? TX_3g_x_blkmsg : TX_3g_x_unblkm, UserTable[user].driverName);
  ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

}  // namespace

void ResetFrameStream() {
  NetworkFrame = 0;
  RaceStartFrame = 0;
  LastFrameSent = 0;
  localRing.clear();
  packetBlock.clear();
}

void SetRaceClockBase() {
  int32_t since = static_cast<int32_t>(GameClockMs - RaceStartMs);
  StepDue = since > 0 ? since / 10 : 0;
}

bool AllUsersReady() { return LastFrameSent > static_cast<int32_t>(NetworkFrame); }

void PlayMultiplayerFrame() {
  if (!localRing.empty()) {
    std::vector<uint8_t> frame = std::move(localRing.front());
    localRing.pop_front();
    if (!frame.empty()) ProcessGamePackets(0, frame.data(), frame.size());
  }
  ++NetworkFrame;
  // Once the results timer has passed, the result rows are checked again:
  // a finisher is announced, held back while cars on its lap still run, or
  // made final.
  Race* race = CurrentRace;
  if (race && race->resultsTimer != 0 && static_cast<int32_t>(NetworkFrame) - race->resultsTimer > 0) {
    race->AnnounceResults();
  }
}

void ProcessGamePackets(int user, const uint8_t* packets, size_t length) {
  size_t at = 0;
  while (at < length) {
    size_t n = packets[at];
    if (n == 0 || at + 1 + n > length) return;
    const uint8_t* p = packets + at + 1;
    if (pendingPacketHandler && pendingPacketHandler(user, p, n)) {
      at += 1 + n;
      continue;
    }
    switch (p[0]) {
      case 17:
        if (n < 4) break;
        if (SessionState == SESSION_NONE) {
          if (p[1] == 0) RaceKind = RACE_KIND_NONE;
        } else if (CurrentSession) {
          HandleSessionPacket(CurrentSession->owner, CurrentSession, user, p);
        }
        break;
      case 18:
        if (n >= 4) PitUserCars(user);
        break;
      case 40: PlayWorldState(user, p, n); break;
      case 45: ApplyLayoutEdit(p, n, user); break;
      case 64: PlayBlockMessages(user, p, n); break;
      default: break;  // horn and flash sound only on other users' cars
    }
    at += 1 + n;
  }
}

void QueueGamePacket(const uint8_t* data, size_t length) {
  if (packetObserver) packetObserver(false, data, length);
  if (MultiplayerReplayPlaying || length == 0 || length > PACKET_BLOCK_LIMIT - PACKET_BLOCK_HEADER - 1) return;
  if (PACKET_BLOCK_HEADER + packetBlock.size() + length + 1 > PACKET_BLOCK_LIMIT) UpdateNetwork();
  packetBlock.push_back(static_cast<uint8_t>(length));
  packetBlock.insert(packetBlock.end(), data, data + length);
}

void UpdateNetwork() {
  FileFrame(std::move(packetBlock));
  packetBlock.clear();
  while (LastFrameSent < LocalFrameNumber()) FileFrame({});
}

void SetGamePacketObserverForTesting(GamePacketObserver observer) { packetObserver = observer; }
void ObserveHostPacket(const uint8_t* data, size_t length) {
  if (packetObserver) packetObserver(true, data, length);
  // This computer is its own host.
  if (pendingHostHandler && length > 0) pendingHostHandler(0, data, length);
}

void SetPendingPacketHandlers(PendingPacketHandler gamePacket, PendingPacketHandler hostPacket) {
  pendingPacketHandler = gamePacket;
  pendingHostHandler = hostPacket;
}

bool IsHostOrSinglePlayer() { return !IsMultiplayerGuest(); }

bool IsQualifyingRunning() {
  const TrackPath* path = CurrentWorld ? CurrentWorld->drivingPath : nullptr;
  return HostStart.qualifyingMinutes > 0 && HostStart.raceLength > 0 && path && path->IsClosed();
}

bool IsVoteSettled() { return !(PendingRaceAction != 0 && PendingRaceCountdown < 200); }

void SetUserVote(int user, int action) {
  if (user < 0 || user >= MAX_USERS) return;
  UserTable[user].vote = action;
  UserTable[user].voteExpiry = VOTE_EXPIRY_FRAMES;
}

void CancelAllVotes() {
  for (MultiplayerUser& u : UserTable) u.vote = u.voteExpiry = 0;
  PendingRaceAction = 0;
  PendingRaceCountdown = 0;
}

// No kick or ban vote runs without other users.
void CancelVote() {}
void SendVoteAction() { ShowMessage(TX_3a_novotepg, &NamedColours[COLOUR_LIGHT_GREY], -1); }

namespace {

// A request the local user already voted for is not sent again.
void QueueRaceRequest(const char* action, int vote, int subcode) {
  if (GuestJoining) {
    char line[128];
    snprintf(line, sizeof line, TX_3a_cantjoin, action);
    ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  if (UserTable[0].vote == vote) return;
  const uint8_t packet[4] = {17, static_cast<uint8_t>(subcode), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void RefuseQualify(const char* why) {
  char line[128];
  snprintf(line, sizeof line, TX_3a_noqual_x, why);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
}

}  // namespace

void RequestEndRace() { QueueRaceRequest(TX_3a_cendrace, 1, 0); }

void RequestStartRace() {
  if (LayoutSource != 0 && CurrentRace && CurrentRace->playerCount > 1 && !GuestJoining) {
    const uint8_t packet[4] = {17, 7, 0, 0};
    QueueGamePacket(packet, sizeof packet);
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

// Joining needs the join request of the network; single player adds its
// players through the race setup.
void RequestJoinRace() { JoinRequested = 0; }

void MarkGameStateDirty() {}
void SendGridOrder(int) {}
void SetControlLetters(RacePlayer&) {}
void ReportRaceStart(int, int) {}

void PitUserCars(int user) {
  Race* race = CurrentRace;
  if (!race) return;
  if (SessionState != SESSION_RACE) return;
  if (!IsVoteSettled()) return;
  for (int i = 0; i < race->playerCount; i++) {
    RacePlayer& p = race->players[i];
    if (p.info.connection != user || p.info.kind > PLAYER_REMOTE) continue;
    if (p.car) {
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

void ServiceHostConnections() {}
void ServiceMasterLink() {}
void PollGuestSockets() {}
void SendFrameRateReport() {}
void CheckEmergencyRestart() {}

}  // namespace qov
