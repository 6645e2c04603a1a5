// The host's side of the joiner handshake: the accept loop over the
// connecting guests, their requests by length, the room check and the
// refusals, the password challenge, the OK, the UDP test, and the joiner
// states up to his new-user packet.
#include "net/joiner_handshake.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "core/version.h"
#include "graphics/colours.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "core/player_profile.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

// Takes a guest from an accepted TCP socket to a user of the race, one step per message or frame.
// AcceptConnections reads each waiting socket and passes whole frames to Dispatch, which sorts
// them by length and type and answers with details, a challenge, the track or the OK. After the OK
// a UDP test fixes his datagram address, and his record moves from ConnectingGuests to the end of
// Connections. From there the installed handlers send the guest list and the queued initial state
// and accept his new-user request. JoinerState is shared by all of this and lets one guest at a
// time past the OK.
const uint8_t UDP_TEST_DATAGRAM[4] = {'Q', 'O', 'V', 0};

void (*AcceptConnectionsHook)() = AcceptConnections;
extern void (*GuestConnectingHook)();

namespace {

// Handshake states of a connecting guest.
enum { HS_CONNECTING = 0, HS_WAITING = 1, HS_REFUSED = 2, HS_TRACK_SENT = 3 };
// Request states: nothing yet, challenge sent, track sent.
enum { RS_NONE = 0, RS_CHALLENGED = 1, RS_TRACK_SENT = 2 };

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}
void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

// The text lives in a static buffer, so the pointer stays valid after the return. It is cut to the
// size of a refusal packet.
const char* VersionText() {
  static char text[REFUSAL_BYTES];
  snprintf(text, sizeof text, "Host is %s %s", PRODUCT_ABBREVIATION, VERSION_TEXT);
  return text;
}

// Every run mode other than RUN_GAME counts as dedicated; such a host takes no player's place in
// the counts below.
bool DedicatedHost() { return RunMode != RUN_GAME; }
bool UsesMaster() { return ConnToMaster != 0; }

bool IsChangingTrack() { return ChangingTrack || TrackLoading; }

// The slot stays counted after this until Compact runs at the end of the frame, so loops over the
// slots must skip records without a socket.
void CloseRecord(IPClientInfo& r) { r.Free(true); }

int Send(IPClientInfo& r, const uint8_t* data, int length) {
  // The record must be marked open for its own handshake answers; InformGuestsOfNewGuest clears
  // the mark again once he is among the connections.
  r.open = 1;
  const int ok = SendFramed(r, data, length);
  return ok;
}

// The packet has the full fixed size whatever the text, zero-filled behind it, and a longer text
// is cut. The connection is not closed here: HS_REFUSED and the fresh time stamp let
// ServiceConnecting close it after REFUSED_CLOSE_MS, which leaves the guest time to read the
// reason.
void SendRefusal(IPClientInfo& r, const char* text) {
  uint8_t packet[REFUSAL_BYTES] = {};
  snprintf(reinterpret_cast<char*>(packet), sizeof packet, "%s", text);
  Send(r, packet, sizeof packet);
  r.handshakeState = HS_REFUSED;
  r.timeStamp = GameClockMs;
}

// The refusal's reason as a line of the host: always on a dedicated host,
// whose console is where its operator learns why a guest stayed out.
void SayRefusal(const char* reason) {
  if (NetworkDebug || DedicatedHost()) ShowMessageF("Can't add guest - %s", reason);
}

// The number indexes the message table, so the host's line and the guest's packet carry the same
// words.
void Refuse(IPClientInfo& r, int message) {
  SayRefusal(GetMessageText(message));
  SendRefusal(r, GetMessageText(message));
}

// 0 when the guest may go on; else the numbered message that refuses him.
int RoomRefusal() {
  // One place of MaxGuests belongs to the host himself, so with MaxGuests at 8 at most 7
  // connections are let in, or fewer if the user table is smaller.
  const int limit = MaxGuests - 1 < MAX_GUESTS_IN_TABLE ? MaxGuests - 1 : MAX_GUESTS_IN_TABLE;
  if (Connections.count >= limit) return 0 + 100;  // "Host is full"
  // A single joiner at a time: the steps after the OK find him as the last connection and share
  // one JoinerState and one state queue.
  if (JoinerState != JS_NONE || GuestJoining) return 2;
  if (AnyUserLeaving()) return 3;
  if (IsChangingTrack() || !CurrentSessionValues().worldExists) return 1;
  // A negative value means there is room. Message 0 is a real refusal, so "full" travels as 100
  // and CheckRoomForGuest turns it back into 0.
  return -1;
}

// Asked before the track and again before the OK, because the host may have filled up or begun a
// track change while the guest was loading. On false the guest has already been sent his refusal,
// and the caller just returns.
bool CheckRoomForGuest(IPClientInfo& r) {
  const int n = RoomRefusal();
  if (n < 0) return true;
  Refuse(r, n == 100 ? 0 : n);
  return false;
}

// Every join names the guest's address, and his name once one is known:
// both are checked against the bans.
bool Banned(IPClientInfo& r) {
  // The name is empty until a LAN join or a master ticket supplies it, so JoinRequest calls this a
  // second time after filling it in.
  if (IsAddressBanned(r.tcpPeer.address) || (r.userName[0] && IsNameBanned(r.userName))) {
    Refuse(r, 13);
    return true;
  }
  return false;
}

// An answer after which the guest may ask again; a failed send closes him.
void SendAndWait(IPClientInfo& r, const uint8_t* p, int length, const char* failure) {
  // On failure the record is closed here, so callers must not touch it after this returns.
  if (!Send(r, p, length)) {
    Debug(failure);
    CloseRecord(r);
    return;
  }
  r.handshakeState = HS_WAITING;
  r.timeStamp = GameClockMs;
}

void SendDetails(IPClientInfo& r) {
  uint8_t p[DETAILS_BYTES] = {};
  // A dedicated host is left out of both numbers. With MaxGuests 8 and 3 guests, a playing host
  // reports 4 of 8 and a dedicated one 3 of 7.
  const int users = CountConnections() + (DedicatedHost() ? 0 : 1);
  p[0] = static_cast<uint8_t>(users);
  p[1] = static_cast<uint8_t>(MaxGuests - (DedicatedHost() ? 1 : 0));
  // Only the low 16 bits of the flags fit this field; race kind 2 is told by adding 4 to them.
  PutU16(p + 2, static_cast<uint32_t>((MpFlags & 0xFFFF) + (CurrentSessionValues().raceKind == 2 ? 4 : 0)));
  snprintf(reinterpret_cast<char*>(p + 4), 32, "%s", GameName);
  SendAndWait(r, p, sizeof p, "Send name failed");
}

void SendTrackAndCars(IPClientInfo& r) {
  uint8_t p[TRACK_AND_CARS_BYTES] = {};
  const SessionValues v = CurrentSessionValues();
  // Just the first four bytes of the track name go out here; the full name follows in the track
  // packet.
  memcpy(p, v.track, 4);
  p[4] = 81;
  PutU32(p + 8, static_cast<uint32_t>(MpRules));
  SendAndWait(r, p, sizeof p, "Send ping failed");
}

void SendChallenge(IPClientInfo& r) {
  uint8_t p[CHALLENGE_BYTES] = {};
  // The first word tells the guest whether a player password is set. It is 0 when the host has an
  // admin password alone, though a challenge is sent in that case too.
  PutU32(p, GamePass[0] ? 1u : 0u);
  // Fresh random bytes for each challenge make a proof worthless on any other connection or at a
  // later time.
  randombytes_buf(r.challengeBytes, sizeof r.challengeBytes);
  memcpy(p + 4, r.challengeBytes, CHALLENGE_RANDOM_BYTES);
  r.challengeOutstanding = 1;
  r.requestState = RS_CHALLENGED;
  r.timeStamp = GameClockMs;
  if (!Send(r, p, sizeof p)) {
    Debug("Send request failed");
    CloseRecord(r);
  }
}

// Runs up to twice for a guest of a host with a password: first without a proof, which sends the
// challenge, then with the proof, which sends the track. Without any password the first request
// gets the track at once. A guest who already has the track may ask again without a new proof.
void SendTrackToJoiner(IPClientInfo& r, const uint8_t* proof) {
  if (!CheckRoomForGuest(r)) return;
  if (r.requestState != RS_TRACK_SENT && (GamePass[0] || GameAdmin[0])) {
    if (!proof) {
      // A second request without an answer to the challenge it was given.
      if (r.challengeOutstanding) {
        CloseRecord(r);
      } else {
        SendChallenge(r);
      }
      return;
    }
    // Only the answer to a challenge this host made for this connection,
    // once.
    if (!r.challengeOutstanding) {
      CloseRecord(r);
      return;
    }
    // Cleared before the proof is looked at, so each challenge takes one answer, right or wrong.
    r.challengeOutstanding = 0;
    const bool admin = GameAdmin[0] && ProofMatches(GameAdmin, r.challengeBytes, proof);
    // With no player password every proof passes here. On a host with an admin password alone, a
    // wrong proof therefore still joins, as an ordinary player.
    const bool player = !GamePass[0] || ProofMatches(GamePass, r.challengeBytes, proof);
    // Both comparisons need the challenge, so it can be wiped only after them.
    sodium_memzero(r.challengeBytes, sizeof r.challengeBytes);
    if (admin) {
      r.admin = 1;
    } else if (!player) {
      Refuse(r, 17);
      return;
    }
  } else if (proof && !r.challengeOutstanding) {
    CloseRecord(r);
    return;
  }
  uint8_t p[TRACK_BYTES] = {};
  const SessionValues v = CurrentSessionValues();
  p[1] = static_cast<uint8_t>(v.configuration);
  p[2] = static_cast<uint8_t>(v.reversed);
  p[3] = static_cast<uint8_t>(v.weather);
  PutU32(p + 4, static_cast<uint32_t>(HostOptions));
  snprintf(reinterpret_cast<char*>(p + 12), 32, "%s", MapName);
  if (!Send(r, p, sizeof p)) {
    Debug("Send track failed");
    CloseRecord(r);
    return;
  }
  // SendOKToGuest demands this state, so it is set only after the password check and a successful
  // send.
  r.requestState = RS_TRACK_SENT;
  // Gives the guest the separate time limit for loading the track; his alive requests renew the
  // time stamp meanwhile.
  r.handshakeState = HS_TRACK_SENT;
  r.timeStamp = GameClockMs;
}

void SendOKToGuest(IPClientInfo& r) {
  if (!CheckRoomForGuest(r)) return;
  // The OK requires the track to have been sent, otherwise a guest could ask to join straight away
  // and pass by the password.
  if (r.requestState != RS_TRACK_SENT) {
    CloseRecord(r);
    return;
  }
  // The first byte tells the guest the master mode of this host, which he takes over as his own.
  const uint8_t p[OK_BYTES] = {static_cast<uint8_t>(ConnToMaster), 0};
  if (!Send(r, p, sizeof p)) {
    Debug("Send OK failed");
    CloseRecord(r);
    return;
  }
  Debug("Sent OK to new guest");
  r.handshakeState = HS_WAITING;
  r.timeStamp = GameClockMs;
  JoinerState = JS_OK_SENT;
  // State 1 waits for his UDP test datagram, and HandleUdpTest moves it to 2 when the settings are
  // sent. JoinerState must be JS_OK_SENT as well, or the datagram is ignored.
  r.udpTestState = 1;
}

// Moves the guest from the connecting table to the end of Connections, where the later steps look
// for him at count - 1. References to his connecting record are to an empty one after this.
void InformGuestsOfNewGuest(int slot) {
  IPClientInfo& r = ConnectingGuests[slot];
  if (Connections.count >= MAX_CONNECTIONS) {
    CloseRecord(r);
    return;
  }
  r.handshakeState = HS_WAITING;
  r.timeStamp = GameClockMs;
  r.connIndex = UserTableCount;
  IPClientInfo& c = Connections.records[Connections.count];
  c = std::move(r);
  // The blank record has no socket, so Compact frees the slot and the caller in ServiceConnecting
  // leaves it alone.
  r = IPClientInfo();
  // No game sends reach him before he is a user.
  c.open = 0;
  Connections.count++;
  JoinerState = JS_GUESTS_INFORMED;
  const uint8_t packet[8] = {MPT_GUEST_CONNECTING};
  QueueGamePacket(packet, sizeof packet);
  Debug("Informed guests of new guest");
}

void SettingsAnswer(int slot, const uint8_t* p) {
  // The answer must follow the settings packet (test state 2) and repeat the number sent in it,
  // which ties the UDP address to this TCP connection.
  IPClientInfo& r = ConnectingGuests[slot];
  if (r.udpTestState != 2 || p[1] != STAMP_VERSION || p[4] != REQUEST_MARK || p[5] != REQUEST_SETTINGS_ANSWER ||
      GetU16(p + 6) != GAME_CODE || GetU32(p + 8) != r.challenge) {
    Debug("Guest rejected - unexpected answer");
    CloseRecord(r);
    return;
  }
  if (AnyUserLeaving()) {
    Refuse(r, 3);
    return;
  }
  // Sent before the move below, while the record still holds his UDP address.
  SendUDP(r, UDP_TEST_DATAGRAM, 4);
  InformGuestsOfNewGuest(slot);
}

// Joins and track requests: the address and name checks, the master's
// ticket, then the OK or the track. `request` is the 20-byte head of the
// request (its ticket at 12), null for a local network join.
void JoinRequest(IPClientInfo& r, int type, const uint8_t* proof, const uint8_t* request) {
  // Comes before the ticket is looked up, so a banned address does not use up a pending joiner's
  // entry.
  if (Banned(r)) return;
  if (UsesMaster() && request && r.masterId == 0) {
    // Only a joiner the master announced, with the ticket it announced.
    const int pending = TakePendingJoiner(GetU32(request + 12), GetU16(request + 16), GetU16(request + 18));
    if (pending < 0) {
      Refuse(r, 5);
      return;
    }
    // Once set, his later requests on this connection skip the ticket: the track request uses it
    // up and the join request that follows needs none.
    r.masterId = GetU32(request + 12);
    memcpy(r.userName, PendingJoiners[pending].userName, sizeof r.userName);
    r.userName[sizeof r.userName - 1] = 0;
    if (Banned(r)) return;
  }
  if (type == REQUEST_JOIN) {
    SendOKToGuest(r);
  } else {
    SendTrackToJoiner(r, proof);
  }
}

// A local network joiner of a host on the master: the master checks his
// user name and login (JRA) and answers with his token (AuthoriseJoiner).
void AskMasterAboutLanJoiner(IPClientInfo& r, const uint8_t* p) {
  // Entry 0 of a dedicated host is no player, so its name may be used by a guest.
  const int first = DedicatedHost() ? 1 : 0;
  for (int i = first; i < UserTableCount; ++i) {
    // Upper and lower case count as the same name.
    if (strncasecmp(UserTable[i].userName, r.userName, sizeof r.userName) == 0) return Refuse(r, 15);
  }
  if (!CanReportToMaster()) return Refuse(r, 16);
  // The master's answer comes back with this number, and AuthoriseJoiner finds the guest by it.
  // Until then he waits under the ordinary connecting time limit.
  r.masterJoinerId = NextMasterJoinerId();
  if (!SendJoinerLogin(r.userName, r.masterJoinerId, GetU16(p + LAN_JOIN_RANDOM), GetU32(p + LAN_JOIN_HASH))) {
    return Refuse(r, 16);
  }
  r.handshakeState = HS_WAITING;
  r.timeStamp = GameClockMs;
}

// The length is checked before any field is read, so the header bytes up to 7 are there for every
// length let through. The checks then run from version to game code to mark, and only after them
// does the type count.
void Dispatch(int slot, int length, const uint8_t* p) {
  IPClientInfo& r = ConnectingGuests[slot];
  if (length == SETTINGS_ANSWER_BYTES) return SettingsAnswer(slot, p);
  if (length != REQUEST_SHORT_BYTES && length != REQUEST_BYTES && length != REQUEST_PROOF_BYTES &&
      length != LAN_JOIN_BYTES) {
    Debug("Guest rejected - unknown protocol");
    CloseRecord(r);
    return;
  }
  Debug("Got handshake");
  if (p[1] != STAMP_VERSION) return Refuse(r, 24);
  // Kept for the record; the check above compares only the one-byte protocol version.
  r.version = GetU16(p + 2);
  if (GetU16(p + 6) != GAME_CODE) {
    Debug("Guest rejected - wrong game code");
    CloseRecord(r);
    return;
  }
  if (p[4] != REQUEST_MARK) {
    SayRefusal(VersionText());
    SendRefusal(r, VersionText());
    return;
  }
  const int type = p[5];
  // A guest refused already is only waiting to be closed.
  if (r.handshakeState == HS_REFUSED) return;
  if (length == LAN_JOIN_BYTES) {
    // The name must end within its 24 bytes, since it is used as a C string afterwards.
    if (type != REQUEST_LAN_JOIN || memchr(p + LAN_JOIN_NAME, 0, 24) == nullptr) {
      Debug("Guest rejected - unknown protocol");
      CloseRecord(r);
      return;
    }
    // A LAN join carries no master ticket, so it is accepted from loopback and private addresses
    // alone.
    if (!IsLanAddressValue(r.tcpPeer.address)) {
      CloseRecord(r);
      return;
    }
    memcpy(r.userName, p + LAN_JOIN_NAME, sizeof r.userName);
    if (Banned(r)) return;
    if (UsesMaster()) return AskMasterAboutLanJoiner(r, p);
    // Treated as a track request without a proof, which brings the challenge if the host has a
    // password.
    return JoinRequest(r, REQUEST_TRACK, nullptr, nullptr);
  }
  if (length == REQUEST_PROOF_BYTES) {
    if (type != REQUEST_TRACK) {
      CloseRecord(r);
      return;
    }
    return JoinRequest(r, type, p + REQUEST_BYTES, p);
  }
  switch (type) {
    case REQUEST_DETAILS:
      return SendDetails(r);
    case REQUEST_TRACK_AND_CARS:
      return SendTrackAndCars(r);
    case REQUEST_ALIVE:
      Debug("Connecting guest still alive");
      r.timeStamp = GameClockMs;
      return;
    case REQUEST_JOIN:
    case REQUEST_TRACK:
      // The short form ends before the ticket, so it serves for questions to the host but not for
      // joining.
      if (length == REQUEST_SHORT_BYTES) {
        SayRefusal(VersionText());
        SendRefusal(r, VersionText());
        return;
      }
      return JoinRequest(r, type, nullptr, p);
    default:
      Debug("Guest rejected - unknown protocol");
      CloseRecord(r);
      return;
  }
}

// ReassembleStream takes a plain function without a context, so the slot being read is handed to
// SlotFrame through this variable. It is -1 outside that call.
int currentSlot = -1;
void SlotFrame(int, int length, const uint8_t* payload) {
  if (currentSlot >= 0) HandleJoinerHandshake(currentSlot, length, payload);
}

void AcceptNew() {
  uint32_t events = EnumSocketEvents(ListenSocket);
  if (!(events & NET_ACCEPT)) return;
  // Takes all waiting connections in one go, until accepting would block.
  for (;;) {
    SocketAddress peer;
    SocketError error;
    const int socket = AcceptTcp(ListenSocket, peer, error);
    if (socket == NO_SOCKET) {
      if (error != SOCK_WOULDBLOCK) Debug("Accept failed");
      return;
    }
    if (ConnectingGuestCount >= MAX_CONNECTING_GUESTS || IsAddressBanned(peer.address)) {
      if (ConnectingGuestCount >= MAX_CONNECTING_GUESTS) Debug("Too many joiners");
      // Closed without a word; the loop goes on so that others in the queue still get their turn.
      CloseSocket(socket);
      continue;
    }
    IPClientInfo& r = ConnectingGuests[ConnectingGuestCount++];
    r = IPClientInfo();
    r.socket = socket;
    r.tcpPeer = peer;
    r.receive = std::make_unique<ReceiveBuffer>();
    r.handshakeState = HS_WAITING;
    r.timeStamp = GameClockMs;
    // Never renewed, unlike timeStamp, so alive requests cannot hold a slot beyond
    // CONNECTING_LIFETIME_MS.
    r.acceptedMs = GameClockMs;
    FormatIPv4(peer.address, r.addressText);
    SelectSocketEvents(socket, NET_READ | NET_CLOSE);
  }
}

void ServiceConnecting(int slot) {
  IPClientInfo& r = ConnectingGuests[slot];
  if (r.socket == NO_SOCKET) return;
  const uint32_t events = EnumSocketEvents(r.socket);
  // Reading comes before the close event, so a last request sent just before hanging up is still
  // handled. A frame that reads anything skips the time-outs.
  if (events & NET_READ) {
    uint8_t data[RECEIVE_BUFFER_SIZE];
    SocketError error;
    const long n = ReceiveSocket(r.socket, data, sizeof data, error);
    // Zero bytes mean the guest closed his side; would-block and an interrupted call are no errors
    // and leave him waiting.
    if (n == 0 || (n < 0 && error != SOCK_WOULDBLOCK && error != SOCK_INTR)) {
      CloseRecord(r);
      return;
    }
    if (n > 0) {
      currentSlot = slot;
      const int bad = ReassembleStream(*r.receive, -1, data, static_cast<int>(n), SlotFrame);
      currentSlot = -1;
      // A handler may have closed or moved the record during the call, hence the second look at
      // the socket.
      if (bad && r.socket != NO_SOCKET) CloseRecord(r);
    }
    return;
  }
  if (events & NET_CLOSE) {
    CloseRecord(r);
    return;
  }
  // Unsigned subtraction stays right when the millisecond clock wraps: a stamp of 0xFFFFFFF0 and a
  // clock of 0x10 give 32.
  const uint32_t waited = GameClockMs - r.timeStamp;
  const uint32_t limit = r.handshakeState == HS_REFUSED      ? REFUSED_CLOSE_MS
                         : r.handshakeState == HS_TRACK_SENT ? TRACK_SENT_TIMEOUT_MS
                                                             : CONNECTING_TIMEOUT_MS;
  if (waited > limit || GameClockMs - r.acceptedMs > CONNECTING_LIFETIME_MS) {
    if (r.handshakeState == HS_CONNECTING) Debug("Connecting guest timed out");
    if (r.handshakeState == HS_WAITING) Debug("New guest timed out");
    CloseRecord(r);
  }
}

// Records closed this frame leave no gap: the last takes a freed slot.
void Compact() {
  // The index stays put after a move, because the record moved in may be closed too. With slots A,
  // closed, closed, D, the D goes to slot 1 and the count ends at 2. Slot numbers therefore hold
  // only within a frame.
  for (int i = 0; i < ConnectingGuestCount;) {
    if (ConnectingGuests[i].socket != NO_SOCKET) {
      ++i;
      continue;
    }
    const int last = --ConnectingGuestCount;
    if (i != last) ConnectingGuests[i] = std::move(ConnectingGuests[last]);
    ConnectingGuests[last] = IPClientInfo();
  }
}

// The initial state, prepared when the joiner is told of and sent a group
// per state request: each group ends with a packet after which the guest
// asks again (a player, a layout block, the last result) or with the game
// state packet.
constexpr int INITIAL_PACKET_MAX = 255;
// One queue serves the whole program, which works because only one guest joins at a time.
// SendGuestList refills it, and next marks what he has been sent so far.
struct InitialStateQueue {
  uint8_t packets[256][INITIAL_PACKET_MAX];
  int lengths[256] = {};
  int count = 0;
  int next = 0;
} initialState;

void Collect(const uint8_t* packet, int length) {
  InitialStateQueue& q = initialState;
  // Packets beyond the 256th, or of a length that does not fit, are dropped without notice.
  if (q.count >= 256 || length < 4 || length > INITIAL_PACKET_MAX) return;
  memcpy(q.packets[q.count], packet, static_cast<size_t>(length));
  q.lengths[q.count++] = length;
}

// The race's packets come first, but for its race states (59) and its
// game state, which follow every user's connection.
constexpr int TAIL_MAX = 8;
struct InitialTail {
  uint8_t packets[TAIL_MAX][INITIAL_PACKET_MAX];
  int lengths[TAIL_MAX] = {};
  int count = 0;
  bool gameState = false;
} tail;

// The callback given to the race. It holds back results and game state packets in the tail, so the
// connections can be queued between them and the rest.
void CollectInitialPacket(const uint8_t* packet, int length) {
  if (length >= 1 && (packet[0] == MPT_GAME_STATE || packet[0] == MPT_RESULTS)) {
    if (tail.count >= TAIL_MAX || length < 4 || length > INITIAL_PACKET_MAX) return;
    memcpy(tail.packets[tail.count], packet, static_cast<size_t>(length));
    tail.lengths[tail.count++] = length;
    tail.gameState = tail.gameState || packet[0] == MPT_GAME_STATE;
    return;
  }
  Collect(packet, length);
}

void CollectConnectionsAndGameState() {
  for (int i = 0; i < UserTableCount; ++i) {
    uint8_t p[60] = {MPT_CONNECTION, UserTable[i].ucid};
    memcpy(p + 4, UserTable[i].driverName, 32);
    memcpy(p + 36, UserTable[i].userName, 24);
    // Ends both names inside their fields: 4 + 32 and 36 + 24 put the last bytes at 35 and 59.
    p[35] = p[59] = 0;
    Collect(p, sizeof p);
  }
  for (int i = 0; i < tail.count; ++i) Collect(tail.packets[i], tail.lengths[i]);
  if (tail.gameState) return;
  // Without a race above the network: the session's values alone.
  const SessionValues v = CurrentSessionValues();
  uint8_t g[16] = {MPT_GAME_STATE};
  g[3] = static_cast<uint8_t>(v.qualifyingMinutes);
  g[4] = static_cast<uint8_t>(v.raceLength);
  g[5] = static_cast<uint8_t>(v.wind);
  g[6] = static_cast<uint8_t>(v.raceKind);
  g[7] = static_cast<uint8_t>(PositionPacketsPerSecond);
  PutU32(g + 8, static_cast<uint32_t>(PlaybackDelayFrames()));
  Collect(g, sizeof g);
}

// An id that no player, no user and no id given out lately holds.
uint8_t FreshUserId() {
  // Without a source of ids above, the tries themselves count through 1 to 255. The result is 0
  // when nothing is free, and HandleNewUser refuses a guest who comes back with 0.
  for (int tries = 0; tries < 255; ++tries) {
    int id = NetLinks.newPlayerId ? NetLinks.newPlayerId() : tries + 1;
    if (id < 1 || id > 255) continue;
    if (FindAnyUserByUCID(id) >= 0 || IsRecentId(id)) continue;
    PushRecentId(id);
    return static_cast<uint8_t>(id);
  }
  return 0;
}

// The part of the state a packet belongs to: 0 the layout, 1 the players
// with their cars, 2 the result rows, 3 the connections, the race states
// and the game state.
int StatePart(uint8_t type) {
  switch (type) {
    case MPT_LAYOUT_BLOCK:
      return 0;
    case MPT_PLAYER:
    case MPT_CAR:
    case MPT_WEAR:
    case MPT_DAMAGE:
      return 1;
    case MPT_RESULT:
      return 2;
    default:
      return 3;
  }
}

// One request's packets: each layout block, each player with his car's
// packets, all result rows, the rest. The guest asks again after a block,
// a player and the last result row.
bool StartsGroup(uint8_t type, uint8_t previous) {
  return type == MPT_LAYOUT_BLOCK || type == MPT_PLAYER || StatePart(type) != StatePart(previous);
}

// Sends one group and stops in front of the next. For player, car, player, car, result, result,
// connection, game state, the four requests bring player and car, player and car, both results,
// then the last two.
void SendInitialStateStep(int connection) {
  InitialStateQueue& q = initialState;
  bool first = true;
  while (q.next < q.count) {
    const uint8_t* p = q.packets[q.next];
    // The first packet is exempt: it starts a group itself, so testing it would send nothing ever
    // again, and at the queue's start there is no packet before it.
    if (!first && StartsGroup(p[0], q.packets[q.next - 1][0])) return;
    first = false;
    const int length = q.lengths[q.next++];
    uint8_t copy[INITIAL_PACKET_MAX];
    // Works on a copy, so the id is chosen at the moment of sending and the queued packet stays as
    // collected.
    memcpy(copy, p, static_cast<size_t>(length));
    // The game state packet names the joiner's own id.
    if (copy[0] == MPT_GAME_STATE) copy[1] = FreshUserId();
    SendToConnection(connection, copy, length);
  }
}

// The constructor of the static object below sets these hooks before main runs, which is how the
// network layers reach the handlers in this namespace.
struct Installer {
  Installer() {
    UdpTestHandler = HandleUdpTest;
    JoinerPacketHandler = HandleNewUser;
    GuestConnectingHook = SendGuestList;
    SendFirstRequest = SendFirstJoinRequest;
  }
} installer;

}  // namespace

// Covers users marked for removal as well as connections marked fatal. The join waits for them
// because the user and connection tables are about to change.
bool AnyUserLeaving() {
  for (int i = 0; i < UserTableCount; ++i) {
    if (UserTable[i].remove || UserTable[i].leaving) return true;
  }
  for (int i = 0; i < Connections.count; ++i) {
    if (Connections.records[i].fatal) return true;
  }
  return false;
}

bool IsLanAddressValue(uint32_t address) {
  // Network order: the first byte of the dotted text is the lowest.
  const uint8_t a = static_cast<uint8_t>(address), b = static_cast<uint8_t>(address >> 8);
  if (address == LoopbackAddress()) return true;
  return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

bool IsLanAddress(const char* text) {
  uint32_t address = 0;
  return text && ParseIPv4(text, address) && IsLanAddressValue(address);
}

// Guest and host both compute this, and only the result crosses the network. The password is
// hashed into a key, and that key then hashes the challenge, so the proof changes with every
// challenge.
void PasswordProof(const char* password, const uint8_t challenge[CHALLENGE_RANDOM_BYTES], uint8_t proof[PROOF_BYTES]) {
  static const char DOMAIN[] = "QOV join password";
  uint8_t key[crypto_generichash_KEYBYTES];
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof key);
  // sizeof takes in the closing zero, which separates the fixed text from the password; both sides
  // must hash it the same way.
  crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(DOMAIN), sizeof DOMAIN);
  crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(password), strlen(password));
  crypto_generichash_final(&state, key, sizeof key);
  crypto_generichash(proof, PROOF_BYTES, challenge, CHALLENGE_RANDOM_BYTES, key, sizeof key);
  sodium_memzero(key, sizeof key);
}

bool ProofMatches(const char* password, const uint8_t challenge[CHALLENGE_RANDOM_BYTES], const uint8_t proof[PROOF_BYTES]) {
  uint8_t expected[PROOF_BYTES];
  PasswordProof(password, challenge, expected);
  // sodium_memcmp takes the same time wherever the bytes differ, unlike memcmp.
  const bool same = sodium_memcmp(expected, proof, PROOF_BYTES) == 0;
  sodium_memzero(expected, sizeof expected);
  return same;
}

void StampVersion(uint8_t out[4]) {
  out[0] = 0;
  out[1] = STAMP_VERSION;
  PutU16(out + 2, STAMP_VERSION_WORD);
}

// Writes the first 8 bytes in the layout Dispatch checks: version, mark, type, game code.
void PutRequestHeader(uint8_t* out, int type) {
  StampVersion(out);
  out[4] = REQUEST_MARK;
  out[5] = static_cast<uint8_t>(type);
  PutU16(out + 6, GAME_CODE);
}

// The master's answer holds the token at 0, the verdict at 1 and the user's id at 4. Token 0
// matches nobody, since it is the value of a record that has not asked.
void AuthoriseJoiner(const uint8_t answer[8]) {
  const uint8_t token = answer[0];
  IPClientInfo* r = nullptr;
  for (int i = 0; token && i < ConnectingGuestCount; ++i) {
    IPClientInfo& c = ConnectingGuests[i];
    if (c.socket != NO_SOCKET && c.masterJoinerId == token && c.masterId == 0 && c.handshakeState == HS_WAITING) {
      r = &c;
    }
  }
  if (!r) {
    Debug("Master authorisation : joiner not found");
    return;
  }
  // The token is used up whatever the answer.
  r->masterJoinerId = 0;
  switch (answer[1]) {
    case 0: {
      const uint32_t id = GetU32(answer + 4);
      if (id == 0) return Refuse(*r, 12);
      r->masterId = id;
      // The name is settled but not the password, so a host with one now sends its challenge.
      return SendTrackToJoiner(*r, nullptr);
    }
    case 1: return Refuse(*r, 6);
    case 2: return Refuse(*r, 9);
    case 3: return Refuse(*r, 7);
    default: return Refuse(*r, 12);
  }
}

void HandleJoinerHandshake(int slot, int length, const uint8_t* payload) {
  if (slot < 0 || slot >= ConnectingGuestCount || ConnectingGuests[slot].socket == NO_SOCKET) return;
  Dispatch(slot, length, payload);
}

// Slots are compacted only after all are serviced, so indexes stay valid through the loop. The
// joiner who has left the connecting table is timed separately, until his new-user request moves
// JoinerState on.
void AcceptConnections() {
  if (!NetworkRunning || ListenSocket == NO_SOCKET || MultiplayerReplayPlaying) return;
  AcceptNew();
  for (int i = 0; i < ConnectingGuestCount; ++i) ServiceConnecting(i);
  Compact();
  if ((JoinerState == JS_GUESTS_INFORMED || JoinerState == JS_LIST_SENT) && Connections.count > 0 &&
      GameClockMs - Connections.records[Connections.count - 1].timeStamp > JOINER_TIMEOUT_MS) {
    KillJoiner();
  }
}

void HandleUdpTest(const SocketAddress& from, const uint8_t* data, int length) {
  if (JoinerState != JS_OK_SENT || length != 4 || memcmp(data, UDP_TEST_DATAGRAM, 4) != 0) return;
  for (int i = 0; i < ConnectingGuestCount; ++i) {
    IPClientInfo& r = ConnectingGuests[i];
    // The datagram carries no name, so its sender is matched by IP address to a guest who has the
    // OK and no UDP address yet.
    if (r.udpTestState != 1 || r.udpPeer.address != 0 || r.tcpPeer.address != from.address) continue;
    r.udpPeer = from;
    uint8_t p[HOST_SETTINGS_BYTES] = {};
    PutU32(p, static_cast<uint32_t>(MpRules));
    PutU32(p + 4, static_cast<uint32_t>(MpFlags));
    // Random bits above, clock bits below: 0x1234 at 70000 ms (0x11170) gives 0x12341170.
    // SettingsAnswer expects the same number back.
    r.challenge = NextSharedRandom() << 16 | (GameClockMs & 0xFFFF);
    PutU32(p + 12, r.challenge);
    if (!Send(r, p, sizeof p)) {
      CloseRecord(r);
      return;
    }
    r.udpTestState = 2;
    SendUDP(r, UDP_TEST_DATAGRAM, 4);
    return;
  }
}

void SendGuestList() {
  const int joiner = Connections.count - 1;
  if (joiner < 0) return;
  IPClientInfo& r = Connections.records[joiner];
  if (AnyUserLeaving()) {
    Say("Removed new guest - player disconnecting");
    KillJoiner();
    return;
  }
  uint8_t p[GUEST_LIST_BYTES] = {};
  const SessionValues v = CurrentSessionValues();
  snprintf(reinterpret_cast<char*>(p), 32, "%s", GameName);
  // The joiner himself is the last connection and is not counted.
  p[32] = static_cast<uint8_t>(Connections.count - 1);
  p[33] = static_cast<uint8_t>(v.configuration);
  p[34] = static_cast<uint8_t>(v.reversed);
  p[35] = static_cast<uint8_t>(v.weather);
  snprintf(reinterpret_cast<char*>(p + 36), 32, "%s", MapName);
  // Open just for this packet and closed again below, so that no game traffic reaches him before
  // he is a user.
  r.open = 1;
  if (!SendToConnection(joiner, p, sizeof p)) {
    Say("Error sending guest list");
    KillJoiner();
    return;
  }
  JoinerState = JS_LIST_SENT;
  Debug("Sent guest list to new guest");
  r.open = 0;
  r.timeStamp = GameClockMs;
  SendUDP(r, UDP_TEST_DATAGRAM, 4);
  // Starts the state afresh for this joiner; the race's packets must be collected before the
  // connections are added and the tail is put behind them.
  initialState.count = initialState.next = 0;
  tail.count = 0;
  tail.gameState = false;
  if (NetLinks.produceInitialState) NetLinks.produceInitialState(CollectInitialPacket);
  CollectConnectionsAndGameState();
}

void RefuseJoiner(int n) {
  const int joiner = Connections.count - 1;
  if (joiner < 0) return;
  const char* text = GetMessageText(n);
  uint8_t packet[68] = {MPT_SYSTEM_MESSAGE, 0, 1, 0};
  snprintf(reinterpret_cast<char*>(packet + 4), 64, "%s", text);
  SendControlPacketTo(joiner, packet, sizeof packet);
  Say(text);
  // Marked after the message is sent. AnyUserLeaving now holds true, so no other guest is let in
  // while this connection remains.
  Connections.records[joiner].fatal = 1;
}

void HandleNewUser(int length, const uint8_t* payload) {
  const int joiner = Connections.count - 1;
  // The top bit of the first byte is masked off before the payload type is compared. Five bytes
  // guarantee the four-byte packet head behind it.
  if (joiner < 0 || length < 5 || (payload[0] & 0x7F) != PAYLOAD_CONTROL) return;
  IPClientInfo& r = Connections.records[joiner];
  const uint8_t* p = payload + 1;
  const int n = length - 1;
  switch (p[0]) {
    case MPT_STATE_REQUEST:
      // Requests before the guest list, or after the new-user packet, are ignored.
      if (JoinerState != JS_LIST_SENT || !CurrentSessionValues().worldExists) return;
      r.timeStamp = GameClockMs;
      r.open = 1;
      SendInitialStateStep(joiner);
      r.open = 0;
      return;
    case MPT_NEW_USER_REQUEST: {
      if (n < 36 || JoinerState != JS_LIST_SENT) return;
      r.handshakeState = 0;
      char name[32];
      memcpy(name, p + 4, 32);
      // Leaves at most 23 characters, so the name also fits the 24-byte user name field when it
      // stands in for it.
      name[23] = 0;
      if (IsChangingTrack()) return RefuseJoiner(1);
      if (AnyUserLeaving()) return RefuseJoiner(3);
      // He must name the id given to him in the game state packet; 0 or an id taken since then is
      // refused.
      if (p[1] == 0 || FindAnyUserByUCID(p[1]) >= 0) return RefuseJoiner(31);
      if (IsNameBanned(r.userName[0] ? r.userName : name)) return RefuseJoiner(13);
      uint8_t packet[60] = {MPT_NEW_USER, p[1]};
      memcpy(packet + 4, name, 32);
      // A name known from the master or the LAN join goes before the one he sends now.
      memcpy(packet + 36, r.userName[0] ? r.userName : name, 24);
      packet[59] = 0;
      QueueGamePacket(packet, sizeof packet);
      Debug("Sent new user packet");
      // Ends the joiner time-out in AcceptConnections, makes a repeated request fall through, and
      // still keeps other guests out.
      JoinerState = JS_PROTECTED;
      return;
    }
    case MPT_USE_TCP:
      r.tcpPositions = 1;
      if (NetworkDebug) ShowMessageF("Using TCP packets to %s", r.addressText);
      return;
    default:
      return;
  }
}

void StartLocalHostSession(int ucid) {
  StartMultiplayerSession(1, 0);
  MultiplayerUser& host = UserTable[0];
  // Id 0 stands for no user, so anything below 1 becomes 1.
  host.ucid = static_cast<uint8_t>(ucid < 1 ? 1 : ucid);
  memcpy(host.driverName, &PlayerProfile.name, sizeof host.driverName);
  host.driverName[23] = 0;
  snprintf(host.userName, sizeof host.userName, "%s", PlayerProfile.name.name);
  SetAllowedCarsAndFlags(static_cast<uint32_t>(MpRules), static_cast<uint32_t>(MpFlags));
  RacePlayerLimit = MAX_USERS;
  SetMultiplayerOn(1);
  ClockStarted = 1;
}

// On the guest's side, where connection 0 is the host. The argument has no use in a LAN join, and
// 0 is returned when there is no connection.
int SendFirstJoinRequest(int type, int argument) {
  if (Connections.count < 1) return 0;
  if (type == REQUEST_LAN_JOIN) {
    uint8_t p[LAN_JOIN_BYTES] = {};
    PutRequestHeader(p, REQUEST_LAN_JOIN);
    // With a master account, its name and login: a host on the master
    // has the master check them.
    const char* name = MasterAccount.userName[0] ? MasterAccount.userName : PlayerProfile.name.name;
    snprintf(reinterpret_cast<char*>(p + LAN_JOIN_NAME), 24, "%s", name);
    uint16_t seed = 0;
    uint32_t proof = 0;
    // Without a master account, seed and proof stay 0 and the profile's name is sent.
    if (MasterAccount.userName[0]) MasterLoginProof(MasterAccount.password, seed, proof);
    PutU16(p + LAN_JOIN_RANDOM, seed);
    PutU32(p + LAN_JOIN_HASH, proof);
    return SendFramed(Connections.records[0], p, sizeof p);
  }
  return SendHostRequest(type, static_cast<uint32_t>(argument), nullptr);
}

int SendHostRequest(int type, uint32_t argument, const uint8_t* proof) {
  if (Connections.count < 1) return 0;
  uint8_t p[REQUEST_PROOF_BYTES] = {};
  PutRequestHeader(p, type);
  PutU32(p + 8, argument);
  // The ticket the master gave this program for the host (none: zeros).
  PutU32(p + 12, OwnMasterTicket.id);
  PutU16(p + 16, OwnMasterTicket.word1);
  PutU16(p + 18, OwnMasterTicket.word2);
  if (proof) memcpy(p + REQUEST_BYTES, proof, PROOF_BYTES);
  // The host tells the two forms apart by length alone, so the proof's bytes are sent only when
  // there is one.
  return SendFramed(Connections.records[0], p, proof ? REQUEST_PROOF_BYTES : REQUEST_BYTES);
}

}  // namespace qov
