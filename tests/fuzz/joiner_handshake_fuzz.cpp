// seeds: none
// ci-runs: 3000
// A stranger speaks to the host's side of the joiner handshake while one
// guest is connected. The first byte sets the host: bit 0 a game password,
// bit 1 the stranger knows it, bit 2 the stranger's address is outside the
// local network, bits 3-4 the guest limit (1, 2, 3 or 24), bit 5 a master
// link, bit 6 an admin password the stranger never knows. Then messages,
// each [kind][length][bytes]: kind 0 a handshake frame, 1 a UDP datagram
// from the stranger's address, 2 one of the joiner's control packets. A
// stranger who knows the password answers the challenge he was sent with
// the right proof, and echoes the host's settings word (the fuzzer could
// not guess either).
//
// Whatever he sends: nothing crashes, the connected guest's user and
// connection fields stay as they were, no stranger is an admin, and a
// stranger gets the OK or becomes the joiner only while the host has room
// (the guest limit, 22 at most), with the password proved when there is
// one, without the master's ticket only when no master link is open, and
// never under a banned name; a new user is announced only for him, under a
// name that is not banned and an id no user holds.
#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/joiner_handshake.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/host_values.h"

using namespace qov;

namespace {

const char PASSWORD[] = "secret";
const char ADMIN_PASSWORD[] = "boss";
constexpr uint32_t PUBLIC_ADDRESS = 0x0571'00CB;  // 203.0.113.5, network order

// What the host sent the stranger, read from the other end of his socket.
struct StrangerEnd {
  int socket = -1;
  std::vector<uint8_t> pending;
  uint8_t challenge[CHALLENGE_RANDOM_BYTES] = {};
  bool challenged = false;
  uint32_t settingsWord = 0;
  bool settingsSeen = false;
  bool trackSeen = false;
  bool okSeen = false;

  void Read() {
    uint8_t data[512];
    for (;;) {
      const long n = recv(socket, data, sizeof data, MSG_DONTWAIT);
      if (n <= 0) break;
      pending.insert(pending.end(), data, data + n);
    }
    while (!pending.empty() && pending.size() >= 1u + pending[0]) {
      const int length = pending[0];
      const uint8_t* p = pending.data() + 1;
      if (length == CHALLENGE_BYTES) {
        memcpy(challenge, p + 4, CHALLENGE_RANDOM_BYTES);
        challenged = true;
      } else if (length == HOST_SETTINGS_BYTES) {
        settingsWord = GetU32(p + 12);
        settingsSeen = true;
      } else if (length == TRACK_BYTES) {
        trackSeen = true;
      } else if (length == OK_BYTES) {
        okSeen = true;
      }
      pending.erase(pending.begin(), pending.begin() + 1 + length);
    }
  }
};

// The connected guest's fields that a stranger must not change.
struct GuestFields {
  uint8_t ucid, remove, leaving, admin, kicked, inRace;
  char driverName[32];
  char userName[24];
  int connIndex;
  uint32_t address;
  uint8_t recordAdmin, fatal;
  char recordName[24];
  bool operator==(const GuestFields&) const = default;
};

GuestFields Snapshot(int user) {
  GuestFields f{};
  const MultiplayerUser& u = UserTable[user];
  f.ucid = u.ucid;
  f.remove = u.remove;
  f.leaving = u.leaving;
  f.admin = u.admin;
  f.kicked = u.kicked;
  f.inRace = u.inRace;
  memcpy(f.driverName, u.driverName, sizeof f.driverName);
  memcpy(f.userName, u.userName, sizeof f.userName);
  const IPClientInfo& r = Connections.records[0];
  f.connIndex = r.connIndex;
  f.address = r.tcpPeer.address;
  f.recordAdmin = r.admin;
  f.fatal = r.fatal;
  memcpy(f.recordName, r.userName, sizeof f.recordName);
  return f;
}

void SetUpHost(uint8_t config) {
  GamePass[0] = GameAdmin[0] = 0;
  if (config & 1) snprintf(GamePass, sizeof GamePass, "%s", PASSWORD);
  if (config & 64) snprintf(GameAdmin, sizeof GameAdmin, "%s", ADMIN_PASSWORD);
  static const int LIMITS[4] = {1, 2, 3, 24};
  MaxGuests = LIMITS[(config >> 3) & 3];
  ConnToMaster = (config & 32) ? 1 : 0;
  RunMode = RUN_NOGFX;
  MpRules = 0x3FFFF;
  MpFlags = 0;
  TrackLoading = ChangingTrack = GuestJoining = 0;
  JoinerState = JS_NONE;
  NetLinks.sessionValues = testing::SampleTrackHostValues;
  snprintf(GameName, sizeof GameName, "Fuzz host");
  snprintf(MapName, sizeof MapName, "DQ1");
  GameClockMs = 100000;
  MultiplayerGameOn = 1;
  MultiplayerHost = 1;
  Bans.Clear();
  BanName("banned", 1);

  UserTableCount = 2;
  UserTable[0] = MultiplayerUser();
  UserTable[0].ucid = 1;
  snprintf(UserTable[0].userName, sizeof UserTable[0].userName, "host");
  UserTable[1] = MultiplayerUser();
  UserTable[1].ucid = 2;
  snprintf(UserTable[1].userName, sizeof UserTable[1].userName, "ann");
  snprintf(UserTable[1].driverName, sizeof UserTable[1].driverName, "Ann");
  Connections.count = 1;
  IPClientInfo& ann = Connections.records[0];
  ann = IPClientInfo();
  ann.connIndex = 1;
  ann.tcpPeer.address = LoopbackAddress();
  snprintf(ann.userName, sizeof ann.userName, "ann");
}

void TearDownHost() {
  for (int i = 0; i < ConnectingGuestCount; ++i) ConnectingGuests[i].Free(true);
  for (IPClientInfo& r : ConnectingGuests) r = IPClientInfo();
  ConnectingGuestCount = 0;
  for (int i = 0; i < Connections.count; ++i) Connections.records[i].Free(true);
  for (IPClientInfo& r : Connections.records) r = IPClientInfo();
  Connections.count = 0;
  JoinerState = JS_NONE;
  GuestJoining = 0;
  OutgoingBlock.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  if (size < 1) return 0;
  const uint8_t config = data[0];
  const bool knows = config & 2;
  SetUpHost(config);
  const GuestFields before = Snapshot(1);
  const int guestsBefore = Connections.count;
  const int limit = MaxGuests - 1 < MAX_GUESTS_IN_TABLE ? MaxGuests - 1 : MAX_GUESTS_IN_TABLE;

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) abort();
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  StrangerEnd stranger;
  stranger.socket = fds[1];
  IPClientInfo& r = ConnectingGuests[ConnectingGuestCount++];
  r = IPClientInfo();
  r.socket = fds[0];
  r.tcpPeer.address = (config & 4) ? PUBLIC_ADDRESS : LoopbackAddress();
  r.tcpPeer.port = 50000;
  r.receive = std::make_unique<ReceiveBuffer>();
  r.handshakeState = 1;
  r.timeStamp = r.acceptedMs = GameClockMs;

  bool accepted = false;
  char acceptedName[25] = {};
  size_t at = 1;
  while (at + 2 <= size) {
    const int kind = data[at] % 3;
    const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
    std::vector<uint8_t> bytes(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    const int slot = ConnectingGuestCount > 0 && ConnectingGuests[0].socket == fds[0] ? 0 : -1;
    if (kind == 0 && slot == 0 && !bytes.empty()) {
      if (knows && bytes.size() == REQUEST_PROOF_BYTES && stranger.challenged) {
        PasswordProof(PASSWORD, stranger.challenge, bytes.data() + REQUEST_BYTES);
      }
      if (knows && bytes.size() == SETTINGS_ANSWER_BYTES && stranger.settingsSeen) {
        PutU32(bytes.data() + 8, stranger.settingsWord);
      }
      HandleJoinerHandshake(0, static_cast<int>(bytes.size()), bytes.data());
    } else if (kind == 1) {
      SocketAddress from = r.tcpPeer;
      HandleUdpTest(from, bytes.data(), static_cast<int>(bytes.size()));
    } else if (kind == 2 && !bytes.empty()) {
      bytes.insert(bytes.begin(), PAYLOAD_CONTROL);
      HandleNewUser(static_cast<int>(bytes.size()), bytes.data());
    }
    // The host plays the guests' news of the joiner on its next frame.
    if (JoinerState == JS_GUESTS_INFORMED) SendGuestList();
    stranger.Read();
    // The stranger has become the joiner: the table's last record.
    const bool joiner = Connections.count > guestsBefore;
    if ((stranger.okSeen || joiner) && !accepted) {
      accepted = true;
      const IPClientInfo& record = joiner ? Connections.records[Connections.count - 1] : ConnectingGuests[0];
      memcpy(acceptedName, record.userName, 24);
    }
    QOV_FUZZ_CHECK(Snapshot(1) == before);
    QOV_FUZZ_CHECK(UserTableCount == 2);
    for (int i = 0; i < ConnectingGuestCount; ++i) QOV_FUZZ_CHECK(!ConnectingGuests[i].admin);
    for (int i = guestsBefore; i < Connections.count; ++i) QOV_FUZZ_CHECK(!Connections.records[i].admin);
    QOV_FUZZ_CHECK(Connections.count <= guestsBefore + 1);
    if (GamePass[0] && !knows) QOV_FUZZ_CHECK(!stranger.trackSeen);
  }
  // A new user is announced only under a name that is not banned and an id
  // no user holds.
  for (int k = PACKET_BLOCK_HEADER; k < OutgoingBlock.fill; k += 1 + OutgoingBlock.bytes[k]) {
    const uint8_t* packet = OutgoingBlock.bytes + k + 1;
    if (OutgoingBlock.bytes[k] < 60 || packet[0] != MPT_NEW_USER) continue;
    QOV_FUZZ_CHECK(accepted);
    char name[25] = {};
    memcpy(name, packet + 36, 24);
    QOV_FUZZ_CHECK(!IsNameBanned(name));
    QOV_FUZZ_CHECK(packet[1] != 0 && packet[1] != 1 && packet[1] != 2);
  }
  if (accepted) {
    QOV_FUZZ_CHECK(guestsBefore < limit);
    QOV_FUZZ_CHECK(!GamePass[0] || knows);
    QOV_FUZZ_CHECK(!ConnToMaster);
    QOV_FUZZ_CHECK(!acceptedName[0] || !IsNameBanned(acceptedName));
  }
  TearDownHost();
  close(fds[1]);
  return 0;
}
