// The host list: the master's game list in chunks, the pings to every
// listed host (fake hosts on loopback that answer, refuse, lie or stay
// silent), the order by ping, the refusal rows, the filters and presets;
// and the room chat's packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/display.h"
#include "core/input_state.h"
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
#include "ui/interface_colours.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The 116-byte chunk: [to come u16][racers][0][16 flags][16 addresses][16 ports].
Bytes Chunk(int toCome, int racers, const std::vector<SocketAddress>& hosts, const std::vector<uint8_t>& flags) {
  // Holds at most 16 hosts; unused places stay zero. `toCome` counts this chunk's own hosts too,
  // so 40 hosts are announced as 40, then 24, then 8. `flags` is either empty, meaning all zero,
  // or has an entry for each host.
  Bytes b(116, 0);
  b[0] = static_cast<uint8_t>(toCome);
  b[1] = static_cast<uint8_t>(toCome >> 8);
  b[2] = static_cast<uint8_t>(racers);
  // The three arrays lie one after another: flags from byte 4, addresses from 20 (4 + 16), ports
  // from 84 (20 + 16 * 4), ending at 116. Ports are written low byte first, addresses copied as
  // they lie in memory.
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
// The test's thread uses only addresses(), which is filled before the server thread starts and not
// changed later. The sockets and streams belong to the server thread until it is joined, so stop_
// is the one value that both sides touch while it runs.
class FakeHosts {
 public:
  // The listeners are open when the constructor returns, so the addresses can go into a chunk at
  // once. The port is not chosen here but read back from the bound socket, which keeps tests from
  // colliding on a fixed one.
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
    // Started last, when hosts_ has its final size: Serve keeps references into it, and a later
    // push_back could move the elements.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread must have ended before the sockets are closed, since it works on them without a
  // lock.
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
  // A host has one client at a time. `stream` holds received bytes that do not yet make a whole
  // request, as a read may end in the middle of one.
  struct Host {
    int listener = NO_SOCKET;
    int client = NO_SOCKET;
    Bytes stream;
  };
  // The length byte in front does not count itself: a 36-byte name goes out as 37 bytes. A payload
  // must stay below 256 bytes.
  void Reply(Host& h, const Bytes& payload) {
    Bytes frame = {static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    SocketError error;
    SendSocket(h.client, frame.data(), frame.size(), error);
  }
  void Serve() {
    // One round looks at each host once and waits for none of them, so a silent host does not
    // delay the answers of the others.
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
        // Positive is data and 0 a closed connection. A negative result is taken as nothing new,
        // and the round goes on with what the stream already holds.
        const long n = ReceiveSocket(h.client, data, sizeof data, error);
        if (n > 0) h.stream.insert(h.stream.end(), data, data + n);
        if (n == 0) {
          // The list pinged, the host waits for the next one.
          CloseSocket(h.client);
          // With the socket forgotten, the next round accepts again. The stream is emptied so that
          // a rest of this connection is not read as the start of the next one's request.
          h.client = NO_SOCKET;
          h.stream.clear();
          continue;
        }
        // A request is the length byte 12 and 12 bytes, with the kind in the sixth of those. The
        // loop also answers a second request that came in the same read; fewer than 13 bytes wait
        // for the next round.
        while (h.stream.size() >= 13 && h.stream[0] == 12) {
          const uint8_t kind = h.stream[6];
          h.stream.erase(h.stream.begin(), h.stream.begin() + 13);
          // The request is taken and the connection left open, so the pinger sees neither an
          // answer nor a close and has to give up by time.
          if (kinds_[i] == SILENT) continue;
          // The refusal goes out whatever was asked. Its 32 bytes tell it from a name (36) and a
          // ping reply (12), and the zero fill ends the text.
          if (kinds_[i] == REFUSES) {
            Bytes text(32, 0);
            memcpy(text.data(), "Wrong version", 13);
            Reply(h, text);
          } else if (kind == 1) {
            // Byte 0 is the number of users, byte 1 the maximum, byte 2 the host flags, and the
            // name starts at byte 4. Host 12 has 12 % 9 = 3 of 8 users. The count of 25 makes a
            // reply that the pinger is expected to discard.
            Bytes name(36, 0);
            name[0] = kinds_[i] == TOO_MANY_USERS ? 25 : static_cast<uint8_t>(i % 9);
            name[1] = 8;
            name[2] = 0x21;
            snprintf(reinterpret_cast<char*>(&name[4]), 32, "Host %zu", i);
            Reply(h, name);
          } else if (kind == 2) {
            // Four track characters, the version ("Q" and 3, shown as Q3), then from byte 8 the
            // allowed cars, one bit per model. Host 3 sends 0x08; host 8 starts over with 0x01.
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

// The search settings and the host list are global. A test that holds one of these starts with no
// filter and leaves the settings as they were and the list freed.
struct FilterScope {
  // The initialisers copy the three settings before the body zeroes them.
  FilterScope() : flags(SearchFlags), y(CarsY), n(CarsN) { SearchFlags = CarsY = CarsN = 0; }
  ~FilterScope() {
    SearchFlags = flags;
    CarsY = y;
    CarsN = n;
    FreeHostList();
  }
  int flags, y, n;
};

// Takes a list through both stages without a screen: the chunks are put together, then the hosts
// are pinged in fake time over real loopback sockets.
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
  // The announced counts drop by 16 with each chunk. The last one, with 8 to come and 8 inside, is
  // what turns LIST_MORE into LIST_DONE. The final argument below is true for the first chunk of a
  // list.
  Bytes c1 = Chunk(40, 7, first, {}), c2 = Chunk(24, 7, second, {}), c3 = Chunk(8, 7, third, {});
  EXPECT_EQ(TakeGameListChunk(c1.data(), 116, true), LIST_MORE);
  EXPECT_EQ(TakeGameListChunk(c2.data(), 116, false), LIST_MORE);
  EXPECT_EQ(TakeGameListChunk(c3.data(), 116, false), LIST_DONE);
  ASSERT_EQ(HostList.all.size(), 40u);
  EXPECT_EQ(HostList.meetingRoomRacers, 7);
  // The 40th entry is the eighth of the third chunk, so this checks that chunks are appended in
  // order.
  EXPECT_EQ(HostList.all[39].port, a[39].port);

  HostPinger pinger;
  uint32_t now = 100000;
  bool done = false;
  // The fake time moves 2 ms a round; the silent host is given up after
  // 4000 ms of it.
  for (int round = 0; round < 20000 && !done; ++round) {
    done = pinger.Step(now);
    now += 2;
    // The fake time alone would run ahead of the sockets. This real pause lets the server thread
    // accept and answer before 4000 ms, which is 2000 rounds, have gone by.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  ASSERT_TRUE(done);
  // Of 40 hosts, 3 refuse, 1 claims 25 users and 1 is silent, which leaves 35.
  EXPECT_EQ(HostList.canJoin, 35);
  EXPECT_EQ(HostList.noReply, 2) << "the host of 25 users and the silent one";
  EXPECT_EQ(HostList.wrongVersion, 3);
  // One refusal row first, for three hosts, then ascending pings.
  ASSERT_EQ(HostList.shown.size(), 36u);
  EXPECT_STREQ(HostList.shown[0].name, "Wrong version");
  // A refusal row has no host to join, and its port field carries the number of hosts that gave
  // this text.
  EXPECT_EQ(HostList.shown[0].port, 3);
  // Starts at 2 because row 0 is the refusal row; the first comparison is between rows 1 and 2.
  for (size_t i = 2; i < HostList.shown.size(); ++i) EXPECT_LE(HostList.shown[i - 1].ping, HostList.shown[i].ping);
  // Which host is fastest varies from run to run, so only fields that are alike for all the
  // answering hosts are checked.
  const HostRecord& h = HostList.shown[1];
  EXPECT_STREQ(h.version, "Q3");
  EXPECT_STREQ(h.track, "DQ1R") << "no names here: the host's four characters";
  EXPECT_EQ(h.maximum, 8);
  EXPECT_EQ(h.hostFlags, 0x21);
  EXPECT_EQ(Connections.count, 0) << "every ping connection is removed";
}

// Compares three characters only, so DQ1 and DQ1R find the same name and the caller deals with the
// R. Null stands for an unknown code.
const char* TestConfigurationName(const char* code) {
  if (strncmp(code, "DQ1", 3) == 0) return "Dqarrin Grand Prix";
  if (strncmp(code, "QB2", 3) == 0) return "Qbarrow Long Eastern Loop Circuit";
  return nullptr;
}

// Feeds ping replies straight to HandleHostReply. In the long row, 19 characters of the name and
// the 4 of " REV" make up the 23.
TEST(HostListTest, TheTrackOfAPingReplyIsNamedFromItsCode) {
  struct Row {
    const char* text;  // the reply's four characters
    const char* track;
  };
  const Row rows[] = {
      {"DQ1R", "Dqarrin Grand Prix REV"},
      {"DQ1\0", "Dqarrin Grand Prix"},
      {"QB2R", "Qbarrow Long Easter REV"},  // cut to 23 characters, the REV kept
      {"ZZ9R", "ZZ9R"},                      // unknown: as the host sent it
      {"Q\nB\x01", "Q B "},                   // what cannot be shown, blanks
  };
  ConfigurationName = TestConfigurationName;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.track);
    HostRecord h;
    // A ping reply is the step after the name, so the record has to stand at HOST_NAMED to become
    // HOST_COMPLETE.
    h.state = HOST_NAMED;
    uint8_t reply[12] = {0, 0, 0, 0, 'Q', 3};
    // Exactly four characters are copied, with no end after them: the version begins in the very
    // next byte.
    memcpy(reply, r.text, 4);
    HandleHostReply(h, 12, reply, 0);
    EXPECT_EQ(h.state, HOST_COMPLETE);
    EXPECT_STREQ(h.track, r.track);
  }
  // The hook is global. The forty-host test counts on it being null when it expects the bare DQ1R.
  ConfigurationName = nullptr;
}

// Each control character becomes one blank, so the length stays the same: the carriage return and
// line feed give two. Of the escape sequence only the escape byte is replaced, and "[2J" stays as
// plain text.
TEST(HostListTest, AHostsNameAndRefusalAreShownWithoutControlCharacters) {
  HostRecord h;
  h.state = HOST_CONNECTED;
  uint8_t name[36] = {2, 8};
  memcpy(name + 4, "Fast\r\nLaps\x7f", 11);
  HandleHostReply(h, 36, name, 0);
  EXPECT_EQ(h.state, HOST_NAMED);
  EXPECT_STREQ(h.name, "Fast  Laps ");
  uint8_t refusal[32] = {};
  memcpy(refusal, "Banned\x1b[2J", 10);
  // The length of 32 marks the text as a refusal, and it is accepted although the host has already
  // given its name. The text then takes the name's place in the record.
  HandleHostReply(h, 32, refusal, 0);
  EXPECT_EQ(h.state, HOST_REFUSED);
  EXPECT_STREQ(h.name, "Banned [2J");
}

// 65535 is the largest count the 16-bit field can carry. Both the count and the memory reserved
// for it have to stay within MAX_LISTED_HOSTS, whatever the chunk announces.
TEST(HostListTest, TheMastersGameCountDoesNotSizeAnUnboundedList) {
  FilterScope filter;
  const Bytes c = Chunk(65535, 0, {}, {});
  EXPECT_EQ(TakeGameListChunk(c.data(), 116, true), LIST_MORE);
  EXPECT_EQ(HostList.gameCount, MAX_LISTED_HOSTS);
  EXPECT_LE(HostList.all.capacity(), static_cast<size_t>(MAX_LISTED_HOSTS));
  // One byte short of a chunk: the size is checked although the content is the same as in the
  // accepted one.
  EXPECT_EQ(TakeGameListChunk(c.data(), 115, false), LIST_UNEXPECTED);
  const Bytes empty = Chunk(0, 0, {}, {});
  EXPECT_EQ(TakeGameListChunk(empty.data(), 116, true), LIST_EMPTY);
}

// A record as it stands after both replies, for tests that need hosts without any network. A
// `flags` value of 1 makes the host private; `cars` has one bit per model.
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

// "late" has the same ping as "early" and is inserted after it, so it has to stay behind it. A new
// refusal text goes to the front, which puts "Banned" before the older "Wrong version".
TEST(HostListTest, EqualPingsKeepTheirOrderAndRefusalsShareARow) {
  FilterScope filter;
  InsertHostByPing(Complete("early", 50, 1, 8, 1, 0));
  InsertHostByPing(Complete("fast", 20, 1, 8, 1, 0));
  InsertHostByPing(Complete("late", 50, 1, 8, 1, 0));
  HostRecord r;
  snprintf(r.name, sizeof r.name, "Wrong version");
  r.state = HOST_REFUSED;
  // The same record is added three times: the list keeps one row and counts to 3 in its port
  // field.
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

// The hosts are inserted once and filtered again for each row. A host hidden by one row has to
// return in a later one, so filtering must not remove it from the stored list.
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
  // Cars are bit masks: "empty" allows 0x4, which is model 2, and is the only one left when that
  // is required. "full" allows 0x3, so excluding 0x1 hides it.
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

// A preset matches only when both masks are equal to its own; -1 means that none does. A toggle
// moves one model through none, required and excluded, and the other button goes the opposite way.
TEST(HostListTest, PresetsAndCarToggles) {
  uint32_t required = 0, excluded = 0;
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 0);  // ALL
  // TBO requires models 2, 3 and 4 (0x1C) and excludes 0x3FEC0.
  EXPECT_EQ(MatchingCarFilterPreset(0x1C, 0x3FEC0), 2);
  EXPECT_STREQ(CAR_FILTER_PRESETS[2].name, "TBO");
  required = 0x1C;
  excluded = 0x3FEC0;
  // Bit 2 moves from one mask to the other: 0x1C becomes 0x18 and 0x3FEC0 becomes 0x3FEC4.
  CycleCarFilter(2, false, required, excluded);  // required -> excluded
  EXPECT_EQ(required, 0x18u);
  EXPECT_EQ(excluded, 0x3FEC4u);
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), -1);
  CycleCarFilter(2, true, required, excluded);  // right: excluded -> required
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
  // Three steps bring model 0 back to where it began, so the masks match TBO again.
  CycleCarFilter(0, false, required, excluded);  // none -> required
  CycleCarFilter(0, false, required, excluded);  // -> excluded
  CycleCarFilter(0, false, required, excluded);  // -> none
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
  // The models run from 0 to FILTER_CAR_MODELS - 1, so this index is the first one outside and
  // must leave both masks alone.
  CycleCarFilter(FILTER_CAR_MODELS, false, required, excluded);  // no such model
  EXPECT_EQ(MatchingCarFilterPreset(required, excluded), 2);
}

// ---- The screen, against a fake master and fake hosts ----

class HostListScreenTest : public ::testing::Test {
 protected:
  // The parent only runs its child's frames. The account settings are global and are pointed at
  // loopback; each test adds the port of its own fake master.
  void SetUp() override {
    saved = MasterAccount;
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    Screen::Init(&parent, nullptr, RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  // Screens are closed from the innermost outwards, one per frame, since it is the frame that
  // takes a screen with `alive` 0 off its parent. The master threads are joined next, so that none
  // is running while the settings and the list are put back.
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
    // The closed screens left the focus on the parent, which goes with the
    // test.
    SetFocusScreen(nullptr);
  }
  // Frames (real time, bounded) until the status begins with `what` or
  // a message box opens.
  bool RunUntil(const char* what) {
    // False means that the screen closed, that something opened over it, or that 20000 frames were
    // not enough. The controls are cleared before each frame because a frame adds its own to the
    // list again.
    for (int i = 0; i < 20000 && parent.child; ++i) {
      ClearControls();
      Screen::Frame(&parent);
      if (!parent.child || parent.child->child) {
        // ADD_FAILURE is used because the fatal ASSERT macros return without a value, which a
        // function returning bool cannot do.
        if (parent.child) ADD_FAILURE() << "a message box: " << MessageBoxPopup.text;
        return false;
      }
      if (strncmp(HostListStatusText(parent.child), what, strlen(what)) == 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  }
  // The master of the list: the first chunk of 40 hosts to come, then
  // nothing.
  std::thread FirstChunkOnly(FakeMaster& master) {
    MasterAccount.serverPort = master.port();
    // The thread holds `master` by reference, so the caller has to join it before the master goes
    // out of scope.
    return std::thread([&master] {
      Bytes request;
      if (master.AcceptRequest(request)) master.Send(Chunk(40, 0, {}, {}));
    });
  }
  MasterAccountSettings saved;
  Screen parent{};
  // As a member it is built before SetUp and destroyed after TearDown, so the settings are cleared
  // before a screen opens and restored after the last one has closed.
  FilterScope filter;
};

// The whole path of a list: request, first chunk, request for the rest, second chunk, pings, drawn
// rows.
TEST_F(HostListScreenTest, AClientListsTheHostsTheMasterNames) {
  std::vector<FakeHostKind> kinds(20, ANSWERS);
  FakeHosts hosts(kinds);
  const auto& a = hosts.addresses();
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  // An unexpected request makes the script return without answering. The screen then never reaches
  // the final status, and the check after the join reports it.
  std::thread script([&] {
    Bytes request;
    if (!master.AcceptRequest(request) || request.size() != 76 || request[6] != MASTER_GAME_LIST) return;
    master.Send(Chunk(20, 3, std::vector<SocketAddress>(a.begin(), a.begin() + 16), {}));
    // The second request is read from the connection already accepted, so the screen has to ask
    // for the rest over the same link.
    if (!master.ReadFrame(request) || request.size() != 76 || request[6] != MASTER_GAME_LIST) return;
    master.Send(Chunk(4, 3, std::vector<SocketAddress>(a.begin() + 16, a.end()), {}));
  });
  Screen::SetChild(&parent, OpenHostList(&parent));
  const bool listed = RunUntil("Hosts :");
  // Joined before the result is asserted: a failed ASSERT leaves the test, and destroying a thread
  // that is still joinable ends the whole program.
  script.join();
  ASSERT_TRUE(listed) << HostListStatusText(parent.child);
  EXPECT_STREQ(HostListStatusText(parent.child),
               "Hosts : Can join 20 - [No reply 0] - [Wrong version 0]  - CLICK name to join");
  EXPECT_EQ(HostList.shown.size(), 20u);
  bool drawn = false;
  // Only what the last frame drew is in Controls, so finding the text shows that the row was
  // really put on the screen.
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
  std::thread script = FirstChunkOnly(master);
  Screen::SetChild(&parent, OpenHostList(&parent));
  ASSERT_TRUE(RunUntil("Waiting for list of games"));
  script.join();
  // 20 s of silence on a clock that the test moves.
  FakeClock::Install(timeGetTime());
  // The time moves in steps of a second with a frame after each, and 30 steps leave room beyond
  // the 20 s. The loop ends early once the box is open.
  for (int i = 0; i < 30 && parent.child && !parent.child->child; ++i) {
    FakeClock::Advance(1000);
    ClearControls();
    Screen::Frame(&parent);
  }
  // Comes before the assertion, which may leave the test, so that a failure does not keep the
  // clock standing still for later tests.
  FakeClock::Uninstall();
  ASSERT_TRUE(parent.child && parent.child->child) << "a message box";
  EXPECT_STREQ(MessageBoxPopup.text, "No reply from master server");
}

// A clock that moves a millisecond at every read, as a busy machine's
// moves between two reads of one frame.
std::atomic<uint32_t> tickingNow{0};
// Each read returns the old value and moves the clock by one, so two reads never agree. The
// counter is atomic, which lets any thread read the clock.
uint32_t TickingNow() { return tickingNow++; }
// With this as its sleep the clock moves by reads alone.
void NoSleep(uint32_t) {}

// If a frame reads 100 and the chunk is then stamped 101, an unsigned 100 - 101 gives 4294967295
// ms, far over the limit for silence. The test makes such a pair of reads likely and expects no
// message box.
TEST_F(HostListScreenTest, AChunkThatComesLaterInTheFrameThanItsClockIsNoSilence) {
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  std::thread script = FirstChunkOnly(master);
  tickingNow = 100000;
  UseClock({TickingNow, NoSleep});
  Screen::SetChild(&parent, OpenHostList(&parent));
  const bool waiting = RunUntil("Waiting for list of games");
  script.join();
  // The frames go on after the chunk has arrived, since a wrongly measured silence would show in
  // one of them. The real pause is needed because NoSleep gives the other threads no time.
  for (int i = 0; i < 100 && parent.child && !parent.child->child; ++i) {
    ClearControls();
    Screen::Frame(&parent);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // The system clock is back before the first check that can end the test.
  UseClock(SystemClock);
  EXPECT_TRUE(waiting);
  ASSERT_NE(parent.child, nullptr);
  EXPECT_EQ(parent.child->child, nullptr) << "no box: " << MessageBoxPopup.text;
  EXPECT_EQ(HostListState(parent.child), 3) << "waiting for the second chunk";
}

// The filter controls of the final list, clicked with the mouse: each
// click changes the settings and the shown hosts. The nine fake hosts: host
// i has i of 8 users and allows car model i % 8; hosts 1 and 4 are private.
class HostListFilterTest : public HostListScreenTest {
 protected:
  // Click turns positions into pixels with 400 and 300, the halves of this size. The two have to
  // be changed together.
  void SetUp() override {
    HostListScreenTest::SetUp();
    DisplayWidth = 800;
    DisplayHeight = 600;
  }
  void TearDown() override {
    DisplayWidth = DisplayHeight = 0;
    HostListScreenTest::TearDown();
  }
  // Returns the first button with exactly this text. Other styles are passed over before their
  // text is read. The pointer goes into Controls and is good only until the controls are cleared.
  const InterfaceControl* Find(const char* text) {
    for (int c = 0; c < Controls.count; ++c) {
      const InterfaceControl& k = Controls.controls[c];
      const bool texted = k.style == ControlStyle::Button || k.style == ControlStyle::PressButton;
      if (texted && k.owner && k.text.Text() && strcmp(k.text.Text(), text) == 0) return &k;
    }
    return nullptr;
  }
  // A press and a release at the middle of the control, as the mouse gives
  // them to the focus screen; then a frame draws the list anew.
  bool Click(const char* text, int button) {
    const InterfaceControl* c = Find(text);
    if (!c) return false;
    MouseEvent e{};
    // Control positions run from -1 to 1 across the screen: a middle of 0 becomes pixel 400 of
    // 800, and -1 becomes 0.
    e.x = static_cast<int>(((c->x1 + c->x2) * 0.5f + 1.0f) * 400.0f);
    e.y = static_cast<int>(((c->y1 + c->y2) * 0.5f + 1.0f) * 300.0f);
    // The position is set in the globals as well as in the event, so that both agree when the
    // control is hit.
    ControlMouseX = e.x;
    ControlMouseY = e.y;
    e.press = button;
    // Press and release are two separate events at the same place. The frame after them is what
    // puts the new labels and colours into Controls for the checks.
    Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
    e.press = 0;
    e.release = button;
    Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
    ClearControls();
    Screen::Frame(&parent);
    return true;
  }
  // Sorted by number because the list is in order of ping, which differs between runs.
  static std::vector<int> ShownHosts() {
    std::vector<int> hosts;
    for (const HostRecord& h : HostList.shown) hosts.push_back(atoi(h.name + 5));  // "Host %d"
    std::sort(hosts.begin(), hosts.end());
    return hosts;
  }
  // The highlighted preset, "" for none.
  std::string Highlighted() {
    // Colours are compared by address: a control points at the shared colour it is drawn in, so an
    // equal colour stored elsewhere would not count.
    for (const CarFilterPreset& p : CAR_FILTER_PRESETS) {
      const InterfaceControl* c = Find(p.name);
      if (c && c->colour == &InterfaceColours.textSelected) return p.name;
    }
    return "";
  }
};

// The rows build on each other: each click acts on the settings the row before left. A label is
// the text before the click, so "Private [yes]" is the one that hides private hosts.
TEST_F(HostListFilterTest, EachClickChangesTheFilterAndTheShownHosts) {
  std::vector<FakeHostKind> kinds(9, ANSWERS);
  FakeHosts hosts(kinds);
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  std::thread script([&] {
    Bytes request;
    // The flags make hosts 1 and 4 private.
    if (master.AcceptRequest(request)) master.Send(Chunk(9, 0, hosts.addresses(), {0, 1, 0, 0, 1, 0, 0, 0, 0}));
  });
  Screen::SetChild(&parent, OpenHostList(&parent));
  const bool listed = RunUntil("Hosts :");
  script.join();
  ASSERT_TRUE(listed) << HostListStatusText(parent.child);
  ASSERT_EQ(HostList.shown.size(), 9u);
  EXPECT_EQ(Highlighted(), "ALL");

  struct Row {
    const char* click;
    int button;  // 1 left, 2 right
    int flags;
    uint32_t required, excluded;
    std::vector<int> shown;
    const char* preset;
  };
  // The flags add up: 4 hides private, 32 full, 16 empty, so three clicks give 52. Private hosts 1
  // and 4, full host 8 and empty host 0 are then gone, leaving 2, 3, 5, 6 and 7. Showing private
  // again takes the 4 away, giving 48.
  const Row rows[] = {
      {"Private [yes]", 1, 4, 0, 0, {0, 2, 3, 5, 6, 7, 8}, "ALL"},
      {"Full [yes]", 1, 36, 0, 0, {0, 2, 3, 5, 6, 7}, "ALL"},
      {"Empty [yes]", 1, 52, 0, 0, {2, 3, 5, 6, 7}, "ALL"},
      {"Private [no]", 1, 48, 0, 0, {1, 2, 3, 4, 5, 6, 7}, "ALL"},
      {"Public [yes]", 1, 56, 0, 0, {1, 4}, "ALL"},
      {"Public [no]", 1, 48, 0, 0, {1, 2, 3, 4, 5, 6, 7}, "ALL"},
      // VZA is model 0: only the empty host 0 and the full host 8 allow it.
      {"VZA", 1, 48, 0x1, 0, {}, ""},
      {"Empty [no]", 1, 32, 0x1, 0, {0}, ""},
      {"VZA", 1, 32, 0, 0x1, {1, 2, 3, 4, 5, 6, 7}, ""},
      {"VZA", 2, 32, 0x1, 0, {0}, ""},
      {"VZA", 2, 32, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, "ALL"},
      // TBO needs one of models 2, 3 and 4 and refuses 6 to 17.
      {"TBO", 1, 32, 0x1C, 0x3FEC0, {2, 3, 4}, "TBO"},
      // VQN is model 2: needed by TBO, now refused.
      {"VQN", 1, 32, 0x18, 0x3FEC4, {3, 4}, ""},
      {"GTR", 1, 32, 0x38000, 0x4880, {}, "GTR"},
      {"Full [no]", 1, 0, 0x38000, 0x4880, {}, "GTR"},
      {"ALL", 1, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "ALL"},
      {"Empty [yes]", 1, 16, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}, "ALL"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.click);
    // Fatal, since the later rows would start from the wrong settings if this click had found
    // nothing.
    ASSERT_TRUE(Click(r.click, r.button)) << "no control";
    EXPECT_EQ(SearchFlags, r.flags);
    EXPECT_EQ(static_cast<uint32_t>(CarsY), r.required);
    EXPECT_EQ(static_cast<uint32_t>(CarsN), r.excluded);
    EXPECT_EQ(ShownHosts(), r.shown);
    EXPECT_EQ(HostList.canJoin, static_cast<int>(r.shown.size()));
    EXPECT_EQ(Highlighted(), r.preset);
  }
  // After TBO the car toggles show it: models 2 to 4 needed, 6, 7 and 9
  // to 17 refused (0x3FEC0), 0, 1, 5 and 8 either.
  ASSERT_TRUE(Click("TBO", 1));
  // One character per model, in the order of CarCodes; the loop below reads it up to
  // FILTER_CAR_MODELS.
  const char states[] = "--rrr-xx-xxxxxxxxx";  // r needed, x refused, - either
  for (int model = 0; model < FILTER_CAR_MODELS; ++model) {
    SCOPED_TRACE(CarCodes[model]);
    const InterfaceControl* c = Find(CarCodes[model]);
    ASSERT_NE(c, nullptr);
    const Colour* expected = states[model] == 'r'   ? &InterfaceColours.buttonGreen
                             : states[model] == 'x' ? &NamedColours[COLOUR_MUTED_RED]
                                                    : &InterfaceColours.bigText;
    EXPECT_EQ(c->colour, expected);
  }
  // The filter differs from the list's: "refresh" says so, and the master
  // is asked with the new filter.
  const InterfaceControl* refresh = Find("refresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->colour, &InterfaceColours.textSelected);
  // A second master with its own port, put into the settings before the click, so the request it
  // receives can only come from the refresh.
  FakeMaster again;
  ASSERT_TRUE(again.Listen());
  MasterAccount.serverPort = again.port();
  Bytes request;
  // Writes `request` from another thread, so the test looks at it only after the join.
  std::thread asked([&] { again.AcceptRequest(request); });
  ASSERT_TRUE(Click("refresh", 1));
  // The frames run until the state has reached 2, by which time the request is on its way; no
  // answer is given, as only the question matters here.
  for (int i = 0; i < 20000 && parent.child && HostListState(parent.child) < 2; ++i) {
    ClearControls();
    Screen::Frame(&parent);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  asked.join();
  ASSERT_EQ(request.size(), 76u);
  EXPECT_EQ(request[6], MASTER_GAME_LIST);
  // 16 is the hide-empty flag left by the last row; choosing TBO changed the cars but not the
  // flags.
  EXPECT_EQ(request[7], 16 | 2);
  // Two 32-bit masks, low byte first: required 0x1C, then excluded 0x3FEC0 as C0 FE 03 00.
  const uint8_t cars[8] = {0x1C, 0, 0, 0, 0xC0, 0xFE, 0x03, 0};
  EXPECT_EQ(Bytes(request.begin() + 12, request.begin() + 20), Bytes(cars, cars + 8));
}

// 25 hosts, more than the 20 rows: the list scrolled down shows the first
// host again after a filter change.
TEST_F(HostListFilterTest, AFilterChangeShowsTheListFromItsTop) {
  // Fills the list by hand, so the screen shows it in its first frame without asking a master. The
  // pings rise with the number, which fixes the order.
  for (int i = 0; i < 25; ++i) {
    HostRecord h;
    snprintf(h.name, sizeof h.name, "Host %d", i);
    h.state = HOST_COMPLETE;
    h.ping = static_cast<uint16_t>(10 + i);
    h.users = 1;
    h.maximum = 8;
    h.cars = 1;
    HostList.all.push_back(h);
    InsertHostByPing(h);
  }
  RefilterHostList();
  Screen::SetChild(&parent, OpenHostList(&parent));
  ClearControls();
  Screen::Frame(&parent);
  // The topmost label at the left edge is the number of the first visible row. Positions grow
  // downwards, so the smallest y1 is the highest.
  auto firstRow = [] {
    const InterfaceControl* first = nullptr;
    for (int c = 0; c < Controls.count; ++c) {
      const InterfaceControl& k = Controls.controls[c];
      if (k.style == ControlStyle::Label && k.x1 < -0.99f && (!first || k.y1 < first->y1)) first = &k;
    }
    return first ? std::string(first->text.Text()) : std::string();
  };
  ASSERT_EQ(firstRow(), "1");
  MouseEvent wheel{};
  wheel.x = 400;
  wheel.y = 300;
  wheel.wheel = 2;
  // Three events move the first row from 1 to 4, one row each.
  for (int i = 0; i < 3; ++i) Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &wheel);
  ClearControls();
  Screen::Frame(&parent);
  ASSERT_EQ(firstRow(), "4");
  // With 1 of 8 users none of the hosts is full. The number of rows stays at 25, so the return to
  // row 1 comes from the filter change and not from a shorter list.
  ASSERT_TRUE(Click("Full [yes]", 1));  // hides none of them
  EXPECT_EQ(HostList.shown.size(), 25u);
  EXPECT_EQ(firstRow(), "1");
}

// ---- The rooms, on the screen, against the fake master ----

Bytes Id8(uint8_t code, uint32_t id) {
  // Only the low 16 bits of the id are written, which is enough for the small ids used here.
  return {code, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0};
}
// Only the low byte of the id is written. The text begins at byte 4 and is cut to what fits; one
// that fills the packet has no zero at its end.
Bytes ChatPacket(uint32_t id, const char* text, size_t length) {
  Bytes b(length, 0);
  b[0] = static_cast<uint8_t>(id);
  memcpy(&b[4], text, strnlen(text, length - 4));
  return b;
}


// `head` is copied first and the number then written over bytes 4 to 7, low byte first, so `head`
// should not reach beyond byte 3.
Bytes U32Packet(std::initializer_list<uint8_t> head, size_t length, uint32_t at4) {
  Bytes b(length, 0);
  std::copy(head.begin(), head.end(), b.begin());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(at4 >> (8 * i));
  return b;
}
// The name has the 24 bytes from byte 8 on, so it can be at most 23 characters long to keep its
// ending zero.
Bytes NamePacket(uint32_t id, const char* name) {
  Bytes b = U32Packet({7}, 32, id);
  memcpy(&b[8], name, strlen(name));
  return b;
}

// The fake hosts and the master are members, so they outlive the screen, which the base TearDown
// closes.
class RoomScreenTest : public HostListScreenTest {
 protected:
  void SetUp() override {
    HostListScreenTest::SetUp();
    RoomSoundsOff = 1;
    ASSERT_TRUE(master.Listen());
    MasterAccount.serverPort = master.port();
  }
  void TearDown() override {
    // Done first, as closing the screens runs further frames. Tests that installed no fake clock
    // pass through here too.
    FakeClock::Uninstall();
    RoomSoundsOff = 0;
    HostListScreenTest::TearDown();
  }
  Screen* list() { return parent.child; }
  void Key(int code) { Screen::Event(list(), SCREEN_EVENT_KEY, &code); }
  // Sends a key event per character and then Enter (13). The cast keeps characters above 127 from
  // becoming negative key codes.
  void Type(const std::string& text) {
    for (char c : text) Key(static_cast<unsigned char>(c));
    Key(13);
  }
  void Frames(int n) {
    for (int i = 0; i < n && list(); ++i) {
      ClearControls();
      Screen::Frame(&parent);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  // The condition is asked before each frame and once more at the end. A closed screen gives false
  // without asking, since many conditions read through list().
  template <typename Done>
  bool FramesUntil(Done done) {
    for (int i = 0; i < 20000 && list(); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return list() && done();
  }
  // Controls of the styles that hold a text (others hold numbers there).
  static const InterfaceControl* Control(const char* text) {
    // Searched from the end, so of several controls with this text the one added last is returned.
    for (int c = Controls.count - 1; c >= 0; --c) {
      const InterfaceControl& k = Controls.controls[c];
      if (k.style != ControlStyle::Label && k.style != ControlStyle::Button) continue;
      const char* t = k.text.Text();
      if (t && strcmp(t, text) == 0) return &k;
    }
    return nullptr;
  }
  // The first control with that text that a click acts on.
  static bool Click(const char* text) {
    // Calls the control's callback with its own arguments instead of sending mouse events, so no
    // display size or position is needed. It returns at once, because the callback may change the
    // controls.
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (!c.callback || (c.style != ControlStyle::Label && c.style != ControlStyle::Button)) continue;
      const char* t = c.text.Text();
      if (!t || strcmp(t, text) != 0) continue;
      c.callback(c.owner, c.param1, c.value);
      return true;
    }
    return false;
  }
  // The master's list of the two fake hosts, the pings, then the meeting
  // room entered from the list's button: the room's two users, whose names
  // the screen asks for one by one, and the end of the room's first data.
  void ListThenEnterMeetingRoom() {
    // Uses ASSERT and so returns void. A failure in here only leaves this function, which is why
    // the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    std::thread script([&] {
      Bytes request;
      if (master.AcceptRequest(request)) master.Send(Chunk(2, 5, hosts.addresses(), {}));
    });
    Screen::SetChild(&parent, OpenHostList(&parent));
    const bool listed = RunUntil("Hosts :");
    script.join();
    ASSERT_TRUE(listed);
    EXPECT_EQ(MasterLink.socket, NO_SOCKET);
    ASSERT_TRUE(Click("Meeting room (5)")) << "the racers of the meeting room on the list's button";
    Frames(1);
    // The list's link is already closed on the screen's side. The master lets go of its end before
    // it accepts the new connection for the room.
    master.DropClient();
    Bytes request;
    ASSERT_TRUE(master.AcceptRequest(request));
    ASSERT_EQ(request.size(), 76u);
    EXPECT_EQ(request[6], MASTER_ENTER_ROOM);
    EXPECT_EQ(request[65], 1) << "the meeting room";
    // The link has to count as connected before the status can say that the reply is awaited.
    ASSERT_TRUE(FramesUntil([] { return MasterConnected.load() != 0; }));
    Frames(2);
    EXPECT_EQ(HostListState(list()), 2);
    EXPECT_STREQ(HostListStatusText(list()), "Waiting for reply from master server");
    // The user list is 4 bytes and then 32 ids of 4 bytes each; here 5 and 6, with zeros for the
    // empty places.
    Bytes users(132, 0);
    users[4] = 5;
    users[8] = 6;
    master.Send(users);
    ASSERT_TRUE(ReadFrameWhileRunning(request));
    EXPECT_EQ(request, U32Packet({1}, 8, 5)) << "the first unknown name is asked for";
    master.Send(NamePacket(5, "Bea"));
    ASSERT_TRUE(ReadFrameWhileRunning(request));
    // The second name is asked for only after the first has been answered.
    EXPECT_EQ(request, U32Packet({1}, 8, 6));
    master.Send(NamePacket(6, "Cal"));
    // Code 10 ends the room's first data, and with it the screen goes from waiting to state 7, the
    // finished list.
    master.Send({10, 0, 0, 0});
    ASSERT_TRUE(FramesUntil([&] { return HostListState(list()) == 7; }));
    Frames(1);
    EXPECT_EQ(RoomMode, 1);
    EXPECT_NE(MasterLink.socket, NO_SOCKET) << "the room's link stays open";
    const RoomChat& chat = *HostListRoom(list());
    ASSERT_EQ(chat.userCount, 2);
    EXPECT_STREQ(chat.users[0].name, "Bea");
    EXPECT_STREQ(chat.users[1].name, "Cal");
  }
  // A frame of the master's, read while the screen keeps running.
  bool ReadFrameWhileRunning(Bytes& out) {
    // Frames and short reads take turns, because the screen sends from its own frames: a long wait
    // for the packet would stop what is to produce it.
    for (int i = 0; i < 2000; ++i) {
      Frames(1);
      if (master.ReadFrame(out, 2)) return true;
    }
    return false;
  }
  bool NothingSent() {
    Bytes out;
    // Looks through 20 frames. Tests with a fake clock can rely on this, since no time limit can
    // run out meanwhile.
    for (int i = 0; i < 20; ++i) {
      Frames(1);
      if (master.ReadFrame(out, 2)) return false;
    }
    return true;
  }
  FakeHosts hosts{{ANSWERS, ANSWERS}};
  FakeMaster master;
};

// Runs through one stay in the room: the limit of a line a second, the keep-alive, an incoming
// line, and the question about a host.
TEST_F(RoomScreenTest, TheMeetingRoomChatsKeepsItsLinkAndAsksWhoIsAtAHost) {
  ASSERT_NO_FATAL_FAILURE(ListThenEnterMeetingRoom());
  // Installed only after the room is entered, as the pings and the connection need time that moves
  // by itself.
  FakeClock::Install(timeGetTime());
  Bytes frame;
  Type("hello");
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  // Five characters fit the smallest packet: 4 bytes and 24 for the text. The id is 0 in a line
  // that goes to the master.
  EXPECT_EQ(frame, ChatPacket(0, "hello", 28));
  // A second line within the second waits for it: 30 characters, 68 bytes.
  const std::string longer(30, 'w');
  // The clock stands still, so the line stays back until the test moves it on by the full second.
  Type(longer);
  EXPECT_TRUE(NothingSent());
  FakeClock::Advance(1000);
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  EXPECT_EQ(frame, ChatPacket(0, longer.c_str(), 68));
  // A space that would begin the line is no part of it.
  Type(" ");
  EXPECT_TRUE(NothingSent());
  // A minute without a line: the keep-alive.
  FakeClock::Advance(60001);
  // The read that follows the minute finds the keep-alive and not a blank line left waiting.
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  EXPECT_EQ(frame, Bytes({11, 0, 0, 0}));
  EXPECT_TRUE(NothingSent()) << "one keep-alive a minute";
  // A line from Bea, with a line break and an escape inside: blanks.
  master.Send(ChatPacket(5, "hi\nthere\x1b!", 28));
  // The newest line is the last entry of the history, so waiting for its kind to change is enough.
  ASSERT_TRUE(FramesUntil([&] { return HostListRoom(list())->history[ROOM_HISTORY - 1].kind == ROOM_CHAT_LINE; }));
  const RoomLine& line = HostListRoom(list())->history[ROOM_HISTORY - 1];
  EXPECT_STREQ(line.name, "Bea");
  EXPECT_STREQ(line.text, "hi there !");
  Frames(1);
  // "^3" starts the sender's colour and "^8" ends it.
  EXPECT_NE(Control("^3Bea^8 : hi there !"), nullptr) << "the line in the room's history, the sender's name in its colour";
  // "?" on the first host's row asks the master who is there.
  ASSERT_TRUE(Click("?"));
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  ASSERT_EQ(frame.size(), 8u);
  EXPECT_EQ(frame[0], 8);
  // The laps are in byte 1. The first entry has the user's id from byte 4, the car in byte 8, left
  // at 0 for VZA, and the lap in byte 9.
  Bytes answer(196, 0);
  answer[1] = 3;  // a race of 3 laps
  answer[4] = 6;  // Cal in car 0 on lap 2
  answer[9] = 2;
  master.Send(answer);
  ASSERT_TRUE(FramesUntil([&] { return HostListRoom(list())->answerReceived; }));
  Frames(1);
  const RoomChat& chat = *HostListRoom(list());
  const std::string host = HostList.shown[0].name;
  EXPECT_STREQ(chat.answerHost, host.c_str());
  EXPECT_NE(Control((host + "^8 : race 3 laps").c_str()), nullptr);
  // The answer carries only the id 6; the name comes from what the room has already learned.
  EXPECT_NE(Control("Cal ^3(VZA-L2)"), nullptr);
}

// The room's link is given up before the game is joined: notice to the master, state 8 until it
// closes, then the join screen over the list.
TEST_F(RoomScreenTest, AJoinFromTheRoomTellsTheMasterAndWaitsForItToClose) {
  ASSERT_NO_FATAL_FAILURE(ListThenEnterMeetingRoom());
  // The clock is not moved in this test, so the five-second limit cannot pass and only the
  // master's close can open the join screen.
  FakeClock::Install(timeGetTime());
  // A copy, so the values to compare with do not depend on the list staying unchanged while frames
  // run.
  const HostRecord first = HostList.shown[0];
  ASSERT_TRUE(Click(first.name));
  Bytes frame;
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  ASSERT_EQ(frame.size(), 8u);
  EXPECT_EQ(frame[0], 5) << "I am leaving to join";
  // The port is in bytes 2 and 3, low byte first, and the address in bytes 4 to 7 as the list
  // holds it.
  EXPECT_EQ(frame[2] | frame[3] << 8, first.port);
  uint32_t address;
  memcpy(&address, &frame[4], 4);
  EXPECT_EQ(address, first.address);
  Frames(3);
  EXPECT_EQ(HostListState(list()), 8);
  EXPECT_EQ(list()->child, nullptr) << "no join while the room's link is open";
  master.DropClient();
  ASSERT_TRUE(FramesUntil([&] { return list()->child != nullptr; }));
  EXPECT_EQ(RoomMode, 0);
  EXPECT_EQ(MasterLink.socket, NO_SOCKET);
  EXPECT_EQ(HostListState(list()), 7);
}

TEST_F(RoomScreenTest, AMasterThatNeverClosesAfterAJoinNoticeIsLeftAfterFiveSeconds) {
  ASSERT_NO_FATAL_FAILURE(ListThenEnterMeetingRoom());
  FakeClock::Install(timeGetTime());
  ASSERT_TRUE(Click(HostList.shown[0].name));
  Bytes frame;
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  // 4900 ms is just inside the limit; the 200 ms that follow make 5100 and end the wait without
  // the master.
  FakeClock::Advance(4900);
  Frames(3);
  EXPECT_EQ(list()->child, nullptr);
  FakeClock::Advance(200);
  Frames(3);
  EXPECT_NE(list()->child, nullptr) << "the join screen";
  EXPECT_EQ(MasterLink.socket, NO_SOCKET);
}

// Whoever ends the room, the link goes and the list stays. Only a close that nobody asked for is
// reported to the player.
TEST_F(RoomScreenTest, TheRoomEndsWithItsLinkWhicheverSideEndsIt) {
  struct Row {
    const char* what;
    int how;  // 0 the master closes, 1 code 4, 2 "Leave"
    bool message;
  };
  const Row rows[] = {{"the master closes the link", 0, true},
                      {"the master asks the screen to close it", 1, false},
                      {"the player leaves", 2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(ListThenEnterMeetingRoom());
    // Otherwise the message of the first row would still be there and be counted for the next
    // ones.
    ClearMessageLines();
    if (r.how == 0) master.DropClient();
    if (r.how == 1) master.Send({4, 0, 0, 0});
    if (r.how == 2) {
      ASSERT_TRUE(Click("Leave"));
    }
    ASSERT_TRUE(FramesUntil([] { return MasterLink.socket == NO_SOCKET; }));
    Frames(1);
    EXPECT_EQ(RoomMode, 0);
    EXPECT_EQ(HostListState(list()), 7) << "the list stays";
    EXPECT_NE(Control(HostList.shown[0].name), nullptr);
    bool said = false;
    for (const MessageLine& m : MessageLines.lines) said |= strcmp(m.text, "Master server closed the connection") == 0;
    EXPECT_EQ(said, r.message);
    // Back to the start for the next row.
    list()->alive = 0;
    Frames(1);
    // A list that is still filled would be shown at once on the next opening, and the script of
    // the next row would wait for a request that never comes.
    FreeHostList();
    master.DropClient();
  }
}

// ---- The room ----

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
  // The packet's 4 first bytes and 96 of text, all "z". The line in the history has to hold all 96
  // and an end of its own.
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
    // The name answer adds no line, so the last text stays "waves" in that row.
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
  // Counted from the end: the unended text, the leaving, "waves", then "hi all". The last two are
  // user 6's and were stored before the name was known.
  EXPECT_STREQ(chat.history[ROOM_HISTORY - 3].name, "Bea");
  const Bytes odd(7, 0);
  // Seven bytes match no room packet, and the result says that it was not taken.
  EXPECT_FALSE(HandleRoomChatPacket(chat, odd.data(), 7));
  RoomSoundsOff = 0;
}

// The room has 32 places. The 33rd user takes the place of the oldest, who is reported as leaving
// just as if he had gone himself.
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
  // User 4 again: had this made a second entry, removing 4 once would leave two users and a
  // missing name, where the checks below expect one and none.
  chat.AddUser(4, nullptr);
  EXPECT_EQ(chat.MissingNameId(), 4u);
  chat.RemoveUser(4);
  EXPECT_EQ(chat.userCount, 1);
  EXPECT_EQ(chat.MissingNameId(), 0u);
}

// Compares the finished texts, colour codes included. "^6" marks a racer whose lap is beyond the
// race's laps, "^3" one who is still driving.
TEST(RoomChatTest, TheHostAnswerAsDrawn) {
  struct Entry {
    const char* name;
    uint8_t car, lap;
  };
  struct Row {
    const char* what;
    int laps, minutes;
    std::vector<Entry> entries;
    const char* header;
    std::vector<std::string> rows;
  };
  // With minutes set it is qualifying and the laps no longer matter: lap 9 of 3 stays "^3". Car 18
  // and car 200 both give a bare name, and an empty name becomes "?". After a car, "^8" ends the
  // colour and stands in place of the comma.
  const Row rows[] = {
      {"practice, no car", 0, 0, {{"Ann", 18, 0}}, "Dq^8 : practice", {"Ann"}},
      {"a finished racer of a 1-lap race", 1, 0, {{"Ann", 0, 2}}, "Dq^8 : race 1 lap", {"Ann ^6(VZA-L2)"}},
      {"on the last lap", 3, 0, {{"Ann", 14, 3}}, "Dq^8 : race 3 laps", {"Ann ^3(WQ6-L3)"}},
      {"qualifying", 3, 1, {{"Ann", 0, 9}}, "Dq^8 : qual 1 min", {"Ann ^3(VZA-L9)"}},
      {"qualifying minutes", 0, 20, {{"", 0, 1}}, "Dq^8 : qual 20 mins", {"? ^3(VZA-L1)"}},
      {"a car index beyond the car table", 0, 0, {{"Ann", 200, 4}}, "Dq^8 : practice", {"Ann"}},
      {"nine entries: rows of 5 and 4",
       0,
       0,
       {{"a", 18, 0}, {"b", 1, 1}, {"c", 18, 0}, {"d", 18, 0}, {"e", 2, 2}, {"f", 18, 0}, {"g", 3, 3}, {"h", 18, 0},
        {"i", 18, 0}},
       "Dq^8 : practice",
       {"a, b ^3(VQA-L1)^8 c, d, e ^3(VQN-L2)", "f, g ^3(JN7-L3)^8 h, i"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RoomChat chat;
    chat.Init();
    chat.answerReceived = true;
    snprintf(chat.answerHost, sizeof chat.answerHost, "Dq");
    chat.answerLaps = r.laps;
    chat.answerMinutes = r.minutes;
    for (const Entry& e : r.entries) {
      // The entries are filled in directly, names included, so no user list or name answer is
      // needed.
      RoomHostEntry& out = chat.entries[chat.entryCount++];
      out.id = 1;
      out.car = e.car;
      out.lap = e.lap;
      snprintf(out.name, sizeof out.name, "%s", e.name);
    }
    char header[96];
    char texts[HOST_ANSWER_ROWS][HOST_ANSWER_ROW_TEXT];
    const int n = HostAnswerTexts(chat, header, texts);
    EXPECT_STREQ(header, r.header);
    ASSERT_EQ(n, static_cast<int>(r.rows.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(texts[i], r.rows[static_cast<size_t>(i)]);
    // The chat lines left beside the answer: 15 less its rows.
    EXPECT_EQ(chat.ShownLines(false), 15 - n);
    // The other argument starts from 7 lines instead of 15: the two rows of the nine entries leave
    // 5 here.
    EXPECT_EQ(chat.ShownLines(true), 7 - n);
  }
}

TEST(RoomChatTest, ChatLineLengthsAndHostAnswerRows) {
  struct Row {
    std::string text;
    int length;
  };
  // The text field is 24, 64 or 96 bytes after the 4 in front, and one byte goes to the ending
  // zero. So 23 characters still fit 28 bytes and 24 need 68; 63 fit 68 and 64 need 100.
  const Row rows[] = {
      {"", 0}, {"   ", 0}, {"hello", 28}, {std::string(23, 'a'), 28}, {std::string(24, 'a'), 68},
      {std::string(63, 'a'), 68}, {std::string(64, 'a'), 100}, {"  padded  ", 28},
  };
  for (const Row& r : rows) {
    uint8_t out[100];
    EXPECT_EQ(BuildRoomChatLine(r.text.c_str(), out), r.length) << r.text.size();
    // With length 0 there is no packet, so the buffer is not looked at.
    if (r.length) {
      EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0));
    }
  }
  uint8_t out[100];
  // Blanks on both sides are cut before the length is chosen; a text of blanks alone counts as
  // empty.
  BuildRoomChatLine("  padded  ", out);
  EXPECT_STREQ(reinterpret_cast<char*>(out + 4), "padded");
  int rowsOut = 0, perRow = 0;
  // Nine names go in 2 rows of up to 5, the second holding 4; 24 fill 3 rows of 8.
  HostAnswerRows(9, rowsOut, perRow);
  EXPECT_EQ(rowsOut, 2);
  EXPECT_EQ(perRow, 5);
  HostAnswerRows(24, rowsOut, perRow);
  EXPECT_EQ(rowsOut, 3);
  EXPECT_EQ(perRow, 8);
}

}  // namespace
}  // namespace qov::testing
