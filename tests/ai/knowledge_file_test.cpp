// The knowledge file of a racing line (KWPINF): bytes written out by hand
// from its layout, read, written back the same, older formats and every
// kind of damage refused with the line left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "platform/files.h"
#include "tests/ai/ai_fixture.h"

namespace qov {
namespace {

using testing::HeaderBytes;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The tests write this file under a path with forward slashes, so Load has to find the same file
// by the backslash form.
const char* const PATH = "data\\knw\\DQ1_Bob_VZA_OK.knw";

class KnowledgeFileTest : public testing::AiTest {
 protected:
  // The base class clears the message lines the tests compare; the folder must exist before the
  // tests write files into it.
  void SetUp() override {
    AiTest::SetUp();
    MakeDirectories("data/knw");
  }
};


// The values of node i in the hand-written files.
float Value(int node, int field) { return static_cast<float>(node * 10 + field) + 0.5f; }

// The defaults describe a file that Load accepts. A test changes one member to get an older layout
// or one kind of damage.
struct Body {
  int nodes = 3;
  bool bank = true;
  // The sections join at node 1, and the last one need not lead back to node 0. The second length
  // is one more than the first, so taking one for the other shows.
  std::vector<int32_t> sections = {0, 1, 5 * 65536, 1, 2, 327680 + 1};  // start, end, length
  int32_t sectionCount = -1;  // -1: as many as listed
  float poison = 0;           // non-zero: node 1's offset
};

// After the header: node count; per node offset, target speed, lateral
// grip, longitudinal grip, (bank), direction x, direction y; section
// count; per section start, end, length.
std::vector<uint8_t> BodyBytes(const Body& body) {
  std::vector<uint8_t> b;
  testing::AppendInt(b, body.nodes);
  for (int i = 0; i < body.nodes; ++i) {
    // NaN compares unequal to 0, so a poison of NAN is written too. Otherwise node and field give
    // a value of their own, such as 10.5 for node 1, which a float holds exactly and the tests can
    // compare without a tolerance.
    testing::AppendFloat(b, i == 1 && body.poison != 0 ? body.poison : Value(i, 0));
    for (int f = 1; f <= 3; ++f) testing::AppendFloat(b, Value(i, f));
    // Without the bank a node takes 24 bytes instead of 28, and the direction follows the
    // longitudinal grip directly.
    if (body.bank) testing::AppendFloat(b, Value(i, 4));
    testing::AppendFloat(b, Value(i, 5));
    testing::AppendFloat(b, Value(i, 6));
  }
  // A count set by hand changes only this number and not the sections written after it, so the two
  // can disagree: 3 announced with 2 listed. A count of 0 is written as it is, while a negative
  // one means the listed number.
  testing::AppendInt(b, body.sectionCount >= 0 ? body.sectionCount : static_cast<int32_t>(body.sections.size() / 3));
  for (int32_t v : body.sections) testing::AppendInt(b, v);
  return b;
}

// A line of three nodes with values of its own, to see that a refused file
// leaves them.
PathInfo ThreeNodes() {
  PathInfo line;
  line.nodes.resize(3);
  // An offset of 7 occurs nowhere in the written nodes, whose offsets are 0.5, 10.5 and 20.5, so
  // even one overwritten node shows.
  for (PathInfoNode& p : line.nodes) p.offset = 7.0f;
  line.sections.resize(1);
  line.sections[0].start = 2;
  line.sections[0].end = 1;
  return line;
}

// A failed ASSERT leaves only this helper, not the calling test. The one on the section count
// keeps the index below it in range.
void ExpectUntouched(const PathInfo& line) {
  ASSERT_EQ(line.NodeCount(), 3);
  for (const PathInfoNode& p : line.nodes) EXPECT_EQ(p.offset, 7.0f);
  ASSERT_EQ(line.sections.size(), 1u);
  EXPECT_EQ(line.sections[0].start, 2);
}

TEST_F(KnowledgeFileTest, HandWrittenFileReadsFieldByFieldAndWritesBackTheSame) {
  const std::vector<uint8_t> bytes = HeaderBytes("KWPINF", 246, BodyBytes({}));
  WriteFileBytes("data/knw/DQ1_Bob_VZA_OK.knw", bytes);
  // The line needs as many nodes as the file before it is loaded, because Load refuses a different
  // number.
  PathInfo line = ThreeNodes();
  ASSERT_TRUE(line.Load(PATH));
  for (int i = 0; i < 3; ++i) {
    const PathInfoNode& p = line.nodes[static_cast<size_t>(i)];
    EXPECT_EQ(p.offset, Value(i, 0));
    EXPECT_EQ(p.targetSpeed, Value(i, 1));
    EXPECT_EQ(p.lateralGrip, Value(i, 2));
    EXPECT_EQ(p.longitudinalGrip, Value(i, 3));
    EXPECT_EQ(p.bank, Value(i, 4));
    EXPECT_EQ(p.direction.x, Value(i, 5));
    EXPECT_EQ(p.direction.y, Value(i, 6));
    // The file stores only x and y of the direction, so z has to come out as 0.
    EXPECT_EQ(p.direction.z, 0);
  }
  ASSERT_EQ(line.sections.size(), 2u);
  EXPECT_EQ(line.sections[0].start, 0);
  EXPECT_EQ(line.sections[0].end, 1);
  EXPECT_EQ(line.sections[0].length, 5 * 65536);
  EXPECT_EQ(line.sections[1].start, 1);
  EXPECT_EQ(line.sections[1].end, 2);
  EXPECT_EQ(line.sections[1].length, 327681);
  // The file has no field for this; a loaded section comes out marked with 1.
  EXPECT_EQ(line.sections[0].done, 1);
  EXPECT_TRUE(Messages().empty());

  ASSERT_TRUE(line.Save("data\\knw\\again.knw"));
  // Comparing the whole file covers the header as well, so Save has to write format 246 and keep
  // each float bit for bit.
  EXPECT_EQ(ReadFileBytes("data/knw/again.knw"), bytes);
}

TEST_F(KnowledgeFileTest, FormatsBefore229HaveNoBank) {
  // 226 lies just above the refused format 225, and 228 just below the first one with a bank.
  for (int version : {226, 228}) {
    Body body;
    body.bank = false;
    WriteFileBytes("data/knw/DQ1_Bob_VZA_OK.knw", HeaderBytes("KWPINF", version, BodyBytes(body)));
    PathInfo line = ThreeNodes();
    // Starting from 3 shows that Load sets the missing bank to 0 instead of leaving the old value.
    for (PathInfoNode& p : line.nodes) p.bank = 3;
    ASSERT_TRUE(line.Load(PATH)) << version;
    EXPECT_EQ(line.nodes[2].bank, 0) << version;
    // The grip before the gap and the direction after it are checked on the last node, where a
    // bank read by mistake at each node would have shifted the data furthest.
    EXPECT_EQ(line.nodes[2].longitudinalGrip, Value(2, 3)) << version;
    EXPECT_EQ(line.nodes[2].direction.x, Value(2, 5)) << version;
    EXPECT_EQ(line.nodes[2].direction.y, Value(2, 6)) << version;
    EXPECT_EQ(line.sections.size(), 2u) << version;
  }
}

TEST_F(KnowledgeFileTest, RefusedFilesLeaveTheLineAndSayWhy) {
  // Each row starts from a fresh valid body and changes one thing, so a refusal has a single
  // cause.
  auto bodyWith = [](auto change) {
    Body b;
    change(b);
    return BodyBytes(b);
  };
  // With three nodes, a section must run between two different nodes from 0 to 2 and start where
  // the one before it ended. The huge count, at 12 bytes a section, comes to more than 32 bits can
  // hold, so it tests the size sum as well as the limit.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // An older format gets a text, but a later one and a foreign magic are refused silently.
    const char* message;  // null: none
  } cases[] = {
      {"format 225", HeaderBytes("KWPINF", 225, BodyBytes({})), "Obsolete info"},
      {"a later format", HeaderBytes("KWPINF", 247, BodyBytes({})), nullptr},
      {"another magic", HeaderBytes("KWTRST", 246, BodyBytes({})), nullptr},
      {"four nodes", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.nodes = 4; })), "Wrong number of nodes"},
      {"a section before node 0", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sections = {-1, 1, 0, 1, 2, 0}; })),
       "Damaged info"},
      {"a section past the last node",
       HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sections = {0, 1, 0, 1, 3, 0}; })), "Damaged info"},
      {"a section from a node to itself",
       HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sections = {0, 1, 0, 1, 1, 0}; })), "Damaged info"},
      {"sections that do not join", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sections = {0, 1, 0, 2, 0, 0}; })),
       "Damaged info"},
      {"257 sections", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) {
         b.sections.clear();
         // These alternate between 0 to 1 and 1 to 0, so they join and stay in range, and only
         // their number is wrong.
         for (int i = 0; i < 257; ++i) b.sections.insert(b.sections.end(), {i % 2, (i + 1) % 2, 0});
       })),
       "Damaged info"},
      {"2^31 - 1 sections", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sectionCount = 0x7FFFFFFF; })),
       "Damaged info"},
      {"more sections than bytes", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.sectionCount = 3; })),
       "Damaged info"},
      {"an offset that is not a number", HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.poison = NAN; })),
       "Damaged info"},
      {"an infinite offset",
       HeaderBytes("KWPINF", 246, bodyWith([](Body& b) { b.poison = std::numeric_limits<float>::infinity(); })),
       "Damaged info"},
  };
  for (const Case& c : cases) {
    // SetUp clears the lines once for the whole test; without this a row would also see the
    // messages of the rows before it.
    ResetMessageLines();
    WriteFileBytes("data/knw/DQ1_Bob_VZA_OK.knw", c.bytes);
    PathInfo line = ThreeNodes();
    EXPECT_FALSE(line.Load(PATH)) << c.what;
    ExpectUntouched(line);
    if (c.message) {
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
    } else {
      EXPECT_TRUE(Messages().empty()) << c.what;
    }
  }
  // Cut short anywhere: in the header, the nodes or the sections.
  const std::vector<uint8_t> whole = HeaderBytes("KWPINF", 246, BodyBytes({}));
  // Runs from an empty file to one byte short, since the complete file loads. The body alone is 4
  // + 3 x 28 + 4 + 2 x 12 = 116 bytes.
  for (size_t size = 0; size < whole.size(); ++size) {
    WriteFileBytes("data/knw/DQ1_Bob_VZA_OK.knw", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    PathInfo line = ThreeNodes();
    EXPECT_FALSE(line.Load(PATH)) << size << " bytes";
    ExpectUntouched(line);
  }
  // And a file that is not there.
  PathInfo line = ThreeNodes();
  EXPECT_FALSE(line.Load("data\\knw\\none.knw"));
}

// BodyBytes cannot write a negative count, so the test writes 0 and then overwrites those four
// bytes.
TEST_F(KnowledgeFileTest, NegativeSectionCountIsRefused) {
  Body b;
  b.sectionCount = 0;
  std::vector<uint8_t> bytes = BodyBytes(b);
  // The count sits right after the three 28-byte nodes.
  const size_t at = 4 + 3 * 28;
  // Four bytes of 0xFF read as -1 in a signed 32-bit number.
  bytes[at] = bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0xFF;
  WriteFileBytes("data/knw/DQ1_Bob_VZA_OK.knw", HeaderBytes("KWPINF", 246, bytes));
  PathInfo line = ThreeNodes();
  EXPECT_FALSE(line.Load(PATH));
  ExpectUntouched(line);
}

TEST_F(KnowledgeFileTest, FileNameKeepsLettersAndDigitsAndEndsWithTheSkill) {
  char driver[40];
  memset(driver, 'x', sizeof driver);  // a full 32-byte name field has no terminator
  // Dots, slashes, spaces, quotes and carets drop out, so a driver's name cannot add folders to
  // the path. Skills outside the range go to the nearest end: 9 gives PRO and -1 gives NEWBIE. The
  // driver buffer holds 40 letters, so reading past the 32nd would make the name too long.
  struct Case {
    const char* track;
    const char* driver;
    const char* car;
    int skill;
    const char* path;
  } cases[] = {
      {"DQ1", "Bob", "VZA", 2, "data\\knw\\DQ1_Bob_VZA_OK.knw"},
      {"DQ2R", "..\\..\\Jo O'Neil", "VZA", 3, "data\\knw\\DQ2R_JoONeil_VZA_QUICK.knw"},
      {"CV1", "^1Red", "a/b", 0, "data\\knw\\CV1_1Red_ab_NEWBIE.knw"},
      {"CV1", "Ann", "VZA", 9, "data\\knw\\CV1_Ann_VZA_PRO.knw"},
      {"CV1", "Ann", "VZA", -1, "data\\knw\\CV1_Ann_VZA_NEWBIE.knw"},
      {"CV1", driver, "VZA", 4, "data\\knw\\CV1_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx_VZA_PRO.knw"},
  };
  for (const Case& c : cases) {
    char path[128];
    KnowledgeFileName(c.track, c.driver, c.car, c.skill, path, sizeof path);
    EXPECT_STREQ(path, c.path);
  }
}

}  // namespace
}  // namespace qov
