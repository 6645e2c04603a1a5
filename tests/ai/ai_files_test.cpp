// The AI's small files: driver files (KWDRVR), the path knowledge of a
// track (KWTRST) and the AI names (KWAINM), each against bytes written out
// by hand from its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/files.h"
#include "tests/ai/ai_fixture.h"
#include "tools/content/content.h"
#include "world/track_world.h"

namespace qov {
namespace {

using testing::HeaderBytes;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Every test here works on files beneath the current folder and on the global name table, so the
// fixture puts both into a known state before each test.
class AiFilesTest : public testing::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    // The savers are expected to fail when their folder is gone, so the folders must exist up
    // front. Some tests remove one again to force that failure.
    for (const char* folder : {"data/drv", "data/knw", "data/misc"}) MakeDirectories(folder);
    // The table is global, so names loaded by an earlier test would otherwise still be in it.
    memset(AiNameTable, 0, sizeof AiNameTable);
    // The search for a free name begins at the record after this index, so the last index makes it
    // wrap round and start at record 0.
    AiNameIndex = AI_NAME_COUNT - 1;
  }
};

// Appends exactly n bytes: a short text is padded with zeros, a longer one is cut. A text of n
// characters or more gets no terminator, as with the plate "ABCDEFGH" in its 8 bytes.
void Text(std::vector<uint8_t>& b, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) b.push_back(i < strlen(text) ? static_cast<uint8_t>(text[i]) : 0);
}

// ---- Driver files ----

TEST_F(AiFilesTest, DriverFileFormats) {
  std::vector<uint8_t> values;
  // Five floats, 0 to 6 in steps of 1.5, make up the 20 bytes that follow the header.
  for (int i = 0; i < 5; ++i) testing::AppendFloat(values, 1.5f * i);
  // The cases sit on both sides of each format limit: 197 to 246 are read, 196 is called obsolete
  // with a message, and 247 counts as missing without one. A body of 3 bytes instead of 20 still
  // gives the read result, so the result does not depend on the values being complete.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
    AiDriverFileResult result;
    const char* message;
  } cases[] = {
      {"format 246", HeaderBytes("KWDRVR", 246, values), AI_DRIVER_FILE_READ, nullptr},
      {"format 197", HeaderBytes("KWDRVR", 197, values), AI_DRIVER_FILE_READ, nullptr},
      {"format 196", HeaderBytes("KWDRVR", 196, values), AI_DRIVER_FILE_OBSOLETE, "Obsolete AI driver"},
      {"format 247", HeaderBytes("KWDRVR", 247, values), AI_DRIVER_FILE_MISSING, nullptr},
      {"another magic", HeaderBytes("KWTRST", 246, values), AI_DRIVER_FILE_MISSING, nullptr},
      {"values cut short", HeaderBytes("KWDRVR", 246, {1, 2, 3}), AI_DRIVER_FILE_READ, nullptr},
      {"no file", {}, AI_DRIVER_FILE_MISSING, nullptr},
  };
  for (const Case& c : cases) {
    ResetMessageLines();
    // The cases share one file name, so the file of the case before must go or "no file" would
    // find it.
    RemoveFile("data/drv/Bob.drv");
    if (!c.bytes.empty()) WriteFileBytes("data/drv/Bob.drv", c.bytes);
    EXPECT_EQ(LoadAiDriverFile("Bob"), c.result) << c.what;
    if (c.message) {
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
    } else {
      EXPECT_TRUE(Messages().empty()) << c.what;
    }
  }
}

TEST_F(AiFilesTest, DriverFileIsTheHeaderAndFiveZeros) {
  ASSERT_TRUE(SaveAiDriverFile("Bob"));
  std::vector<uint8_t> expected = {'K', 'W', 'D', 'R', 'V', 'R', 0, 246};
  // The 6 letters, a zero and the format fill 8 bytes. The resize adds the five floats as 20 zero
  // bytes, which makes 28 in all.
  expected.resize(8 + 20, 0);
  EXPECT_EQ(ReadFileBytes("data/drv/Bob.drv"), expected);
  EXPECT_EQ(LoadAiDriverFile("Bob"), AI_DRIVER_FILE_READ);
}

TEST_F(AiFilesTest, DriverFileNameKeepsOnlyLettersAndDigitsOfThe32ByteName) {
  // The buffer is longer than a driver name and has no terminator anywhere, so the name has to be
  // bounded by its size. "Ann" and 29 of the z's make the 32 characters expected below.
  char unterminated[AI_DRIVER_NAME_SIZE + 8];
  memset(unterminated, 'z', sizeof unterminated);
  memcpy(unterminated, "Ann", 3);
  // Spaces, dots, slashes and backslashes are dropped, not replaced, so "..\\..\\cfg" becomes
  // plain "cfg" inside data\\drv. A name with no letter or digit left gives no file name at all.
  struct Case {
    const char* name;
    const char* path;  // null: no file for it
  } cases[] = {
      {"Bob", "data\\drv\\Bob.drv"},
      {"AI 7", "data\\drv\\AI7.drv"},
      {"..\\..\\cfg", "data\\drv\\cfg.drv"},
      {"/etc/passwd", "data\\drv\\etcpasswd.drv"},
      {unterminated, "data\\drv\\Annzzzzzzzzzzzzzzzzzzzzzzzzzzzzz.drv"},
      {"...", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char path[64] = "";
    EXPECT_EQ(AiDriverFileName(c.name, path, sizeof path), c.path != nullptr) << c.path;
    if (c.path) {
      EXPECT_STREQ(path, c.path);
    }
  }
  ResetMessageLines();
  // With no usable file name the save fails with the same message as a file that cannot be
  // created.
  EXPECT_FALSE(SaveAiDriverFile("..."));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not save DRV"});
}

TEST_F(AiFilesTest, DriverFileThatCannotBeCreatedSaysSo) {
  // Saving does not make the folder itself, so removing it is enough to make the creation fail.
  std::filesystem::remove_all("data/drv");
  ASSERT_FALSE(IsDirectory("data/drv"));
  EXPECT_FALSE(SaveAiDriverFile("Bob"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not save DRV"});
}

// ---- Path knowledge ----

// A world holding configuration `config` (1-based) of track DQ, whose path
// is a closed driving path of `nodes` nodes, selected and maybe reversed.
std::unique_ptr<TrackWorld> WorldWithPath(int nodes, int config, int reversed) {
  auto world = std::make_unique<TrackWorld>();
  snprintf(world->trackCode, sizeof world->trackCode, "dq");
  // At least one configuration is made even for 0, so that back() below has an element to return.
  world->configs.resize(static_cast<size_t>(std::max(config, 1)));
  world->configCount = static_cast<int32_t>(world->configs.size());
  // The path goes into the last configuration, which is number `config` counted from 1. For 2, the
  // first configuration keeps an empty path.
  TrackPath& path = world->configs.back().path;
  path.pathFlags = PATH_CLOSED | PATH_DRIVING;
  path.nodeCount = nodes;
  path.nodes.resize(static_cast<size_t>(nodes));
  for (PathNode& n : path.nodes) {
    // The offsets become -1, 0 and 1 from left to right. ExpectCrossPoints takes these, with a
    // weight of 0, as the defaults.
    for (int k = 0; k < 3; ++k) n.crossPoints[k].offset = static_cast<float>(k - 1);
  }
  world->configIndex = config;
  world->reversed = reversed;
  // This has to come after the index and direction are set, since the tests then reach the
  // selected path through aiPath.
  world->SetCurrentPaths();
  return world;
}

// Node i's six values: offset and rubber of the left, centre and right
// cross points.
float Cross(int node, int value) { return static_cast<float>(node) + 0.125f * static_cast<float>(value) - 1.0f; }

// Builds a file of 8 header bytes, a 4-byte node count and 24 bytes per node, so 84 bytes for 3
// nodes. The values come from Cross, which differs for every node and value, so a swapped or
// shifted float shows up. Cross(1, 3) is 1 + 0.375 - 1 = 0.375.
std::vector<uint8_t> KnowledgeBytes(int nodes, int version = 246) {
  std::vector<uint8_t> body;
  testing::AppendInt(body, nodes);
  for (int i = 0; i < nodes; ++i) {
    for (int v = 0; v < 6; ++v) testing::AppendFloat(body, Cross(i, v));
  }
  return HeaderBytes("KWTRST", version, body);
}

// Checks each cross point either against Cross, where value 2k is the offset and 2k + 1 the
// weight, or against the defaults. Exact comparison works because the values are multiples of 1/8,
// which a float holds without rounding.
void ExpectCrossPoints(const TrackPath& path, bool fromFile, const char* what) {
  for (int i = 0; i < path.nodeCount; ++i) {
    for (int k = 0; k < 3; ++k) {
      const CrossPoint& c = path.nodes[static_cast<size_t>(i)].crossPoints[k];
      EXPECT_EQ(c.offset, fromFile ? Cross(i, 2 * k) : static_cast<float>(k - 1)) << what << " node " << i;
      EXPECT_EQ(c.weight, fromFile ? Cross(i, 2 * k + 1) : 0) << what << " node " << i;
    }
  }
}

TEST_F(AiFilesTest, PathKnowledgeFileIsNamedForTrackConfigurationAndDirection) {
  struct Case {
    int config, reversed;
    // The name is the track code in capitals (the world holds "dq"), the configuration number, and
    // an R only when reversed.
    const char* path;
  } cases[] = {{2, 1, "data\\knw\\DQ2R.trs"}, {2, 0, "data\\knw\\DQ2.trs"}, {1, 0, "data\\knw\\DQ1.trs"}};
  for (const Case& c : cases) {
    auto world = WorldWithPath(4, c.config, c.reversed);
    char path[64];
    PathKnowledgeFileName(*world, path, sizeof path);
    EXPECT_STREQ(path, c.path);
  }
}

TEST_F(AiFilesTest, PathKnowledgeFilesRead) {
  // A file is taken whole or not at all: if the node count, the length or a single value is wrong,
  // every cross point goes back to its default and the message is shown. An older format such as
  // 200 is accepted without one.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
    bool fromFile;               // else: the defaults
    bool changed;                // "Path info changed"
  } cases[] = {
      {"the path's node count", KnowledgeBytes(3), true, false},
      {"an older format", KnowledgeBytes(3, 200), true, false},
      {"one node more", KnowledgeBytes(4), false, true},
      {"one node less", KnowledgeBytes(2), false, true},
      {"cut short", [] {
         auto b = KnowledgeBytes(3);
         // Drops the last float, the right-hand weight of node 2, leaving 80 of the 84 bytes while
         // the count still says 3.
         b.erase(b.end() - 4, b.end());
         return b;
       }(), false, true},
      {"a value that is not a number", [] {
         auto b = KnowledgeBytes(3);
         float nan = NAN;
         // 12 bytes of header and count, 24 for node 0 and 4 for the offset lead to byte 40, the
         // left weight of node 1. Node 0 before it is valid, yet it must end up at the defaults
         // too.
         memcpy(&b[12 + 24 + 4], &nan, 4);
         return b;
       }(), false, true},
  };
  for (const Case& c : cases) {
    ResetMessageLines();
    auto world = WorldWithPath(3, 1, 0);
    // Rubber laid before the file is read: a refused file starts it again.
    for (PathNode& n : world->aiPath->nodes) n.crossPoints[1].weight = 9;
    WriteFileBytes("data/knw/DQ1.trs", c.bytes);
    LoadPathKnowledge(*world);
    ExpectCrossPoints(*world->aiPath, c.fromFile, c.what);
    EXPECT_EQ(Shown("Path info changed"), c.changed) << c.what;
  }
}

TEST_F(AiFilesTest, MissingOrForeignPathKnowledgeLeavesTheCrossPoints) {
  for (bool foreign : {false, true}) {
    auto world = WorldWithPath(3, 1, 0);
    // Neither value is a default (those would be 1 and 0), so a reset would be noticed. Unlike a
    // damaged knowledge file, a missing one or one with another magic must change nothing and show
    // no message.
    world->aiPath->nodes[1].crossPoints[2] = {1.5f, 4.0f, {}, 0};
    RemoveFile("data/knw/DQ1.trs");
    if (foreign) WriteFileBytes("data/knw/DQ1.trs", HeaderBytes("KWDRVR", 246, std::vector<uint8_t>(80)));
    LoadPathKnowledge(*world);
    EXPECT_EQ(world->aiPath->nodes[1].crossPoints[2].offset, 1.5f);
    EXPECT_EQ(world->aiPath->nodes[1].crossPoints[2].weight, 4.0f);
    EXPECT_TRUE(Messages().empty());
  }
}

TEST_F(AiFilesTest, PathKnowledgeIsWrittenAsTheCountAndSixFloatsPerNode) {
  auto world = WorldWithPath(3, 1, 0);
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      world->aiPath->nodes[static_cast<size_t>(i)].crossPoints[k].offset = Cross(i, 2 * k);
      world->aiPath->nodes[static_cast<size_t>(i)].crossPoints[k].weight = Cross(i, 2 * k + 1);
    }
  }
  ASSERT_TRUE(SavePathKnowledge(*world));
  // The saver must write the current format, 246, byte for byte as the reading tests build it.
  EXPECT_EQ(ReadFileBytes("data/knw/DQ1.trs"), KnowledgeBytes(3));
}

TEST_F(AiFilesTest, NoConfigurationNoPathKnowledge) {
  auto world = WorldWithPath(3, 1, 0);
  // Set after WorldWithPath has selected the path, so aiPath still points to a path with nodes
  // while no configuration is chosen.
  world->configIndex = 0;
  // A file that would fit the path lies under the name index 0 would give, so the load below shows
  // that it is passed over for the index and not for want of a file.
  WriteFileBytes("data/knw/DQ0.trs", KnowledgeBytes(3));
  LoadPathKnowledge(*world);
  ExpectCrossPoints(*world->aiPath, false, "configuration 0");
  EXPECT_FALSE(SavePathKnowledge(*world));
  RemoveFile("data/knw/DQ0.trs");
  EXPECT_FALSE(PathExists("data/knw/DQ0.trs"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AiFilesTest, PathKnowledgeThatCannotBeCreatedNamesItsFile) {
  std::filesystem::remove_all("data/knw");
  auto world = WorldWithPath(3, 2, 1);
  EXPECT_FALSE(SavePathKnowledge(*world));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not create file : data\\knw\\DQ2R.trs"});
}

// The sample track's loader reads the knowledge of the configuration it
// sets up, and again when another configuration or direction is chosen.
TEST_F(AiFilesTest, SampleTrackReadsItsPathKnowledgeAsItLoads) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  // Knowledge is accepted only if its node count equals the path's, so each configuration is
  // loaded once beforehand to learn its count.
  int nodes[2] = {0, 0};
  for (int config = 1; config <= 2; ++config) {
    TrackWorld probe;
    ASSERT_TRUE(probe.Open("DQ1", "DQ", 0, 0, config, 0, 0));
    // Loading goes in steps, and aiPath is looked at only after the last of them. The loop body is
    // empty because LoadStep does the work.
    while (probe.LoadStep() == WORLD_LOAD_MORE) {
    }
    ASSERT_NE(probe.aiPath, nullptr);
    nodes[config - 1] = probe.aiPath->nodeCount;
  }
  WriteFileBytes("data/knw/DQ1.trs", KnowledgeBytes(nodes[0]));
  WriteFileBytes("data/knw/DQ2R.trs", KnowledgeBytes(nodes[1]));

  TrackWorld world;
  ASSERT_TRUE(world.Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  while (world.LoadStep() == WORLD_LOAD_MORE) {
  }
  ASSERT_NE(world.aiPath, nullptr);
  ExpectCrossPoints(*world.aiPath, true, "DQ1");
  // Changing to configuration 2 reversed must read DQ2R.trs straight away, with no further
  // LoadStep.
  world.SelectConfiguration(2, 1);
  ASSERT_NE(world.aiPath, nullptr);
  ExpectCrossPoints(*world.aiPath, true, "DQ2R");
  // The message would mean that one of the two files was refused for not fitting its path.
  EXPECT_FALSE(Shown("Path info changed"));
}

// ---- AI names ----

struct NameRecord {
  // The record only points to its texts, so they must live until NamesBytes has copied them.
  const char* name;
  const char* plate;
  uint8_t sex;
  uint8_t reserved[3];
};

// After the header: count, three bytes, then per record the name (24
// bytes), the plate (8), the sex byte and three reserved bytes.
std::vector<uint8_t> NamesBytes(int version, int count, const std::vector<NameRecord>& records) {
  // The count is passed apart from the records so that a file can claim more than it holds. It is
  // stored in one byte, so 255 is the largest.
  std::vector<uint8_t> body = {static_cast<uint8_t>(count), 0, 0, 0};
  for (const NameRecord& r : records) {
    // Each record takes 24 + 8 + 1 + 3 = 36 bytes, and the first starts at byte 12 of the file.
    Text(body, r.name, 24);
    Text(body, r.plate, 8);
    body.push_back(r.sex);
    body.insert(body.end(), r.reserved, r.reserved + 3);
  }
  return HeaderBytes("KWAINM", version, body);
}

void ExpectDefaultNames() {
  for (int i = 0; i < AI_NAME_COUNT; ++i) {
    char name[16];
    snprintf(name, sizeof name, "AI %d", i + 1);
    EXPECT_STREQ(AiNameTable[i].name, name);
    // A plate need not end in a zero, so only as many bytes as the name has are compared, not a
    // string.
    EXPECT_EQ(memcmp(AiNameTable[i].plate, name, strlen(name)), 0) << name;
    EXPECT_EQ(AiNameTable[i].sex, 0);
  }
}

TEST_F(AiFilesTest, NamesFileRecordsReadByTheirCount) {
  // The sex bytes 2 and 255 test that a nonzero value is stored as 1, and 7, 8, 9 that the
  // reserved bytes are kept.
  std::vector<NameRecord> five = {{"Ann", "ANN", 1, {7, 8, 9}},
                                  {"Bob", "BOB", 0, {}},
                                  {"Cy", "CY", 2, {}},
                                  {"Dee", "DEE", 255, {}},
                                  {"Eve", "EVE", 0, {}}};
  WriteFileBytes("data/misc/drv.nam", NamesBytes(246, 5, five));
  LoadAiNames("data\\misc\\drv.nam");
  EXPECT_STREQ(AiNameTable[0].name, "Ann");
  EXPECT_EQ(memcmp(AiNameTable[0].plate, "ANN\0\0\0\0\0", 8), 0);
  EXPECT_EQ(AiNameTable[0].sex, 1);
  EXPECT_EQ(AiNameTable[0].reserved[2], 9);
  EXPECT_EQ(AiNameTable[2].sex, 1);  // any value but 0 is a woman
  EXPECT_EQ(AiNameTable[3].sex, 1);
  EXPECT_STREQ(AiNameTable[4].name, "Eve");
  // A valid file with fewer records leaves the rest without a name; they are not filled up with
  // "AI 6" and so on.
  for (int i = 5; i < AI_NAME_COUNT; ++i) EXPECT_EQ(AiNameTable[i].name[0], 0) << i;
}

TEST_F(AiFilesTest, NamesFilesThatGiveTheDefaultNames) {
  std::vector<NameRecord> twelve(12, {"Zed", "ZED", 0, {}});
  // Names are read from format 246 alone, so even 245 gives the defaults. A file with 5 records
  // and a count of 12 is refused whole: its five good names must not remain.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
  } cases[] = {
      {"no file", {}},
      {"format 245", NamesBytes(245, 12, twelve)},
      {"format 247", NamesBytes(247, 12, twelve)},
      {"another magic", HeaderBytes("KWAINX", 246, std::vector<uint8_t>(40))},
      {"fewer records than its count", NamesBytes(246, 12, std::vector<NameRecord>(5, {"Zed", "ZED", 0, {}}))},
  };
  for (const Case& c : cases) {
    // Filling the table with a value that is no default shows that the loader itself sets every
    // name, plate and sex.
    memset(AiNameTable, 0x55, sizeof AiNameTable);
    RemoveFile("data/misc/drv.nam");
    if (!c.bytes.empty()) WriteFileBytes("data/misc/drv.nam", c.bytes);
    LoadAiNames("data\\misc\\drv.nam");
    SCOPED_TRACE(c.what);
    ExpectDefaultNames();
  }
}

TEST_F(AiFilesTest, NamesFileOfMoreThanTwelveRecordsFillsTheTwelve) {
  // 13 is the first count too large for the table, and 255 the largest the count byte can hold.
  for (int count : {13, 255}) {
    std::vector<NameRecord> records(static_cast<size_t>(count), {"Many", "MANY", 0, {}});
    // Index 11 is the last record that fits, so its own name shows that the table is filled to the
    // end.
    records[11].name = "Twelfth";
    WriteFileBytes("data/misc/drv.nam", NamesBytes(246, count, records));
    memset(AiNameTable, 0, sizeof AiNameTable);
    LoadAiNames("data\\misc\\drv.nam");
    EXPECT_STREQ(AiNameTable[11].name, "Twelfth") << count;
    EXPECT_STREQ(AiNameTable[0].name, "Many") << count;
  }
}

TEST_F(AiFilesTest, NamesSurviveSavingAndLoadingUpTo23Characters) {
  SetDefaultAiNames();
  // 23 letters and the terminator fill the 24 bytes of the name exactly.
  snprintf(AiNameTable[0].name, sizeof AiNameTable[0].name, "%s", "abcdefghijklmnopqrstuvw");  // 23
  // The plate is stored separately and does not follow a changed name, so it has to be made anew.
  MakeAiNamePlate(AiNameTable[0]);
  AiNameTable[1].sex = 1;
  AiNameTable[1].reserved[0] = 42;
  ASSERT_TRUE(SaveAiNames("data\\misc\\drv.nam"));

  std::vector<NameRecord> expected;
  expected.push_back({"abcdefghijklmnopqrstuvw", "ABCDEFGH", 0, {}});
  expected.push_back({"AI 2", "AI 2", 1, {42, 0, 0}});
  // These buffers hold the texts that the expected records point to, so they must outlive the
  // comparison. The longest, "AI 12", needs 6 of the 8 bytes.
  char names[10][8];
  for (int i = 2; i < 12; ++i) {
    snprintf(names[i - 2], sizeof names[i - 2], "AI %d", i + 1);
    expected.push_back({names[i - 2], names[i - 2], 0, {}});
  }
  EXPECT_EQ(ReadFileBytes("data/misc/drv.nam"), NamesBytes(246, 12, expected));

  // Without clearing, the checks below would pass on the values that were saved, even if nothing
  // was loaded.
  memset(AiNameTable, 0, sizeof AiNameTable);
  LoadAiNames("data\\misc\\drv.nam");
  EXPECT_STREQ(AiNameTable[0].name, "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(memcmp(AiNameTable[0].plate, "ABCDEFGH", 8), 0);
  EXPECT_EQ(AiNameTable[1].sex, 1);
  EXPECT_EQ(AiNameTable[1].reserved[0], 42);

  // A 24th character in the file is cut off.
  std::vector<uint8_t> bytes = NamesBytes(246, 1, {{"abcdefghijklmnopqrstuvw", "ABCDEFGH", 0, {}}});
  // The name starts at byte 12, so this is the last of its 24 bytes, where the terminator was. The
  // loader has to put a zero there again.
  bytes[12 + 23] = 'x';
  WriteFileBytes("data/misc/drv.nam", bytes);
  LoadAiNames("data\\misc\\drv.nam");
  EXPECT_STREQ(AiNameTable[0].name, "abcdefghijklmnopqrstuvw");
}

TEST_F(AiFilesTest, NamesFileThatCannotBeCreatedSaysSo) {
  std::filesystem::remove_all("data/misc");
  SetDefaultAiNames();
  EXPECT_FALSE(SaveAiNames("data\\misc\\drv.nam"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not create file : data\\misc\\drv.nam"});
}

TEST_F(AiFilesTest, PlateIsTheNameInCapitals) {
  struct Case {
    const char* name;
    // Eight plate bytes and the terminator of the literal; only the eight are compared. "speedy
    // joe" is cut to "SPEEDY J", "Ab-9" is padded with zeros, and the byte E9 stays as it is while
    // the t beside it becomes a capital.
    const char plate[9];
  } cases[] = {{"speedy joe", "SPEEDY J"}, {"Ab-9", "AB-9\0\0\0\0"}, {"\xe9t\xe9", "\xe9T\xe9\0\0\0\0\0"}};
  for (const Case& c : cases) {
    AiNameRecord r = {};
    snprintf(r.name, sizeof r.name, "%s", c.name);
    MakeAiNamePlate(r);
    EXPECT_EQ(memcmp(r.plate, c.plate, 8), 0) << c.name;
  }
}

TEST_F(AiFilesTest, NextFreeNameGoesOnAfterTheLastChosenAndSkipsNamesInUse) {
  SetDefaultAiNames();
  AiNameTable[3].name[0] = 0;  // an empty record names nobody
  // "ai 1" must block "AI 1", so names are compared without regard to case.
  const char* used[] = {"ai 1", "AI 3"};
  const AiNameRecord* first = NextFreeAiName(used, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "AI 2");
  // The first call moved the index to record 1, so this search starts at record 2: "AI 3" is in
  // use, record 3 is empty, and "AI 5" at record 4 is next.
  const AiNameRecord* second = NextFreeAiName(used, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "AI 5");

  // Only the name after which the search begins is free: it is found.
  std::vector<std::string> names;
  // Every name but that of record 4, the last one chosen, counts as used, so the search must go
  // all the way round and end on the record it started from.
  for (int i = 0; i < AI_NAME_COUNT; ++i) {
    if (i != 4) names.emplace_back(AiNameTable[i].name);
  }
  std::vector<const char*> all;
  // The pointers are taken only once `names` is complete, because a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (const std::string& n : names) all.push_back(n.c_str());
  const AiNameRecord* last = NextFreeAiName(all.data(), static_cast<int>(all.size()));
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->name, "AI 5");

  all.push_back("AI 5");
  // With every name in use the search must stop after one round and return null.
  EXPECT_EQ(NextFreeAiName(all.data(), static_cast<int>(all.size())), nullptr);
}

}  // namespace
}  // namespace qov
