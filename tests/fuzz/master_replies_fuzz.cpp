// seeds: none
// The master server's replies to a host: a stream of frames read as the
// registration thread reads them, then as the registered host reads them.
// Whatever comes, the registration ends in one of its states with a
// refusal text that ends inside its field, the version list holds what
// the packet's non-zero words say, and no user but a guest is marked. Read
// as a list client reads them, the host list never grows past the game
// count the first chunk gave (itself bounded), and the room keeps at most
// its 32 users with every line ended within its field and free of control
// characters, and its answer about a host drawn within its rows. Read as
// the join client's lookup reads them, a found host leaves a dotted address
// and a port, and every text ends within its field; the pending joiners
// the master announces stay six at most, and no master packet gives a user
// an id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/frame_clock.h"
#include "core/user_list.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/host_list.h"
#include "net/join_client.h"
#include "net/master_link.h"
#include "net/room_chat.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {
RoomChat room;
bool firstChunk = true;
void ListClient(int, int length, const uint8_t* payload) {
  const int step = TakeGameListChunk(payload, length, firstChunk);
  if (step != LIST_UNEXPECTED) firstChunk = false;
  QOV_FUZZ_CHECK(HostList.gameCount >= 0 && HostList.gameCount <= MAX_LISTED_HOSTS);
  QOV_FUZZ_CHECK(static_cast<int>(HostList.all.size()) <= HostList.gameCount);
  HandleRoomChatPacket(room, payload, length);
  QOV_FUZZ_CHECK(room.userCount >= 0 && room.userCount <= ROOM_USERS);
  QOV_FUZZ_CHECK(room.entryCount >= 0 && room.entryCount <= 24);
  const RoomLine& last = room.history[ROOM_HISTORY - 1];
  QOV_FUZZ_CHECK(memchr(last.text, 0, sizeof last.text) && memchr(last.name, 0, sizeof last.name));
  for (int i = 0; i < room.userCount; ++i) QOV_FUZZ_CHECK(memchr(room.users[i].name, 0, 24));
  // No control character of the master's reaches a line or a name.
  for (const char* c = last.text; *c; ++c) QOV_FUZZ_CHECK(static_cast<unsigned char>(*c) >= 32);
  for (const char* c = last.name; *c; ++c) QOV_FUZZ_CHECK(static_cast<unsigned char>(*c) >= 32);
  // The answer about a host is drawn within its rows, whatever car
  // indexes it names.
  char header[96];
  char rows[HOST_ANSWER_ROWS][HOST_ANSWER_ROW_TEXT];
  const int n = HostAnswerTexts(room, header, rows);
  QOV_FUZZ_CHECK(n >= 0 && n <= HOST_ANSWER_ROWS);
  for (int i = 0; i < n; ++i) QOV_FUZZ_CHECK(memchr(rows[i], 0, sizeof rows[i]) != nullptr);
}
// The join client's master steps: a game found by name, a user found.
void JoinLookup(int connection, int length, const uint8_t* payload) {
  const int step = JoinClient.step;
  if (JoinClient.failed || JoinClient.back || (step != JOIN_GAME_ANSWER && step != JOIN_USER_ANSWER)) return;
  HandleConnectPhasePacket(connection, length, payload);
  const JoinClientState& j = JoinClient;
  QOV_FUZZ_CHECK(j.step == step || j.step == JOIN_CLOSE_MASTER);
  QOV_FUZZ_CHECK(memchr(j.address, 0, sizeof j.address) && memchr(j.port, 0, sizeof j.port));
  QOV_FUZZ_CHECK(memchr(j.hostGameName, 0, sizeof j.hostGameName) && memchr(j.message, 0, sizeof j.message));
  if (j.step == JOIN_CLOSE_MASTER) {
    uint32_t address = 0;
    QOV_FUZZ_CHECK(ParseIPv4(j.address, address));
    QOV_FUZZ_CHECK(atoi(j.port) >= 0 && atoi(j.port) <= 65535);
  }
}
void Registration(int connection, int length, const uint8_t* payload) {
  HandleHostRegisterReply(connection, length, payload);
}
void Registered(int connection, int length, const uint8_t* payload) {
  const bool versions = length == 36 && memcmp(payload, "HAV", 4) == 0;
  HandleMasterPacket(connection, length, payload);
  if (versions) {
    int nonZero = 0;
    for (int i = 0; i < 16; ++i) nonZero += (payload[4 + 2 * i] | payload[5 + 2 * i]) != 0;
    QOV_FUZZ_CHECK(MasterAdmittedVersionCount == nonZero);
  }
  QOV_FUZZ_CHECK(MasterAdmittedVersionCount >= 0 && MasterAdmittedVersionCount <= 16);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names the room learns go to the known user list, which saves itself
  // in the work folder when full.
  fuzz::EnterWorkFolder();
  UserList = UserListRecord();
  UserList.capacity = USER_LIST_SPARE;
  HostMasterAccepted = 0;
  HostMasterState = HMS_WAITING;
  memset(HostMasterRefusal, 'x', sizeof HostMasterRefusal);
  HostMasterRefusal[31] = 0;
  UserTableCount = 1;
  UserTable[0] = MultiplayerUser();
  ReceiveBuffer buffer;
  ReassembleStream(buffer, 0, data, static_cast<int>(size), Registration);
  const int state = HostMasterState.load();
  QOV_FUZZ_CHECK(state >= HMS_WAITING && state <= HMS_NO_REPLY);
  QOV_FUZZ_CHECK(memchr(HostMasterRefusal, 0, sizeof HostMasterRefusal) != nullptr);
  QOV_FUZZ_CHECK(strlen(HostMasterStateText(state)) < 64);

  ReceiveBuffer again;
  UserTableCount = 3;
  for (int i = 0; i < 3; ++i) {
    UserTable[i] = MultiplayerUser();
    UserTable[i].masterId = 0x100u + static_cast<uint32_t>(i);
  }
  FreePendingLists();
  ReassembleStream(again, 0, data, static_cast<int>(size), Registered);
  QOV_FUZZ_CHECK(UserTable[0].remove == 0);
  // The master's packets mark users to go; they give no one an id.
  for (int i = 0; i < 3; ++i) QOV_FUZZ_CHECK(UserTable[i].masterId == 0x100u + static_cast<uint32_t>(i));
  QOV_FUZZ_CHECK(PendingJoinerCount >= 0 && PendingJoinerCount <= PENDING_JOINERS);
  for (int i = 0; i < PendingJoinerCount; ++i) QOV_FUZZ_CHECK(memchr(PendingJoiners[i].userName, 0, 24));
  FreePendingLists();
  MasterHostOptions = 0;

  for (const int step : {JOIN_GAME_ANSWER, JOIN_USER_ANSWER}) {
    JoinClient = JoinClientState();
    JoinClient.step = step;
    ReceiveBuffer lookup;
    ReassembleStream(lookup, 0, data, static_cast<int>(size), JoinLookup);
  }
  JoinClient = JoinClientState();
  OwnMasterTicket = MasterTicket();

  room.Init();
  firstChunk = true;
  ReceiveBuffer list;
  ReassembleStream(list, 0, data, static_cast<int>(size), ListClient);
  FreeHostList();
  return 0;
}
