// The frame-block dispatcher: what a packet may claim before a handler
// sees it (its size, its sender, the players and users it names, its
// counts and ranges), how a damaged block is walked, and the values the
// frame stream's own handlers keep in range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

// Player 7 is guest 1's, player 8 guest 2's, player 9 the host's.
int Owner(int id) { return id == 7 ? 1 : id == 8 ? 2 : id == 9 ? 0 : -1; }

// Pads the bytes in `head` with zeros up to the size PacketSpec gives for the type in the first
// byte, so that a refusal is never owed to a wrong size. A longer `head` is kept whole by the max.
// `head` must hold at least the type, since p[0] is read.
std::vector<uint8_t> Packet(std::initializer_list<int> head) {
  std::vector<uint8_t> p;
  for (int b : head) p.push_back(static_cast<uint8_t>(b));
  p.resize(std::max<size_t>(p.size(), PacketSpec(p[0]).size), 0);
  return p;
}

// Unlike Packet, this sets the length to exactly `size`, whatever the type's specification says.
// The rows about packets one byte short, and about type numbers given without a constant, are
// built with it.
std::vector<uint8_t> Sized(std::initializer_list<int> head, size_t size) {
  std::vector<uint8_t> p;
  for (int b : head) p.push_back(static_cast<uint8_t>(b));
  p.resize(size, 0);
  return p;
}

// A player record packet whose connection byte (info offset 32) is `user`.
std::vector<uint8_t> PlayerRecord(int user) {
  // The info begins after the packet's first 4 bytes, so its byte 32 is byte 36 of the packet.
  // Packet has already padded the record to full size, so only the claimed connection decides the
  // outcome.
  std::vector<uint8_t> p = Packet({MPT_PLAYER});
  p[4 + 32] = static_cast<uint8_t>(user);
  return p;
}

// Gives the dispatcher a known world of three connections, with players owned as Owner says. The
// owner function is global, so the previous one is kept and put back after each test.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMultiplayerSession(3, 0);
    // Connections 0, 1 and 2 get the ids 10, 11 and 12. As the ids differ from the indexes, a
    // leaving mark that was compared with the sender's index would be noticed: guest 1 may send 11
    // but not 12.
    for (int i = 0; i < 3; ++i) UserTable[i].ucid = static_cast<uint8_t>(10 + i);
    savedOwner = GetPlayerOwnerFunction();
    SetPlayerOwnerFunction(Owner);
    GuestJoining = 0;
  }
  void TearDown() override {
    SetPlayerOwnerFunction(savedOwner);
    StartMultiplayerSession(1, 0);
  }
  PlayerOwnerFunction savedOwner = nullptr;
};

// Asks AcceptGamePacket directly, so no handler runs and a row has no effect on the next one. The
// sender is a connection index, 0 being the host.
TEST_F(DispatcherTest, WhatASenderMayClaim) {
  struct Row {
    const char* what;
    int sender;
    std::vector<uint8_t> packet;
    bool accepted;
  };
  // The rows go from types that only the host may send, to players and users a guest may name, to
  // sizes, to types with no place in a block, to ranges. Limits are tested on both sides: a grid
  // order of 24 passes and 25 does not, a layout block of 16 passes and 17 does not.
  const Row rows[] = {
      {"the host's allowed cars", 0, Packet({MPT_ALLOWED_CARS}), true},
      {"a guest's allowed cars", 1, Packet({MPT_ALLOWED_CARS}), false},
      {"a guest's host flags", 1, Packet({MPT_HOST_FLAGS}), false},
      {"a guest's host options", 1, Packet({MPT_HOST_OPTIONS}), false},
      {"a guest's track", 1, Packet({MPT_TRACK, 1, 0, 0}), false},
      {"a guest's laps", 1, Packet({MPT_LAPS}), false},
      {"a guest's laps step", 1, Packet({MPT_LAPS_STEP}), false},
      {"a guest's qualifying time", 1, Packet({MPT_QUALIFY_TIME}), false},
      {"a guest's wind", 1, Packet({MPT_WIND}), false},
      {"a guest's world state", 1, Packet({MPT_WORLD_STATE}), false},
      {"a guest's frame delay", 1, Packet({MPT_FRAME_DELAY}), false},
      {"a guest's packets per second", 1, Packet({MPT_PPS}), false},
      {"a guest's player removal", 1, Packet({MPT_REMOVE_PLAYER}), false},
      {"a guest's grid order", 1, Packet({MPT_GRID_ORDER}), false},
      {"a guest's new user", 1, Packet({MPT_NEW_USER}), false},
      {"a guest's sync check", 1, Packet({MPT_SYNC_CHECK}), false},
      {"a guest's sync reply", 1, Packet({MPT_SYNC_REPLY}), true},
      {"a guest's guest connecting", 1, Packet({MPT_GUEST_CONNECTING}), false},
      {"a guest's layout edit", 1, Packet({MPT_LAYOUT_EDIT}), false},
      {"a guest's time added to a car", 1, Packet({MPT_TIME_ADD, 7}), false},
      {"a guest's race control message", 1, Packet({MPT_RACE_CONTROL_MESSAGE}), false},
      {"a guest's set-up of his own player", 1, Packet({MPT_CAR_SETTINGS, 7}), true},
      {"a guest's set-up of another's player", 1, Packet({MPT_CAR_SETTINGS, 8}), false},
      {"a guest's set-up of the host's player", 1, Packet({MPT_CAR_SETTINGS, 9}), false},
      {"a guest's set-up of nobody", 1, Packet({MPT_CAR_SETTINGS, 99}), false},
      {"the host's set-up of a guest's player", 0, Packet({MPT_CAR_SETTINGS, 7}), true},
      {"a guest's penalty of another's player", 1, Packet({MPT_PENALTY, 8, 1}), false},
      {"a guest's penalty of his own", 1, Packet({MPT_PENALTY, 7, 1}), true},
      {"a guest's repair of another's player", 1, Packet({MPT_PIT_STOP, 8, 1}), false},
      {"a guest's lap of another's player", 1, Packet({MPT_LAP, 8}), false},
      {"a guest's split of another's player", 1, Packet({MPT_SPLIT, 8}), false},
      {"a guest's car data of another's player", 1, Packet({MPT_CAR, 8}), false},
      {"a guest's condition of another's player", 1, Packet({MPT_WEAR, 8}), false},
      {"a guest's damage to another's car", 1, Packet({MPT_CAR_EVENTS, 8}), false},
      {"a guest's flags of another's player", 1, Packet({MPT_PLAYER_FLAGS, 8}), false},
      {"a guest's skin for another's player", 1, Packet({MPT_SKIN_INFO, 8}), false},
      {"a guest's record of his own player", 1, PlayerRecord(1), true},
      {"a guest's record of another's player", 1, PlayerRecord(2), false},
      {"the host's record of a guest's player", 0, PlayerRecord(2), true},
      {"a guest's own leaving mark", 1, Packet({MPT_LEAVE, 11}), true},
      {"a guest's leaving mark of another", 1, Packet({MPT_LEAVE, 12}), false},
      {"the host's leaving mark of a guest", 0, Packet({MPT_LEAVE, 12}), true},
      {"a guest's horn", 2, Packet({MPT_HORN, 3}), true},
      {"laps one byte short", 0, Sized({MPT_LAPS}, 3), false},
      {"car data one byte short", 0, Sized({MPT_CAR, 9}, 211), false},
      {"a chat line in a block", 0, Packet({MPT_CHAT}), false},
      {"a bye in a block", 0, Packet({MPT_BYE}), false},
      {"a clock start in a block", 0, Packet({MPT_CLOCK}), false},
      {"number 16", 0, Sized({16}, 4), false},
      {"number 51", 0, Sized({51}, 4), false},
      {"number 74", 0, Sized({74}, 4), false},
      {"number 0", 0, Sized({0}, 4), false},
      {"a track of configuration 0", 0, Packet({MPT_TRACK, 0, 0, 0}), false},
      {"a track of configuration 16", 0, Packet({MPT_TRACK, 16, 0, 0}), false},
      {"a track of configuration 15, weather 14", 0, Packet({MPT_TRACK, 15, 1, 14}), true},
      {"a track of weather 15", 0, Packet({MPT_TRACK, 1, 0, 15}), false},
      {"a track reversed twice", 0, Packet({MPT_TRACK, 1, 2, 0}), false},
      {"a grid order of 24", 0, Packet({MPT_GRID_ORDER, 24}), true},
      {"a grid order of 25", 0, Packet({MPT_GRID_ORDER, 25}), false},
      {"a layout block of 16", 0, Packet({MPT_LAYOUT_BLOCK, 16}), true},
      {"a layout block of 17", 0, Packet({MPT_LAYOUT_BLOCK, 17}), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(AcceptGamePacket(r.sender, r.packet.data(), static_cast<int>(r.packet.size())), r.accepted);
  }
}

// Filled by See and read by the tests. It stands at namespace scope because a handler receives
// only the connection, the packet and its size, with no place for a test's own data.
std::vector<std::vector<uint8_t>> seen;
// Copies the bytes, so the tests can look at them after ProcessGamePackets has returned.
void See(int, uint8_t* p, int n) { seen.emplace_back(p, p + n); }

// Handlers of the test's own for two types, put back afterwards.
class HandlerWatch {
 public:
  // Each old handler is read before See takes its place. `seen` is emptied as well, so that a
  // watch starts with nothing from an earlier test.
  explicit HandlerWatch(std::initializer_list<int> types) : types_(types) {
    for (int t : types_) {
      saved_.push_back(RegisteredGamePacketHandler(t));
      RegisterGamePacketHandler(t, See);
    }
    seen.clear();
  }
  // types_ and saved_ run in parallel: entry i of one belongs to entry i of the other.
  ~HandlerWatch() {
    for (size_t i = 0; i < types_.size(); ++i) RegisterGamePacketHandler(types_[i], saved_[i]);
  }

 private:
  std::vector<int> types_;
  std::vector<GamePacketHandler> saved_;
};

// Joins packets as a frame block carries them, each behind one length byte that does not count
// itself. A packet may therefore have at most 255 bytes.
std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> b;
  for (const auto& p : packets) {
    b.push_back(static_cast<uint8_t>(p.size()));
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

// Two kinds of bad entry are told apart here. A refused packet has a usable length, so the walk
// can step over it; a wrong length leaves no way to find the next entry.
TEST_F(DispatcherTest, ARefusedPacketIsSkippedAndADamagedEntryEndsTheBlock) {
  HandlerWatch watch({MPT_HORN, MPT_RACE_CONTROL_MESSAGE});
  const uint32_t refusedBefore = RefusedGamePackets;
  // Sent by guest 1: the horns are his to send, the allowed cars are the host's. Two packets reach
  // See, the second being horn 2, and the refusal counter rises by exactly one.
  std::vector<uint8_t> block = Block({Packet({MPT_HORN, 1}), Packet({MPT_ALLOWED_CARS}), Packet({MPT_HORN, 2})});
  ProcessGamePackets(1, block.data(), block.size());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1][1], 2);
  EXPECT_EQ(RefusedGamePackets, refusedBefore + 1);
  // An entry that runs past the block: what follows it is not read.
  seen.clear();
  block = Block({Packet({MPT_HORN, 3})});
  // The length byte claims 60 bytes where 4 follow. Those 4 would make a good horn packet, so a
  // second entry in `seen` would mean that the walk had gone on past the damage.
  block.push_back(60);
  block.insert(block.end(), {MPT_HORN, 4, 0, 0});
  ProcessGamePackets(0, block.data(), block.size());
  EXPECT_EQ(seen.size(), 1u);
  // A zero length ends it too.
  seen.clear();
  // Were the zero merely stepped over, the next byte would read as a length of 4 and horn 5 would
  // be played.
  block = {0, 4, MPT_HORN, 5, 0, 0};
  ProcessGamePackets(0, block.data(), block.size());
  EXPECT_TRUE(seen.empty());
}

TEST_F(DispatcherTest, FixedTextsEndWithinTheirFields) {
  HandlerWatch watch({MPT_RACE_CONTROL_MESSAGE});
  std::vector<uint8_t> message = Packet({MPT_RACE_CONTROL_MESSAGE});
  // The text field covers bytes 4 to 67. All 64 are filled, leaving no end inside the field; the
  // handler must then see a zero at byte 67 and a text of 63 characters.
  memset(message.data() + 4, 'x', 64);
  const std::vector<uint8_t> block = Block({message});
  ProcessGamePackets(0, block.data(), block.size());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][67], 0);
  EXPECT_EQ(strlen(reinterpret_cast<const char*>(seen[0].data() + 4)), 63u);
}

// All three packets come from the host and are acceptable as such, so only GuestJoining can keep
// the laps and the frame delay from their handlers.
TEST_F(DispatcherTest, WhileAGuestJoinsTheRaceChangesWait) {
  HandlerWatch watch({MPT_LAPS, MPT_FRAME_DELAY, MPT_HORN});
  GuestJoining = 1;
  OwnConnectionId = 0;
  const std::vector<uint8_t> block = Block({Packet({MPT_LAPS, 0, 9}), Packet({MPT_FRAME_DELAY, 9}),
                                            Packet({MPT_HORN, 1})});
  ProcessGamePackets(0, block.data(), block.size());
  ASSERT_EQ(seen.size(), 1u) << "only the horn is played";
  EXPECT_EQ(seen[0][0], MPT_HORN);
  GuestJoining = 0;
}

// No HandlerWatch here: the registered handlers themselves run, and the globals they set are read
// back.
TEST_F(DispatcherTest, TheStreamsOwnValuesAreKeptInRange) {
  struct Row {
    std::vector<uint8_t> packet;
    int* value;
    int expected;
  };
  // The rows hold pointers to these two, so a row names which value it is about before that value
  // exists. Both are refreshed after each packet: 9 packets per second become 6, a delay of 255
  // becomes 100.
  int pps = 0, delay = 0;
  const Row rows[] = {
      {Packet({MPT_PPS, 0}), &pps, 1},       {Packet({MPT_PPS, 9}), &pps, 6},
      {Packet({MPT_PPS, 4}), &pps, 4},       {Packet({MPT_FRAME_DELAY, 255}), &delay, 100},
      {Packet({MPT_FRAME_DELAY, 40}), &delay, 40},
  };
  for (const Row& r : rows) {
    const std::vector<uint8_t> block = Block({r.packet});
    ProcessGamePackets(0, block.data(), block.size());
    pps = PositionPacketsPerSecond;
    delay = FrameDelay;
    EXPECT_EQ(*r.value, r.expected) << "type " << int{r.packet[0]} << " value " << int{r.packet[1]};
  }
  // The last row left the global delay at 40.
  FrameDelay = 0;
}

}  // namespace
}  // namespace qov::testing
