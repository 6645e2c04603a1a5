// The master-server link: the 76-byte requests against bytes written out by
// hand, the host requests, the registration replies, the reconnection
// schedule, and a host registering with a scripted fake master on loopback
// that goes away and comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "net/connection.h"
#include "net/master_link.h"
#include "net/skin_download.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "tests/net/fake_master.h"
#include "net/frame_stream.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const char* s, size_t field) {
  Bytes b(field, 0);
  memcpy(b.data(), s, strlen(s));
  return b;
}
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

struct SettingsScope {
  SettingsScope() {
    saved = MasterAccount;
    runMode = RunMode;
    carsY = CarsY;
    carsN = CarsN;
    searchFlags = SearchFlags;
    MasterAccount = MasterAccountSettings();
    snprintf(MasterAccount.userName, sizeof MasterAccount.userName, "Ana");
    RunMode = RUN_GAME;
    CarsY = 0x1C;
    CarsN = 0x3FEC0;
    SearchFlags = 0x10;
    snprintf(GameName, sizeof GameName, "Sunday");
    snprintf(GamePort, sizeof GamePort, "63392");
    GamePass[0] = 0;
    ConnToMaster = 1;
    RoomMode = 0;
  }
  ~SettingsScope() {
    MasterAccount = saved;
    RunMode = runMode;
    // A later host list in the process lists by its own filter.
    CarsY = carsY;
    CarsN = carsN;
    SearchFlags = searchFlags;
    RoomMode = 0;
  }
  MasterAccountSettings saved;
  int runMode;
  int carsY, carsN, searchFlags;
};

// The common tail of every request: user name "Ana" at 40, class, room,
// seed and proof zero (no password), game code 20014 = 0x4E2E.
Bytes Tail(uint8_t clientClass, uint8_t room) {
  Bytes b = Text("Ana", 24);
  Append(b, {clientClass, room, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

TEST(MasterRequestTest, EachTypeMatchesTheBytesWrittenOutByHand) {
  SettingsScope settings;
  struct Row {
    const char* what;
    int type;
    int runMode;
    Bytes expected;
  };
  // Type 0: flags 0x10 | 2; stamp 0,5,'Q',0; cars Y 0x1C; cars N 0x3FEC0.
  Bytes list = {'Q', 'O', 'V', 0, 4, 29, 0, 0x12, 0, 5, 'Q', 0, 0x1C, 0, 0, 0, 0xC0, 0xFE, 0x03, 0};
  Append(list, Bytes(20, 0));
  Append(list, Tail(25, 0));
  list[74] = 0x2E;
  list[75] = 0x4E;
  // Type 2 on a dedicated host: flags 8 (no password, not hidden), the
  // game name, class 27, port 63392 = 0xF7A0 at 72.
  Bytes announce = {'Q', 'O', 'V', 0, 4, 29, 2, 8};
  Append(announce, Text("Sunday", 32));
  Append(announce, Tail(27, 0));
  announce[72] = 0xA0;
  announce[73] = 0xF7;
  announce[74] = 0x2E;
  announce[75] = 0x4E;
  // Type 5: room 3 at 65.
  Bytes room = {'Q', 'O', 'V', 0, 4, 29, 5, 0};
  Append(room, Bytes(32, 0));
  Append(room, Tail(25, 3));
  room[74] = 0x2E;
  room[75] = 0x4E;
  const Row rows[] = {
      {"game list", MASTER_GAME_LIST, RUN_GAME, list},
      {"announcement of a dedicated host", MASTER_ANNOUNCE, RUN_INVISIBLE, announce},
      {"enter room 3", MASTER_ENTER_ROOM, RUN_GAME, room},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(r.expected.size(), 76u);
    RunMode = r.runMode;
    RoomMode = r.type == MASTER_ENTER_ROOM ? 3 : 0;
    uint8_t out[MASTER_REQUEST_BYTES];
    BuildMasterRequest(r.type, out);
    EXPECT_EQ(Bytes(out, out + 76), r.expected);
  }
}

TEST(MasterRequestTest, AnnouncementFlagsSayPasswordAndHidden) {
  SettingsScope settings;
  snprintf(GamePass, sizeof GamePass, "x");
  ConnToMaster = 2;
  uint8_t out[MASTER_REQUEST_BYTES];
  BuildMasterRequest(MASTER_ANNOUNCE, out);
  EXPECT_EQ(out[7], 0x89);
  GamePass[0] = 0;
}

TEST(MasterRequestTest, LoginProofStepsTheGeneratorOnlyForAPassword) {
  SettingsScope settings;
  SharedRandom = 100;
  uint8_t out[MASTER_REQUEST_BYTES];
  BuildMasterRequest(MASTER_GAME_LIST, out);
  EXPECT_EQ(SharedRandom, 100u) << "an empty password must not step the generator";
  EXPECT_EQ(Bytes(out + 66, out + 72), Bytes(6, 0));

  snprintf(MasterAccount.password, sizeof MasterAccount.password, "ab");
  BuildMasterRequest(MASTER_GAME_LIST, out);
  // Seed 100 * 5 + 1 = 501 = 0x01F5. The register starts at 0x000001F5:
  // its top byte is 0 for both characters, so the table adds nothing and
  // the proof is 0x01F5 << 16 | 'a' << 8 | 'b' = 0x01F56162.
  EXPECT_EQ(Bytes(out + 66, out + 72), (Bytes{0xF5, 0x01, 0x62, 0x61, 0xF5, 0x01}));
  // The password itself is nowhere in the request.
  const char password[] = "ab";
  EXPECT_EQ(std::search(out, out + 76, password, password + 2), out + 76);
}

TEST(HostRequestTest, TwelveAndTwentyByteForms) {
  uint8_t out[20];
  EXPECT_EQ(BuildHostRequest(1, 0, nullptr, out), 12);
  EXPECT_EQ(Bytes(out, out + 12), (Bytes{0, 5, 'Q', 0, 29, 1, 0x2E, 0x4E, 0, 0, 0, 0}));
  MasterTicket t{0x11223344, 0x5566, 0x7788};
  EXPECT_EQ(BuildHostRequest(3, 0xA1B2C3D4, &t, out), 20);
  EXPECT_EQ(Bytes(out, out + 20), (Bytes{0, 5, 'Q', 0, 29, 3, 0x2E, 0x4E, 0xD4, 0xC3, 0xB2, 0xA1, 0x44, 0x33, 0x22,
                                         0x11, 0x66, 0x55, 0x88, 0x77}));
}

TEST(HostRegisterReplyTest, EveryLengthAndCode) {
  struct Row {
    const char* what;
    Bytes payload;
    int dedicated;
    int accepted;
    int state;
    uint32_t ticketId;
  };
  Bytes refusal(32, 'x');  // a text that never ends inside its field
  const Row rows[] = {
      {"4 bytes, accepted", {0, 0, 0, 0}, 0, 1, HMS_WAITING, 0},
      {"4 bytes, name in use", {1, 0, 0, 0}, 0, 0, HMS_NAME_IN_USE, 0},
      {"4 bytes, another code", {7, 0, 0, 0}, 0, 0, HMS_UNEXPECTED_REPLY, 0},
      {"8 bytes with an id", {0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 0, 1, HMS_WAITING, 0x12345678},
      {"8 bytes refused keeps no id", {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 0, 0, HMS_NAME_IN_USE, 0},
      {"8 bytes on a dedicated host", {0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 1, 0, HMS_UNEXPECTED_REPLY, 0},
      {"32 bytes: a refusal", refusal, 0, 0, HMS_REFUSED, 99},
      {"5 bytes", {0, 0, 0, 0, 0}, 0, 0, HMS_UNEXPECTED_SIZE, 99},
  };
  const int runMode = RunMode;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunMode = r.dedicated ? RUN_NOGFX : RUN_GAME;
    HostMasterAccepted = 0;
    HostMasterState = HMS_WAITING;
    OwnMasterTicket.id = 99;
    HandleHostRegisterReply(0, static_cast<int>(r.payload.size()), r.payload.data());
    EXPECT_EQ(HostMasterAccepted.load(), r.accepted);
    EXPECT_EQ(HostMasterState.load(), r.state);
    EXPECT_EQ(OwnMasterTicket.id, r.ticketId);
  }
  RunMode = runMode;
  EXPECT_EQ(strlen(HostMasterRefusal), 31u) << "the refusal text ends inside its 32 bytes";
  EXPECT_STREQ(HostMasterStateText(HMS_NO_REPLY), "No reply from master server");
  OwnMasterTicket = MasterTicket();
}

TEST(HostPacketsTest, HostInfoAndUserIdsOfADedicatedHost) {
  HostInfoFields f;
  f.trackIndex = 2;
  f.configuration = 3;
  f.reversed = 1;
  f.maxGuests = 11;
  f.allowedCars = 0x3FFFF;
  f.hostFlags = 0x21;
  f.qualifying = 1;
  f.passwordSet = 1;
  uint8_t hip[16];
  ASSERT_EQ(BuildHostInfo(f, hip), 16);
  EXPECT_EQ(Bytes(hip, hip + 16), (Bytes{'H', 'I', 'P', 0, 2, 2, 1, 11, 0xFF, 0xFF, 0x03, 0, 0x2D, 0, 0, 0}));
  f.trackIndex = -1;
  EXPECT_EQ(BuildHostInfo(f, hip), 0) << "no HIP for an unknown track";

  const uint32_t ids[3] = {0xAAAA, 0x0102, 0x0304};
  uint8_t hp2[100];
  ASSERT_EQ(BuildHostUserIds(ids, 3, 1, hp2), 100);
  Bytes expected = {'H', 'P', '2', 0, 0x02, 0x01, 0, 0, 0x04, 0x03, 0, 0};
  expected.resize(100, 0);
  EXPECT_EQ(Bytes(hp2, hp2 + 100), expected) << "the dedicated host's own record is left out";
  EXPECT_EQ(BuildHostUserIds(ids, 1, 1, hp2), 0) << "a dedicated host alone sends no HP2";
}

TEST(MasterReconnectTest, DelaysGrowWithTheTries) {
  // d x (r + 32768) / 65536: r = 0 gives d / 2, r = 32768 gives d.
  struct Row {
    int tries;
    uint32_t r;
    uint32_t delay;
  };
  const Row rows[] = {
      {0, 0, 30000},        {0, 32768, 60000},     {9, 65535, 89999},     {10, 0, 150000},
      {19, 32768, 300000},  {20, 0, 600000},       {59, 32768, 1200000},  {60, 0, 1800000},
      {399, 32768, 3600000}, {400, 32768, 0},      {1000, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MasterReconnectDelay(r.tries, r.r), r.delay) << "tries " << r.tries << " r " << r.r;
  }
}

class HostMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    snprintf(MasterAccount.password, sizeof MasterAccount.password, "s3cret-pw");
    NetworkRunning = 1;
    MultiplayerHost = 1;
    ConnToMaster = 1;
    MasterLinkOff = 0;
    MasterTries = 0;
    MasterNextTry = 0;
    GameClockMs = 1000;
    ResetMessageLines();
  }
  void TearDown() override {
    JoinMasterThreads();
    CloseMasterLink();
    NetworkRunning = 0;
    MultiplayerHost = 0;
    ConnToMaster = 0;
    HostMasterAccepted = 0;
    HostMasterState = 0;
    MasterAccount = MasterAccountSettings();
  }
  // Frames until the registration thread is done (real time, bounded).
  void WaitForThread() {
    for (int i = 0; i < 2000 && HostMasterRunning.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(HostMasterRunning.load(), 0);
  }
  // The host registers with the fake master and sends its "HVP".
  void Register(FakeMaster& master) {
    ASSERT_TRUE(master.Listen());
    MasterAccount.serverPort = master.port();
    ASSERT_TRUE(RegisterHost(master));
  }
  std::string AllMessages() {
    std::string all;
    for (const MessageLine& l : MessageLines.lines) all += std::string(l.text) + "\n";
    for (const MessageLine& l : MessageLines.history) all += std::string(l.text) + "\n";
    return all;
  }
  SettingsScope settings;
};

TEST_F(HostMasterTest, RegistersLosesTheMasterOnceAndRegistersAgainWhenItIsBack) {
  NetworkDebug = 1;  // every diagnostic line too: none carries the password
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();

  ServiceMasterLink();  // the first try is due at once
  ASSERT_EQ(HostMasterRunning.load(), 1);
  Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request));
  ASSERT_EQ(request.size(), 76u);
  EXPECT_EQ(request[6], MASTER_ANNOUNCE);
  master.Send({0, 0, 0, 0});
  WaitForThread();
  EXPECT_EQ(HostMasterAccepted.load(), 1);

  ServiceMasterLink();  // the main thread sends the registration
  Bytes hvp;
  ASSERT_TRUE(master.ReadFrame(hvp));
  EXPECT_EQ(hvp, (Bytes{'H', 'V', 'P', 0, 0, 5, 'Q', 0}));
  EXPECT_TRUE(CanReportToMaster());

  // The master goes away: the host notices, says so once, and tries
  // again 30 to 90 s later by the game clock.
  master.Stop();
  for (int i = 0; i < 200 && MasterLink.socket != NO_SOCKET; ++i) {
    ServiceMasterLink();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(MasterLink.socket, NO_SOCKET);
  EXPECT_FALSE(CanReportToMaster());
  const uint32_t wait = MasterNextTry - GameClockMs;
  EXPECT_GE(wait, 30000u);
  EXPECT_LT(wait, 90000u);
  GameClockMs += wait - 1;
  ServiceMasterLink();
  EXPECT_EQ(HostMasterRunning.load(), 0) << "no try before its time";

  // Back on the same port: the host registers again.
  ASSERT_TRUE(master.Listen(MasterAccount.serverPort));
  GameClockMs += 1;
  ServiceMasterLink();
  ASSERT_TRUE(master.AcceptRequest(request));
  master.Send({0, 0, 0, 0});
  WaitForThread();
  ServiceMasterLink();
  ASSERT_TRUE(master.ReadFrame(hvp));
  EXPECT_EQ(hvp[0], 'H');
  EXPECT_TRUE(CanReportToMaster());

  const std::string messages = AllMessages();
  size_t lost = 0;
  for (size_t at = messages.find("Lost connection to master server"); at != std::string::npos;
       at = messages.find("Lost connection to master server", at + 1)) {
    ++lost;
  }
  EXPECT_EQ(lost, 2u) << "said once plainly and once as the debug line of its step:\n" << messages;
  EXPECT_EQ(messages.find("s3cret-pw"), std::string::npos);
  NetworkDebug = 0;
}

TEST_F(HostMasterTest, ASilentMasterIsGivenUpAfterTwelveSecondsOfSleepingPolls) {
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  // On the fake clock the thread only gets to 12 s by sleeping between
  // its polls: a loop that spins would never see the time pass.
  FakeClock::Install(5000);
  ASSERT_EQ(StartHostMasterLink(), 1);
  Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request));
  WaitForThread();
  const uint64_t slept = FakeClock::totalSlept;
  FakeClock::Uninstall();
  EXPECT_EQ(HostMasterState.load(), HMS_NO_REPLY);
  EXPECT_GE(slept, 12000u);
  EXPECT_EQ(MasterLink.socket, NO_SOCKET) << "the thread closes the link it gives up";
}

TEST_F(HostMasterTest, NoMasterAtAllLeavesTheHostRunningAndTriesLater) {
  FakeMaster closed;
  ASSERT_TRUE(closed.Listen());
  MasterAccount.serverPort = closed.port();
  closed.Stop();  // nothing listens there now
  ServiceMasterLink();
  WaitForThread();
  EXPECT_EQ(MasterLinkStatus.load(), MLS_CONNECT);
  EXPECT_EQ(MasterTries, 1);
  const uint32_t next = MasterNextTry;
  ServiceMasterLink();  // not yet due: nothing is started
  EXPECT_EQ(HostMasterRunning.load(), 0);
  EXPECT_EQ(MasterNextTry, next);
  EXPECT_NE(AllMessages().find("Could not connect to master server"), std::string::npos);
}

// A numeric game address is the one the master sees the host speak from;
// one the host cannot bind is its own failure.
TEST_F(HostMasterTest, TheLinkLeavesFromTheGameAddress) {
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  snprintf(GameIp, sizeof GameIp, "127.0.0.2");
  ASSERT_EQ(StartHostMasterLink(), 1);
  Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request));
  uint32_t expected = 0;
  ASSERT_TRUE(ParseIPv4("127.0.0.2", expected));
  EXPECT_EQ(master.peer(), expected);
  master.Send({0, 0, 0, 0});
  WaitForThread();
  CloseMasterLink();

  // 192.0.2.1 (a documentation address) is on no interface here.
  snprintf(GameIp, sizeof GameIp, "192.0.2.1");
  ASSERT_EQ(StartHostMasterLink(), 1);
  WaitForThread();
  EXPECT_EQ(MasterLinkStatus.load(), MLS_BIND);
  EXPECT_STREQ(MasterLinkStatusText(MLS_BIND), "ConnectToMaster : bind failed");
  snprintf(GameIp, sizeof GameIp, "auto");
}

TEST_F(HostMasterTest, AfterFourHundredTriesTheHostStopsTryingAndSaysSoOnceAnHour) {
  MasterTries = MASTER_MAX_TRIES;
  ServiceMasterLink();
  EXPECT_EQ(HostMasterRunning.load(), 0);
  ResetMessageLines();
  GameClockMs += 60000;
  ServiceMasterLink();
  EXPECT_EQ(AllMessages().find("Lost connection"), std::string::npos) << "not again within the hour";
  GameClockMs += 3600000;
  ServiceMasterLink();
  EXPECT_NE(AllMessages().find("Lost connection to master server"), std::string::npos);
  EXPECT_EQ(MasterTries, MASTER_MAX_TRIES);
}

TEST(MasterPacketTest, VersionListAndOptionsWordAreKept) {
  Bytes hav = {'H', 'A', 'V', 0, 0x51, 0, 0x52, 0};
  hav.resize(36, 0);
  HandleMasterPacket(0, 36, hav.data());
  EXPECT_EQ(MasterAdmittedVersionCount, 2);
  Bytes zeros = {'H', 'A', 'V', 0};
  zeros.resize(36, 0);
  HandleMasterPacket(0, 36, zeros.data());
  EXPECT_EQ(MasterAdmittedVersionCount, 0) << "sixteen zero words admit every version";
  const Bytes mgs = {'M', 'G', 'S', 0, 1, 0, 0, 0};
  HandleMasterPacket(0, 8, mgs.data());
  EXPECT_EQ(MasterHostOptions, 1u);
  MasterHostOptions = 0;
}

// Each packet built into a buffer of its own.
template <typename Build>
Bytes Built(Build build) {
  uint8_t b[80];
  const int n = build(b);
  return Bytes(b, b + n);
}

TEST(MasterReportTest, HostPacketsMatchTheBytesWrittenOutByHand) {
  snprintf(GamePass, sizeof GamePass, "pw");
  ConnToMaster = 2;
  Bytes jra = {'J', 'R', 'A', 0};
  Append(jra, Text("Carla", 24));
  Append(jra, {7, 0, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE});
  Bytes sk2 = {'S', 'K', '2', 0};
  Append(sk2, Text("VZA_Red", 20));
  // Car code, "_" and a 16-character name make 21: the text is cut to end
  // within its 20 bytes.
  Bytes sk2Long = {'S', 'K', '2', 0};
  Append(sk2Long, Text("VZA_ABCDEFGHIJKLMNO", 20));
  Bytes ump = {'U', 'M', 'P', 0, 5, 0, 0, 0};
  Append(ump, Text("best DQ1", 64));
  static const std::string tooLong(80, 'q');
  Bytes umpLong = {'U', 'M', 'P', 0, 5, 0, 0, 0};
  Append(umpLong, Text(tooLong.substr(0, 63).c_str(), 64));
  static const uint8_t id[4] = {0x0D, 0x0C, 0x0B, 0x0A};
  struct Row {
    const char* what;
    Bytes built, expected;
  };
  const Row rows[] = {
      {"JOJ", Built([](uint8_t* b) { return BuildUserJoined(0x01020304, b); }), {'J', 'O', 'J', 0, 4, 3, 2, 1}},
      {"JOL", Built([](uint8_t* b) { return BuildUserLeft(0xA0B0C0D0, b); }),
       {'J', 'O', 'L', 0, 0xD0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0}},
      {"JOK", Built([](uint8_t* b) { return BuildJoinAnswer(0x11223344, 2, b); }),
       {'J', 'O', 'K', 0, 0x44, 0x33, 0x22, 0x11, 2, 0, 0, 0}},
      {"JRA", Built([](uint8_t* b) { return BuildJoinerLogin("Carla", 7, 0x1234, 0xDEADBEEF, b); }), jra},
      {"SK2", Built([](uint8_t* b) { return BuildSkinReport("VZA", "Red", b); }), sk2},
      {"SK2 cut", Built([](uint8_t* b) { return BuildSkinReport("VZA", "ABCDEFGHIJKLMNOP", b); }), sk2Long},
      // A password set (1), always 8, hidden (0x80).
      {"HUF", Built([](uint8_t* b) { return BuildPasswordFlags(b); }), {'H', 'U', 'F', 0, 0x89, 0, 0, 0}},
      {"UMP", Built([](uint8_t* b) { return BuildMasterQuery(5, "best DQ1", b); }), ump},
      {"UMP cut at 63", Built([](uint8_t* b) { return BuildMasterQuery(5, tooLong.c_str(), b); }), umpLong},
      {"OOS", Built([](uint8_t* b) { return BuildRestartNotice(b); }), {'O', 'O', 'S', 0, 0, 0, 0, 0}},
      {"LSP pitted", Built([](uint8_t* b) { return BuildStatisticsPacket(LSP_PITTED, id, 4, b); }),
       {'L', 'S', 'P', 0, 17, 0x0D, 0x0C, 0x0B, 0x0A}},
      {"LSP shorter than a master id", Built([](uint8_t* b) { return BuildStatisticsPacket(LSP_PITTED, id, 3, b); }),
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.built, r.expected);
  }
  GamePass[0] = 0;
  ConnToMaster = 1;
}

TEST(MasterReportTest, TimesArePackedAsTheStatisticsWantThem) {
  struct Row {
    int32_t hundredths;
    Bytes lap, total;
  };
  const Row rows[] = {
      // 2 min 3.45 s.
      {12345, {2, 3, 45, 0}, {0, 2, 3, 45}},
      // 1 h 0 min 1.23 s = 360000 + 123.
      {360123, {60, 1, 23, 0}, {1, 0, 1, 23}},
      // 20 h 30 min 45.67 s = 7200000 + 180000 + 4500 + 67.
      {7384567, {255, 45, 67, 0}, {20, 30, 45, 67}},
      {-5, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hundredths);
    uint8_t out[4];
    SplitRaceTime(r.hundredths, out);
    EXPECT_EQ(Bytes(out, out + 4), r.lap);
    SplitRaceTimeHours(r.hundredths, out);
    EXPECT_EQ(Bytes(out, out + 4), r.total);
  }
}

// A registered host's reports reach the fake master; the users' master
// time-outs keep them alive there, and with the link gone only the
// time-outs move on.
TEST_F(HostMasterTest, ReportsGoToTheMasterOnlyWhileItHasAcceptedTheHost) {
  FakeMaster master;
  Register(master);
  UserTableCount = 2;
  UserTable[0] = MultiplayerUser();
  UserTable[1] = MultiplayerUser();
  UserTable[1].masterId = 0x4242;
  snprintf(UserTable[1].userName, sizeof UserTable[1].userName, "Ann");
  UserTable[1].masterTimeout = GameClockMs + MASTER_USER_TIMEOUT_MS;

  ReportUserJoined(0x4242);
  EXPECT_EQ(master.ReadTagged("JOJ"), (Bytes{'J', 'O', 'J', 0, 0x42, 0x42, 0, 0}));

  // A distance report of 3000 m is above 2048: it goes as 0xFFFD; the
  // sender's master id follows.
  const uint8_t distance[4] = {48, 9, 0xB8, 0x0B};
  ReportDistanceToMaster(1, distance);
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 7, 0xFD, 0xFF, 9, 0, 0x42, 0x42, 0, 0}));
  const uint8_t unknown[4] = {48, 9, 0xFF, 0xFF};
  ReportDistanceToMaster(1, unknown);
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 7, 0xFF, 0xFF, 9, 0, 0x42, 0x42, 0, 0}));

  // A final row written out by hand: name, engine, 12 laps at 36, flags,
  // result flags, 2 pit stops at 41, total 1 h 2 min 3.04 s (372304) at 44,
  // best lap 1 min 30.5 s (9050) at 48.
  Bytes row = Text("Ann", 32);
  Append(row, {'V', 'Z', 'A', '1', 12, 0, 0, 0, 2, 2, 0, 0, 0x50, 0xAE, 0x05, 0, 0x5A, 0x23, 0, 0});
  ASSERT_EQ(row.size(), 52u);
  ReportResultToMaster(row.data(), 1, 5, 1, false, 4);
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 4, 0x42, 0x42, 0, 0, 1, 2, 3, 4, 1, 30, 50, 0, 12, 0,
                                             4, 2}));
  // Second of five.
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 6, 0x42, 0x42, 0, 0, 2, 5, 0, 0}));
  EXPECT_EQ(UserTable[1].masterTimeout, GameClockMs + MASTER_USER_TIMEOUT_MS) << "every report renews it";

  // 240 s later without a report he is kept alive (kind 8), once.
  GameClockMs += MASTER_USER_TIMEOUT_MS;
  master.Send({0});  // the master's keep-alive keeps the link from timing out
  ServiceMasterLink();
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 8, 0x42, 0x42, 0, 0}));
  EXPECT_EQ(UserTable[1].masterTimeout, GameClockMs + MASTER_USER_TIMEOUT_MS);

  ReportUserLeft(0x4242);
  EXPECT_EQ(master.ReadTagged("JOL"), (Bytes{'J', 'O', 'L', 0, 0x42, 0x42, 0, 0, 0, 0, 0, 0}));

  // The master goes: nothing is sent, but the time-out still moves on.
  master.Stop();
  for (int i = 0; i < 200 && MasterLink.socket != NO_SOCKET; ++i) {
    ServiceMasterLink();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(CanReportToMaster());
  GameClockMs += MASTER_USER_TIMEOUT_MS + 1;
  ServiceMasterLink();
  EXPECT_EQ(UserTable[1].masterTimeout, GameClockMs + MASTER_USER_TIMEOUT_MS);
  EXPECT_EQ(SendToMasterForPlayer(distance, LSP_DISTANCE, 4, 1), 0);
  UserTableCount = 1;
  UserTable[1] = MultiplayerUser();
}

// The master's "guest wants to join" is answered with JOK and its result;
// its 8-byte answer about a joiner it does not know changes nothing.
TEST_F(HostMasterTest, AnAnnouncedJoinerIsAnsweredWithItsResult) {
  FakeMaster master;
  Register(master);
  FreePendingLists();
  Bytes wants = Text("Dana", 24);
  Append(wants, {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07});
  MaxGuests = 4;
  HandleMasterPacket(0, 32, wants.data());
  EXPECT_EQ(master.ReadTagged("JOK"), (Bytes{'J', 'O', 'K', 0, 4, 3, 2, 1, 0, 0, 0, 0}));
  ASSERT_EQ(PendingJoinerCount, 1);
  EXPECT_STREQ(PendingJoiners[0].userName, "Dana");
  TrackLoading = 1;
  HandleMasterPacket(0, 32, wants.data());
  EXPECT_EQ(master.ReadTagged("JOK"), (Bytes{'J', 'O', 'K', 0, 4, 3, 2, 1, 3, 0, 0, 0})) << "loading: result 3";
  TrackLoading = 0;
  FreePendingLists();
}

// Where the master server and the skin service are: QOV_MASTER before the
// setting, "a.b.c.d" with an optional port and nothing else; the account
// comes from the settings and its password is in no message line.
TEST(MasterSettingsTest, AddressesAreDottedWithAnOptionalPort) {
  struct Row {
    const char* environment;  // null: unset
    const char* setting;
    const char* address;
    uint16_t port;
  };
  const Row rows[] = {
      {nullptr, "10.1.2.3:2000", "10.1.2.3", 2000},
      {nullptr, "10.1.2.3", "10.1.2.3", 0},
      {"127.0.0.1:29339", "10.1.2.3", "127.0.0.1", 29339},
      {nullptr, "master.example:80", "", 0},
      {nullptr, "10.1.2.3:0", "", 0},
      {nullptr, "10.1.2.3:99999", "", 0},
      {nullptr, "10.1.2.3:12x", "", 0},
      {nullptr, "", "", 0},
  };
  const char* saved = getenv("QOV_MASTER");
  const std::string savedValue = saved ? saved : "";
  snprintf(MasterUserName, sizeof MasterUserName, "Ana");
  snprintf(MasterPassword, sizeof MasterPassword, "acct-pw9");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    if (r.environment) {
      setenv("QOV_MASTER", r.environment, 1);
    } else {
      unsetenv("QOV_MASTER");
    }
    snprintf(MasterServerText, sizeof MasterServerText, "%s", r.setting);
    ResetMessageLines();
    ReadMasterServerSetting();
    EXPECT_STREQ(MasterAccount.serverAddress, r.address);
    EXPECT_EQ(MasterAccount.serverPort, r.port);
    EXPECT_STREQ(MasterAccount.userName, "Ana");
    EXPECT_STREQ(MasterAccount.password, "acct-pw9");
    for (const MessageLine& l : MessageLines.lines) EXPECT_EQ(strstr(l.text, "acct-pw9"), nullptr);
  }
  if (saved) {
    setenv("QOV_MASTER", savedValue.c_str(), 1);
  } else {
    unsetenv("QOV_MASTER");
  }
  MasterServerText[0] = MasterUserName[0] = MasterPassword[0] = 0;
  MasterAccount = MasterAccountSettings();
}

TEST(MasterSettingsTest, TheSkinServiceTakesItsAddressAndAPlainHostName) {
  snprintf(SkinServerText, sizeof SkinServerText, "10.0.0.9:8080");
  snprintf(SkinHostName, sizeof SkinHostName, "skins.example");
  ReadSkinServiceSetting();
  EXPECT_STREQ(SkinService.address, "10.0.0.9");
  EXPECT_EQ(SkinService.port, 8080);
  EXPECT_STREQ(SkinService.hostName, "skins.example");
  // A name that could end the request's Host line early is not taken.
  snprintf(SkinServerText, sizeof SkinServerText, "10.0.0.9");
  snprintf(SkinHostName, sizeof SkinHostName, "evil\r\nX: 1");
  ReadSkinServiceSetting();
  EXPECT_EQ(SkinService.port, 80);
  EXPECT_STREQ(SkinService.hostName, SkinServiceSettings().hostName);
  SkinServerText[0] = SkinHostName[0] = 0;
  SkinService = SkinServiceSettings();
}

}  // namespace
}  // namespace qov::testing
