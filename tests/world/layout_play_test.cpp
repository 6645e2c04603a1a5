// Layouts in play: the edit and block messages with their checks, the
// host's message sequence, the markers and what they report, the overlap
// test, saving, and the removal of objects with the path lists that number
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "net/net_services.h"
#include "platform/files.h"
#include "sound/sound_services.h"
#include "tests/support/net_watch.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/flat_world.h"
#include "tests/world/world_fixture.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/track_queries.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

struct Packet {
  bool toHost;
  std::vector<uint8_t> bytes;
};
// Both lists stand outside the fixture because the plain functions Watch and Hear fill them. SetUp
// empties them, so a test sees its own messages and sounds and none from the test before.
std::vector<Packet> packets;
std::vector<int> sounds;

// Copies the bytes, so a packet can be checked after the sender's buffer has gone or been filled
// anew.
void Watch(bool toHost, const uint8_t* data, size_t length) { packets.push_back({toHost, {data, data + length}}); }
// Notes the sample, then passes the call on to StartEffectVoice, the player that TearDown puts
// back.
void Hear(int sample, float left, float right) {
  sounds.push_back(sample);
  StartEffectVoice(sample, left, right);
}

// Places are in sixteenths of a metre: x 40 is 2.5 m, or 40 x 4096 in 16.16 units. Heading byte
// 128 is 0 rad. For an ordinary object (flags without 0x80) the index is its model number.
LayoutRecord Record(int16_t x, int16_t y, uint8_t flags, uint8_t index) {
  LayoutRecord r;
  r.x = x;
  r.y = y;
  r.flags = flags;
  r.index = index;
  r.heading = 128;
  return r;
}
// The flags byte of a marker: bit 7 tells it from an ordinary object, the width in metres starts
// at bit 2 and the low two bits hold the index. Marker(3, 1) is 0x80 + 12 + 1 = 0x8D. Nothing is
// masked here, so an index above 3 would change the width and a width above 31 would run into bit
// 7.
uint8_t Marker(int width, int index) { return static_cast<uint8_t>(0x80 | width << 2 | index); }

// A whole edit message of exactly LAYOUT_EDIT_BYTES, used both as input to ApplyLayoutEdit and as
// the expected bytes of what the host sends.
std::vector<uint8_t> Edit(int action, const LayoutRecord& r) {
  std::vector<uint8_t> p(LAYOUT_EDIT_BYTES);
  MakeLayoutEdit(p.data(), action, r);
  return p;
}

// The generator's world (a path with visibility lists, a pot model that
// makes movable bodies) on flat ground, in game mode.
class LayoutPlayTest : public testing::WorldTest {
 protected:
  // The layout's name, source and markers are globals outside the world, so a fresh world does not
  // reset them and it is done by hand here. The test plays as the host unless it says otherwise,
  // and the folder is made because SaveLayout writes its files there.
  void SetUp() override {
    WorldTest::SetUp();
    testing::BuildTestWorld(world);
    CurrentWorld = &world;
    UseWorldProbe(testing::FlatGround);
    testing::WatchGamePackets(Watch);
    UseEffectPlayer(Hear);
    testing::PlayAsGuest(false);
    UseWorldRaceStandIn(&race);
    packets.clear();
    sounds.clear();
    ResetLayoutMarkers();
    LayoutSource = 0;
    LayoutName[0] = 0;
    MakeDirectories("data/layout");
  }
  void TearDown() override {
    testing::WatchGamePackets(nullptr);
    UseEffectPlayer(StartEffectVoice);
    ResetLayoutMarkers();
    WorldTest::TearDown();
  }
  // Layout objects are the last layoutObjectCount entries of the object list, so k counts from the
  // first of them and must stay below that count. With 10 objects of the track and 3 of the
  // layout, Added(0) is objects[10].
  const LayoutObject& Added(int k) const {
    return *static_cast<const LayoutObject*>(world.objects[world.objectCount - world.layoutObjectCount + k]);
  }
  // Every key of every visibility list names an existing object.
  void ExpectListsInRange(const char* when) {
    // Both kinds of list hold object numbers: the start lists of a path and the change lists of
    // each of its nodes. All configurations are walked, since a removal must put right the lists
    // of those not being driven too.
    for (const TrackConfiguration& config : world.configs) {
      auto check = [&](const CountedArray& list) {
        for (const CountedEntry& e : list.entries) EXPECT_LT(e.key, world.objectCount) << when;
      };
      for (const CountedArray& list : config.path.startLists) check(list);
      for (const PathNode& node : config.path.nodes) {
        for (const CountedArray& list : node.changeLists) check(list);
      }
    }
  }
  TrackWorld world;
  WorldRaceStandIn race;
};

TEST_F(LayoutPlayTest, AddRemoveAndClearLeaveNoListEntryBeyondTheObjects) {
  const int base = world.objectCount;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(ApplyLayoutEdit(Edit(LAYOUT_EDIT_ADD, Record(static_cast<int16_t>(40 * i), 400, 0, 1)).data(),
                              LAYOUT_EDIT_BYTES, 0),
              1);
  }
  ASSERT_EQ(world.layoutObjectCount, 6);
  ExpectListsInRange("after adding");
  // Remove the second and the last of them.
  for (int16_t x : {40, 200}) {
    // An object to remove is named by its record, not by a number: the same place, flags, model
    // and heading that added it.
    ASSERT_EQ(ApplyLayoutEdit(Edit(LAYOUT_EDIT_REMOVE, Record(x, 400, 0, 1)).data(), LAYOUT_EDIT_BYTES, 0), 1) << x;
    ExpectListsInRange("after removing");
  }
  EXPECT_EQ(world.layoutObjectCount, 4);
  // Layout objects count in both totals, so six added and two removed leave four above the track's
  // own.
  EXPECT_EQ(world.objectCount, base + 4);
  // A record that matches nothing changes nothing.
  EXPECT_EQ(ApplyLayoutEdit(Edit(LAYOUT_EDIT_REMOVE, Record(41, 400, 0, 1)).data(), LAYOUT_EDIT_BYTES, 0), 0);
  EXPECT_EQ(world.layoutObjectCount, 4);
  ASSERT_EQ(ApplyLayoutEdit(Edit(LAYOUT_EDIT_CLEAR, {}).data(), LAYOUT_EDIT_BYTES, 0), 1);
  EXPECT_EQ(world.layoutObjectCount, 0);
  EXPECT_EQ(world.objectCount, base);
  // One clearing in the whole test: the clear edit wipes the race results, while the adds and
  // removals before it did not.
  EXPECT_EQ(race.resultsCleared, 1);
  ExpectListsInRange("after clearing");
}

TEST_F(LayoutPlayTest, RemovingAnObjectRenumbersTheLastOne) {
  // Object 3 of the list goes; the last object takes its number.
  TrackPath& path = world.configs[0].path;
  const int last = world.objectCount - 1;
  // The removed number stands here twice and both entries must go. The entry of the last object
  // comes before key 2, but once renumbered to 3 it is expected after it, with its 0x0F unchanged.
  path.startLists[0].entries = {{3, 0xFF, 0}, {static_cast<uint16_t>(last), 0x0F, 0}, {2, 1, 0}, {3, 2, 0}};
  path.nodes[1].changeLists[2].entries = {{static_cast<uint16_t>(last), 0x11, 1}};
  // Kept before the call, because afterwards the object is found under number 3 and its old number
  // is past the end.
  WorldObject* moved = world.objects[last];
  ASSERT_EQ(world.RemoveObject(3), 1);
  EXPECT_EQ(world.objects[3], moved);
  EXPECT_EQ(world.objectCount, last);
  EXPECT_EQ(path.startLists[0].entries,
            (std::vector<CountedEntry>{{2, 1, 0}, {3, 0x0F, 0}}));
  EXPECT_EQ(path.nodes[1].changeLists[2].entries, (std::vector<CountedEntry>{{3, 0x11, 1}}));
  // Removing the last object renumbers nothing.
  path.startLists[1].entries = {{2, 0xFF, 0}};
  ASSERT_EQ(world.RemoveObject(world.objectCount - 1), 1);
  EXPECT_EQ(path.startLists[1].entries, (std::vector<CountedEntry>{{2, 0xFF, 0}}));
  // A number equal to the count is one past the last object and is refused with 0.
  EXPECT_EQ(world.RemoveObject(world.objectCount), 0);
}

TEST_F(LayoutPlayTest, MessagesReadFromBytesWrittenByHand) {
  // 45, add: X 16 (1 m), Y -16, Z 0, an ordinary object of model 1 facing
  // heading byte 128 (0 rad).
  const uint8_t edit[12] = {45, 0, 0, 0, 0x10, 0x00, 0xF0, 0xFF, 0x00, 0x00, 0x01, 0x80};
  // A head of four bytes, with the action in the second (0 adds), then the record of eight. The
  // 16-bit values are low byte first, so F0 FF is -16, or -1 m.
  ASSERT_EQ(ApplyLayoutEdit(edit, sizeof edit, 0), 1);
  ASSERT_EQ(world.layoutObjectCount, 1);
  EXPECT_EQ(Added(0).x, M);
  EXPECT_EQ(Added(0).y, -M);
  EXPECT_EQ(Added(0).modelIndex, 1);
  EXPECT_FLOAT_EQ(Added(0).heading, 0.0f);
  // 46 with two records and the last flag: an object at (2 m, 4 m) facing
  // -pi, and split line 1 of 3 m at 16 m facing pi / 2.
  uint8_t block[132] = {46, 2, 1, 0,
                        0x20, 0x00, 0x40, 0x00, 0x04, 0x00, 0x01, 0x00,
                        0x00, 0x01, 0x00, 0x00, 0x00, 0x8D, 0x00, 0xC0};
  // Leaves the answer to the block as the one packet to be looked at.
  packets.clear();
  ASSERT_EQ(ReceiveLayoutObjects(block, sizeof block, 0, true), 2);
  ASSERT_EQ(world.layoutObjectCount, 3);
  EXPECT_EQ(Added(1).x, 2 * M);
  EXPECT_EQ(Added(1).y, 4 * M);
  // A heading byte b stands for (b - 128) x 2 pi / 256: byte 0 gives -pi, and byte 0xC0 (192)
  // below gives 64 x 2 pi / 256 = pi / 2.
  EXPECT_FLOAT_EQ(Added(1).heading, static_cast<float>(-M_PI));
  EXPECT_EQ(GetLayoutMarkerKind(Added(2)), 3);
  EXPECT_EQ(Added(2).markerWidth, 3);
  EXPECT_EQ(Added(2).x, 16 * M);
  EXPECT_FLOAT_EQ(Added(2).heading, static_cast<float>(M_PI / 2));
  ASSERT_EQ(packets.size(), 1u);
  // The same answer that is named MPT_TRACK_LOADED further down, written as a number here so that
  // the value on the wire is held as well.
  EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{23, 0, 0, 0}));
  // The records pack back to the bytes they came from.
  uint8_t out[8];
  PutLayoutRecord(PackLayoutObject(Added(2)), out);
  // The second record starts at byte 12, after the head of 4 bytes and the first record of 8.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(block + 12, block + 20));
}

TEST_F(LayoutPlayTest, EditsComeOnlyFromTheHostInWholeMessages) {
  const std::vector<uint8_t> add = Edit(LAYOUT_EDIT_ADD, Record(0, 400, 0, 1));
  // The last argument is the sender: 0 is the host, and another number is a guest whose edit is
  // dropped.
  EXPECT_EQ(ApplyLayoutEdit(add.data(), add.size(), 2), 0) << "a guest";
  EXPECT_EQ(ApplyLayoutEdit(add.data(), add.size() - 1, 0), 0) << "short";
  std::vector<uint8_t> odd = add;
  odd[1] = 3;
  EXPECT_EQ(ApplyLayoutEdit(odd.data(), odd.size(), 0), 0) << "unknown action";
  EXPECT_EQ(world.layoutObjectCount, 0);
  // A refused edit sounds, except on a guest.
  const std::vector<uint8_t> bad = Edit(LAYOUT_EDIT_ADD, Record(0, 400, 0, 0));
  EXPECT_EQ(ApplyLayoutEdit(bad.data(), bad.size(), 0), 0);
  // Exactly one sound: the three refusals above, for sender, length and action, were silent. This
  // one was a whole message from the host whose record could not be added, an ordinary object with
  // model index 0.
  EXPECT_EQ(sounds, std::vector<int>{SAMPLE_INVALID_KEY});
  testing::PlayAsGuest(true);
  EXPECT_EQ(ApplyLayoutEdit(bad.data(), bad.size(), 0), 0);
  EXPECT_EQ(sounds.size(), 1u);
  testing::PlayAsGuest(false);
  // The bytes refused above from a guest are taken from the host, so it was not the record that
  // was at fault.
  EXPECT_EQ(ApplyLayoutEdit(add.data(), add.size(), 0), 1);
}

TEST_F(LayoutPlayTest, BlockCountIsHeldToTheMessage) {
  struct Case {
    const char* what;
    uint8_t count;
    size_t length;
    int fromUser;
    int added;
  } cases[] = {
      {"a full block", 16, LAYOUT_BLOCK_BYTES, 0, 16},
      {"count beyond 16", 200, LAYOUT_BLOCK_BYTES, 0, 16},
      {"count beyond the records carried", 9, 4 + 2 * 8 + 5, 0, 2},
      {"no records", 0, LAYOUT_BLOCK_BYTES, 0, 0},
      {"shorter than its head", 3, 3, 0, 0},
      {"from a guest", 4, LAYOUT_BLOCK_BYTES, 5, 0},
  };
  // The number added is the least of the count byte, the 16 slots of a block and the whole records
  // in the length. For 25 bytes that is (25 - 4) / 8 = 2, and the 5 bytes left over are ignored
  // although the count says 9.
  for (const Case& c : cases) {
    ApplyLayoutEdit(Edit(LAYOUT_EDIT_CLEAR, {}).data(), LAYOUT_EDIT_BYTES, 0);
    std::vector<uint8_t> block(LAYOUT_BLOCK_BYTES);
    block[0] = MPT_LAYOUT_BLOCK;
    block[1] = c.count;
    block[2] = 1;
    // All 16 slots are filled whatever the count says, so a record read beyond the limit would
    // show as an extra object.
    for (int k = 0; k < LAYOUT_BLOCK_RECORDS; ++k) PutLayoutRecord(Record(static_cast<int16_t>(20 * k), 600, 0, 1), &block[4 + 8 * k]);
    packets.clear();
    EXPECT_EQ(ReceiveLayoutObjects(block.data(), c.length, c.fromUser, true), c.added) << c.what;
    EXPECT_EQ(world.layoutObjectCount, c.added) << c.what;
    // The answer goes to the host for every block the host sent.
    const bool answered = c.fromUser == 0 && c.length >= 4;
    ASSERT_EQ(packets.size(), answered ? 1u : 0u) << c.what;
    if (answered) {
      EXPECT_TRUE(packets[0].toHost);
      EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{MPT_TRACK_LOADED, 0, 0, 0}));
    }
  }
}

TEST_F(LayoutPlayTest, BodiesAskedForByAnyBlockAreBuiltAtTheLast) {
  // A layout sent in two blocks: the pots in the first, a marker alone in
  // the last. The last block builds the bodies the first asked for.
  PhysicsWorld physics;
  SetPhysicsWorld(&physics);
  ApplyLayoutEdit(Edit(LAYOUT_EDIT_CLEAR, {}).data(), LAYOUT_EDIT_BYTES, 0);
  std::vector<uint8_t> first(LAYOUT_BLOCK_BYTES), last(LAYOUT_BLOCK_BYTES);
  first[0] = last[0] = MPT_LAYOUT_BLOCK;
  first[1] = 2;
  PutLayoutRecord(Record(400, 400, 0, 1), &first[4]);
  PutLayoutRecord(Record(440, 400, 0, 1), &first[12]);
  last[1] = 1;
  last[2] = 1;
  PutLayoutRecord(Record(0, 0, Marker(4, 0), 0), &last[4]);
  ASSERT_EQ(ReceiveLayoutObjects(first.data(), first.size(), 0, false), 2);
  // The pots are in the world already, but their bodies wait for the block that comes with the
  // last flag.
  EXPECT_EQ(Added(0).body, nullptr) << "not before the last block";
  ASSERT_EQ(ReceiveLayoutObjects(last.data(), last.size(), 0, false), 1);
  EXPECT_NE(Added(0).body, nullptr);
  EXPECT_NE(Added(1).body, nullptr);
  // Done before the local physics world goes out of scope.
  ClearPhysicsWorld();
}

TEST_F(LayoutPlayTest, TheHostSendsClearHeaderAndBlocks) {
  SetWorldRaceLength(7);
  // Twenty objects are more than the 16 records of one block, so the layout must be split into 16
  // and 4.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AddLayoutObject(Record(static_cast<int16_t>(30 * i), 800, 0, 1), false, false, nullptr), 1);
  ASSERT_TRUE(SaveLayout("DQ9_twenty", nullptr));
  EXPECT_EQ(LayoutSource, 1);
  packets.clear();
  ASSERT_TRUE(LoadLayout("DQ9_twenty", 1));
  // Each call answers whether there is more to send, so the loop runs until the last block has
  // gone.
  while (SendLayoutChunk()) {
  }
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0].bytes, Edit(LAYOUT_EDIT_CLEAR, {}));
  EXPECT_EQ(packets[1].bytes, (std::vector<uint8_t>{MPT_LAPS, 0, 7, 0}));
  const struct {
    uint8_t count, last;
  } blocks[] = {{16, 0}, {4, 1}};
  for (int b = 0; b < 2; ++b) {
    const std::vector<uint8_t>& block = packets[2 + static_cast<size_t>(b)].bytes;
    ASSERT_EQ(block.size(), LAYOUT_BLOCK_BYTES);
    EXPECT_EQ(block[0], MPT_LAYOUT_BLOCK);
    EXPECT_EQ(block[1], blocks[b].count);
    EXPECT_EQ(block[2], blocks[b].last);
    // The second block starts with object 16, whose x is 30 x 16 = 480: the records go out in the
    // order they were added.
    EXPECT_EQ(GetLayoutRecord(&block[4]).x, 30 * 16 * b);
    // Unused slots are zero.
    for (size_t i = 4 + 8 * size_t{blocks[b].count}; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
  }
  EXPECT_EQ(LayoutRecordsToSend(), 0);

  // An empty layout sends the clear and the header only, with a race
  // length of at least 1.
  ApplyLayoutEdit(Edit(LAYOUT_EDIT_CLEAR, {}).data(), LAYOUT_EDIT_BYTES, 0);
  SetWorldRaceLength(0);
  ASSERT_TRUE(SaveLayout("DQ9_empty", nullptr));
  packets.clear();
  ASSERT_TRUE(LoadLayout("DQ9_empty", 0));
  EXPECT_EQ(LayoutSource, 2);
  EXPECT_FALSE(SendLayoutChunk());
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].bytes, (std::vector<uint8_t>{MPT_LAPS, 0, 1, 0}));
  EXPECT_FALSE(LoadLayout("DQ9_missing", 1));
}

TEST_F(LayoutPlayTest, MarkersAndWhatTheyReport) {
  // The track gets no check points of its own, so the lines reported below depend on the layout's
  // markers alone.
  world.highestCheckpoint = 0;
  struct Case {
    const char* what;
    std::vector<LayoutRecord> markers;
    int count;
    std::vector<std::string> lines;
  } cases[] = {
      {"no markers on a track without check points", {}, 0, {"No checkpoints - laps will not be timed"}},
      {"splits without a finish", {Record(0, 0, Marker(5, 1), 0)}, 0,
       {"No finish line - laps will not be timed", "No checkpoints - laps will not be timed"}},
      {"a finish alone", {Record(0, 0, Marker(5, 0), 0)}, 0,
       {"Finish line but no checkpoints", "No checkpoints - laps will not be timed"}},
      {"finish and one split", {Record(0, 0, Marker(5, 0), 0), Record(0, 80, Marker(5, 1), 0)}, 2,
       {"Autocross : 1 checkpoint"}},
      {"finish, splits 1 and 3", {Record(0, 0, Marker(5, 0), 0), Record(0, 80, Marker(5, 1), 0), Record(0, 160, Marker(5, 3), 0)},
       0, {"Checkpoint 2 not found", "No checkpoints - laps will not be timed"}},
      {"finish and three splits",
       {Record(0, 0, Marker(5, 0), 0), Record(0, 80, Marker(5, 1), 0), Record(0, 160, Marker(5, 2), 0), Record(0, 240, Marker(5, 3), 0)},
       4, {"Autocross : 3 checkpoints"}},
  };
  for (const Case& c : cases) {
    ApplyLayoutEdit(Edit(LAYOUT_EDIT_CLEAR, {}).data(), LAYOUT_EDIT_BYTES, 0);
    for (const LayoutRecord& r : c.markers) ASSERT_EQ(AddLayoutObject(r, false, false, nullptr), 1) << c.what;
    ClearMessages();
    ApplyLayoutMarkers(true);
    // The count includes the finish line, while the message counts the splits: a finish and one
    // split give 2 and "1 checkpoint". An incomplete set, such as splits 1 and 3 without 2, counts
    // as 0 and not as the part that was found.
    EXPECT_EQ(LayoutCheckpointCount, c.count) << c.what;
    EXPECT_EQ(Messages(), c.lines) << c.what;
  }
  // The finish line's record: its place, heading 0 and width 5 m.
  EXPECT_EQ(LayoutCheckLines[0].width, 5 * M);
  // With heading 0 the line's two directions lie on the axes, and a full unit is 65536.
  EXPECT_EQ(LayoutCheckLines[0].sideY, M);
  EXPECT_EQ(LayoutCheckLines[0].alongX, M);
  // The lines are stored by marker index, so split 3 is in entry 3, at 240 / 16 = 15 m.
  EXPECT_EQ(LayoutCheckLines[3].y, 240 * 4096);

  // Width 0 with index 2 is the start position; it takes the place of the
  // track's own start.
  ASSERT_EQ(AddLayoutObject(Record(8, 16, Marker(0, 2), 0), false, true, nullptr), 1);
  // No ApplyLayoutMarkers call comes between: the third argument of AddLayoutObject makes the
  // marker count at once.
  EXPECT_EQ(LayoutStartSet, 1);
  EXPECT_EQ(LayoutStartPosition, (FixedVector{8 * 4096, 16 * 4096, 0}));
  EXPECT_EQ(race.autoKickCleared, 1);
  EXPECT_EQ(race.qualifyingCleared, 1);
  ClearMessages();
  // The finish of the last case above is still in the layout. The new one has another place and
  // width and is refused all the same, without a message.
  EXPECT_EQ(AddLayoutObject(Record(0, 320, Marker(9, 0), 0), false, true, nullptr), 0) << "a second finish";
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LayoutPlayTest, ObjectsThatWouldIntersectAreRefused) {
  ASSERT_EQ(AddLayoutObject(Record(100, 100, 0, 1), true, false, nullptr), 1);
  world.BuildLayoutBodies();
  ASSERT_NE(Added(0).body, nullptr);
  ClearMessages();
  // One step of x is 1/16 m, or 6.25 cm. The second argument asks for the overlap test.
  EXPECT_EQ(AddLayoutObject(Record(101, 100, 0, 1), true, false, nullptr), 0) << "6 cm beside it";
  EXPECT_EQ(Messages(), std::vector<std::string>{"Can't add... intersecting object"});
  EXPECT_EQ(AddLayoutObject(Record(101, 100, 0, 1), false, false, nullptr), 1) << "without the test";
  // The object just added without the test stays in the world, so this one must also clear it, at
  // 39 steps or about 2.4 m.
  EXPECT_EQ(AddLayoutObject(Record(140, 100, 0, 1), true, false, nullptr), 1) << "2.5 m away";
}

TEST_F(LayoutPlayTest, MarkersNeverShowAndGetNoBody) {
  ASSERT_EQ(AddLayoutObject(Record(100, 100, 0, 1), false, false, nullptr), 1);
  ASSERT_EQ(AddLayoutObject(Record(0, 0, Marker(0, 0), 0), false, false, nullptr), 1);
  world.BuildLayoutBodies();
  EXPECT_NE(Added(0).body, nullptr);
  EXPECT_EQ(Added(0).knocked, 0);
  EXPECT_EQ(Added(1).body, nullptr);
  EXPECT_EQ(Added(1).knocked, 1);
  const auto& bodies = world.layoutBodies;
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), &Added(0)), bodies.end());
  EXPECT_EQ(std::find(bodies.begin(), bodies.end(), &Added(1)), bodies.end());
  // Without graphics there are no bodies at all.
  world.ReleaseLayoutBodies();
  // The bodies were released first, so the null body below shows that none was built and is not
  // one left from before.
  SetWorldRunMode(2);
  world.BuildLayoutBodies();
  EXPECT_EQ(world.layoutBodyCount, 0);
  EXPECT_EQ(Added(0).body, nullptr);
}

TEST_F(LayoutPlayTest, AFailedSaveKeepsTheLayoutUnsaved) {
  // Without the folder that SetUp made, the file cannot be created.
  std::filesystem::remove_all("data/layout");
  ClearMessages();
  EXPECT_FALSE(SaveLayout("DQ9_lost", nullptr));
  // Source and name keep the values SetUp gave them: a save that fails must not leave the layout
  // marked as stored under the new name.
  EXPECT_EQ(LayoutSource, 0);
  EXPECT_STREQ(LayoutName, "");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Could not create file : data\\layout\\DQ9_lost.lyt");
}

}  // namespace
}  // namespace qov
