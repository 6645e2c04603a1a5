// A dialog drawn by the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) with the sample data's font and box pictures, compared
// with a committed picture. Run with QOV_UPDATE_PICTURES=1 to write it anew,
// and look at it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/interface_picture.h"
#include "tests/support/parent_screen.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov {
namespace {

constexpr int WIDTH = 256, HEIGHT = 192;

void NoAnswer(Screen*, int, int) {}

class DialogPictureTest : public testing::InterfacePictureTest {
 protected:
  void SetUp() override { StartPictures(WIDTH, HEIGHT); }
};

TEST_F(DialogPictureTest, AYesNoQuestionOverAScreen) {
  Screen parent{};
  Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  OpenYesNoBox(&parent, NoAnswer, "Exit program?", "Unsaved laps are lost", 0, 0, 0);
  ShowMessage("^3Host^7 : ready to race", &NamedColours[COLOUR_LIGHT_GREY], -1);

  testing::ColourImage drawn = DrawnFrame(
      0xFF203040,
      [](void* p) {
        SetScreenTitle("Options", 0, 0.3f, 0);
        Screen::Frame(static_cast<Screen*>(p));
      },
      &parent);
  ASSERT_EQ(drawn.width, WIDTH);
  ASSERT_EQ(drawn.height, HEIGHT);

  // The grey panel covers the middle, the green "yes" button its lower
  // right and the screen around it keeps the clear colour.
  auto at = [&](float x, float y) {
    int px = int((x + 1) * WIDTH / 2), py = int((y + 1) * HEIGHT / 2);
    const uint8_t* p = &drawn.pixels[3 * (size_t(py) * WIDTH + size_t(px))];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0.9f, 0.9f), (std::array<int, 3>{0x20, 0x30, 0x40}));
  // The panel: Button Col (200, 200, 200) at the button opacity 0.4 over
  // the clear colour.
  std::array<int, 3> panel = at(0.35f, 0.17f);
  EXPECT_NEAR(panel[0], 0.4 * 200 + 0.6 * 0x20, 3);
  EXPECT_NEAR(panel[1], 0.4 * 200 + 0.6 * 0x30, 3);
  EXPECT_NEAR(panel[2], 0.4 * 200 + 0.6 * 0x40, 3);

  EXPECT_TRUE(testing::MatchesPicture(drawn, QOV_SOURCE_DIR "/tests/ui/yes_no_box.png", 6, 24));
}

}  // namespace
}  // namespace qov
