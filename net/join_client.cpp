// The guest's steps of the join (see net/join_client.h). Each step polls
// without waiting, moves on, or gives up with its message.
#include "net/join_client.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/player_profile.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/joiner_handshake.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "platform/clock.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

// The world's side of the join, reached through function pointers. Each is tested before use;
// without trackLoaded the join cannot succeed, while most of the others are simply skipped when
// null.
JoinWorld JoinWorldLinks;
JoinClientState JoinClient;
int OnlineMode = 0;

namespace {

// A reference, so assigning a fresh JoinClientState to it resets JoinClient itself.
JoinClientState& J = JoinClient;

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

void Show(const char* text) { snprintf(J.progress, sizeof J.progress, "%s", text); }

// Only records the failure. The running step has to return or break by itself, and
// UpdateJoinClient then reports JOIN_FAILED on this and each later call until a new join resets
// the state. A second call replaces the first message, which is why callers with a general text
// test J.failed first.
void Fail(const char* text) {
  snprintf(J.message, sizeof J.message, "%s", text);
  J.failed = 1;
}

// Back to the form with the network closed.
void Back(const char* text) {
  // Null leaves the message as it is, for a return to the form that is no error.
  if (text) snprintf(J.message, sizeof J.message, "%s", text);
  J.back = 1;
}

// Entering a step restarts its timeout. J.now is read once per UpdateJoinClient call, so all steps
// and handlers of that call share one time.
void Goto(int step) {
  J.step = step;
  J.stepStart = J.now;
}

// A guest's host is connection 0; the other records do not matter here.
bool HostLost() { return Connections.count < 1 || Connections.records[0].socket == NO_SOCKET || Connections.records[0].fatal; }

// Reads connection 0 into a callback; false when it closed.
bool ReadHost(FrameCallback callback) {
  if (HostLost()) return false;
  IPClientInfo& r = Connections.records[0];
  uint8_t data[RECEIVE_BUFFER_SIZE];
  // At most 16 reads a call, so a host that keeps sending cannot hold up the caller; what is left
  // waits in the socket for the next call.
  for (int reads = 0; reads < 16; ++reads) {
    // Asked again before each read, because the callback that just ran may have used and lost the
    // same connection.
    if (HostLost()) return false;
    SocketError error;
    const long n = ReceiveSocket(r.socket, data, sizeof data, error);
    if (n == 0 || (n < 0 && error != SOCK_WOULDBLOCK && error != SOCK_INTR)) {
      // With `fatal` set HostLost stays true, so later steps see the loss without touching the
      // socket again.
      r.Free(false);
      r.fatal = 1;
      return false;
    }
    if (n < 0) return true;
    if (ReassembleStream(*r.receive, 0, data, static_cast<int>(n), callback) == 1) {
      r.Free(false);
      r.fatal = 1;
      return false;
    }
  }
  return true;
}

// Hands the host's word back and adds the local UDP port. The settings are only accepted in
// JOIN_GUEST_INFO, after the JOIN_UDP step, so the socket is set up by then.
void SendAnswerToHostSettings(uint32_t word) {
  uint8_t p[SETTINGS_ANSWER_BYTES] = {};
  PutRequestHeader(p, REQUEST_SETTINGS_ANSWER);
  PutU32(p + 8, word);
  PutU16(p + 12, SocketLocalPort(GameUdpSocket));
  SendFramed(Connections.records[0], p, sizeof p);
}

// Asks for the next part of the initial state. HandleInitialStatePacket repeats it after each part
// that needs a further request, so the host is asked again only once the last part was taken.
bool SendStateRequest() {
  const uint8_t p[4] = {MPT_STATE_REQUEST, 0, 0, 0};
  if (!SendControlPacketTo(0, p, sizeof p)) {
    Fail("Error sending connection result");
    return false;
  }
  return true;
}

void SendNewUserRequest(int ucid) {
  uint8_t p[36] = {MPT_NEW_USER_REQUEST, static_cast<uint8_t>(ucid)};
  memcpy(p + 4, &PlayerProfile.name, 32);
  // Ends the driver name after at most 23 characters, as StartSession does for this guest's own
  // record.
  p[4 + 23] = 0;
  SendControlPacketTo(0, p, sizeof p);
  // Without a confirmed UDP path by now, the positions are asked for over the TCP connection.
  if (!UdpConfirmed) RequestTcpPositions();
}

// A refusal or a message of the host, as its text ends the join.
void RefusedBy(const uint8_t* text, int length) {
  // The text need not be terminated on the wire, so up to 64 bytes are copied and the end is added
  // here.
  char line[65];
  const int n = length < 64 ? length : 64;
  memcpy(line, text, static_cast<size_t>(n));
  line[n] = 0;
  int found = 0;
  Fail(TranslateMessage(line, &found));
}

void TrackInfo(const uint8_t* p) {
  J.configuration = p[1];
  J.reversed = p[2];
  J.weather = p[3];
  J.hostOptions = GetU32(p + 4);
  memcpy(J.track, p + 12, sizeof J.track);
  J.track[sizeof J.track - 1] = 0;
  // A track that is already loaded skips JOIN_LOAD_TRACK and is answered with the join request at
  // once.
  if (!JoinWorldLinks.trackLoaded || !JoinWorldLinks.trackLoaded(J.track)) {
    Goto(JOIN_LOAD_TRACK);
    // The first alive packet is thus due one full JOIN_ALIVE_MS into the loading.
    J.lastAlive = J.now;
    return;
  }
  SendHostRequest(REQUEST_JOIN, 0, nullptr);
  Goto(JOIN_WAIT_OK);
}

void GuestInfo(const uint8_t* p) {
  memcpy(J.hostGameName, p, 31);
  J.hostGameName[31] = 0;
  if (p[32] > MAX_USERS) return Fail("Number of guests out of bounds");
  // One more than the host's number, which leaves this guest out.
  J.userCount = p[32] + 1;
  char track[32];
  memcpy(track, p + 36, 31);
  track[31] = 0;
  if (!JoinWorldLinks.trackLoaded) return Fail("Unknown track error");
  // The track was loaded after the track packet; if the host has changed it since, the join ends
  // here, as there is no way back to the loading step.
  if (!JoinWorldLinks.trackLoaded(track)) return Fail("Unexpected track change");
  J.configuration = p[33];
  J.reversed = p[34];
  J.weather = p[35];
  if (JoinWorldLinks.selectConfiguration) JoinWorldLinks.selectConfiguration(J.configuration, J.reversed);
  const bool sameLight = !JoinWorldLinks.lightScheme || JoinWorldLinks.lightScheme() == J.weather;
  // Both steps run the same case of UpdateJoinClient, which changes the light scheme first if it
  // still differs.
  Goto(sameLight ? JOIN_STATE_REQUEST : JOIN_LIGHTING);
}

// The user records received so far survive the session's start.
void StartSession(int ucid) {
  // The number of users received is also this guest's index: after three users at 0 to 2 it takes
  // 3, and the session starts with four.
  const int own = UserTableCount;
  if (own >= MAX_USERS) return Fail("Number of guests out of bounds");
  // Only the id and the two names are kept, since nothing else has been filled in for these users
  // yet.
  MultiplayerUser kept[MAX_USERS];
  for (int i = 0; i < own; ++i) {
    kept[i].ucid = UserTable[i].ucid;
    memcpy(kept[i].driverName, UserTable[i].driverName, sizeof kept[i].driverName);
    memcpy(kept[i].userName, UserTable[i].userName, sizeof kept[i].userName);
  }
  StartMultiplayerSession(own + 1, own);
  for (int i = 0; i < own; ++i) {
    UserTable[i].ucid = kept[i].ucid;
    memcpy(UserTable[i].driverName, kept[i].driverName, sizeof kept[i].driverName);
    memcpy(UserTable[i].userName, kept[i].userName, sizeof kept[i].userName);
  }
  MultiplayerUser& me = UserTable[own];
  me.ucid = static_cast<uint8_t>(ucid);
  memcpy(me.driverName, &PlayerProfile.name, sizeof me.driverName);
  me.driverName[23] = 0;
  snprintf(me.userName, sizeof me.userName, "%s", PlayerProfile.name.name);
  GuestJoining = 1;
  SetMultiplayerOn(1);
  for (int i = 0; i < Connections.count; ++i) Connections.records[i].open = 1;
}

// The network without a server socket; false, and back to the form,
// when it does not start.
bool StartNetwork() {
  Init(0, nullptr);
  if (NetworkRunning) return true;
  Back("Could not start the network");
  return false;
}

void Connected() {
  Show("Waiting for track info");
  Goto(JOIN_TRACK_INFO);
}

}  // namespace

namespace {

// The master found the game: the host's address and port, and the ticket
// this program presents to it.
void GameFound(const uint8_t* p) {
  FormatIPv4(GetU32(p + 4), J.address);
  snprintf(J.port, sizeof J.port, "%u", GetU16(p + 2));
  // Kept for the track request of JOIN_TICKET_CONNECT, so it has to be stored before that step
  // runs.
  OwnMasterTicket.id = GetU32(p + 8);
  OwnMasterTicket.word1 = GetU16(p + 12);
  OwnMasterTicket.word2 = GetU16(p + 14);
  Goto(JOIN_CLOSE_MASTER);
}

// The master found the user on a host of that name.
void UserFound(const uint8_t* p) {
  memcpy(J.hostGameName, p, 31);
  J.hostGameName[31] = 0;
  // Finding oneself, in whatever letter case, only tells the place; finding another user sets
  // offerJoin, and hostGameName stays filled in for the offer.
  if (strncasecmp(FindUserName, MasterAccount.userName, sizeof FindUserName) == 0) {
    char line[64];
    snprintf(line, sizeof line, "User is at %.31s", J.hostGameName);
    return Back(line);
  }
  J.offerJoin = 1;
  Back(nullptr);
}

}  // namespace

// Takes the packets of the master and of the host alike. The length tells the kind, but the two
// senders use lengths of their own, so the step decides first whose packet it is. Apart from a
// refusal, each kind is accepted in one step only, and a packet out of turn ends the join.
void HandleConnectPhasePacket(int, int length, const uint8_t* p) {
  if (J.step == JOIN_USER_ANSWER || J.step == JOIN_GAME_ANSWER) {
    // The master's answers, by length.
    if (length == 20 && J.step == JOIN_GAME_ANSWER) return GameFound(p);
    if (length == 40 && J.step == JOIN_USER_ANSWER) return UserFound(p);
    if (length == REFUSAL_BYTES) return RefusedBy(p, length);
    if (length == 20) return Fail("Unexpected server packet");
    return Fail("Unexpected size packet");
  }
  switch (length) {
    case OK_BYTES:
      if (J.step != JOIN_WAIT_OK) return Fail("Unexpected OK packet");
      OnlineMode = p[0];
      Goto(JOIN_UDP);
      return;
    case CHALLENGE_BYTES: {
      if (J.step != JOIN_TRACK_INFO) return Fail("Unexpected request");
      // Bit 0 of the first word marks a host that wants a password. Without one typed in the join
      // stops here, before a request is sent.
      if ((GetU32(p) & 1) && !ServerPass[0]) return Fail("Private host requires password");
      uint8_t proof[PROOF_BYTES];
      PasswordProof(ServerPass, p + 4, proof);
      SendHostRequest(REQUEST_TRACK, 0, proof);
      // The step stays the same, as the track packet comes next; only the wait starts afresh.
      J.stepStart = J.now;
      return;
    }
    case HOST_SETTINGS_BYTES:
      if (J.step != JOIN_GUEST_INFO) return Fail("Unexpected guest packet");
      // Replaces the provisional limits set when the join started. The guest list is still to come
      // in this same step.
      SetAllowedCarsAndFlags(GetU32(p), GetU32(p + 4));
      RacePlayerLimit = MAX_USERS;
      SendAnswerToHostSettings(GetU32(p + 12));
      J.stepStart = J.now;
      return;
    case REFUSAL_BYTES:
      return RefusedBy(p, length);
    case TRACK_BYTES:
      if (J.step != JOIN_TRACK_INFO) return Fail("Unexpected track packet");
      return TrackInfo(p);
    case GUEST_LIST_BYTES:
      if (J.step != JOIN_GUEST_INFO) return Fail("Unexpected guest packet");
      return GuestInfo(p);
    default:
      // A refusal of the joiner after the handshake: [1][43][0][1][0][text].
      if (length >= 6 && p[0] == PAYLOAD_CONTROL && p[1] == MPT_SYSTEM_MESSAGE) return RefusedBy(p + 5, length - 5);
      if (NetworkDebug) ShowMessageF("Unexpected size packet (%d) at step %d", length, J.step);
      return Fail("Unexpected size packet");
  }
}

// Any packet restarts the wait, so JOIN_WAIT_MS limits the host's silence and not the length of
// the whole transfer.
void HandleInitialStatePacket(int, int length, const uint8_t* p) {
  J.stepStart = J.now;
  if (length >= 6 && p[0] == PAYLOAD_CONTROL && p[1] == MPT_SYSTEM_MESSAGE) return RefusedBy(p + 5, length - 5);
  if (length < 4) return Fail("Unexpected size packet");
  char line[64];
  // The world gets every packet but the two about the session itself and returns the count to
  // display; -1 stands for no link and is displayed as 0.
  const int shown = JoinWorldLinks.initialStatePacket && p[0] != MPT_CONNECTION && p[0] != MPT_GAME_STATE
                        ? JoinWorldLinks.initialStatePacket(p, length)
                        : -1;
  switch (p[0]) {
    // The world has taken these already, and they call for no new request.
    case MPT_WEAR:
    case MPT_CAR:
    case MPT_DAMAGE:
    case MPT_RESULTS:
      return;
    case MPT_PLAYER:
      snprintf(line, sizeof line, "in race : %d", shown < 0 ? 0 : shown);
      Show(line);
      SendStateRequest();
      return;
    case MPT_LAYOUT_BLOCK:
      snprintf(line, sizeof line, "objects : %d", shown < 0 ? 0 : shown);
      Show(line);
      SendStateRequest();
      return;
    case MPT_RESULT:
      snprintf(line, sizeof line, "results : %d", shown < 0 ? 0 : shown);
      Show(line);
      // Asks on only while byte 1 is set; a result with 0 there needs no further request.
      if (p[1]) SendStateRequest();
      return;
    case MPT_CONNECTION: {
      // One place stays free for this guest, whom StartSession adds at the end. The 60 bytes reach
      // to the end of the user name, which starts at 36.
      if (length < 60 || UserTableCount >= MAX_USERS - 1) return Fail("Number of guests out of bounds");
      MultiplayerUser& u = UserTable[UserTableCount++];
      u = MultiplayerUser();
      u.ucid = p[1];
      memcpy(u.driverName, p + 4, sizeof u.driverName);
      u.driverName[sizeof u.driverName - 1] = 0;
      memcpy(u.userName, p + 36, sizeof u.userName);
      u.userName[sizeof u.userName - 1] = 0;
      snprintf(line, sizeof line, "connections : %d", UserTableCount);
      Show(line);
      return;
    }
    case MPT_GAME_STATE: {
      if (length < 16) return Fail("Unexpected size packet");
      StartSession(p[1]);
      // StartSession reports through Fail, so the flag has to be tested before anything is sent
      // for a session that did not start.
      if (J.failed) return;
      // The session's start clears the frame stream; the host's settings
      // and delay come after it.
      if (JoinWorldLinks.gameState) JoinWorldLinks.gameState(p, length);
      SendNewUserRequest(p[1]);
      Goto(JOIN_FIRST_MESSAGES);
      return;
    }
    default:
      snprintf(line, sizeof line, "UNEXPECTED PACKET (%d)", p[0]);
      return Fail(line);
  }
}

// A false return leaves its text in J.message without setting `failed`, and no step is started.
bool StartJoinClient(const char* address, const char* port) {
  J = JoinClientState();
  J.now = timeGetTime();
  if (!IsLanAddress(address)) {
    snprintf(J.message, sizeof J.message, "You must enter a valid local network IP address");
    return false;
  }
  snprintf(J.address, sizeof J.address, "%s", address);
  snprintf(J.port, sizeof J.port, "%s", port);
  // Provisional values until the host's settings arrive: 12 players and, with 0x3FFFF, all 18 car
  // models.
  RacePlayerLimit = 12;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  Goto(JOIN_CONNECT);
  return true;
}

namespace {
void StartThroughMaster(int step) {
  J = JoinClientState();
  J.now = timeGetTime();
  RacePlayerLimit = 12;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  Goto(step);
}
}  // namespace

void StartJoinByName(const char* gameName) {
  snprintf(ServerName, sizeof ServerName, "%s", gameName);
  StartThroughMaster(JOIN_FIND_GAME);
}

void StartUserSearch(const char* userName) {
  snprintf(FindUserName, sizeof FindUserName, "%s", userName);
  StartThroughMaster(JOIN_FIND_USER);
}

// Ends a join at any step. The pending connect goes first, then the master's threads and link, and
// the network last, because the others run on it.
void AbandonJoinClient() {
  if (J.slot >= 0) CancelConnectSlot(J.slot);
  JoinMasterThreads();
  CloseMasterLink();
  CloseNetwork();
  J.step = JOIN_FORM;
}

// Does one step per call and is called again while it returns JOIN_RUNNING. The flags are tested
// before the switch, so a finished join repeats its result, and after it, so a failure is reported
// by the call that met it.
JoinResult UpdateJoinClient() {
  J.now = timeGetTime();
  if (J.failed) return JOIN_FAILED;
  if (J.back) return JOIN_BACK;
  if (J.done) return JOIN_DONE;
  switch (J.step) {
    case JOIN_FORM:
      break;
    case JOIN_FIND_USER:
    case JOIN_FIND_GAME:
      if (!StartNetwork()) break;
      Show("Connecting to master server");
      if (!StartMasterRequest(J.step == JOIN_FIND_USER ? MASTER_FIND_USER : MASTER_FIND_GAME)) {
        Back("Could not create master thread");
        break;
      }
      // Relies on each link step coming directly after its find step in the enumeration.
      Goto(J.step + 1);
      break;
    case JOIN_USER_LINK:
    case JOIN_GAME_LINK:
      Show("Connecting to master server");
      if (MasterRequestRunning.load()) break;
      // A status that was set is reported even if the link stands; a missing link without one gets
      // the general connect text.
      if (MasterLinkStatus.load() != MLS_NONE) {
        Back(MasterLinkStatusText(MasterLinkStatus.load()));
      } else if (!MasterConnected.load()) {
        Back(MasterLinkStatusText(MLS_CONNECT));
      } else {
        Goto(J.step == JOIN_USER_LINK ? JOIN_USER_ANSWER : JOIN_GAME_ANSWER);
      }
      break;
    case JOIN_USER_ANSWER:
    case JOIN_GAME_ANSWER: {
      Show("Waiting for game info");
      // Kept because the handler may move on. Once it has, neither a closed link nor the timeout
      // counts, so a master that answers and closes at once is no error.
      const int step = J.step;
      const int open = ReceiveMasterPackets(HandleConnectPhasePacket);
      if (J.failed || J.back || J.step != step) break;
      if (!open) {
        Back("Error while waiting for reply");
      } else if (J.now - J.stepStart > JOIN_MASTER_REPLY_MS) {
        Back("No reply from master server");
      }
      break;
    }
    case JOIN_CLOSE_MASTER:
      // The master's link is done with before the host is called; the ticket in OwnMasterTicket
      // outlives it.
      CloseMasterLink();
      Show("Connecting to host");
      Goto(JOIN_TICKET_CONNECT);
      break;
    case JOIN_CONNECT:
      Show("Connecting to host");
      // Only passes on, so the text above can be shown before the connect begins in the next call.
      Goto(JOIN_START_CONNECT);
      break;
    case JOIN_START_CONNECT:
    case JOIN_TICKET_CONNECT:
      if (!StartNetwork()) break;
      J.slot = FindFreeConnectSlot();
      if (J.slot < 0) {
        Back("No connection slots available");
        break;
      }
      // By address the local network join; found through the master, the
      // track request with the master's ticket.
      if (!StartConnectThread(J.slot, J.address, J.port, 0, 1,
                              J.step == JOIN_TICKET_CONNECT ? REQUEST_TRACK : REQUEST_LAN_JOIN)) {
        ClientConnect(nullptr, J.slot);
        Back("ClientConnect : connect failed");
        break;
      }
      Goto(JOIN_CONNECTING);
      break;
    case JOIN_CONNECTING: {
      ConnectSlot& s = ConnectSlots[J.slot];
      // A slot that no longer runs has either connected, which takes progress 2 and a connection
      // in the table, or failed.
      if (s.state.load() != SLOT_RUNNING) {
        if (s.progress.load() == 2 && Connections.count > 0) {
          Connected();
        } else {
          ClientConnect(nullptr, J.slot);
          Back("ClientConnect : connect failed");
        }
        break;
      }
      Show("Connecting to host");
      if (J.now - J.stepStart > JOIN_WAIT_MS) {
        // The thread is still running, so its slot is cancelled before the join returns to the
        // form.
        CancelConnectSlot(J.slot);
        if (NetworkDebug) Debug("Connect timed out");
        Back("Connect timed out");
      }
      break;
    }
    case JOIN_TRACK_INFO:
      // A guest has no listening socket: only its host is read.
      if (!ReadHost(HandleConnectPhasePacket) && !J.failed) {
        Back("Did not receive track info");
      } else if (J.step == JOIN_LOAD_TRACK) {
        Show("Loading track");
      } else if (J.step == JOIN_WAIT_OK) {
        Show("Waiting for OK");
      } else if (J.step == JOIN_TRACK_INFO && J.now - J.stepStart > JOIN_WAIT_MS) {
        Back("Did not receive track info");
      }
      break;
    case JOIN_LOAD_TRACK:
      // Runs again on each call, but loadTrack is only called while the track does not count as
      // loaded.
      if (!JoinWorldLinks.trackLoaded || !JoinWorldLinks.trackLoaded(J.track)) {
        if (!JoinWorldLinks.loadTrack || !JoinWorldLinks.loadTrack(J.track, J.configuration, J.reversed, J.weather)) {
          Fail("Could not load track");
          break;
        }
      }
      // A nonzero loadStep means there is more to load. The host is not read during this step,
      // only told now and then that the guest is alive; a lost connection shows in JOIN_WAIT_OK.
      if (JoinWorldLinks.loadStep && JoinWorldLinks.loadStep()) {
        Show("Loading track");
        if (J.now - J.lastAlive >= JOIN_ALIVE_MS) {
          SendHostRequest(REQUEST_ALIVE, 0, nullptr);
          Debug("Sent alive packet");
          J.lastAlive = J.now;
        }
        break;
      }
      // Sent only when loading is over, as the host's OK leads straight on to the guest
      // information.
      SendHostRequest(REQUEST_JOIN, 0, nullptr);
      Goto(JOIN_WAIT_OK);
      break;
    case JOIN_WAIT_OK:
      if (!ReadHost(HandleConnectPhasePacket) && !J.failed) {
        Back("Did not receive OK");
      } else if (J.step == JOIN_UDP) {
        Show("Making UDP connection");
      } else if (J.step == JOIN_WAIT_OK && J.now - J.stepStart > JOIN_WAIT_MS) {
        Back("Did not receive OK");
      } else {
        Show("Waiting for OK");
      }
      break;
    case JOIN_UDP:
      if (!UDPConnect(J.address, J.port)) {
        Back("Could not create UDP connection");
        break;
      }
      // Cleared before the first test datagram, so a confirmation from an earlier join cannot
      // count for this one.
      UdpConfirmed = 0;
      if (!SendUDPToHost(UDP_TEST_DATAGRAM, 4)) {
        Back("Could not send UDP packet");
        break;
      }
      Debug("UDP : Send");
      J.lastUdpSend = J.now;
      Goto(JOIN_GUEST_INFO);
      break;
    case JOIN_GUEST_INFO:
      PollGuestSockets();
      // Here a loss is a failure, while in the steps before it led back to the form.
      if (!ReadHost(HandleConnectPhasePacket)) {
        if (!J.failed) Fail("Did not receive guest info");
        break;
      }
      if (J.step != JOIN_GUEST_INFO) {
        Show("Changing lighting");
        break;
      }
      if (J.now - J.stepStart > JOIN_WAIT_MS) {
        Fail("Did not receive guest info");
        break;
      }
      Show("Waiting for guest info");
      // A datagram can get lost, so the test is repeated until it is confirmed. The join does not
      // wait for that and goes on once the guest list is in.
      if (!UdpConfirmed && J.now - J.lastUdpSend >= JOIN_UDP_RESEND_MS) {
        SendUDPToHost(UDP_TEST_DATAGRAM, 4);
        Debug("UDP : Send Again");
        J.lastUdpSend = J.now;
      }
      break;
    case JOIN_LIGHTING:
    case JOIN_STATE_REQUEST:
      if (JoinWorldLinks.lightScheme && JoinWorldLinks.selectLightScheme && JoinWorldLinks.lightScheme() != J.weather) {
        JoinWorldLinks.selectLightScheme(J.weather);
      }
      if (!SendStateRequest()) break;
      if (JoinWorldLinks.createRace) JoinWorldLinks.createRace();
      // The users of the session come with the initial state.
      UserTableCount = 0;
      for (MultiplayerUser& u : UserTable) u = MultiplayerUser();
      GuestJoining = 1;
      FrameDelay = START_FRAME_DELAY;
      Goto(JOIN_PLAYER_INFO);
      break;
    case JOIN_PLAYER_INFO:
      Show("Waiting for player info");
      // Like JOIN_CONNECT, a step of one call that lets its text be shown before the reading
      // starts.
      Goto(JOIN_INITIAL_STATE);
      break;
    case JOIN_INITIAL_STATE:
      PollGuestSockets();
      if (!ReadHost(HandleInitialStatePacket)) {
        if (!J.failed) Fail("Did not receive player info");
      } else if (J.step == JOIN_INITIAL_STATE && J.now - J.stepStart > JOIN_WAIT_MS) {
        Fail("Did not receive player info");
      }
      break;
    case JOIN_FIRST_MESSAGES: {
      if (JoinWorldLinks.loadStep) JoinWorldLinks.loadStep();
      // From here the session runs, so the connection is read as in the game and no longer through
      // ReadHost.
      ReceiveGameConnections();
      PollGuestSockets();
      if (HostLost()) {
        Fail("Did not receive messages from all players");
        break;
      }
      Show("Waiting for first messages");
      // Ready when the clock runs and every other user has frames beyond the current one: at
      // NetworkFrame 100 a user at 100 still holds the join and one at 101 does not. A guest
      // without others waits for the clock alone.
      bool all = ClockStarted != 0;
      for (int i = 0; all && i < UserTableCount; ++i) {
        if (i != OwnConnectionId && UserTable[i].frameCount <= static_cast<int32_t>(NetworkFrame)) all = false;
      }
      if (all) {
        Debug("Ready...");
        // This guest's own joining ends as the others' did when his
        // new-user packet played there.
        GuestJoining = 0;
        J.done = 1;
        return JOIN_DONE;
      }
      if (J.now - J.stepStart > JOIN_FIRST_MESSAGES_MS) Fail("Did not receive messages from all players");
      break;
    }
    default:
      break;
  }
  if (J.failed) return JOIN_FAILED;
  if (J.back) return JOIN_BACK;
  return JOIN_RUNNING;
}

}  // namespace qov
