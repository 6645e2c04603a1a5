/*
 * Loads and saves the table of quick messages and checks both the memory and the bytes on disk.
 * Files are built by hand from an eight-byte header and 64-byte fields, so the loader is not
 * tested only against its own writer. The messages live in a global table, which the fixture fills
 * with a marker before each test to show what a load touched.
 */
#include "ui/stored_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::Bytes;

// Written with backslashes while the fixture creates the folder with forward slashes, so the load
// and save functions have to reach the same file through either form.
const char PATH[] = "data\\misc\\fkeys.msg";

// A file of `slots` fields of 64 bytes, written out by hand: slot i holds
// "msg i".
std::vector<uint8_t> MessagesFile(int version, int slots) {
  Bytes body;
  for (int i = 0; i < slots; ++i) body.Text(("msg " + std::to_string(i)).c_str(), 64);
  return testing::HeaderBytes("KWAINM", version, body.data);
}

class StoredMessagesTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeDirectories("data/misc"));
    // Every slot marked, so a test sees which ones a load left alone.
    for (auto& slot : StoredMessages) {
      // The whole slot is cleared before the marker goes in, so nothing of a longer earlier text
      // remains behind it.
      memset(slot, 0, sizeof slot);
      strcpy(slot, "kept");
    }
  }
  void Write(const std::vector<uint8_t>& bytes) { testing::WriteFileBytes("data/misc/fkeys.msg", bytes); }
};

TEST_F(StoredMessagesTest, WithoutAFileTheDefaultsFillEverySlot) {
  LoadQuickMessages(PATH);
  // The empty strings matter too: they show that the defaults replace the marker in every slot
  // rather than only where there is a text.
  const char* expected[STORED_MESSAGE_COUNT] = {":)", ":-)", "good pass", "good race", "hi", "", "", "/w pb",
                                                ":(", ":-O", "",  "",  "bye", "", "", "/w wr", "", "", "", ""};
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) EXPECT_STREQ(StoredMessages[i], expected[i]) << i;
  // F1 and F8 without the modifier.
  EXPECT_STREQ(StoredMessages[0], ":)");
  EXPECT_STREQ(StoredMessages[7], "/w pb");
}

TEST_F(StoredMessagesTest, VersionDecidesHowManySlotsAreRead) {
  struct Row {
    int version;
    int slotsInFile;
    int slotsRead;  // the rest keep their texts
  } rows[] = {
      {249, 20, 20},
      {248, 16, 16},
      {247, 20, 0},  // older: closed unread
      {250, 20, 0},  // later version: refused
      {249, 19, 0},  // short: refused whole
      {248, 15, 0},
  };
  for (const Row& row : rows) {
    // Puts the marker back, since the row before may have filled the slots.
    SetUp();
    Write(MessagesFile(row.version, row.slotsInFile));
    LoadQuickMessages(PATH);
    for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) {
      // For a short file even the slots that are present stay "kept", so a load that stopped
      // halfway would show here.
      std::string want = i < row.slotsRead ? "msg " + std::to_string(i) : "kept";
      EXPECT_EQ(StoredMessages[i], want) << "version " << row.version << " slot " << i;
    }
  }
}

TEST_F(StoredMessagesTest, AVersion248FileAtStartLeavesTheLastFourSlotsEmpty) {
  // Zeroed memory stands for a fresh start. The load fills slots 0 to 15 and does not touch 16 to
  // 19, which therefore read as empty.
  memset(StoredMessages, 0, sizeof StoredMessages);
  Write(MessagesFile(248, 16));
  LoadQuickMessages(PATH);
  EXPECT_STREQ(StoredMessages[15], "msg 15");
  for (int i = 16; i < STORED_MESSAGE_COUNT; ++i) EXPECT_STREQ(StoredMessages[i], "") << i;
}

TEST_F(StoredMessagesTest, ASlotThatFillsItsFieldIsEndedAtItsLastByte) {
  Bytes body;
  body.data.assign(64, 'x');
  // The other 19 fields are needed because a version 249 file with fewer than 20 is refused as a
  // whole.
  for (int i = 1; i < 20; ++i) body.Text("", 64);
  Write(testing::HeaderBytes("KWAINM", 249, body.data));
  LoadQuickMessages(PATH);
  EXPECT_EQ(std::string(StoredMessages[0]), std::string(63, 'x'));
}

TEST_F(StoredMessagesTest, SavedSlotsAreTwentyEndedFieldsThatLoadBack) {
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) {
    memset(StoredMessages[i], 0, 64);
    snprintf(StoredMessages[i], 64, "slot %d", i);
  }
  memset(StoredMessages[3], 'y', 64);  // no terminator in memory
  ASSERT_TRUE(SaveQuickMessages(PATH));

  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/misc/fkeys.msg");
  // The header is six letters and a two-byte version with the high byte first, followed by 20
  // fields: 8 + 1280 = 1288 bytes.
  ASSERT_EQ(bytes.size(), 8u + 20 * 64);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "KWAINM");
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(bytes[7], 249);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[8 + 64])), "slot 1");
  // Slot 3 starts at byte 200. Its 63rd letter is at 262, and the last byte, 263, is written as
  // zero although memory held a letter there.
  EXPECT_EQ(bytes[8 + 3 * 64 + 62], 'y');
  EXPECT_EQ(bytes[8 + 3 * 64 + 63], 0);

  // Without clearing the table, the checks below would pass on the old texts even if nothing was
  // loaded.
  memset(StoredMessages, 0, sizeof StoredMessages);
  LoadQuickMessages(PATH);
  EXPECT_STREQ(StoredMessages[19], "slot 19");
  EXPECT_EQ(std::string(StoredMessages[3]), std::string(63, 'y'));
}

TEST_F(StoredMessagesTest, SavingIntoAMissingFolderFails) {
  // Saving does not create the folder; it reports the failure to the caller.
  EXPECT_FALSE(SaveQuickMessages("nowhere\\fkeys.msg"));
}

}  // namespace
}  // namespace qov
