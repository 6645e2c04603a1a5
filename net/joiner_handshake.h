// The joiner handshake: what a guest and its host say before the guest is
// a user of the session. The guest's messages are TCP frames without a
// kind byte that begin with a version stamp; the host answers each by its
// length. Between our own host and guest a password is proved with a
// keyed hash over a random challenge the host made for that connection,
// never sent in clear and never good twice.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/net_socket.h"

namespace qov {

struct IPClientInfo;

// The game code every request carries, and byte 4 of every request.
constexpr uint16_t GAME_CODE = 20014;
constexpr uint8_t REQUEST_MARK = 29;
// Version stamp: [reserved][5][version word u16].
constexpr uint8_t STAMP_VERSION = 5;
constexpr uint16_t STAMP_VERSION_WORD = 81;
// Writes the stamp that begins every request to a host and to the master.
void StampVersion(uint8_t out[4]);

enum JoinRequestType : uint8_t {
  REQUEST_JOIN = 0,
  REQUEST_DETAILS = 1,
  REQUEST_TRACK_AND_CARS = 2,
  REQUEST_TRACK = 3,
  REQUEST_ALIVE = 4,
  REQUEST_LAN_JOIN = 5,
  // The guest's answer to the host's settings after the UDP test.
  REQUEST_SETTINGS_ANSWER = 6,
};

// Guest to host, by length.
constexpr int REQUEST_SHORT_BYTES = 12;   // [stamp 4][29][type][game code u16][argument u32]
constexpr int REQUEST_BYTES = 20;         // ... [master id u32][check u16][check u16]
constexpr int REQUEST_PROOF_BYTES = 36;   // a 20-byte track request and the 16-byte proof
constexpr int SETTINGS_ANSWER_BYTES = 16; // [stamp 4][29][6][game code u16][host word u32][UDP port u16][0 u16]
// The LAN join: [stamp 4][29][5][game code u16][0 u32][user name 24 at 12][0 x 10 at 36]
// [random u16 at 46][password hash u32 at 48]; the master checks the last two.
constexpr int LAN_JOIN_BYTES = 52;
constexpr int LAN_JOIN_NAME = 12;
constexpr int LAN_JOIN_RANDOM = 46;
constexpr int LAN_JOIN_HASH = 48;

// Host to guest, by length.
constexpr int REFUSAL_BYTES = 32;        // a zero-padded text
constexpr int DETAILS_BYTES = 36;        // [users][max guests][flags u16][host name 32]
constexpr int TRACK_AND_CARS_BYTES = 12; // [track 4][81][0][0][0][allowed cars u32]
constexpr int CHALLENGE_BYTES = 20;      // [flags u32: bit 0 a game password is needed][random 16]
constexpr int TRACK_BYTES = 44;          // [0][config][reversed][weather][options u32][0 u32][track 32]
constexpr int OK_BYTES = 2;              // [master mode][0]
constexpr int HOST_SETTINGS_BYTES = 16;  // [allowed cars u32][flags u32][0 u32][word u32]
constexpr int GUEST_LIST_BYTES = 68;     // [host name 32][guests][config][reversed][weather][track 32]

constexpr int CHALLENGE_RANDOM_BYTES = 16;
constexpr int PROOF_BYTES = 16;

// The UDP test datagram, both ways.
extern const uint8_t UDP_TEST_DATAGRAM[4];

// The proof of a password for a challenge: a keyed hash (BLAKE2b) whose
// key is the hash of the password text. An empty password proves nothing
// but its own emptiness.
void PasswordProof(const char* password, const uint8_t challenge[CHALLENGE_RANDOM_BYTES], uint8_t proof[PROOF_BYTES]);
bool ProofMatches(const char* password, const uint8_t challenge[CHALLENGE_RANDOM_BYTES], const uint8_t proof[PROOF_BYTES]);

// 127.0.0.1, 10.x.x.x, 172.16-31.x.x and 192.168.x.x (dotted text, or an
// address in network order).
bool IsLanAddress(const char* text);
bool IsLanAddressValue(uint32_t address);

// A user is leaving or marked to go, or a connection failed: no joiner
// is taken then.
bool AnyUserLeaving();

// The version stamp, request type and game code of a request.
void PutRequestHeader(uint8_t* out, int type);

// ---- Host ----

// The host's per-frame socket step: accepts connections, reads what the
// connecting guests send, times them out, and gives up a joiner that
// waits too long. Installed as the frame's accept step while hosting.
void AcceptConnections();
// A whole frame from connecting guest `slot`.
void HandleJoinerHandshake(int slot, int length, const uint8_t* payload);
// The UDP test datagram of the guest the OK went to.
void HandleUdpTest(const SocketAddress& from, const uint8_t* data, int length);
// The joiner's packets while he is not yet a user (state request, new
// user request, use TCP), with their kind byte.
void HandleNewUser(int length, const uint8_t* payload);
// The host plays MPT_GUEST_CONNECTING for its joiner: the guest list goes.
void SendGuestList();
// Refuses the joiner with numbered message `n` and gives him up.
void RefuseJoiner(int n);
// The host's own session of one user (this program, with a fresh id),
// its settings' allowed cars and flags, and the frame clock running.
void StartLocalHostSession(int ucid);

// Connecting guests give up after these (GameClockMs).
constexpr uint32_t CONNECTING_TIMEOUT_MS = 6000;
constexpr uint32_t REFUSED_CLOSE_MS = 2000;
constexpr uint32_t TRACK_SENT_TIMEOUT_MS = 12000;
constexpr uint32_t JOINER_TIMEOUT_MS = 12000;
// However many keep-alives he sends, a connecting guest has this long to
// become a user: loading the largest track takes well under it.
constexpr uint32_t CONNECTING_LIFETIME_MS = 180000;
// The table holds 24 users: the host and 22 guests, and one joining.
constexpr int MAX_GUESTS_IN_TABLE = 22;

// ---- Guest ----

// What the connect thread sends first on a new connection to the host:
// the LAN join (type 5) with this program's user name, or a 20-byte
// request.
int SendFirstJoinRequest(int type, int argument);
// A request to the host on connection 0: 20 bytes; with a proof, 36.
int SendHostRequest(int type, uint32_t argument, const uint8_t* proof);

}  // namespace qov
