// The host list: the master's game list in chunks, the pings to every
// listed host (fake hosts on loopback that answer, refuse, lie or stay
// silent), the order by ping, the refusal rows, the filters and presets;
// and the room chat's packets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "net/connection.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "net/room_chat.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "screens/host_list_screen.h"
#include "tests/net/fake_master.h"
#include "tests/support/parent_screen.h"
#include "ui/controls.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The 116-byte chunk: [to come u16][racers][0][16 flags][16 addresses][16 ports].
Bytes Chunk(int toCome, int racers, const std::vector<SocketAddress>& hosts, const std::vector<uint8_t>& flags) {
  Bytes b(116, 0);
  b[0] = static_cast<uint8_t>(toCome);
  b[1] = static_cast<uint8_t>(toCome >> 8);
  b[2] = static_cast<uint8_t>(racers);
  for (size_t i = 0; i < hosts.size(); ++i) {
    b[4 + i] = flags.empty() ? 0 : flags[i];
    memcpy(&b[20 + 4 * i], &hosts[i].address, 4);
    b[84 + 2 * i] = static_cast<uint8_t>(hosts[i].port);
    b[85 + 2 * i] = static_cast<uint8_t>(hosts[i].port >> 8);
  }
  return b;
}

// Listed hosts on loopback, served by one thread: each answers the name
// request with a 36-byte NameReply and the ping request with a 12-byte
// PingReply, as its kind says.
enum FakeHostKind { ANSWERS, REFUSES, TOO_MANY_USERS, SILENT };
class FakeHosts {
 public:
  explicit FakeHosts(const std::vector<FakeHostKind>& kinds) : kinds_(kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) {
      SocketAddress at;
      at.address = LoopbackAddress();
      SocketError error;
      int step = 0;
      Host h;
      h.listener = OpenTcpListener(at, 2, error, step);
      at.port = SocketLocalPort(h.listener);
      addresses_.push_back(at);
      hosts_.push_back(h);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeHosts() {
    stop_ = true;
    thread_.join();
    for (Host& h : hosts_) {
      CloseSocket(h.client);
      CloseSocket(h.listener);
    }
  }
  const std::vector<SocketAddress>& addresses() const { return addresses_; }

 private:
  struct Host {
    int listener = NO_SOCKET;
    int client = NO_SOCKET;
    Bytes stream;
  };
  void Reply(Host& h, const Bytes& payload) {
    Bytes frame = {static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    SocketError error;
    SendSocket(h.client, frame.data(), frame.size(), error);
  }
  void Serve() {
    while (!stop_) {
      for (size_t i = 0; i < hosts_.size(); ++i) {
        Host& h = hosts_[i];
        SocketError error;
        if (h.client == NO_SOCKET) {
          SocketAddress peer;
          h.client = AcceptTcp(h.listener, peer, error);
          continue;
        }
        uint8_t data[256];
        const long n = ReceiveSocket(h.client, data, sizeof data, error);
        if (n > 0) h.stream.insert(h.stream.end(), data, data + n);
        while (h.stream.size() >= 13 && h.stream[0] == 12) {
          const uint8_t kind = h.stream[6];
          h.stream.erase(h.stream.begin(), h.stream.begin() + 13);
          if (kinds_[i] == SILENT) continue;
          if (kinds_[i] == REFUSES) {
            Bytes text(32, 0);
            memcpy(text.data(), "Wrong version", 13);
            Reply(h, text);
          } else if (kind == 1) {
            Bytes name(36, 0);
            name[0] = kinds_[i] == TOO_MANY_USERS ? 25 : static_cast<uint8_t>(i % 9);
            name[1] = 8;
            name[2] = 0x21;
            snprintf(reinterpret_cast<char*>(&name[4]), 32, "Host %zu", i);
            Reply(h, name);
          } else if (kind == 2) {
            Reply(h, {'D', 'Q', '1', 'R', 'Q', 3, 0, 0, static_cast<uint8_t>(1u << (i % 8)), 0, 0, 0});
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<FakeHostKind> kinds_;
  std::vector<SocketAddress> addresses_;
  std::vector<Host> hosts_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

struct FilterScope {
  FilterScope() : flags(SearchFlags), y(CarsY), n(CarsN) { SearchFlags = CarsY = CarsN = 0; }
  ~FilterScope() {
    SearchFlags = flags;
    CarsY = y;
    CarsN = n;
    FreeHostList();
  }
  int flags, y, n;
};

TEST(HostListTest, FortyHostsComeInThreeChunksAndEveryOneIsPinged) {
  FilterScope filter;
  std::vector<FakeHostKind> kinds(40, ANSWERS);
  kinds[5] = kinds[17] = kinds[33] = REFUSES;
  kinds[8] = TOO_MANY_USERS;
  kinds[21] = SILENT;
  FakeHosts hosts(kinds);
  const auto& a = hosts.addresses();
  const std::vector<SocketAddress> first(a.begin(), a.begin() + 16), second(a.begin() + 16, a.begin() + 32),
      third(a.begin() + 32, a.end());
  Bytes c1 = Chunk(40, 7, first, {}), c2 = Chunk(24, 7, second, {}), c3 = Chunk(8, 7, third, {});
  EXPECT_EQ(TakeGameListChunk(c1.data(), 116, true), LIST_MORE);
  EXPECT_EQ(TakeGameListChunk(c2.data(), 116, false), LIST_MORE);
  EXPECT_EQ(TakeGameListChunk(c3.data(), 116, false), LIST_DONE);
  ASSERT_EQ(HostList.all.size(), 40u);
  EXPECT_EQ(HostList.meetingRoomRacers, 7);
  EXPECT_EQ(HostList.all[39].port, a[39].port);

  HostPinger pinger;
  uint32_t now = 100000;
  bool done = false;
  // The fake time moves 2 ms a round; the silent host is given up after
  // 4000 ms of it.
  for (int round = 0; round < 20000 && !done; ++round) {
    done = pinger.Step(now);
    now += 2;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(HostList.canJoin, 35);
  EXPECT_EQ(HostList.noReply, 2) << "the host of 25 users and the silent one";
  EXPECT_EQ(HostList.wrongVersion, 3);
  // One refusal row first, for three hosts, then ascending pings.
  ASSERT_EQ(HostList.shown.size(), 36u);
  EXPECT_STREQ(HostList.shown[0].name, "Wrong version");
  EXPECT_EQ(HostList.shown[0].port, 3);
  for (size_t i = 2; i < HostList.shown.size(); ++i) EXPECT_LE(HostList.shown[i - 1].ping, HostList.shown[i].ping);
  const HostRecord& h = HostList.shown[1];
  EXPECT_STREQ(h.version, "Q3");
  EXPECT_STREQ(h.track, "DQ1 REV");
  EXPECT_EQ(h.maximum, 8);
  EXPECT_EQ(h.hostFlags, 0x21);
  EXPECT_EQ(Connections.count, 0) << "every ping connection is removed";
}

TEST(HostListTest, TheMastersGameCountDoesNotSizeAnUnboundedList) {
  FilterScope filter;
  const Bytes c = Chunk(65535, 0, {}, {});
  EXPECT_EQ(TakeGameListChunk(c.data(), 116, true), LIST_MORE);
  EXPECT_EQ(HostList.gameCount, MAX_LISTED_HOSTS);
  EXPECT_LE(HostList.all.capacity(), static_cast<size_t>(MAX_LISTED_HOSTS));
  EXPECT_EQ(TakeGameListChunk(c.data(), 115, false), LIST_UNEXPECTED);
  const Bytes empty = Chunk(0, 0, {}, {});
  EXPECT_EQ(TakeGameListChunk(empty.data(), 116, true), LIST_EMPTY);
}

HostRecord Complete(const char* name, uint16_t ping, uint8_t users, uint8_t maximum, uint32_t cars, uint8_t flags) {
  HostRecord h;
  snprintf(h.name, sizeof h.name, "%s", name);
  h.state = HOST_COMPLETE;
  h.ping = ping;
  h.users = users;
  h.maximum = maximum;
  h.cars = cars;
  h.listFlags = flags;
  return h;
}

TEST(HostListTest, EqualPingsKeepTheirOrderAndRefusalsShareARow) {
  FilterScope filter;
  InsertHostByPing(Complete("early", 50, 1, 8, 1, 0));
  InsertHostByPing(Complete("fast", 20, 1, 8, 1, 0));
  InsertHostByPing(Complete("late", 50, 1, 8, 1, 0));
  HostRecord r;
  snprintf(r.name, sizeof r.name, "Wrong version");
  r.state = HOST_REFUSED;
  for (int i = 0; i < 3; ++i) AddRefusedHost(r);
  snprintf(r.name, sizeof r.name, "Banned");
  AddRefusedHost(r);
  RefilterHostList();
  ASSERT_EQ(HostList.shown.size(), 5u);
  EXPECT_STREQ(HostList.shown[0].name, "Banned");
  EXPECT_STREQ(HostList.shown[1].name, "Wrong version");
  EXPECT_EQ(HostList.shown[1].port, 3);
  EXPECT_STREQ(HostList.shown[2].name, "fast");
  EXPECT_STREQ(HostList.shown[3].name, "early");
  EXPECT_STREQ(HostList.shown[4].name, "late");
}

TEST(HostListTest, FiltersHideWhatTheyName) {
  FilterScope filter;
  InsertHostByPing(Complete("full", 10, 8, 8, 0x3, 0));
  InsertHostByPing(Complete("empty", 20, 0, 8, 0x4, 0));
  InsertHostByPing(Complete("private", 30, 2, 8, 0x8000, 1));
  struct Row {
    const char* what;
    int flags;
    uint32_t required, excluded;
    std::vector<std::string> shown;
  };
  const Row rows[] = {
      {"nothing hidden", 0, 0, 0, {"full", "empty", "private"}},
      {"hide full (8 of 8)", 32, 0, 0, {"empty", "private"}},
      {"hide empty", 16, 0, 0, {"full", "private"}},
      {"hide private", 4, 0, 0, {"full", "empty"}},
      {"hide public", 8, 0, 0, {"private"}},
      {"car 2 required", 0, 0x4, 0, {"empty"}},
      {"car 0 excluded", 0, 0, 0x1, {"empty", "private"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SearchFlags = r.flags;
    CarsY = static_cast<int>(r.required);
    CarsN = static_cast<int>(r.excluded);
    RefilterHostList();
    std::vector<std::string> names;
    for (const HostRecord& h : HostList.shown) names.push_back(h.name);
    EXPECT_EQ(names, r.shown);
    EXPECT_EQ(HostList.canJoin, static_cast<int>(r.shown.size()));
  }
}

TEST(HostListTest, PresetsAndCarToggles) {
  uint32_t required = 0, excluded = 0;
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 0);  // ALL
  // TBO requires models 2, 3 and 4 (0x1C) and excludes 0x3FEC0.
  EXPECT_EQ(MatchingCarFilterPreset(0x1C, 0x3FEC0), 2);
  EXPECT_STREQ(CAR_FILTER_PRESETS[2].name, "TBO");
  required = 0x1C;
  excluded = 0x3FEC0;
  CycleCarFilter(2, false, required, excluded);  // required -> excluded
  EXPECT_EQ(required, 0x18u);
  EXPECT_EQ(excluded, 0x3FEC4u);
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), -1);
  CycleCarFilter(2, true, required, excluded);  // right: excluded -> required
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
  CycleCarFilter(0, false, required, excluded);  // none -> required
  CycleCarFilter(0, false, required, excluded);  // -> excluded
  CycleCarFilter(0, false, required, excluded);  // -> none
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
  CycleCarFilter(FILTER_CAR_MODELS, false, required, excluded);  // no such model
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
}

// ---- The screen, against a fake master and fake hosts ----

class HostListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MasterAccount;
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    Screen::Init(&parent, nullptr, RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  void TearDown() override {
    while (parent.child) {
      Screen* top = parent.child;
      while (top->child) top = top->child;
      top->alive = 0;
      Screen::Frame(&parent);
    }
    JoinMasterThreads();
    MasterAccount = saved;
    FreeHostList();
  }
  // Frames (real time, bounded) until the status begins with `what` or
  // a message box opens.
  bool RunUntil(const char* what) {
    for (int i = 0; i < 20000 && parent.child; ++i) {
      ClearControls();
      Screen::Frame(&parent);
      if (!parent.child || parent.child->child) return false;
      if (strncmp(HostListStatusText(parent.child), what, strlen(what)) == 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  }
  MasterAccountSettings saved;
  Screen parent{};
  FilterScope filter;
};

TEST_F(HostListScreenTest, AClientListsTheHostsTheMasterNames) {
  std::vector<FakeHostKind> kinds(20, ANSWERS);
  FakeHosts hosts(kinds);
  const auto& a = hosts.addresses();
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  std::thread script([&] {
    Bytes request;
    if (!master.AcceptRequest(request) || request.size() != 76 || request[6] != MASTER_GAME_LIST) return;
    master.Send(Chunk(20, 3, std::vector<SocketAddress>(a.begin(), a.begin() + 16), {}));
    if (!master.ReadFrame(request) || request.size() != 76 || request[6] != MASTER_GAME_LIST) return;
    master.Send(Chunk(4, 3, std::vector<SocketAddress>(a.begin() + 16, a.end()), {}));
  });
  Screen::SetChild(&parent, OpenHostList(&parent));
  const bool listed = RunUntil("Hosts :");
  script.join();
  ASSERT_TRUE(listed) << HostListStatusText(parent.child);
  EXPECT_STREQ(HostListStatusText(parent.child),
               "Hosts : Can join 20 - [No reply 0] - [Wrong version 0]  - CLICK name to join");
  EXPECT_EQ(HostList.shown.size(), 20u);
  bool drawn = false;
  for (int c = 0; c < Controls.count; ++c) {
    const char* text = Controls.controls[c].text.Text();
    drawn |= text && strcmp(text, "Host 19") == 0;
  }
  EXPECT_TRUE(drawn) << "the last host's row";
  EXPECT_EQ(MasterLink.socket, NO_SOCKET) << "the link goes once the list is complete";
}

TEST_F(HostListScreenTest, AMasterThatNeverSendsTheLastChunkIsGivenUp) {
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  std::thread script([&] {
    Bytes request;
    if (!master.AcceptRequest(request)) return;
    master.Send(Chunk(40, 0, {}, {}));  // 40 to come, then nothing
  });
  Screen::SetChild(&parent, OpenHostList(&parent));
  ASSERT_TRUE(RunUntil("Waiting for list of games"));
  script.join();
  // 20 s of silence on a clock that the test moves.
  FakeClock::Install(timeGetTime());
  for (int i = 0; i < 30 && parent.child && !parent.child->child; ++i) {
    FakeClock::Advance(1000);
    ClearControls();
    Screen::Frame(&parent);
  }
  FakeClock::Uninstall();
  ASSERT_TRUE(parent.child && parent.child->child) << "a message box";
  EXPECT_STREQ(MessageBoxPopup.text, "No reply from master server");
}

// ---- The room ----

Bytes Id8(uint8_t code, uint32_t id) {
  return {code, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0};
}
Bytes ChatPacket(uint32_t id, const char* text, size_t length) {
  Bytes b(length, 0);
  b[0] = static_cast<uint8_t>(id);
  memcpy(&b[4], text, strnlen(text, length - 4));
  return b;
}

TEST(RoomChatTest, RoomPackets) {
  RoomSoundsOff = 1;
  RoomChat chat;
  chat.Init();
  struct Row {
    const char* what;
    Bytes packet;
    int users;
    const char* lastText;
    int lastKind;
  };
  Bytes list(132, 0);
  list[4] = 5;
  list[8] = 6;
  Bytes name(32, 0);
  name[0] = 7;
  name[4] = 6;
  memcpy(&name[8], "Bea", 3);
  Bytes unended(100, 'z');  // a 96-character text with no end inside the packet
  unended[0] = 5;
  unended[1] = unended[2] = unended[3] = 0;
  const Row rows[] = {
      {"the room's user list", list, 2, "Welcome!  There are 2 racers in the room", ROOM_SERVER_LINE},
      {"a user enters", Id8(3, 9), 3, "entered the room", ROOM_SERVER_LINE},
      {"a chat line of 28 bytes", ChatPacket(6, "hi all", 28), 3, "hi all", ROOM_CHAT_LINE},
      {"an action", ChatPacket(6, "/me waves", 68), 3, "waves", ROOM_ACTION_LINE},
      {"a name answer", name, 3, "waves", ROOM_ACTION_LINE},
      {"a user leaves", Id8(2, 9), 2, "left the room", ROOM_SERVER_LINE},
      {"an unended chat text", unended, 2, nullptr, ROOM_CHAT_LINE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(HandleRoomChatPacket(chat, r.packet.data(), static_cast<int>(r.packet.size())));
    EXPECT_EQ(chat.userCount, r.users);
    const RoomLine& last = chat.history[ROOM_HISTORY - 1];
    if (r.lastText) {
      EXPECT_STREQ(last.text, r.lastText);
    }
    EXPECT_EQ(last.kind, r.lastKind);
    EXPECT_EQ(strlen(last.text), r.lastText ? strlen(r.lastText) : 96u) << "ended within the history's field";
  }
  // The name came after the lines: they carry it now.
  EXPECT_STREQ(chat.history[ROOM_HISTORY - 4].name, "Bea");
  EXPECT_STREQ(chat.history[ROOM_HISTORY - 3].name, "Bea");
  const Bytes odd(7, 0);
  EXPECT_FALSE(HandleRoomChatPacket(chat, odd.data(), 7));
  RoomSoundsOff = 0;
}

TEST(RoomChatTest, UsersComeAndGo) {
  RoomChat chat;
  chat.Init();
  for (uint32_t id = 1; id <= 33; ++id) chat.AddUser(id, "x");
  EXPECT_EQ(chat.userCount, 32);
  EXPECT_EQ(chat.users[0].id, 2u) << "the 33rd pushes the first out";
  EXPECT_STREQ(chat.history[ROOM_HISTORY - 1].text, "left the room");
  EXPECT_EQ(chat.history[ROOM_HISTORY - 1].id, 1u);
  chat.Init();
  chat.AddUser(4, nullptr);
  chat.AddUser(5, "e");
  chat.AddUser(4, nullptr);
  EXPECT_EQ(chat.MissingNameId(), 4u);
  chat.RemoveUser(4);
  EXPECT_EQ(chat.userCount, 1);
  EXPECT_EQ(chat.MissingNameId(), 0u);
}

TEST(RoomChatTest, ChatLineLengthsAndHostAnswerRows) {
  struct Row {
    std::string text;
    int length;
  };
  const Row rows[] = {
      {"", 0}, {"   ", 0}, {"hello", 28}, {std::string(23, 'a'), 28}, {std::string(24, 'a'), 68},
      {std::string(63, 'a'), 68}, {std::string(64, 'a'), 100}, {"  padded  ", 28},
  };
  for (const Row& r : rows) {
    uint8_t out[100];
    EXPECT_EQ(BuildRoomChatLine(r.text.c_str(), out), r.length) << r.text.size();
    if (r.length) {
      EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0));
    }
  }
  uint8_t out[100];
  BuildRoomChatLine("  padded  ", out);
  EXPECT_STREQ(reinterpret_cast<char*>(out + 4), "padded");
  int rowsOut = 0, perRow = 0;
  HostAnswerRows(9, rowsOut, perRow);
  EXPECT_EQ(rowsOut, 2);
  EXPECT_EQ(perRow, 5);
  HostAnswerRows(24, rowsOut, perRow);
  EXPECT_EQ(rowsOut, 3);
  EXPECT_EQ(perRow, 8);
}

}  // namespace
}  // namespace qov::testing
