// The one TCP link to the master server, which lists running games,
// registers hosts, keeps the meeting rooms and authorises joiners. Every
// use of the link opens with a 76-byte request; after it the packets are
// frames [length][payload] told apart by their length (and a three-letter
// tag on the host's packets).
//
// Threads: the link is opened by a worker thread (a list, room or join
// request, or the host's registration). While a worker runs it alone
// touches the link; the main thread reads only the atomics below and
// takes the link over once the worker has ended. Requests are built on the
// main thread before the worker starts, so a worker reads no setting and
// steps no shared generator.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "net/connection.h"

namespace qov {

struct Screen;

constexpr int MASTER_REQUEST_BYTES = 76;
constexpr uint16_t MASTER_GAME_CODE = 20014;
constexpr uint16_t MASTER_DEFAULT_PORT = 29339;
constexpr int MASTER_USER_NAME = 24;
constexpr int MASTER_PASSWORD = 24;  // up to 23 characters

enum MasterRequestType : uint8_t {
  MASTER_GAME_LIST = 0,
  MASTER_FIND_GAME = 1,
  MASTER_ANNOUNCE = 2,
  MASTER_FIND_USER = 4,
  MASTER_ENTER_ROOM = 5,
};

// Link states reported by ConnectToMaster.
enum MasterLinkStatusValue {
  MLS_NONE = 0,
  MLS_RESOLVE = 1,
  MLS_SOCKET = 2,
  MLS_CONNECT = 3,
  MLS_EVENTS = 4,
  MLS_SEND = 5,
  MLS_BIND = 6,
};

// The host's registration states.
enum HostMasterStateValue {
  HMS_WAITING = 0,
  HMS_RECEIVE_ERROR = 1,
  HMS_NAME_IN_USE = 2,
  HMS_UNEXPECTED_REPLY = 3,
  HMS_REFUSED = 4,
  HMS_UNEXPECTED_SIZE = 5,
  HMS_NO_REPLY = 6,
};

struct MasterTicket {
  uint32_t id = 0;
  uint16_t word1 = 0;
  uint16_t word2 = 0;
};

// The master account and where the master server is. The password is
// kept in memory only for the login proof; it is never shown or logged.
struct MasterAccountSettings {
  char serverAddress[ADDRESS_TEXT_SIZE] = "";
  uint16_t serverPort = 0;  // 0: 80 with "Port 80 ", else 29339
  char userName[MASTER_USER_NAME] = "";
  char password[MASTER_PASSWORD] = "";
};
extern MasterAccountSettings MasterAccount;
// Where the master server is, from the environment's QOV_MASTER
// ("a.b.c.d" or "a.b.c.d:port"); nothing set leaves the host off the
// master. Read once at start-up.
void ReadMasterServerSetting();

extern IPClientInfo MasterLink;
extern std::atomic<int> MasterLinkStatus;
extern std::atomic<int> MasterConnected;
extern uint32_t MasterLastReceive;  // GameClockMs
extern int MasterKeepAliveSent;
extern uint32_t MasterNextTry;      // GameClockMs
extern int MasterTries;
extern int RoomMode;                // 0 outside a room, else the room asked for (1..3)
extern MasterTicket OwnMasterTicket;
// The user closed the link by hand: the host does not reconnect.
extern int MasterLinkOff;

extern std::atomic<int> HostMasterRunning;
extern std::atomic<int> HostMasterAccepted;
extern std::atomic<int> HostMasterState;
extern char HostMasterRefusal[32];  // ended within its field
extern int HostMasterNoIds;
// The host options word the master sent ("MGS"); bit 0 forbids skin
// downloads.
extern uint32_t MasterHostOptions;
// The versions the master lets this host admit ("HAV"); none: every one.
extern uint16_t MasterAdmittedVersions[16];
extern int MasterAdmittedVersionCount;

// The 12-byte host request, or with a ticket the 20-byte one; returns its
// length.
int BuildHostRequest(int kind, uint32_t argument, const MasterTicket* ticket, uint8_t out[20]);
int SendNameRequest(int connection);
int SendPingRequest(int connection);

// The login seed and proof of a password: the seed a step of the shared
// generator (none for an empty password), the proof the CRC-32 register
// started at the seed and fed the password's characters.
void MasterLoginProof(const char* password, uint16_t& seed, uint32_t& proof);
// The 76-byte request of a type from the settings (main thread only).
void BuildMasterRequest(int type, uint8_t out[MASTER_REQUEST_BYTES]);

// Opens the link and sends a request built beforehand; 1, or 0 with
// MasterLinkStatus set. Blocks: worker threads only.
int ConnectMasterLink(const uint8_t request[MASTER_REQUEST_BYTES], int bind);
int SendToMaster(const uint8_t* payload, int length);
int SendMasterByte(uint8_t byte);
void CloseMasterLink();
// Polls the link without waiting and hands every whole frame to the
// callback; 0 (the link closed) on a close event or a socket error.
int ReceiveMasterPackets(FrameCallback callback);
bool IsNumericGameAddress();
// Reports MasterLinkStatus in a message box of the screen, or a message
// line; 0 shows nothing.
void ConnectToMaster(Screen* screen);
const char* MasterLinkStatusText(int status);

// A list, room or join request on a worker thread: returns 0 when the
// thread could not start ("Could not create master thread"). The main
// thread waits for MasterRequestRunning to clear before it uses the link.
int StartMasterRequest(int type);
extern std::atomic<int> MasterRequestRunning;

// The host's registration.
int StartHostMasterLink();
void HandleHostRegisterReply(int connection, int length, const uint8_t* payload);
void ShowHostMasterStatus(Screen* screen);
const char* HostMasterStateText(int state);
// Waits until the master worker threads have ended (shut-down, tests).
void JoinMasterThreads();

// The host's packets to the master once it accepted the announcement:
// "HVP", "HIP" (not when the track is unknown) and, with users, "HP2".
void SendHostRegistration();
int SendHostInfo();
// What "HIP" carries, filled from the host's settings and race.
struct HostInfoFields {
  int trackIndex = -1;  // -1: the track is unknown
  int configuration = 1;
  int reversed = 0;
  int maxGuests = 2;
  uint32_t allowedCars = 0;
  uint32_t hostFlags = 0;
  int qualifying = 0;
  int passwordSet = 0;
};
// The 16-byte "HIP"; 0 when the track is unknown.
int BuildHostInfo(const HostInfoFields& fields, uint8_t out[16]);
// The 100-byte "HP2" of the users' master ids (a dedicated host's own
// record left out); 0 when there is none.
int BuildHostUserIds(const uint32_t* ids, int count, int dedicated, uint8_t out[100]);

// The master's packets to a host (after its registration).
void HandleMasterPacket(int connection, int length, const uint8_t* payload);

// The host's keep-alive and reconnection, each frame.
void ServiceMasterLink();
// The next try's delay after `tries` tries before it, with `r` a value of
// the shared generator; 0 from 400 tries on (no more tries).
uint32_t MasterReconnectDelay(int tries, uint32_t r);
constexpr int MASTER_MAX_TRIES = 400;

}  // namespace qov
