// Votes and delayed race control: ending, restarting and qualifying are
// never done at once. They become a pending action counted down in
// network frames; in a network game the players vote for one, while the
// host or a single player decides it directly.
#include <cstdio>

#include "car/car.h"
#include "core/config.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/world.h"

namespace qov {

int PendingRaceAction = 0;
int PendingRaceCountdown = 0;

namespace {

constexpr int ACTION_END = 1, ACTION_RESTART = 2, ACTION_QUALIFY = 3;
// Frames between a decided action and the deed: three seconds for
// everyone to see it coming, one for a host alone.
constexpr int VOTE_COUNTDOWN = 300, DECISION_COUNTDOWN = 100;
// Steps both counters must reach before a recording is worth keeping.
constexpr uint32_t KEEP_REPLAY_STEPS = 3000;

bool UserHasPlayer(int user) {
  Race* race = CurrentRace;
  if (!race) return false;
  for (int i = 0; i < race->playerCount; i++) {
    if (race->players[i].info.connection == user) return true;
  }
  return false;
}

void ShowUserLine(const char* format, int user) {
  char line[128];
  const char* name = user >= 0 && user < MAX_USERS ? UserTable[user].driverName : "";
  snprintf(line, sizeof line, format, name);
  ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

void ShowPlayerLine(const char* format, const RacePlayer& p) {
  char line[128];
  snprintf(line, sizeof line, format, p.info.name);
  ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

// The users' votes, each lapsing after its frames; the action most voted
// for, or 0.
int CountVotes() {
  int voters = 0;
  int counts[4] = {};
  for (int u = 0; u < UserTableCount && u < MAX_USERS; u++) {
    bool inRace = UserHasPlayer(u);
    if (inRace) voters++;
    MultiplayerUser& user = UserTable[u];
    if (!user.vote) continue;
    if (--user.voteExpiry <= 0) {
      user.vote = user.voteExpiry = 0;
      ShowUserLine(TX_3a_x_voteex, u);
    } else if (inRace && user.vote >= ACTION_END && user.vote <= ACTION_QUALIFY) {
      counts[user.vote]++;
    }
  }
  // Half the voters, rounded up, carry an action; at least one vote is
  // needed, or a race without voters would end itself. Qualifying wins
  // over a restart, a restart over the end.
  int needed = (voters + 1) / 2;
  if (needed < 1) needed = 1;
  for (int action = ACTION_QUALIFY; action >= ACTION_END; action--) {
    if (counts[action] >= needed) return action;
  }
  return 0;
}

void PerformPendingAction(GameSession* s) {
  GameSession::SaveAutoReplay(s);
  SessionPaused = 0;
  if (PendingRaceAction == ACTION_END) {
    if (CurrentRace) s->physics.AddPlayerCars();
    for (MultiplayerUser& u : UserTable) u.inRace = 0;
    RaceKind = RACE_KIND_NONE;
    SessionState = SESSION_NONE;
    s->running = 0;
    PendingRaceAction = 0;
    if (NetworkGame) {
      WriteHostStatusFile();
      MarkGameStateDirty();
    }
    return;
  }
  RaceKind = PendingRaceAction == ACTION_RESTART ? RACE_KIND_RACE : RACE_KIND_QUALIFYING;
  if (CurrentRace) CurrentRace->carsLoaded = 1;
  GameSession::StartRace(s, 0, 0, 0);
  MarkGameStateDirty();
}

// The player of a connection that leaves the race as a spectator, or by
// removal.
void RemoveFromRace(int index, const char* format) {
  Race* race = CurrentRace;
  RacePlayer& p = race->players[index];
  if (format) ShowPlayerLine(format, p);
  RemovePlayerCar(p);
  race->RemovePlayer(index);
}

void Spectate(int connection) {
  Race* race = CurrentRace;
  if (!race || GuestJoining) return;
  for (int i = 0; i < race->playerCount; i++) {
    RacePlayer& p = race->players[i];
    if (p.info.connection == connection && p.info.kind <= PLAYER_REMOTE && p.car) {
      if (IsMultiplayerHost()) SendPlayerIdToMaster(connection, LSP_SPECTATING);
      RemoveFromRace(i, TX_3a_x_joinsp);
      return;
    }
  }
}

void ClearCarFlags(uint8_t playerId) {
  Race* race = CurrentRace;
  if (!race) return;
  for (int i = 0; i < race->playerCount; i++) {
    RacePlayer& p = race->players[i];
    if ((playerId == 0 || p.info.playerId == playerId) && p.car) p.car->packetByte = 0;
  }
}

}  // namespace

void GameSession::TallyVotes(GameSession* s) {
  if (SessionState == SESSION_NONE) return;
  Race* race = CurrentRace;
  // An empty race with nobody about ends.
  if ((!race || race->playerCount == 0) && !GuestJoining && UserTableCount < 2 && !PendingRaceAction) {
    PendingRaceAction = ACTION_END;
    PendingRaceCountdown = 0;
    return;
  }
  // A vote that carries starts the countdown to its action.
  if (!PendingRaceAction) {
    int winner = CountVotes();
    if (!winner) return;
    PendingRaceAction = winner;
    PendingRaceCountdown = VOTE_COUNTDOWN;
    Karvo::SendVoteAction(winner);
    MarkGameStateDirty();
    if (IsHostOrSinglePlayer()) ApplyVoteGridOrder(winner);
    return;
  }
  if (--PendingRaceCountdown > 0) return;
  PerformPendingAction(s);
}

void HandleVote(int connection, int action, const char* message) {
  if (GuestJoining) return;
  int countdown = DECISION_COUNTDOWN;
  if (!NetworkGame && action == ACTION_END) countdown = 0;
  if (NetworkGame && UserTableCount > 1) countdown = VOTE_COUNTDOWN;
  Karvo::SendVoteNotify(action, connection);
  if (connection == 0) {
    PendingRaceAction = action;
    PendingRaceCountdown = countdown;
    Karvo::SendVoteAction(action);
    if (IsHostOrSinglePlayer()) ApplyVoteGridOrder(action);
    return;
  }
  if (message) ShowUserLine(message, connection);
  SetUserVote(connection, action);
}

void HandleSessionPacket(Screen*, GameSession* s, int connection, const uint8_t* packet) {
  MarkGameStateDirty();
  // Pausing, cancelling votes, removing players and clearing car flags
  // belong to the host (or the single player) alone.
  bool fromHost = connection == 0;
  switch (packet[1]) {
    case 0: HandleVote(connection, ACTION_END, TX_3a_x_voteer); break;
    case 1: HandleVote(connection, ACTION_RESTART, TX_3a_x_voters); break;
    case 2: HandleVote(connection, ACTION_QUALIFY, TX_3a_x_votequ); break;
    case 4:
      if (fromHost) SessionPaused = !SessionPaused;
      break;
    case 5:
      if (s && s->replayPlayback) HalveTimeSpeed();
      break;
    case 6:
      if (s && s->replayPlayback) DoubleTimeSpeed();
      break;
    case 7: Spectate(connection); break;
    case 8:
      if (fromHost && !GuestJoining) {
        ShowMessage(TX_3a_votecanc, &NamedColours[COLOUR_LIGHT_GREY], -1);
        CancelAllVotes();
      }
      break;
    case 9:
      if (fromHost && !GuestJoining && CurrentRace) {
        int index = CurrentRace->PlayerIndexById(packet[2]);
        if (index >= 0) RemoveFromRace(index, packet[3] ? TX_3g_x_didnot : nullptr);
      }
      break;
    case 10:
      if (fromHost) ClearCarFlags(packet[2]);
      break;
    default: break;
  }
}

void GameSession::SaveAutoReplay(GameSession* s) {
  Race* race = CurrentRace;
  bool long_enough = race && race->stepCounter >= KEEP_REPLAY_STEPS && s->stepCount >= static_cast<int>(KEEP_REPLAY_STEPS);
  if (!NetworkGame) {
    bool recorded = IsSprRecording();
    CloseSpReplay();
    if (recorded && long_enough && SprAutoSave == 2 && !s->replayPlayback && !(s->owner && s->owner->child)) {
      SaveSpReplay();
    }
    return;
  }
  bool recorded = IsMprRecording();
  StopMpReplay();
  if (recorded && long_enough && MprAutoSave == 2) SaveMpReplay();
}

// The start order goes out as the action is decided, so that every
// computer has the new order before the start places the cars. A restart
// takes the host's order even without qualifying ("Race Start " is the
// order of races restarted without one).
void ApplyVoteGridOrder(int action) {
  if (action == ACTION_RESTART) SendGridOrder();
  if (action == ACTION_QUALIFY && RaceKind == RACE_KIND_RACE && IsQualifyingRunning()) SendGridOrder();
}

}  // namespace qov
