// The link: its socket, the client's registration, the admission of later
// packets, reliable delivery with sequence numbers and acknowledgements, the
// work of each frame and the dispatch of what arrives.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "core/text_fields.h"
#include "core/version.h"
#include "karvo/karvo.h"
#include "karvo/karvo_links.h"
#include "platform/clock.h"
#include "platform/net_socket.h"

namespace qov {

// Each use here tests for null first. With acquireWinsock null the network counts as ready and the
// link still opens; with request null an 8-byte tag the link does not know is reported as unknown.
KarvoAnswers KarvoAbove;

namespace {

// The network's use slot of the link.
constexpr int KARVO_WINSOCK_SLOT = 2;
// At most this many datagrams are read in one frame, so that a flood
// cannot hold the frame.
constexpr int MAX_DATAGRAMS_PER_POLL = 256;
// Steps of one STP request at most (10 s of race time): a larger value
// would run the race for hours inside one frame.
constexpr int32_t MAX_STEP_REQUEST = 1000;

// A copy of a sent packet, held until its ACK comes or it is given up. The size is one byte, so a
// packet over 255 bytes would be cut short when sent again.
struct ReliableEntry {
  uint32_t sentMs = 0;
  uint8_t tries = 0;
  uint8_t size = 0;
  uint16_t sequence = 0;
  uint8_t packet[KARVO_MAX_PACKET] = {};
};

// There is one client at a time. Initialise moves the state from closed to listening, an accepted
// ISI to connected, and Disconnect back to listening.
struct KarvoLink {
  int state = KS_CLOSED;
  int socket = NO_SOCKET;
  SocketAddress client;
  uint16_t replyPort = 0;
  uint8_t flags = 0;
  bool authenticated = false;
  uint32_t intervalMs = 0;
  // Read from the clock once per Poll, so the time tests of a frame and the packets handled in it
  // share one instant.
  uint32_t nowMs = 0;
  uint32_t lastReceivedMs = 0;
  // Set at registration, then moved on by answers to the client's packets and by keepalives, but
  // not by the state and position packets that Poll sends unasked.
  uint32_t lastReplyMs = 0;
  uint32_t nextPeriodicMs = 0;
  uint32_t nextResendMs = 0;
  // The state packet as last built: Poll sends a new one when it differs from this, and SST is
  // answered from here.
  uint8_t lastState[KARVO_STA_SIZE] = {};
  // Not reset for a new client, so the numbering runs on from one registration to the next.
  uint16_t sequence = 0;
  // Oldest first and without gaps: entries 0 to queued - 1 are in use, and removals close up the
  // rest.
  ReliableEntry queue[KARVO_RELIABLE_QUEUE];
  int queued = 0;
  // Wrong passwords within the current guess window.
  int wrongGuesses = 0;
  uint32_t guessWindowStartMs = 0;
  // Set while a packet of the client is being dispatched; it tells Send that what goes out now is
  // an answer.
  bool replying = false;
};

KarvoLink Link;

void Line(const char* text, int colour) {
  if (KarvoAbove.showLine) KarvoAbove.showLine(text, colour);
}

// An error line unless the client asked for quiet.
void ErrorLine(const char* text) {
  if (!(Link.flags & ISF_QUIET)) Line(text, KARVO_LINE_ERROR);
}

// The address is in network order, so its first byte in memory is the first number of the dotted
// form whatever the machine's byte order. The whole 127 block passes.
bool IsLoopback(uint32_t networkOrder) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&networkOrder);
  return b[0] == 127;
}

// The common way out of a failed Initialise. It leaves the link closed, and in that state Poll and
// HandleDatagram return at once.
void FailInitialise(const char* what, int colour) {
  char text[96];
  snprintf(text, sizeof text, "Karvo::Initialise : %s", what);
  Line(text, colour);
  if (Link.socket != NO_SOCKET) CloseSocket(Link.socket);
  Link.socket = NO_SOCKET;
  if (KarvoAbove.releaseWinsock) KarvoAbove.releaseWinsock(KARVO_WINSOCK_SLOT);
  Link.state = KS_CLOSED;
}

// Zeroed first, so that bytes the game does not fill compare equal in Poll's memcmp. The tag and
// its zero go in last and hold whatever the callback wrote there.
void BuildStateInto(uint8_t out[KARVO_STA_SIZE]) {
  memset(out, 0, KARVO_STA_SIZE);
  if (KarvoAbove.buildState) KarvoAbove.buildState(out);
  memcpy(out, "STA", 4);
}

// Needs at least one entry. SendReliable calls it on a full queue, so a client that stops
// acknowledging loses its oldest packets and not the newest.
void DropOldest() {
  char text[64];
  snprintf(text, sizeof text, "Karvo : discarding unacknowledged packet (%d)", Link.queue[0].sequence);
  ErrorLine(text);
  std::move(Link.queue + 1, Link.queue + Link.queued, Link.queue);
  --Link.queued;
}

// 0 is no sequence number, so an ACK carrying it passes silently, as does one arriving when the
// queue is empty. A number no longer queued, such as that of a discarded packet, gives the error
// line.
void Acknowledge(uint16_t sequence) {
  if (sequence == 0 || Link.queued == 0) return;
  for (int i = 0; i < Link.queued; ++i) {
    if (Link.queue[i].sequence != sequence) continue;
    std::move(Link.queue + i + 1, Link.queue + Link.queued, Link.queue + i);
    --Link.queued;
    return;
  }
  ErrorLine("Karvo : ACK for unknown packet");
}

// Sends overdue entries again and closes up the queue in the same pass: kept is the next free
// place, and an entry that is given up is simply not copied down.
void Resend() {
  int kept = 0;
  for (int i = 0; i < Link.queued; ++i) {
    ReliableEntry& e = Link.queue[i];
    // The signed difference survives the clock's wrap and a packet queued after this frame's time
    // was read: now 1000 and sent 1003 give -3, so it waits, where unsigned arithmetic would send
    // it again at once.
    if (static_cast<int32_t>(Link.nowMs - e.sentMs) >= static_cast<int32_t>(KARVO_RESEND_MS)) {
      // tries starts at 1 for the first sending, so KARVO_MAX_TRIES counts that one too. The test
      // comes after the wait, which gives the last try its full time to be acknowledged.
      if (e.tries >= KARVO_MAX_TRIES) {
        char text[64];
        snprintf(text, sizeof text, "Karvo : discarding unacknowledged packet (%d)", e.sequence);
        ErrorLine(text);
        continue;
      }
      ++e.tries;
      e.sentMs = Link.nowMs;
      Karvo::Send(e.packet, e.size);
    }
    if (kept != i) Link.queue[kept] = e;
    ++kept;
  }
  Link.queued = kept;
}

void SendVersion() {
  uint8_t p[KARVO_VER_SIZE] = {'V', 'E', 'R', 0};
  CopyStringPadded(reinterpret_cast<char*>(p + 4), VERSION_TEXT, 8);
  CopyStringPadded(reinterpret_cast<char*>(p + 12), PRODUCT_ABBREVIATION, 6);
  PutU16(p + 18, 2);
  Karvo::Send(p, sizeof p);
}

// The 16-byte field may be full, with no zero of its own; the seventeenth byte ends the string.
bool PasswordMatches(const uint8_t* packet, const SocketAddress& from) {
  char given[17] = {};
  memcpy(given, packet + 8, 16);
  return KarvoPasswordAccepted(GameAdmin, given, from.address);
}

// The ISI packet: reply port, flags, interval in seconds, admin password.
void KarvoInit(const uint8_t* packet, const SocketAddress& from) {
  // The unsigned difference stays right when the millisecond clock wraps. A new window forgets the
  // wrong guesses of the old one.
  if (Link.nowMs - Link.guessWindowStartMs >= KARVO_GUESS_WINDOW_MS) {
    Link.guessWindowStartMs = Link.nowMs;
    Link.wrongGuesses = 0;
  }
  // Once the guesses are used up the password is not even compared, so the right one is refused
  // too until the window ends.
  if (Link.wrongGuesses >= KARVO_PASSWORD_GUESSES || !PasswordMatches(packet, from)) {
    // Without an admin password only this computer may register, and a
    // registration from elsewhere guesses at nothing: counted, it would
    // let any sender shut out the local program every window.
    if (GameAdmin[0] && Link.wrongGuesses < KARVO_PASSWORD_GUESSES) ++Link.wrongGuesses;
    ErrorLine("Karvo : Admin password does not match");
    return;
  }
  // A new registration replaces the present client. This must come before the fields below, since
  // it clears the queue and the authenticated flag that is set again here.
  Karvo::Disconnect();
  Link.client = from;
  Link.replyPort = GetU16(packet + 4);
  Link.flags = packet[6];
  // Without an admin password a local program is registered but does not count as authenticated.
  Link.authenticated = GameAdmin[0] != 0;
  // One byte of seconds, so 0 to 255000 ms; 0 means no periodic packets.
  Link.intervalMs = uint32_t{packet[7]} * 1000;
  // Both timers start afresh; otherwise the silence before the registration could time the new
  // client out at the next Poll.
  Link.lastReceivedMs = Link.lastReplyMs = Link.nowMs;
  Link.nextPeriodicMs = Link.nowMs + Link.intervalMs;
  Link.nextResendMs = Link.nowMs + KARVO_RESEND_CHECK_MS;
  char text[48];
  snprintf(text, sizeof text, "KarvoInit : port %d", Link.replyPort);
  Line(text, KARVO_LINE_INFO);
  // The starting point for Poll's comparison. Registering sends no state by itself: the client
  // gets one when something changes or when it asks with SST.
  BuildStateInto(Link.lastState);
  Link.state = KS_CONNECTED;
}

// The 8-byte requests the link answers itself; false for the game's.
bool LinkRequest(const uint8_t* p) {
  const int32_t value = static_cast<int32_t>(GetU32(p + 4));
  // Reading the tag as a string relies on HandleDatagram having checked that its fourth byte is
  // zero.
  const char* tag = reinterpret_cast<const char*>(p);
  if (!strcmp(tag, "VER")) {
    SendVersion();
  } else if (!strcmp(tag, "SST")) {
    Karvo::Send(Link.lastState, KARVO_STA_SIZE);
  } else if (!strcmp(tag, "ISC")) {
    Line("KarvoClose : waiting for connection", KARVO_LINE_INFO);
    Karvo::Disconnect();
  } else if (!strcmp(tag, "GTH")) {
    Karvo::SendPack("RTP", KarvoAbove.raceTime ? KarvoAbove.raceTime() : 0);
  } else if (!strcmp(tag, "TMS")) {
    Paused = value != 0;
  } else if (!strcmp(tag, "STP")) {
    // Works only while paused. A step is 10 ms, so 25 gives 250 ms; limiting the value before the
    // multiplication also keeps the product from overflowing.
    if (Paused && value > 0) {
      const int ms = std::min(value, MAX_STEP_REQUEST) * 10;
      FrameGameMs = ms;
      GameClockMs += static_cast<uint32_t>(ms);
    }
  } else if (!strcmp(tag, "ACK")) {
    Acknowledge(static_cast<uint16_t>(value));
  } else if (!strcmp(tag, "NLI")) {
    // 0 or less turns the periodic packets off, and 1 to 99 are raised to 100 ms: a request for 40
    // gives 100.
    Link.intervalMs = value <= 0 ? 0 : static_cast<uint32_t>(std::max(value, 100));
    Link.nextPeriodicMs = Link.nowMs + Link.intervalMs;
  } else {
    return false;
  }
  return true;
}

bool TextEndsWithin(const uint8_t* p, int size) { return p[size - 1] == 0; }

// The size decides first: an 8-byte packet goes to the link and then to the game, so the game
// never sees a tag the link answers itself.
void Dispatch(const uint8_t* p, int size) {
  const char* tag = reinterpret_cast<const char*>(p);
  if (size == KARVO_PACK_SIZE) {
    if (LinkRequest(p)) return;
    if (!KarvoAbove.request || !KarvoAbove.request(p, size)) ErrorLine("Unknown KarvoPack");
    return;
  }
  // Size and tag must agree; an MST of another length is reported as unknown and goes no further.
  const bool known = (size == KARVO_MOD_SIZE && !strcmp(tag, "MOD")) || (size == KARVO_CPP_SIZE && !strcmp(tag, "CPP")) ||
                     (size == KARVO_MST_SIZE && !strcmp(tag, "MST")) || (size == KARVO_MTC_SIZE && !strcmp(tag, "MTC"));
  if (!known) {
    char text[48];
    snprintf(text, sizeof text, "Unknown packet (%d bytes)", size);
    ErrorLine(text);
    return;
  }
  // The last byte must be zero, so that the game can read the text as a C string without running
  // past the packet.
  if ((size == KARVO_MST_SIZE || size == KARVO_MTC_SIZE) && !TextEndsWithin(p, size)) {
    ErrorLine(size == KARVO_MST_SIZE ? "Invalid MST packet" : "Invalid MTC packet");
    return;
  }
  if (KarvoAbove.request) KarvoAbove.request(p, size);
}

// One datagram; false once none waits.
bool Receive() {
  uint8_t p[KARVO_MAX_PACKET];
  SocketAddress from;
  SocketError error = SOCK_OK;
  const long n = ReceiveFromSocket(Link.socket, p, sizeof p, from, error);
  // An error other than would-block uses up one turn of Poll's loop and reading goes on.
  if (n < 0) return error != SOCK_WOULDBLOCK;
  Karvo::HandleDatagram(p, static_cast<int>(n), from.address, from.port);
  // Handling the packet may have closed the link; the loop must then not read from a socket that
  // is gone.
  return Link.socket != NO_SOCKET;
}

}  // namespace

// With no admin password the given one is ignored and the sender's address alone decides.
// Otherwise the comparison ignores case.
bool KarvoPasswordAccepted(const char* admin, const char* given, uint32_t sender) {
  if (!admin[0]) return IsLoopback(sender);
  return strcasecmp(given, admin) == 0;
}

// Returns 1 when listening, 0 on failure. An open link is closed first, so it can be called again
// to take up changed settings, at the cost of the present client.
int Karvo::Initialise() {
  Close();
  if (KarvoAbove.acquireWinsock && !KarvoAbove.acquireWinsock(KARVO_WINSOCK_SLOT)) {
    FailInitialise("WSAStartup failed", KARVO_LINE_ERROR);
    return 0;
  }
  // The link listens on this computer alone unless a local address was
  // chosen for the game.
  SocketAddress bindTo;
  if (!ParseIPv4(GameIp, bindTo.address)) bindTo.address = LoopbackAddress();
  long port = strtol(KarvoPort, nullptr, 10);
  // Text that is no number gives 0 from strtol, and a port out of range is treated the same. With
  // 0 the system picks a free port, which LocalPort then reports.
  if (port < 1 || port > 65535) port = 0;
  bindTo.port = static_cast<uint16_t>(port);
  SocketError error = SOCK_OK;
  int step = 0;
  Link.socket = OpenUdpSocket(bindTo, error, step);
  if (Link.socket == NO_SOCKET) {
    FailInitialise(step == 0 ? "could not create socket" : "bind failed",
                   step == 0 ? KARVO_LINE_ERROR : KARVO_LINE_GREY);
    return 0;
  }
  // Poll reads only after a read event, so without this selection no packet would be noticed.
  if (!SelectSocketEvents(Link.socket, NET_READ | NET_CLOSE)) {
    FailInitialise("WSAEventSelect failed", KARVO_LINE_GREY);
    return 0;
  }
  Link.state = KS_LISTENING;
  return 1;
}

// May be called on a closed link: the network slot is given back only if a socket was open, which
// keeps acquiring and releasing in balance.
void Karvo::Close() {
  if (Link.state == KS_CONNECTED) Disconnect();
  const bool wasOpen = Link.socket != NO_SOCKET;
  if (wasOpen) CloseSocket(Link.socket);
  Link.socket = NO_SOCKET;
  if (wasOpen && KarvoAbove.releaseWinsock) KarvoAbove.releaseWinsock(KARVO_WINSOCK_SLOT);
  Link.state = KS_CLOSED;
}

// A closed link stays closed. The socket stays open for the next ISI, and the flags and reply port
// keep their last values.
void Karvo::Disconnect() {
  if (Link.state == KS_CONNECTED) Link.state = KS_LISTENING;
  Link.queued = 0;
  Link.authenticated = false;
}

int Karvo::LinkState() { return Link.state; }
int Karvo::ClientFlags() { return Link.flags; }
// A client that registered without ISF_EVENTS does not count here, though Send still reaches it.
bool Karvo::IsConnected() { return Link.state == KS_CONNECTED && (Link.flags & ISF_EVENTS) != 0; }
bool Karvo::IsAuthenticated() { return Link.state == KS_CONNECTED && Link.authenticated; }
int Karvo::LocalPort() { return Link.socket == NO_SOCKET ? 0 : SocketLocalPort(Link.socket); }
uint32_t Karvo::ClientAddress() { return Link.state == KS_CONNECTED ? Link.client.address : 0; }
int Karvo::ReplyPort() { return Link.replyPort; }

void Karvo::HandleDatagram(const uint8_t* p, int size, uint32_t fromAddress, uint16_t fromPort) {
  if (Link.state == KS_CLOSED || size > KARVO_MAX_PACKET) return;
  const SocketAddress from{fromAddress, fromPort};
  // A tag is three letters and a zero: anything else is not for the link.
  if (size < 4 || p[3] != 0) return;
  // Taken in either open state and from any address, ahead of the checks below, because this
  // packet is what makes an address the client's.
  if (size == KARVO_ISI_SIZE && !strcmp(reinterpret_cast<const char*>(p), "ISI")) {
    KarvoInit(p, from);
    return;
  }
  if (Link.state != KS_CONNECTED) {
    ErrorLine("Karvo : packet received before ISI packet");
    return;
  }
  // Only the address that registered is heard; its port may change.
  if (from.address != Link.client.address) {
    ErrorLine("Karvo : packet from unauthorised IP address");
    return;
  }
  // Set before the dispatch, so even a packet that turns out to be unknown shows that the client
  // is alive.
  Link.lastReceivedMs = Link.nowMs;
  Link.replying = true;
  Dispatch(p, size);
  Link.replying = false;
}

// Sends once and ignores a socket error. A loss is made up only for packets that went through
// SendReliable.
void Karvo::Send(const void* packet, int size) {
  if (Link.state != KS_CONNECTED || size <= 0 || size > KARVO_MAX_PACKET) return;
  SocketAddress to = Link.client;
  // Without a reply port the packet goes to the port the ISI came from, even if later packets came
  // from another.
  if (Link.replyPort) to.port = Link.replyPort;
  SocketError error = SOCK_OK;
  SendToSocket(Link.socket, packet, static_cast<size_t>(size), to, error);
  if (Link.replying) Link.lastReplyMs = Link.nowMs;
}

// The tag needs at least three letters; its fourth byte stays zero from the initialiser.
void Karvo::SendPack(const char* tag, int32_t value) {
  uint8_t p[KARVO_PACK_SIZE] = {};
  memcpy(p, tag, 3);
  PutU32(p + 4, static_cast<uint32_t>(value));
  Send(p, sizeof p);
}

// Writes the sequence number over the last two bytes of the caller's buffer, so the layout must
// leave them free. Six bytes is the least: four of tag, two of number. The number advances even
// when nobody is connected.
void Karvo::SendReliable(uint8_t* packet, int size) {
  if (size < 6 || size > KARVO_MAX_PACKET) return;
  // 0 is never a sequence number.
  Link.sequence = Link.sequence == 65535 ? 1 : static_cast<uint16_t>(Link.sequence + 1);
  PutU16(packet + size - 2, Link.sequence);
  Send(packet, size);
  if (Link.state != KS_CONNECTED || !(Link.flags & ISF_ACK)) return;
  if (Link.queued == KARVO_RELIABLE_QUEUE) DropOldest();
  ReliableEntry& e = Link.queue[Link.queued++];
  // Read from the clock here, so it can be later than the time Poll took for the frame; Resend
  // allows for that.
  e.sentMs = timeGetTime();
  e.tries = 1;
  e.size = static_cast<uint8_t>(size);
  e.sequence = Link.sequence;
  memcpy(e.packet, packet, static_cast<size_t>(size));
}

// Storing the packet in lastState keeps the next Poll from sending the same state again.
void Karvo::SendState() {
  if (Link.state != KS_CONNECTED) return;
  BuildStateInto(Link.lastState);
  Send(Link.lastState, KARVO_STA_SIZE);
}

void Karvo::Poll() {
  if (Link.state == KS_CLOSED) return;
  Link.nowMs = timeGetTime();
  if (Link.state == KS_CONNECTED) {
    uint8_t state[KARVO_STA_SIZE];
    BuildStateInto(state);
    if (memcmp(state, Link.lastState, sizeof state)) {
      memcpy(Link.lastState, state, sizeof state);
      Send(state, sizeof state);
    }
    if (Link.intervalMs && static_cast<int32_t>(Link.nowMs - Link.nextPeriodicMs) >= 0) {
      if ((Link.flags & ISF_EVENTS) && KarvoAbove.sendPositions) KarvoAbove.sendPositions(Link.flags & ISF_MCI);
      // Counted from the due time and not from now, so late frames do not slow the rate: due at
      // 1000 with an interval of 100 and sent at 1030, the next is due at 1100.
      Link.nextPeriodicMs += Link.intervalMs;
    }
    // Packets are read further down, so this measures silence up to the previous Poll.
    if (Link.nowMs - Link.lastReceivedMs > KARVO_SILENCE_MS) {
      Line("Karvo timeout : waiting for connection", KARVO_LINE_INFO);
      Disconnect();
    } else if ((Link.flags & ISF_KEEPALIVE) && Link.nowMs - Link.lastReplyMs > KARVO_KEEPALIVE_MS) {
      SendPack("ACK", 0);
      // Send stamps this only for answers. Without the line a keepalive would go out in every
      // frame once the first was due.
      Link.lastReplyMs = Link.nowMs;
    }
    // After a timeout above, the flag may still be set, but Disconnect has emptied the queue and
    // Resend finds nothing.
    if ((Link.flags & ISF_ACK) && static_cast<int32_t>(Link.nowMs - Link.nextResendMs) >= 0) {
      Resend();
      Link.nextResendMs = Link.nowMs + KARVO_RESEND_CHECK_MS;
    }
  }
  // Reached while listening too, since the first ISI has to come in this way.
  if (!(EnumSocketEvents(Link.socket) & NET_READ)) return;
  for (int i = 0; i < MAX_DATAGRAMS_PER_POLL && Link.socket != NO_SOCKET; ++i) {
    if (!Receive()) break;
  }
}

// ---- Race events ----

const char* SplitTag(int checkPoint) {
  static const char* const tags[3] = {"SP1", "SP2", "SP3"};
  // Check points 3, 4 and 5 give SP1, SP2 and SP3; a number outside is held to the nearer end, so
  // 2 gives SP1.
  return tags[std::clamp(checkPoint, 3, 5) - 3];
}

// 7543 hundredths become 1, 15 and 43, that is 1:15.43. A negative time is written as zero, and
// minutes stop at 255 to fit their byte.
void PutSplitTime(uint8_t* out, int hundredths) {
  if (hundredths < 0) hundredths = 0;
  const int minutes = hundredths / 6000;
  out[0] = static_cast<uint8_t>(std::min(minutes, 255));
  out[1] = static_cast<uint8_t>(hundredths / 100 % 60);
  out[2] = static_cast<uint8_t>(hundredths % 100);
  out[3] = 0;
}

// Clearing the packet first leaves zero in the bytes not set here; SendReliable later puts the
// sequence number into the last two.
void BuildLapPacket(const KarvoPlayerFacts& f, int time, uint8_t p[KARVO_LAP_SIZE]) {
  memset(p, 0, KARVO_LAP_SIZE);
  memcpy(p, "LAP", 4);
  CopyStringPadded(reinterpret_cast<char*>(p + 4), f.userName, 24);
  CopyStringPadded(reinterpret_cast<char*>(p + 28), f.playerName, 24);
  CopyStringPadded(reinterpret_cast<char*>(p + 52), f.carCode, 32);
  PutSplitTime(p + 84, time);
  p[88] = f.index;
  p[89] = f.playerId;
}

void BuildSplitPacket(const KarvoPlayerFacts& f, int checkPoint, int time, uint8_t p[KARVO_SPLIT_SIZE]) {
  memset(p, 0, KARVO_SPLIT_SIZE);
  memcpy(p, SplitTag(checkPoint), 3);
  PutSplitTime(p + 4, time);
  p[8] = f.index;
  p[9] = f.playerId;
}

void Karvo::SendLap(int, const RacePlayer& player, int time) {
  if (!KarvoAbove.describePlayer) return;
  KarvoPlayerFacts f;
  KarvoAbove.describePlayer(player, f);
  uint8_t p[KARVO_LAP_SIZE];
  BuildLapPacket(f, time, p);
  SendReliable(p, sizeof p);
}

void Karvo::SendSplit(const RacePlayer& player, int checkPoint, int time) {
  if (!KarvoAbove.describePlayer) return;
  KarvoPlayerFacts f;
  KarvoAbove.describePlayer(player, f);
  uint8_t p[KARVO_SPLIT_SIZE];
  BuildSplitPacket(f, checkPoint, time, p);
  SendReliable(p, sizeof p);
}

// The tag is written after the callback, so it stands whatever the game put there.
void Karvo::SendResult(const RaceResult& row, const RacePlayer* player) {
  if (!KarvoAbove.buildResult) return;
  uint8_t p[KARVO_RES_SIZE] = {};
  KarvoAbove.buildResult(row, player, p);
  memcpy(p, "RES", 4);
  SendReliable(p, sizeof p);
}

// Kind and connection take one byte each at offsets 4 and 5, unlike the 32-bit value of SendPack.
// The packet is not queued, so a lost one is not sent again.
void Karvo::SendVoteNotify(int kind, int connection) {
  uint8_t p[KARVO_PACK_SIZE] = {'V', 'T', 'N', 0, static_cast<uint8_t>(kind), static_cast<uint8_t>(connection)};
  Send(p, sizeof p);
}

void Karvo::SendVoteCancel() { SendPack("VTC", 0); }
void Karvo::SendVoteAction(int kind) { SendPack("VTA", kind); }

}  // namespace qov
