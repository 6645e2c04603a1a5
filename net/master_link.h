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
// Where the master server is, from the environment's QOV_MASTER or else
// the "Master Server " setting ("a.b.c.d" or "a.b.c.d:port"), and the
// master account of the settings; no address leaves the host off the
// master. Read at start-up.
void ReadMasterServerSetting();
// "a.b.c.d" or "a.b.c.d:port" (port 0 when none is given); false for
// anything else.
bool ParseServerAddress(const char* text, char address[ADDRESS_TEXT_SIZE], uint16_t& port);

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

// ---- Joiners the master announces or checks (host) ----

// "Guest wants to join": the master's 32-byte record of a joiner who will
// present this ticket; the host keeps the last six.
constexpr int PENDING_JOINERS = 6;
struct PendingJoiner {
  char userName[MASTER_USER_NAME] = {};  // ended within its field
  MasterTicket ticket;
};
extern PendingJoiner PendingJoiners[PENDING_JOINERS];
extern int PendingJoinerCount;
void FreePendingLists();
// Keeps the record unless the host cannot take the joiner now; the JOK
// result: 0 kept, 1 banned, 2 full, 3 changing track, 4 another joiner, 5
// a user leaving.
int AddPendingJoiner(const uint8_t record[32]);
// The pending joiner whose ticket this is (-1 when none); a match is used
// up.
int TakePendingJoiner(uint32_t id, uint16_t word1, uint16_t word2);
// The master's answer about a local network joiner: [token][result][0][0]
// [master id u32].
void AuthoriseJoiner(const uint8_t answer[8]);
// The token a local network joiner gets (a byte counter that skips 0,
// seeded when the network starts).
uint8_t NextMasterJoinerId();

// ---- The host's reports to the master ----
// Each goes only while this program hosts, no replay plays and the master
// has accepted the host (CanReportToMaster); a failed send closes the link.

// "JOJ" [tag][master id u32] and "JOL" [tag][master id u32][0 u32].
int BuildUserJoined(uint32_t masterId, uint8_t out[8]);
int BuildUserLeft(uint32_t masterId, uint8_t out[12]);
void ReportUserJoined(uint32_t masterId);
void ReportUserLeft(uint32_t masterId);
// "JOK" [tag][ticket id u32][result u16][0 u16].
int BuildJoinAnswer(uint32_t ticketId, int result, uint8_t out[12]);
// "JRA" [tag][user name 24][token][0][seed u16][proof u32]: a local network
// joiner's login, for the master to check.
int BuildJoinerLogin(const char* userName, uint8_t token, uint16_t seed, uint32_t proof, uint8_t out[36]);
int SendJoinerLogin(const char* userName, uint8_t token, uint16_t seed, uint32_t proof);
// "SK2" [tag][text 20 "%s_%s"]: a car code (or "HEL") and a skin name.
int BuildSkinReport(const char* code, const char* skin, uint8_t out[24]);
// Reports a user's car or helmet skin once per change ("DEFAULT" never).
void ReportSkinToMaster(int user, const char* code, const char* skin);
// "HUF" [tag][announcement flags][0 0 0] after the game password changed.
int BuildPasswordFlags(uint8_t out[8]);
void ReportPasswordFlags();
// "UMP" [tag][master id u32][text 64, at most 63 characters].
int BuildMasterQuery(uint32_t masterId, const char* text, uint8_t out[72]);
int SendMasterQuery(uint32_t masterId, const char* text);

// "OOS" [tag][0 u32]: the host fell so far behind that it restarts.
int BuildRestartNotice(uint8_t out[8]);
void ReportEmergencyRestart();

// "LSP" [tag][kind][n data bytes], the data beginning with the user's
// master id; 5 + n, or 0 when n is not 4 .. 72.
enum StatisticsKind {
  LSP_LAP = 1,
  LSP_BANNED = 3,
  LSP_RESULT = 4,
  LSP_POSITION = 6,
  LSP_DISTANCE = 7,
  LSP_KEEP_ALIVE = 8,
  LSP_SPLIT_1 = 13,
  LSP_SPLIT_2 = 14,
  LSP_SPLIT_3 = 15,
  LSP_PITTED = 17,
  LSP_SPECTATING = 18,
  LSP_CAR = 19,
  LSP_QUERY = 20,
  LSP_TAKE_OVER = 31,
};
constexpr int LSP_MAX_DATA = 72;
int BuildStatisticsPacket(int kind, const uint8_t* data, int n, uint8_t out[5 + LSP_MAX_DATA]);
// Sends an "LSP" for user `user` and moves his master time-out to now +
// 240 s; 0 when it could not go.
int SendToMasterForPlayer(const uint8_t* data, int kind, int n, int user);
constexpr uint32_t MASTER_USER_TIMEOUT_MS = 240000;
// The kinds whose data is the user's master id alone (banned, pitted,
// spectating, keep-alive); nothing for a user without one.
void SendPlayerIdToMaster(int user, int kind);
void ReportBanToMaster(const char* userName);
// Lap and race times as the statistics want them: minutes, seconds,
// hundredths and 0; hours, minutes, seconds, hundredths.
void SplitRaceTime(int32_t hundredths, uint8_t out[4]);
void SplitRaceTimeHours(int32_t hundredths, uint8_t out[4]);
// The track counts for statistics: its track-table value is set, or it is
// the fourth track in configuration 3 or above.
bool TrackCountsForStatistics();
// A lap (kind 1: master id, 0 for an AI player; track, configuration - 1,
// reversed, car index, lap time) and a split (kinds 13 .. 15 by its number:
// master id and split time) of a player of user `user`.
void ReportLapToMaster(int user, uint32_t masterId, int carIndex, int32_t lapTime);
void ReportSplitToMaster(int user, int split, int32_t splitTime);
// Kind 19: the user chose a car of the car table.
void ReportCarToMaster(int user, int carIndex);
// Kind 7: a car's distance report (game packet 48) of a user.
void ReportDistanceToMaster(int user, const uint8_t packet[4]);
// Kind 20: a statistics query of the host commands "w" and "ws".
int SendStatisticsQuery(int user, int trackIndex, int configuration, int reversed, int carIndex, const char* text);
// Kind 31: a driver took over from another.
void ReportTakeOverToMaster(int newUser, int oldUser);

// The host's keep-alive and reconnection, each frame.
void ServiceMasterLink();
// The next try's delay after `tries` tries before it, with `r` a value of
// the shared generator; 0 from 400 tries on (no more tries).
uint32_t MasterReconnectDelay(int tries, uint32_t r);
constexpr int MASTER_MAX_TRIES = 400;

}  // namespace qov
