/*
 * Checks the text that reaches deb.log and the message box. The fixture swaps the system box for a
 * recorder, so an error can be examined without a window opening, and puts the system box back
 * afterwards. Each test clears the log first, because lines are appended and the whole file is
 * compared.
 */
#include "core/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

std::vector<std::string> boxes;
void RecordBox(MessageBoxKind kind, const char* caption, const char* text, void*) {
  boxes.push_back(std::string(kind == MESSAGE_BOX_ERROR ? "error:" : "other:") + caption + ":" + text);
}

class DebugLogTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    boxes.clear();
    UseMessageBox(RecordBox);
  }
  void TearDown() override { UseMessageBox(SystemMessageBox); }
};

// A caret and digit such as ^1 vanish, but ^8 and ^: become ^L. Line breaks inside the text are
// dropped, so each call yields one line, cut to 127 characters before its newline.
TEST_F(DebugLogTest, LinesAreCleanedAndCut) {
  ClearDebugLog();
  struct Row {
    std::string in;
    std::string logged;
  } rows[] = {
      {"read config", "read config"},
      {"^1red^7 word", "red word"},
      {"back^8 to ^:latin", "back^L to ^Llatin"},
      {"two\nlines\r", "twolines"},
      {std::string(200, 'x'), std::string(127, 'x')},
  };
  std::string expected;
  for (const Row& r : rows) {
    WriteDebugLog(r.in.c_str());
    expected += r.logged + "\n";
  }
  EXPECT_EQ(testing::ReadFileText("deb.log"), expected);
  ClearDebugLog();
  EXPECT_EQ(testing::ReadFileText("deb.log"), "");
}

TEST_F(DebugLogTest, FormattedLineIsBounded) {
  ClearDebugLog();
  std::string long_text(400, 'y');
  WriteDebugLogf("timer resolution %d ms", 1);
  // The 400 characters are cut to the same 127 after formatting.
  WriteDebugLogf("%s", long_text.c_str());
  EXPECT_EQ(testing::ReadFileText("deb.log"), "timer resolution 1 ms\n" + std::string(127, 'y') + "\n");
}

TEST_F(DebugLogTest, ErrorBoxLogsFirst) {
  ClearDebugLog();
  WriteDebugLog("load font");
  ErrorBox("Could not load font");
  EXPECT_EQ(testing::ReadFileText("deb.log"), "load font\nCould not load font\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "error:Error:Could not load font");
}

}  // namespace
}  // namespace qov
