// The training screen's lesson list with the player's grades and a
// lesson's text page, as controls and drawn by the OpenGL device (SDL's
// offscreen driver on Mesa's software renderer) against committed
// pictures. Run with QOV_UPDATE_PICTURES=1 to write them anew, and look at
// them.
#include "screens/training_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/player_profile.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "session/lesson_files.h"
#include "tests/support/interface_picture.h"
#include "tests/support/parent_screen.h"
#include "tools/content/lessons.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// The texts of the frame's controls, in drawing order.
std::vector<std::string> ControlTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (c.style == ControlStyle::Label || c.style == ControlStyle::Button) {
      texts.emplace_back(c.text.Text() ? c.text.Text() : "");
    }
  }
  return texts;
}

class TrainingScreenTest : public testing::InterfacePictureTest {
 protected:
  void SetUp() override {
    StartPictures(WIDTH, HEIGHT);
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(MakeDirectories("data/lesson") && MakeDirectories("data/misc"));
    ASSERT_TRUE(content::WriteSampleLessons("data", error)) << error;
    SetDefaultPlayerProfile();
    PlayerProfile.name.name[0] = 0;
    // The loaded track is the lessons' own: nothing to load.
    world = std::make_unique<TrackWorld>();
    CurrentWorld = world.get();
    snprintf(MapName, sizeof MapName, "%s", "DQ1");
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  void TearDown() override {
    CloseScreens();
    if (CurrentWorld == world.get()) CurrentWorld = nullptr;
    world.reset();
    InterfacePictureTest::TearDown();
  }
  void CloseScreens() {
    while (parent.child) {
      Screen* top = parent.child;
      while (top->child) top = top->child;
      top->alive = 0;
      Screen::Frame(&parent);
    }
  }
  // GO without a lesson chosen: the first lesson.
  void OpenFirstLesson() {
    int go = -1;
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.callback && c.owner == parent.child && c.style == ControlStyle::CornerButton && c.value.Int() == 1) go = i;
    }
    ASSERT_GE(go, 0) << "the GO button";
    const InterfaceControl c = Controls.controls[go];
    c.callback(c.owner, ControlWord(0), ControlWord(1));
    ASSERT_NE(parent.child->child, nullptr) << "the lesson screen";
  }
  testing::ColourImage Draw() {
    return DrawnFrame(
        0xFF182028, [](void* p) { Screen::Frame(static_cast<Screen*>(p)); }, &parent);
  }

  Screen parent{};
  std::unique_ptr<TrackWorld> world;
};

TEST_F(TrainingScreenTest, TheListShowsEachLessonWithItsGradeAndDifficulty) {
  PlayerProfile.lessonBlock[0] = 2;  // "QUICK"
  Screen::SetChild(&parent, CreateTrainingScreen(&parent));
  testing::ColourImage list = Draw();
  const std::vector<std::string> texts = ControlTexts();
  auto row = [&](const char* name) {
    for (size_t i = 0; i + 2 < texts.size(); ++i) {
      if (texts[i] == name) return texts[i - 1] + " " + texts[i] + " " + texts[i + 1] + " " + texts[i + 2];
    }
    return std::string("no row ") + name;
  };
  EXPECT_EQ(row("Lesson1_FirstLap"), "1 Lesson1_FirstLap QUICK Easy");
  EXPECT_EQ(row("Lesson2_Cones"), "2 Lesson2_Cones - Medium");
  EXPECT_EQ(row("Testdrive_FormulaQuarn"), "3 Testdrive_FormulaQuarn - Hard");
  EXPECT_TRUE(testing::MatchesPicture(list, QOV_SOURCE_DIR "/tests/screens/training_screen.png", 6, 64));
}

TEST_F(TrainingScreenTest, GoOpensTheFirstLessonWithItsTextPages) {
  Screen::SetChild(&parent, CreateTrainingScreen(&parent));
  Draw();
  OpenFirstLesson();
  testing::ColourImage page = Draw();
  const std::vector<std::string> texts = ControlTexts();
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("^7OBJECTIVE"));
  EXPECT_TRUE(has("Drive one lap of the Grand Prix circuit inside the target time."));
  EXPECT_TRUE(has("^7TIPS"));
  EXPECT_TRUE(has("^7TARGET TIMES"));
  EXPECT_TRUE(testing::MatchesPicture(page, QOV_SOURCE_DIR "/tests/screens/lesson_text_page.png", 6, 64));
}

// The lesson picture's sky (120, 170, 230) lies in the upper half of the
// box right of the target times; without the picture the cleared screen
// (0x18, 0x20, 0x28) shows there.
bool SkyShows(const testing::ColourImage& image) {
  const uint8_t* p = &image.pixels[static_cast<size_t>((280 * image.width + 512) * 3)];
  return std::abs(p[0] - 120) < 16 && std::abs(p[1] - 170) < 16 && std::abs(p[2] - 230) < 16;
}

TEST_F(TrainingScreenTest, ThePictureShowsWhenItsFileExistsAndComesBackAfterADisplayReset) {
  const struct {
    const char* what;
    bool removeFile;
    bool resetDevice;
    bool shows;
  } rows[] = {
      {"the lesson's picture", false, false, true},
      {"loaded again after the device's objects were freed", false, true, true},
      {"a missing picture shows none", true, false, false},
  };
  for (const auto& r : rows) {
    if (r.removeFile) {
      ASSERT_TRUE(RemoveFile("data\\lesson\\dq_lesson.jpg")) << r.what;
    }
    Screen::SetChild(&parent, CreateTrainingScreen(&parent));
    Draw();
    OpenFirstLesson();
    if (HasFatalFailure()) return;
    EXPECT_EQ(SkyShows(Draw()), r.shows) << r.what;
    if (r.resetDevice) {
      // What a display change does to the device's objects before it
      // rebuilds them.
      ReleaseAllMaterials(true);
      ReleaseAllTextures(true);
      ASSERT_EQ(CreateStandardTextures(), 1);
      LessonReloadPicture();
      EXPECT_EQ(SkyShows(Draw()), r.shows) << r.what << ", after the reset";
    }
    CloseScreens();
  }
}

}  // namespace
}  // namespace qov
