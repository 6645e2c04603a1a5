// The host console's picture: the banner, status, game name, the users in
// two columns, the command line with its cursor and the message lines, in
// the test font whose glyphs are boxes (tests/support/font_fixture.h), so
// that the picture shows where each row lies.
#include "net/host_console.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/config.h"
#include "core/input_state.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "tests/support/font_fixture.h"
#include "tests/support/picture_match.h"
#include "tests/support/temp_dir.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

class HostConsoleTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    testing::InTempDir::SetUp();
    ASSERT_TRUE(testing::LoadFont(testing::SmallFont()));
    ClearMessageLines();
  }
  void TearDown() override {
    UserTableCount = 1;
    HostConsole = HostConsoleState();
    TextEntryOpen = 0;
    ClearMessageLines();
    testing::InTempDir::TearDown();
  }
};

testing::ColourImage Picture(const ConsoleBitmap& b) {
  testing::ColourImage image;
  image.width = b.width;
  image.height = b.height;
  for (uint32_t p : b.pixels) {
    image.pixels.push_back(static_cast<uint8_t>(p));
    image.pixels.push_back(static_cast<uint8_t>(p >> 8));
    image.pixels.push_back(static_cast<uint8_t>(p >> 16));
  }
  return image;
}

TEST_F(HostConsoleTest, PaintsItsRowsWhereTheConsoleLayoutPutsThem) {
  InitHostConsole();
  snprintf(GameName, sizeof GameName, "Paint test");
  UserTableCount = 14;
  for (int i = 0; i < UserTableCount; ++i) {
    UserTable[i] = MultiplayerUser();
    snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "%s", i == 3 ? "" : "Driver");
  }
  HostConsoleKey('/');
  HostConsoleKey('h');
  ShowMessage("a message line", &NamedColours[COLOUR_LIGHT_GREY], -1);
  PaintHostConsole();
  const ConsoleBitmap& b = HostConsole.bitmap;
  ASSERT_EQ(b.width, HOST_CONSOLE_WIDTH);
  // Rows are 12 pixels: nothing is drawn on rows 2, 4, 6, 19 and 21.
  for (int row : {2, 4, 6, 19, 21}) {
    for (int y = row * 12; y < row * 12 + 12; ++y) {
      for (int x = 0; x < b.width; ++x) ASSERT_EQ(b.Pixel(x, y), 0u) << "row " << row << " x " << x;
    }
  }
  // The thirteenth and fourteenth users stand in the second column.
  bool second = false;
  for (int x = 104; x < 140; ++x) second |= b.Pixel(x, 7 * 12 + 3) != 0;
  EXPECT_TRUE(second);
  EXPECT_TRUE(testing::MatchesPicture(Picture(b), QOV_SOURCE_DIR "/tests/net/host_console.png", 0, 0));
}

}  // namespace
}  // namespace qov
