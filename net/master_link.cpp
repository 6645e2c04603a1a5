/*
 * Links a game host to the master server over TCP and builds the requests sent to the master and
 * to listed hosts. ServiceMasterLink drives the host side: it starts a worker that connects,
 * announces the game and waits for the reply, then sends the registration packets and handles the
 * master's traffic itself. A lost or failed link is retried after a growing, randomised delay. A
 * second kind of worker carries the other requests. Both share one thread object and one link, so
 * a single worker may run at a time, and the running flags decide who may touch the link.
 */
#include "net/master_link.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/config.h"
#include "core/little_endian.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/control_packets.h"
#include "net/game_packets.h"
#include "net/joiner_handshake.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/track_table.h"
#include "platform/clock.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {

MasterAccountSettings MasterAccount;
// Has no lock: a worker owns it while HostMasterRunning or MasterRequestRunning is set, the main
// thread otherwise.
IPClientInfo MasterLink;
std::atomic<int> MasterLinkStatus{0};
std::atomic<int> MasterConnected{0};
uint32_t MasterLastReceive = 0;
int MasterKeepAliveSent = 0;
uint32_t MasterNextTry = 0;
// Counts tries since the last registration or loss; it selects the step in MasterReconnectDelay.
int MasterTries = 0;
int RoomMode = 0;
MasterTicket OwnMasterTicket;
int MasterLinkOff = 0;
std::atomic<int> HostMasterRunning{0};
std::atomic<int> HostMasterAccepted{0};
// Stays HMS_WAITING when the master accepts, since success is told by HostMasterAccepted; any
// other value is the reason the registration failed.
std::atomic<int> HostMasterState{0};
char HostMasterRefusal[32] = {};
int HostMasterNoIds = 0;
uint32_t MasterHostOptions = 0;
uint16_t MasterAdmittedVersions[16] = {};
// Counts the non-zero words of MasterAdmittedVersions. Those words keep their received positions,
// so this is no bound for an index into the array.
int MasterAdmittedVersionCount = 0;
std::atomic<int> MasterRequestRunning{0};

namespace {

// The registration waits this long for the master's answer.
constexpr uint32_t REGISTER_REPLY_MS = 12000;
// Between two polls of a worker: a few polls a frame, no busy core.
constexpr uint32_t WORKER_POLL_MS = 10;
// Both limits count from the last packet received: after 60 s of silence one keep-alive goes out,
// and after 120 s the link is given up.
constexpr uint32_t MASTER_SILENT_MS = 120000;
constexpr uint32_t MASTER_KEEP_ALIVE_MS = 60000;
constexpr uint32_t LOST_MESSAGE_EVERY_MS = 3600000;
const char* const LOST_TEXT = "Lost connection to master server";

// Serves both kinds of worker. Assigning to a std::thread that is still joinable ends the program,
// so the old one must be joined before a new start.
std::thread masterThread;
// The game address the host's link is bound to, taken from the settings
// on the main thread before the registration thread starts.
struct BindAddress {
  // Wanted without valid means the address looked numeric but did not parse; ConnectMasterLink
  // then fails instead of connecting from another address.
  bool wanted = false;
  bool valid = false;
  SocketAddress local;
} bindAddress;
// The host sends its registration packets once after an acceptance.
int registrationSent = 0;
// A loss is said once in the console; after the last try once an hour.
int lossReported = 0;
// The outcome of the last try has been looked at.
int tryReported = 1;
// Zero means the message has not been shown yet.
uint32_t lastLossMessage = 0;

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

// A setting's text into a zero-filled field, ended within it.
void PutText(uint8_t* field, size_t size, const char* text) {
  // Clearing the whole field first leaves no old bytes behind a short text, and copying at most
  // size - 1 bytes keeps the last one zero. The size must be at least 1.
  memset(field, 0, size);
  if (!text) return;
  const size_t n = strnlen(text, size - 1);
  memcpy(field, text, n);
}

bool IsDedicatedHost() { return RunMode != RUN_GAME; }

// Joins a worker only once both flags are clear. Clearing its flag is the last thing a worker
// does, so the join hardly waits; while a flag is set the call returns at once.
void JoinFinishedThread() {
  if (masterThread.joinable() && !HostMasterRunning.load() && !MasterRequestRunning.load()) masterThread.join();
}

// Runs on the worker thread. The request is its own copy, so the starter's array may go out of
// scope. The outcome is left in the atomics for the main thread to read after HostMasterRunning
// falls to 0.
void HostMasterThreadProc(std::array<uint8_t, MASTER_REQUEST_BYTES> request) {
  if (!ConnectMasterLink(request.data(), 1)) {
    HostMasterRunning = 0;
    return;
  }
  const uint32_t start = timeGetTime();
  for (;;) {
    if (!ReceiveMasterPackets(HandleHostRegisterReply)) HostMasterState = HMS_RECEIVE_ERROR;
    // The unsigned difference stays right when timeGetTime wraps. The limit applies only while no
    // answer has set a state.
    if (HostMasterState.load() == HMS_WAITING && timeGetTime() - start > REGISTER_REPLY_MS) {
      HostMasterState = HMS_NO_REPLY;
    }
    if (HostMasterAccepted.load() || HostMasterState.load() != HMS_WAITING) break;
    Sleep(WORKER_POLL_MS);
  }
  if (!HostMasterAccepted.load()) CloseMasterLink();
  // The link is the main thread's from here on: it sends the host's
  // registration packets itself.
  HostMasterRunning = 0;
}

// Waits for no reply: a successful connect leaves the link open for the main thread, with
// MasterConnected set, and a failure leaves its reason in MasterLinkStatus.
void MasterThreadProc(std::array<uint8_t, MASTER_REQUEST_BYTES> request) {
  ConnectMasterLink(request.data(), 0);
  MasterRequestRunning = 0;
}

}  // namespace

// Takes a dotted address with an optional port. The outputs are written only after everything has
// parsed, so a refused text leaves them as they were. Without a colon the port is 0, which
// ConnectMasterLink replaces with a default.
bool ParseServerAddress(const char* text, char address[ADDRESS_TEXT_SIZE], uint16_t& port) {
  if (!text || !text[0]) return false;
  const char* colon = strchr(text, ':');
  const size_t n = colon ? static_cast<size_t>(colon - text) : strlen(text);
  // A text of exactly ADDRESS_TEXT_SIZE characters is refused too, as its ending zero would not
  // fit.
  if (n >= ADDRESS_TEXT_SIZE) return false;
  char dotted[ADDRESS_TEXT_SIZE];
  memcpy(dotted, text, n);
  dotted[n] = 0;
  uint32_t parsed;
  if (!ParseIPv4(dotted, parsed)) return false;
  unsigned number = 0;
  char extra = 0;
  // The extra %c catches trailing characters: "80x" converts two items instead of one and is
  // refused. So are 0, 70000 and a colon with nothing behind it.
  if (colon && (sscanf(colon + 1, "%u%c", &number, &extra) != 1 || number == 0 || number > 65535)) return false;
  memcpy(address, dotted, n + 1);
  port = static_cast<uint16_t>(number);
  return true;
}

void ReadMasterServerSetting() {
  // Starting from fresh settings keeps an earlier address from surviving when the new text fails
  // to parse.
  MasterAccount = MasterAccountSettings();
  // The environment's QOV_MASTER stands before the setting.
  const char* text = getenv("QOV_MASTER");
  if (!text || !text[0]) text = MasterServerText;
  // An empty setting also fails to parse but is no mistake, so the message is shown only when
  // there was text.
  if (!ParseServerAddress(text, MasterAccount.serverAddress, MasterAccount.serverPort) && text[0]) {
    ShowMessage("Master server : the address must be a.b.c.d or a.b.c.d:port", &NamedColours[COLOUR_PASTEL_RED], -1);
  }
  snprintf(MasterAccount.userName, sizeof MasterAccount.userName, "%s", MasterUserName);
  memcpy(MasterAccount.password, MasterPassword, sizeof MasterAccount.password);
  MasterAccount.password[sizeof MasterAccount.password - 1] = 0;
}

// Gives the length to send: 12 bytes without a ticket, 20 with one. The buffer is cleared in full
// either way, so it must hold 20 bytes even for the short form.
int BuildHostRequest(int kind, uint32_t argument, const MasterTicket* ticket, uint8_t out[20]) {
  memset(out, 0, 20);
  StampVersion(out);
  out[4] = 29;
  out[5] = static_cast<uint8_t>(kind);
  PutU16(out + 6, MASTER_GAME_CODE);
  PutU32(out + 8, argument);
  if (!ticket) return 12;
  PutU32(out + 12, ticket->id);
  PutU16(out + 16, ticket->word1);
  PutU16(out + 18, ticket->word2);
  return 20;
}

namespace {
int SendListedHostRequest(int connection, int kind, const char* what) {
  uint8_t request[20];
  const int n = BuildHostRequest(kind, 0, nullptr, request);
  if (!SendToConnection(connection, request, n)) return 0;
  Debug(what);
  return 1;
}
}  // namespace

int SendNameRequest(int connection) { return SendListedHostRequest(connection, 1, "Sent name request"); }
int SendPingRequest(int connection) { return SendListedHostRequest(connection, 2, "Sent ping request"); }

// The CRC starts from the random seed and then takes in each byte of the password, so the same
// password gives different proofs. The seed has to travel with the proof for it to be recomputed.
// An empty password gives zero for both.
void MasterLoginProof(const char* password, uint16_t& seed, uint32_t& proof) {
  seed = 0;
  proof = 0;
  if (!password || !password[0]) return;
  seed = static_cast<uint16_t>(NextSharedRandom());
  uint32_t crc = seed;
  for (const char* c = password; *c; ++c) crc = Crc32AddByte(crc, static_cast<uint8_t>(*c));
  proof = crc;
}

// Common fields surround a 32-byte area at offset 8 whose content depends on the type: [QOV
// 0][4][29][type][flags][data 32][user name at 40][byte at 64][room mode at 65][seed u16 at
// 66][proof u32 at 68][port u16 at 72][game code u16 at 74]. It reads the settings, so the
// starters call it before their thread begins.
void BuildMasterRequest(int type, uint8_t out[MASTER_REQUEST_BYTES]) {
  memset(out, 0, MASTER_REQUEST_BYTES);
  memcpy(out, "QOV", 4);
  out[4] = 4;
  out[5] = 29;
  out[6] = static_cast<uint8_t>(type);
  uint8_t* data = out + 8;
  switch (type) {
    case MASTER_GAME_LIST:
      StampVersion(data);
      PutU32(data + 4, static_cast<uint32_t>(CarsY));
      PutU32(data + 8, static_cast<uint32_t>(CarsN));
      out[7] = static_cast<uint8_t>(SearchFlags | 2);
      break;
    case MASTER_FIND_GAME: PutText(data, 32, ServerName); break;
    case MASTER_ANNOUNCE:
      PutText(data, 32, GameName);
      PutU16(out + 72, static_cast<uint16_t>(ParseNumber(GamePort)));
      // Bit 0 tells that a game password is set, bit 3 is set in every announcement, and bit 7 is
      // added when ConnToMaster is 2. With a password and ConnToMaster 1 the byte is 9.
      out[7] = static_cast<uint8_t>((GamePass[0] ? 1 : 0) | 8 | (ConnToMaster == 2 ? 0x80 : 0));
      break;
    case MASTER_FIND_USER: PutText(data, 24, FindUserName); break;
    case MASTER_ENTER_ROOM: out[65] = static_cast<uint8_t>(RoomMode); break;
    default: break;
  }
  PutText(out + 40, MASTER_USER_NAME, MasterAccount.userName);
  out[64] = static_cast<uint8_t>(25 + (IsDedicatedHost() ? 2 : 0));
  uint16_t seed;
  uint32_t proof;
  MasterLoginProof(MasterAccount.password, seed, proof);
  PutU16(out + 66, seed);
  PutU32(out + 68, proof);
  PutU16(out + 74, MASTER_GAME_CODE);
}

// Looks at the first character only; StartHostMasterLink does the full parse. The cast is needed
// because isdigit is undefined for negative char values.
bool IsNumericGameAddress() { return isdigit(static_cast<unsigned char>(GameIp[0])) != 0; }

// Connects and sends the request, returning 1 only when the whole frame went out. It can block for
// the connect timeout, hence the worker threads. Each failure leaves its reason in
// MasterLinkStatus and no open link, and shows nothing itself.
int ConnectMasterLink(const uint8_t request[MASTER_REQUEST_BYTES], int bind) {
  MasterLinkStatus = MLS_NONE;
  MasterLink.Free(true);
  MasterLink = IPClientInfo();
  SocketAddress peer;
  // A port given with the address wins, then 80 if Port80 is set, then the default.
  peer.port = MasterAccount.serverPort ? MasterAccount.serverPort : (Port80 ? 80 : MASTER_DEFAULT_PORT);
  if (!ParseIPv4(MasterAccount.serverAddress, peer.address)) {
    MasterLinkStatus = MLS_CONNECT;
    return 0;
  }
  // A host with a numeric game address speaks to the master from it: the
  // master lists the address it sees.
  const bool bound = bind && bindAddress.wanted;
  if (bound && !bindAddress.valid) {
    MasterLinkStatus = MLS_BIND;
    return 0;
  }
  SocketError error;
  int step = 0;
  const int socket = ConnectTcp(peer, ConnectTimeoutMs, nullptr, error, step, bound ? &bindAddress.local : nullptr);
  if (socket == NO_SOCKET) {
    MasterLinkStatus = step == 0 ? MLS_SOCKET : step == 2 ? MLS_BIND : MLS_CONNECT;
    return 0;
  }
  MasterLink.socket = socket;
  MasterLink.open = 1;
  MasterLink.tcpPeer = peer;
  MasterLink.receive = std::make_unique<ReceiveBuffer>();
  if (!SelectSocketEvents(socket, NET_READ | NET_CLOSE)) {
    MasterLink.Free(true);
    MasterLinkStatus = MLS_EVENTS;
    return 0;
  }
  FormatIPv4(peer.address, MasterLink.addressText);
  // The request goes in one piece: the worker shows no message, so a
  // failed send is only its status.
  uint8_t frame[MASTER_REQUEST_BYTES + 1];
  // The frame starts with one byte that holds the payload length.
  frame[0] = MASTER_REQUEST_BYTES;
  memcpy(frame + 1, request, MASTER_REQUEST_BYTES);
  if (SendSocket(socket, frame, sizeof frame, error) != static_cast<long>(sizeof frame)) {
    MasterLink.Free(true);
    MasterLinkStatus = MLS_SEND;
    return 0;
  }
  MasterConnected = 1;
  return 1;
}

// A failed send closes the link, so callers that ignore the result can still see the loss by
// testing MasterLink.socket.
int SendToMaster(const uint8_t* payload, int length) {
  if (MasterLink.socket == NO_SOCKET) return 0;
  if (SendFramed(MasterLink, payload, length)) return 1;
  CloseMasterLink();
  return 0;
}

// Sends a one-byte frame past SendFramed. A socket that would block counts as success and the byte
// is dropped.
int SendMasterByte(uint8_t byte) {
  if (MasterLink.socket == NO_SOCKET || !MasterLink.open) return 0;
  const uint8_t frame[2] = {1, byte};
  SocketError error;
  const long n = SendSocket(MasterLink.socket, frame, 2, error);
  if (n == 2) return 1;
  if (n < 0 && error == SOCK_WOULDBLOCK) return 1;
  // A positive count here means one of the two bytes went out. The master would then read the next
  // frame out of step, so the link has to close.
  if (n > 0 || ReportSocketError(n, error, MasterLink.lastError, 1) || IsFatalSocketError(error)) {
    CloseMasterLink();
    return 0;
  }
  return 1;
}

// Replaces the link with a fresh one but leaves HostMasterAccepted alone, so an accepted flag
// proves nothing unless the socket is open as well.
void CloseMasterLink() {
  MasterConnected = 0;
  MasterLink.Free(true);
  MasterLink = IPClientInfo();
  RoomMode = 0;
}

// Drains the socket and hands each whole frame to the callback. Returns 0 when the link is gone,
// whether it was closed by the master, by an error or by the callback, and 1 while it is still
// usable.
int ReceiveMasterPackets(FrameCallback callback) {
  if (MasterLink.socket == NO_SOCKET || !MasterLink.receive) return 0;
  const uint32_t events = EnumSocketEvents(MasterLink.socket);
  // Every byte waiting is read before a close counts: the master may send
  // its last words and close at once.
  if (events & (NET_READ | NET_CLOSE)) {
    uint8_t data[RECEIVE_BUFFER_SIZE];
    for (;;) {
      SocketError error;
      const long n = ReceiveSocket(MasterLink.socket, data, sizeof data, error);
      if (n < 0 && error == SOCK_WOULDBLOCK) break;
      if (n <= 0) {
        CloseMasterLink();
        return 0;
      }
      ReceiveBuffer* buffer = MasterLink.receive.get();
      if (ReassembleStream(*buffer, 0, data, static_cast<int>(n), callback)) {
        CloseMasterLink();
        return 0;
      }
      // The callback may have closed the link.
      if (MasterLink.socket == NO_SOCKET) return 0;
    }
  }
  if (events & NET_CLOSE) {
    CloseMasterLink();
    return 0;
  }
  return 1;
}

const char* MasterLinkStatusText(int status) {
  switch (status) {
    case MLS_RESOLVE: return "Could not resolve address of master server";
    case MLS_SOCKET: return "ConnectToMaster : Error opening socket";
    case MLS_CONNECT: return "Could not connect to master server";
    case MLS_EVENTS: return "ConnectToMaster : WSAEventSelect failed";
    case MLS_SEND: return "ConnectToMaster : failed to send data";
    case MLS_BIND: return "ConnectToMaster : bind failed";
    default: return "";
  }
}

// Opens no connection: it shows why the last try failed, in a message box when there is a screen
// and graphics, otherwise as a console line. MLS_NONE shows nothing.
void ConnectToMaster(Screen* screen) {
  const int status = MasterLinkStatus.load();
  if (status == MLS_NONE) return;
  const char* text = MasterLinkStatusText(status);
  if (screen && RunMode < RUN_NOGFX) {
    ShowMessageBox(screen, text);
  } else {
    ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  }
}

// Returns 0 if a worker is still busy or no thread could be started. A return of 1 only means the
// try has begun.
int StartMasterRequest(int type) {
  JoinFinishedThread();
  if (masterThread.joinable()) return 0;
  std::array<uint8_t, MASTER_REQUEST_BYTES> request;
  BuildMasterRequest(type, request.data());
  MasterLinkStatus = MLS_NONE;
  MasterConnected = 0;
  // Must be set before the thread starts; a quick worker could otherwise clear it first and leave
  // it set for good.
  MasterRequestRunning = 1;
  try {
    masterThread = std::thread(MasterThreadProc, request);
  } catch (...) {
    MasterRequestRunning = 0;
    return 0;
  }
  return 1;
}

// Everything the worker reads or reports through is reset before it starts, including the
// acceptance left from an earlier link.
int StartHostMasterLink() {
  if (HostMasterRunning.load() || MasterRequestRunning.load()) return 0;
  JoinFinishedThread();
  std::array<uint8_t, MASTER_REQUEST_BYTES> request;
  BuildMasterRequest(MASTER_ANNOUNCE, request.data());
  bindAddress = BindAddress();
  bindAddress.wanted = IsNumericGameAddress();
  bindAddress.valid = bindAddress.wanted && ParseIPv4(GameIp, bindAddress.local.address);
  HostMasterAccepted = 0;
  HostMasterState = HMS_WAITING;
  MasterLinkStatus = MLS_NONE;
  registrationSent = 0;
  HostMasterRunning = 1;
  try {
    masterThread = std::thread(HostMasterThreadProc, request);
  } catch (...) {
    HostMasterRunning = 0;
    return 0;
  }
  return 1;
}

// Blocks until the worker ends. For a registration that can be the connect timeout plus the 12 s
// wait for a reply.
void JoinMasterThreads() {
  if (masterThread.joinable()) masterThread.join();
  HostMasterRunning = 0;
  MasterRequestRunning = 0;
}

// Runs on the worker and tells replies apart by length: 4 bytes are a code, 8 a code and the
// account's id, 32 a refusal text. Code 0 accepts, and code 1 means the name is taken.
void HandleHostRegisterReply(int, int length, const uint8_t* payload) {
  if (length == 4 || length == 8) {
    OwnMasterTicket.id = 0;
    // A dedicated host expects the 4-byte form only, so a reply that carries an id is an error for
    // it.
    if (length == 8 && IsDedicatedHost()) {
      HostMasterState = HMS_UNEXPECTED_REPLY;
      return;
    }
    const uint32_t code = GetU32(payload);
    if (code == 0) {
      if (length == 8) OwnMasterTicket.id = GetU32(payload + 4);
      HostMasterAccepted = 1;
    } else {
      HostMasterState = code == 1 ? HMS_NAME_IN_USE : HMS_UNEXPECTED_REPLY;
    }
  } else if (length == 32) {
    // The text is complete before the state changes, so a main thread that sees HMS_REFUSED reads
    // all of it.
    memcpy(HostMasterRefusal, payload, 32);
    HostMasterRefusal[31] = 0;
    HostMasterState = HMS_REFUSED;
  } else {
    HostMasterState = HMS_UNEXPECTED_SIZE;
  }
}

const char* HostMasterStateText(int state) {
  switch (state) {
    case HMS_RECEIVE_ERROR: return "Error while waiting for reply";
    case HMS_NAME_IN_USE: return "Game name is already in use";
    case HMS_UNEXPECTED_REPLY: return "Unexpected reply";
    case HMS_REFUSED: return HostMasterRefusal;
    case HMS_UNEXPECTED_SIZE: return "Unexpected size packet";
    case HMS_NO_REPLY: return "No reply from master server";
    default: return "";
  }
}

void ShowHostMasterStatus(Screen* screen) {
  const int state = HostMasterState.load();
  if (state == HMS_WAITING) return;
  const char* text = state == HMS_REFUSED ? TranslateMessageText(HostMasterRefusal) : HostMasterStateText(state);
  if (screen && RunMode < RUN_NOGFX) {
    ShowMessageBox(screen, text);
  } else {
    ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  }
}

// Returns 0 and writes nothing when the track is unknown. Configurations count from 1 here and
// from 0 in the packet. Qualifying adds 4 to the flags and a password 8: host flags of 1 with both
// become 13.
int BuildHostInfo(const HostInfoFields& f, uint8_t out[16]) {
  if (f.trackIndex < 0) return 0;
  memset(out, 0, 16);
  memcpy(out, "HIP", 4);
  out[4] = static_cast<uint8_t>(f.trackIndex);
  out[5] = static_cast<uint8_t>(f.configuration - 1);
  out[6] = static_cast<uint8_t>(f.reversed);
  out[7] = static_cast<uint8_t>(f.maxGuests);
  PutU32(out + 8, f.allowedCars);
  PutU32(out + 12, f.hostFlags | (f.qualifying ? 4u : 0u) | (f.passwordSet ? 8u : 0u));
  return 16;
}

// The packet is [HP2 0] and 24 ids, 4 + 24 * 4 = 100 bytes, with unused places zero. A dedicated
// host's own entry 0 is skipped: with a count of 3, ids 1 and 2 land at offsets 4 and 8. With
// nobody to list it returns 0 and no packet is due.
int BuildHostUserIds(const uint32_t* ids, int count, int dedicated, uint8_t out[100]) {
  memset(out, 0, 100);
  memcpy(out, "HP2", 4);
  const int first = dedicated ? 1 : 0;
  int n = 0;
  for (int i = first; i < count && n < 24; ++i) PutU32(out + 4 + 4 * n++, ids[i]);
  return n > 0 ? 100 : 0;
}

int SendHostInfo() {
  const SessionValues v = CurrentSessionValues();
  HostInfoFields f;
  char family[3] = {v.track[0], v.track[1], 0};
  if (family[0]) f.trackIndex = FindTrackCode(family);
  f.configuration = v.configuration > 0 ? v.configuration : 1;
  f.reversed = v.reversed;
  // A dedicated host takes up one place itself, so one fewer is announced.
  f.maxGuests = MaxGuests - (IsDedicatedHost() ? 1 : 0);
  f.allowedCars = static_cast<uint32_t>(MpRules);
  f.hostFlags = static_cast<uint32_t>(MpFlags);
  f.qualifying = NetLinks.qualifyingRunning && NetLinks.qualifyingRunning() ? 1 : 0;
  f.passwordSet = GamePass[0] ? 1 : 0;
  uint8_t packet[16];
  if (!BuildHostInfo(f, packet)) return 0;
  return SendToMaster(packet, 16);
}

// Sends the version packet, then the host info, then the user ids. It returns nothing: the caller
// learns of a failed send from the closed socket.
void SendHostRegistration() {
  // A host that races has the account's id as its own user's.
  if (!IsDedicatedHost() && UserTableCount > 0) UserTable[0].masterId = OwnMasterTicket.id;
  uint8_t hvp[8] = {'H', 'V', 'P', 0};
  StampVersion(hvp + 4);
  if (!SendToMaster(hvp, 8)) return;
  SendHostInfo();
  if (HostMasterNoIds) return;
  uint32_t ids[MAX_USERS] = {};
  const int count = UserTableCount < MAX_USERS ? UserTableCount : MAX_USERS;
  for (int i = 0; i < count; ++i) ids[i] = UserTable[i].masterId;
  uint8_t hp2[100];
  if (BuildHostUserIds(ids, count, IsDedicatedHost() ? 1 : 0, hp2)) SendToMaster(hp2, 100);
}

// Sorts packets by length, and by tag where lengths are shared. Even an unexpected packet proves
// the master is there, so the silence count restarts before anything is looked at.
void HandleMasterPacket(int, int length, const uint8_t* payload) {
  MasterLastReceive = GameClockMs;
  MasterKeepAliveSent = 0;
  if (length == 1) {
    Debug("Got master packet");
  } else if (length == 4) {
    const uint32_t id = GetU32(payload);
    // Starts at 1 so the host's own entry cannot be marked. Id 0 is skipped because it stands for
    // users without a master id.
    for (int i = 1; i < UserTableCount; ++i) {
      if (id != 0 && UserTable[i].masterId == id) UserTable[i].remove = 1;
    }
    Debug("Guest must be kicked");
  } else if (length == 8 && memcmp(payload, "MGS", 4) == 0) {
    MasterHostOptions = GetU32(payload + 4);
    if (UserTableCount > 1) {
      // The low 16 bits go to the guests, low byte first: options of 0x0102 are sent as 2, 1.
      uint8_t packet[4] = {MPT_HOST_OPTIONS, 0, static_cast<uint8_t>(MasterHostOptions),
                           static_cast<uint8_t>(MasterHostOptions >> 8)};
      QueueGamePacket(packet, sizeof packet);
    }
  } else if (length == 8 && payload[2] == 0) {
    AuthoriseJoiner(payload);
  } else if (length == 32) {
    // The master gets an answer whether or not the joiner was taken, and it carries back the word
    // at offset 24 of the request.
    const int result = AddPendingJoiner(payload);
    uint8_t answer[12];
    SendToMaster(answer, BuildJoinAnswer(GetU32(payload + 24), result, answer));
  } else if (length == 36 && memcmp(payload, "HAV", 4) == 0) {
    FreePendingLists();
    MasterAdmittedVersionCount = 0;
    for (int i = 0; i < 16; ++i) {
      const uint16_t word = GetU16(payload + 4 + 2 * i);
      MasterAdmittedVersions[i] = word;
      if (word) ++MasterAdmittedVersionCount;
    }
  } else if (length == 68) {
    // The id chooses who gets the text: -1 runs it as a host command, 0 shows it here and sends it
    // to every connection, the host's own id shows it here only, and another id sends it to the
    // guest who has it.
    const int32_t id = static_cast<int32_t>(GetU32(payload));
    char text[65];
    memcpy(text, payload + 4, 64);
    text[64] = 0;
    if (id == -1) {
      // The host's command processor reads commands as chat lines.
      if (NetLinks.hostCommand) NetLinks.hostCommand(text);
    } else if (id == 0 || static_cast<uint32_t>(id) == OwnMasterTicket.id) {
      const char* shown = text[0] == ':' ? text : TranslateMessageText(text);
      ShowMessage(shown, &NamedColours[COLOUR_WHITE], -1);
      PlayMessageSample(13);
      if (id == 0) {
        for (int i = 0; i < CountConnections(); ++i) SendSystemMessage(i, text, 0);
      }
    } else {
      for (int i = 1; i < UserTableCount; ++i) {
        if (UserTable[i].masterId != static_cast<uint32_t>(id)) continue;
        const int connection = FindConnectionOfUser(i);
        if (connection >= 0) SendSystemMessage(connection, text, 0);
      }
    }
  } else {
    Debug("Unexpected master packet");
  }
}

// Gives the wait before the next try, or 0 when the tries are used up. The low 16 bits of r scale
// the base from one half to just under one and a half: 60000 becomes 30000 for 0 and 89999 for
// 0xFFFF. The product needs 64 bits, as 3600000 * 98303 does not fit in 32.
uint32_t MasterReconnectDelay(int tries, uint32_t r) {
  uint32_t d;
  if (tries < 10) {
    d = 60000;
  } else if (tries < 20) {
    d = 300000;
  } else if (tries < 60) {
    d = 1200000;
  } else if (tries < MASTER_MAX_TRIES) {
    d = 3600000;
  } else {
    return 0;
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(d) * ((r & 0xFFFF) + 32768) / 65536);
}

namespace {
// Closes the link and restarts the retry steps, so the first new try comes 30 to 90 s later.
// lossReported keeps the player from being told again until a registration succeeds.
void LinkLost(const char* step) {
  char line[96];
  snprintf(line, sizeof line, "%s %s", step, LOST_TEXT);
  Debug(line);
  CloseMasterLink();
  MasterTries = 0;
  MasterNextTry = GameClockMs + MasterReconnectDelay(0, NextSharedRandom());
  if (!lossReported) {
    // Said once: the race goes on without the master.
    ShowMessage(LOST_TEXT, &NamedColours[COLOUR_PASTEL_RED], -1);
    lossReported = 1;
  }
}
}  // namespace

namespace {
// Each user with a master id whose time-out passed is reported alive
// (which renews it); without the link only the time-out moves on.
void KeepUsersAlive(uint32_t now) {
  for (int i = 0; i < UserTableCount; ++i) {
    MultiplayerUser& u = UserTable[i];
    // Comparing the signed difference keeps the order right when the clock wraps.
    if (u.masterId == 0 || static_cast<int32_t>(now - u.masterTimeout) < 0) continue;
    SendPlayerIdToMaster(i, LSP_KEEP_ALIVE);
    u.masterTimeout = now + MASTER_USER_TIMEOUT_MS;
  }
}
}  // namespace

// Does one step per call on the main thread and leaves the link alone while a worker runs. With an
// open link it registers once, then reads and watches the silence; without one it reports the last
// failure and starts a new try when its time has come.
void ServiceMasterLink() {
  if (ConnToMaster == 0 || MasterLinkOff || !NetworkRunning || !MultiplayerHost) return;
  // No master server is set: there is nothing to register with.
  if (!MasterAccount.serverAddress[0]) return;
  if (HostMasterRunning.load() || MasterRequestRunning.load()) return;
  JoinFinishedThread();
  const uint32_t now = GameClockMs;
  if (MasterLink.socket != NO_SOCKET) {
    if (HostMasterAccepted.load() && !registrationSent) {
      registrationSent = 1;
      MasterLastReceive = now;
      MasterKeepAliveSent = 0;
      MasterTries = 0;
      // Success is announced only after a reported loss, so an ordinary first registration stays
      // quiet.
      if (lossReported) ShowMessage("Registered with master server", &NamedColours[COLOUR_LIGHT_GREY], -1);
      lossReported = 0;
      SendHostRegistration();
      if (MasterLink.socket == NO_SOCKET) {
        LinkLost("Send :");
        return;
      }
    }
    KeepUsersAlive(now);
    // A keep-alive report may have failed and closed the link, which has to be handled as a loss
    // before reading.
    if (MasterLink.socket == NO_SOCKET) {
      LinkLost("Send :");
    } else if (!ReceiveMasterPackets(HandleMasterPacket)) {
      LinkLost("Listen :");
    } else if (now - MasterLastReceive > MASTER_SILENT_MS) {
      LinkLost("Time out :");
    } else if (now - MasterLastReceive > MASTER_KEEP_ALIVE_MS && !MasterKeepAliveSent) {
      // One keep-alive goes out per silence; the next packet from the master clears the mark.
      MasterKeepAliveSent = 1;
      if (!SendMasterByte(0)) LinkLost("Send :");
    }
    return;
  }
  KeepUsersAlive(now);
  if (tryReported == 0) {
    // A try that failed is said once, then the host goes on without the
    // master until the next try.
    tryReported = 1;
    if (!lossReported) {
      // The connection status is looked at first because a failed connect leaves HostMasterState
      // at HMS_WAITING.
      if (MasterLinkStatus.load() != MLS_NONE) {
        ConnectToMaster(nullptr);
        lossReported = 1;
      } else if (HostMasterState.load() != HMS_WAITING) {
        ShowHostMasterStatus(nullptr);
        lossReported = 1;
      }
    }
  }
  if (static_cast<int32_t>(now - MasterNextTry) < 0) return;
  const uint32_t delay = MasterReconnectDelay(MasterTries, NextSharedRandom());
  if (delay == 0) {
    if (now - lastLossMessage >= LOST_MESSAGE_EVERY_MS || lastLossMessage == 0) {
      ShowErrorMessage(LOST_TEXT);
      // Zero is kept for "not shown yet", so a clock of exactly 0 is stored as 1.
      lastLossMessage = now ? now : 1;
    }
    return;
  }
  // Set before the start, so a worker that could not be started also waits for the next turn.
  MasterNextTry = now + delay;
  if (MasterTries > 0) Debug("Auto reconnection to master");
  MasterTries++;
  if (StartHostMasterLink()) tryReported = 0;
}

// True only once the registration packets have been sent and no worker holds the link. The flags
// alone are not enough, since they outlive a closed link.
bool CanReportToMaster() {
  return MultiplayerHost && !MultiplayerReplayPlaying && MasterLink.socket != NO_SOCKET && HostMasterAccepted.load() &&
         registrationSent && !HostMasterRunning.load();
}

// Sends nothing and keeps nothing for later when the host is not registered at that moment.
void ReportRaceStart(int laps, int qualifyingMinutes) {
  if (!CanReportToMaster()) return;
  const uint8_t packet[8] = {'H', 'R', 'S', 0, static_cast<uint8_t>(laps), static_cast<uint8_t>(qualifyingMinutes),
                             0, 0};
  SendToMaster(packet, 8);
}

}  // namespace qov
