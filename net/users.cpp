// The users of a session: finding them by UCID, relaying between them,
// new users, users that leave and their removal.
#include <cstdio>
#include <cstring>

#include "core/little_endian.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/id_ring.h"
#include "net/net_links.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

JoinerPacketFunction JoinerPacketHandler = nullptr;
uint32_t RefusedFrameBlocks = 0;

namespace {

// Set while RemoveAllUsers removes everyone: no line per user.
bool removingAll = false;

// The UCIDs of the users removed lately. A user is removed at the frame
// after his leaving, and the host's mark of it in the stream comes some
// frames later: for those UCIDs the mark finds no one, as it should.
IdRing<16> removedUcids;

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

// The joiner's record, once the guests know of it, is the table's last.
int JoinerConnection() {
  if (!IsMultiplayerHost() || JoinerState < JS_GUESTS_INFORMED || Connections.count == 0) return -1;
  return Connections.count - 1;
}

// The guest's lost host: what the last system message said decides the
// words; a guest that said bye left, and is not told it lost anything.
void HostLost() {
  switch (LeaveSent ? 1 : LastSystemMessageFlag) {
    case 1:
      break;
    case 2:
      Say("Initial synchronisation failed");
      ReconnectRequested = 1;
      break;
    case 3:
      Say("Lost synchronisation with host");
      break;
    default:
      Say("Lost connection to host");
      break;
  }
  RemoveAllUsers();
  if (NetLinks.networkLost) NetLinks.networkLost();
}

}  // namespace

void SetUserVote(int user, int action) {
  if (user < 0 || user >= MAX_USERS) return;
  UserTable[user].vote = action;
  UserTable[user].voteExpiry = VOTE_EXPIRY_FRAMES;
}

int FindUserByUCID(int ucid) {
  if (ucid == 0) return -1;
  for (int i = 1; i < UserTableCount; ++i) {
    if (UserTable[i].ucid == ucid) return i;
  }
  return -1;
}

int FindAnyUserByUCID(int ucid) {
  if (ucid == 0) return -1;
  for (int i = 0; i < UserTableCount; ++i) {
    if (UserTable[i].ucid == ucid) return i;
  }
  return -1;
}

void ReceiveRelay(int connectionUser, int length, const uint8_t* payload) {
  if (length < 3) return;
  const int inner = payload[2] & 0x7F;
  // A relay carries a frame block or a control packet, never another
  // relay naming a source of its own choosing.
  if (inner != PAYLOAD_FRAME_BLOCK && inner != PAYLOAD_CONTROL) {
    ++RefusedFrameBlocks;
    Debug("Nested relay refused");
    return;
  }
  if (!IsMultiplayerHost()) {
    const int source = FindUserByUCID(payload[1]);
    if (source < 0 || source == OwnConnectionId) {
      Say("Packet for unknown connection");
      return;
    }
    if (NetworkFrame == 0 && NetworkDebug) ShowMessageF("Got forwarded packet from %d", source);
    if (inner == PAYLOAD_FRAME_BLOCK) {
      ReceiveFrameBlock(source, length - 2, payload + 2, false);
    } else if (length >= 4) {
      RXPacket(source, payload + 3, length - 3);
    }
    return;
  }
  if (connectionUser <= 0 || connectionUser >= UserTableCount) return;
  // Packets only the host sends to a guest are not passed on for a guest.
  if (inner == PAYLOAD_CONTROL && (length < 4 || IsHostOnlyControlType(payload[3]))) {
    ++RefusedFrameBlocks;
    Debug("Relayed host packet refused");
    return;
  }
  const int ucid = payload[1];
  const int target = FindUserByUCID(ucid);
  int connection = -1;
  if (target < 0) {
    connection = JoinerConnection();
    if (connection < 0) {
      char line[48];
      snprintf(line, sizeof line, "No guest with UCID %d", ucid);
      Say(line);
      return;
    }
    if (NetworkDebug) ShowMessageF("Forwarding from %d to new guest", connectionUser);
  } else {
    if (UserTable[target].leaving) {
      const int own = FindConnectionOfUser(connectionUser);
      const uint8_t bye[4] = {MPT_BYE, static_cast<uint8_t>(ucid), 0, 0};
      if (own >= 0) SendControlPacketTo(own, bye, 4);
      Debug("Sent client leave packet again [1]");
      return;
    }
    connection = FindConnectionOfUser(target);
    if (connection < 0) {
      if (NetworkDebug) ShowMessageF("Did not find IPClientInfo with ConnIndex %d", target);
      return;
    }
    if (NetworkDebug) ShowMessageF("Forwarding from %d to %d", connectionUser, target);
  }
  if (Connections.records[connection].fatal) {
    Debug("Won't forward to guest with fatal error [1]");
    return;
  }
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  frame[0] = static_cast<uint8_t>(length);
  memcpy(frame + 1, payload, static_cast<size_t>(length));
  frame[2] = UserTable[connectionUser].ucid;
  SendWithBacklog(connection, frame, length + 1, 0);
  // A guest's first block to a new user is the start of what he receives
  // from that guest: from here on the guest's blocks are relayed to him.
  MultiplayerUser& sender = UserTable[connectionUser];
  if (inner == PAYLOAD_FRAME_BLOCK && connection + 1 > sender.numToForward) {
    sender.numToForward = static_cast<uint8_t>(connection + 1);
  }
}

// MPT_NEW_USER [20][UCID][0][0][driver name 32][user name 24].
void PlayNewUser(int, uint8_t* p, int) {
  const int joiner = JoinerConnection();
  if (TrackLoading) {
    if (joiner >= 0 && !MultiplayerReplayPlaying) {
      RemoveConnection(joiner);
      JoinerState = JS_NONE;
    }
    Say(TX_3a_noconldt);
    GuestJoining = 0;
    return;
  }
  const int index = UserTableCount;
  // The table holds 24 users; a UCID names one user.
  if (index >= MAX_USERS || p[1] == 0 || FindAnyUserByUCID(p[1]) >= 0) {
    Debug("New user refused");
    GuestJoining = 0;
    return;
  }
  char line[128];
  snprintf(line, sizeof line, TX_3a_x_conn_x, reinterpret_cast<const char*>(p + 4),
           reinterpret_cast<const char*>(p + 36));
  Say(line);
  MultiplayerUser& u = UserTable[index];
  u = MultiplayerUser();
  u.ucid = p[1];
  u.numToForward = static_cast<uint8_t>(Connections.count);
  memcpy(u.driverName, p + 4, sizeof u.driverName);
  memcpy(u.userName, p + 36, sizeof u.userName);
  if (joiner >= 0) {
    IPClientInfo& r = Connections.records[joiner];
    r.open = 1;
    u.masterId = r.masterId;
    u.admin = r.admin;
    u.masterTimeout = GameClockMs + 240000;
  }
  u.frameCount = static_cast<int32_t>(NetworkFrame) + 1;
  if (!MultiplayerReplayPlaying && MultiplayerGameOn) {
    if (!IsMultiplayerHost()) {
      // Through the host, the new user learns where this user's frames
      // stand.
      const int32_t local = LocalFrameNumber();
      uint8_t relay[8] = {7, PAYLOAD_RELAY, u.ucid, PAYLOAD_FRAME_BLOCK, static_cast<uint8_t>(local),
                          static_cast<uint8_t>(local >> 8), 0, 0};
      if (Connections.count > 0) SendWithBacklog(0, relay, sizeof relay, 0);
      if (NetworkDebug) ShowMessageF("New User UCID %d", u.ucid);
    } else if (joiner >= 0 && JoinerState != JS_ERROR && !Connections.records[joiner].fatal) {
      uint8_t clock[12] = {MPT_CLOCK};
      const uint32_t start = NetworkFrame + 1;
      // In a race, bytes 1 to 3 carry the race's step at the start frame:
      // the joiner's race resumes at the step the others are at.
      if (CurrentSessionValues().sessionState == 2) PutClockRaceStep(clock, static_cast<int32_t>(start) - RaceStartFrame);
      PutU32(clock + 4, start);
      PutU32(clock + 8, static_cast<uint32_t>(FrameBase));
      SendControlPacketTo(joiner, clock, sizeof clock);
      const int32_t local = LocalFrameNumber();
      const uint8_t empty[6] = {5, PAYLOAD_FRAME_BLOCK, static_cast<uint8_t>(local), static_cast<uint8_t>(local >> 8),
                                0, 0};
      SendWithBacklog(joiner, empty, sizeof empty, 0);
      if (CurrentSessionValues().sessionState == 2) WorldStateRequested = 1;
    } else if (joiner >= 0) {
      Say(JoinerState == JS_ERROR ? "JS_P_ERROR - won't try to send start info"
                                  : "Won't send start info to guest with fatal error");
    }
  }
  UserTableCount++;
  JoinerState = JS_NONE;
  GuestJoining = 0;
  if (IsMultiplayerHost() && !MultiplayerReplayPlaying) ReportUserJoined(u.masterId);
  if (NetLinks.userJoined) NetLinks.userJoined(index);
}

// MPT_LEAVE [63][UCID].
void PlayLeave(int, uint8_t* p, int) {
  const int user = FindAnyUserByUCID(p[1]);
  if (user < 0) {
    if (!removedUcids.Holds(p[1])) Say("Can't remove - Unknown!");
    return;
  }
  UserTable[user].leaving = 1;
  UserTable[user].leaveSeen = 1;
  if (NetworkDebug) ShowMessageF("Leave @ %u : %s", NetworkFrame, UserTable[user].driverName);
}

void UserLeaves(int user, int reason) {
  if (user < 0 || user >= UserTableCount) return;
  MultiplayerUser& u = UserTable[user];
  char line[96];
  if (reason == 1) {
    snprintf(line, sizeof line, TX_3a_x_tmdout, u.driverName);
    Say(line);
  } else if (reason == 2) {
    snprintf(line, sizeof line, TX_3a_lostcn_x, u.driverName);
    Say(line);
  } else if (NetworkDebug) {
    snprintf(line, sizeof line, "Bye : %s", u.driverName);
    Say(line);
  }
  u.leaving = 1;
  u.remove = 1;
  // Only the host tells the others, and marks the user as leaving in the
  // stream. A guest heard of the leaver from the host, and its one
  // connection is the host's, which takes any bye a guest sends as that
  // guest's own: passing it on would end the guest's game too.
  if (!IsMultiplayerHost()) return;
  const uint8_t bye[4] = {MPT_BYE, u.ucid, static_cast<uint8_t>(reason), 0};
  const int own = FindConnectionOfUser(user);
  for (int i = 0; i < Connections.count; ++i) {
    if (i != own) SendControlPacketTo(i, bye, 4);
  }
  const uint8_t leave[4] = {MPT_LEAVE, u.ucid, 0, 0};
  QueueGamePacket(leave, 4);
}

void RemoveConn(int user) {
  if (user < 0 || user >= UserTableCount || UserTableCount <= 1) return;
  MarkGameStateDirty();
  const bool host = IsMultiplayerHost();
  if (host) {
    SyncRepliesBlockedUntil = static_cast<int32_t>(NetworkFrame) + SYNC_BLOCKED_FRAMES;
    if (KickVoteRunning()) {
      CancelVote();
      Say(TX_3a_votecanc);
    }
  }
  char line[96];
  if (!removingAll) {
    snprintf(line, sizeof line, TX_3a_x_discon, UserTable[user].driverName);
    Say(line);
  }
  removedUcids.Push(UserTable[user].ucid);
  if (host) {
    PushRecentId(UserTable[user].ucid);
    ReportUserLeft(UserTable[user].masterId);
  }
  char userName[sizeof UserTable[0].userName + 1] = {};
  char driverName[sizeof UserTable[0].driverName + 1] = {};
  memcpy(userName, UserTable[user].userName, sizeof UserTable[0].userName);
  memcpy(driverName, UserTable[user].driverName, sizeof UserTable[0].driverName);
  if (NetLinks.removeUserPlayers) NetLinks.removeUserPlayers(user);
  const int connection = host ? FindConnectionOfUser(user) : -1;
  const int last = UserTableCount - 1;
  if (user != last) {
    UserTable[user] = UserTable[last];
    if (NetLinks.moveUserPlayers) NetLinks.moveUserPlayers(last, user);
    for (int i = 0; i < Connections.count; ++i) {
      if (Connections.records[i].connIndex == last) Connections.records[i].connIndex = user;
    }
    if (OwnConnectionId == last) OwnConnectionId = user;
  }
  UserTable[last] = MultiplayerUser();
  for (int i = 0; i < last; ++i) UserTable[i].ready = 0;
  if (host) {
    if (JoinerState == JS_GUESTS_INFORMED || JoinerState == JS_LIST_SENT) {
      Say("Forced to disconnect new guest");
      KillJoiner();
    } else if (JoinerState == JS_PROTECTED) {
      Say("RemoveConn while JS_PROTECTED");
    } else if (JoinerState == JS_ERROR) {
      Say("RemoveConn while JS_ERROR");
    }
  }
  UserTableCount--;
  if (host && UserTableCount <= 1) FreePendingLists();
  if (host && connection >= 0) {
    RemoveConnection(connection);
    // The joiner's record carries the user number equal to the count.
    const int joiner = JoinerConnection();
    if (joiner >= 0) Connections.records[joiner].connIndex = UserTableCount;
    for (int i = 0; i < UserTableCount; ++i) UserTable[i].numToForward = static_cast<uint8_t>(Connections.count);
  }
  if (NetLinks.userRemoved) NetLinks.userRemoved(user, userName, driverName);
}

void RemoveAllUsers() {
  removingAll = true;
  for (int i = UserTableCount - 1; i >= 0; --i) {
    if (i != OwnConnectionId) RemoveConn(i);
  }
  removingAll = false;
}

void RemoveMarkedUsers() {
  for (int i = UserTableCount - 1; i >= 0; --i) {
    if (i != OwnConnectionId && UserTable[i].remove) RemoveConn(i);
  }
}

void KillJoiner() {
  if (MultiplayerReplayPlaying) return;
  const uint8_t failed[8] = {MPT_GUEST_FAILED};
  QueueGamePacket(failed, sizeof failed);
  Debug("Killed joiner");
  const int joiner = JoinerConnection();
  if (joiner >= 0) RemoveConnection(joiner);
  JoinerState = JS_NONE;
}

void CheckJoiner() {
  const bool host = IsMultiplayerHost();
  for (int i = Connections.count - 1; i >= 0; --i) {
    IPClientInfo& r = Connections.records[i];
    const int user = r.connIndex;
    const bool isUser = user >= 0 && user < UserTableCount;
    int reason = 2;
    if (isUser && LastFrameSent - UserTable[user].frameCount > LAG_LIMIT_FRAMES) {
      reason = 1;
    } else if (host && !GuestJoining && isUser && UserTable[user].remove) {
      reason = 0;
    } else if (!r.fatal) {
      continue;
    }
    if (!r.fatal) {
      r.Free(false);
      r.fatal = 1;
    }
    if (host && user == UserTableCount && JoinerState != JS_NONE) {
      if (JoinerState == JS_PROTECTED) {
        Say("Joiner Fatal Error while JS_PROTECTED");
        JoinerState = JS_ERROR;
      } else if (JoinerState != JS_ERROR) {
        Say("Joiner Fatal Error");
        KillJoiner();
      }
      continue;
    }
    if (!isUser || UserTable[user].leaving) continue;
    if (!host && user == 0) {
      HostLost();
      return;
    }
    UserLeaves(user, reason);
  }
}

}  // namespace qov
