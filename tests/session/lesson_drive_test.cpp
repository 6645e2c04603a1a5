// Sample lessons driven headless from start to grade: the tests' path
// driver at the wheel of the lesson car, the session stepped frame by frame
// as the lesson screen steps it, the drive left by the lesson's own end
// countdown and graded from its replay.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "session/chat_commands.h"
#include "session/game_session.h"
#include "session/hud_texts.h"
#include "session/lesson_files.h"
#include "session/lesson_run.h"
#include "screens/training_screen.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/path_driver.h"
#include "tools/content/lessons.h"
#include "ui/controls.h"
#include "world/layout.h"
#include "world/world_links.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

constexpr float GRIP = 6.0f;  // m/s^2 the driver drives to
constexpr int FRAME_MS = 20;

class LessonDriveTest : public testing::SessionTest {
 protected:
  static LessonDriveTest* self;

  void SetUp() override {
    SessionTest::SetUp();
    FocusScreen = nullptr;
    RunMode = RUN_GAME;  // layout objects have bodies, to be knocked, with graphics only
    savedProfile = PlayerProfile;
    savedControlType = ControlType;
    SetDefaultPlayerProfile();
    // The driver shifts no gears: the gearbox does.
    ControlType = 0;
    PlayerProfile.autoGearShift = 1;
    snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "Pupil");
    choices.Save();
  }
  void TearDown() override {
    GameSession::WatchRaceSteps(nullptr);
    EndLessonDrive();
    ClearLessonLayout();
    choices.Restore();
    PlayerProfile = savedProfile;
    ControlType = savedControlType;
    SessionTest::TearDown();
  }

  static void ClearLessonLayout() {
    if (CurrentWorld) CurrentWorld->ClearLayout();
  }

  // Reads the sample lesson at `row` of the list and starts its drive.
  void Start(int row) {
    LessonList list;
    ASSERT_TRUE(list.Load());
    ASSERT_LT(row, static_cast<int>(list.entries.size()));
    ASSERT_TRUE(ReadLesson(list.entries[static_cast<size_t>(row)].name, active.lesson));
    active.index = row;
    int laps = 1;
    if (active.lesson.layout[0]) {
      ASSERT_EQ(LoadLessonLayout(active.lesson.layout), 1);
      laps = WorldRaceLength();
    }
    raceBefore = CurrentRace;
    ASSERT_TRUE(StartLessonDrive(active, &owner, laps));
    ASSERT_NE(active.car, nullptr);
    driver = std::make_unique<testing::PathDriver>(*world->drivingPath, GRIP);
    self = this;
    GameSession::WatchRaceSteps(OnStep);
  }

  static void OnStep(GameSession*, int) {
    Car* car = self->active.car;
    if (!car || LessonPhase != 1) return;
    self->driver->Drive(*car);
  }

  // Frames until the drive is graded (or a limit of race time passes).
  LessonVerdict DriveToGrade() {
    LessonVerdict verdict;
    for (int frame = 0; frame < 30 * 60 * 1000 / FRAME_MS; ++frame) {
      GameClockMs += FRAME_MS;
      FrameGameMs = FrameRealMs = FRAME_MS;
      if (CurrentSession) GameSession::Frame(CurrentSession);
      WatchLessonDrive(active, FRAME_MS);
      if (GradeLeftDrive(active, verdict)) return verdict;
      if (LessonPhase == 2) break;  // left without a replay: not graded
    }
    ADD_FAILURE() << "the drive was not graded; phase " << LessonPhase;
    return verdict;
  }

  ActiveLesson active;
  SavedLessonChoices choices;
  PlayerProfileRecord savedProfile;
  int savedControlType = 0;
  Race* raceBefore = nullptr;
  std::unique_ptr<testing::PathDriver> driver;
};

LessonDriveTest* LessonDriveTest::self = nullptr;

TEST_F(LessonDriveTest, ACleanLapPassesAndTheGradeIsKeptInTheSavedProfile) {
  Start(0);
  const LessonVerdict v = DriveToGrade();
  EXPECT_EQ(LessonPhase, 4);
  ASSERT_TRUE(v.passed) << (v.lines.size() > 1 ? v.lines[1] : "");
  ASSERT_GE(v.lines.size(), 2u);
  EXPECT_EQ(v.lines[0], "Congratulations!  You passed the test!");
  ASSERT_GT(active.run.resultTime, 0);
  EXPECT_LE(active.run.resultTime, active.lesson.targets[TARGET_OK]);
  EXPECT_EQ(active.run.objectsHit, 0);
  ASSERT_GE(v.grade, GRADE_PRO);
  ASSERT_LE(v.grade, GRADE_OK);
  // The stored byte: 3 "PRO", 2 "QUICK", 1 "OK".
  EXPECT_EQ(PlayerProfile.lessonBlock[0], 3 - v.grade);
  // The profile on disk holds it too.
  PlayerProfile.lessonBlock[0] = 0;
  ASSERT_EQ(LoadPlayerProfile(false), 1);
  EXPECT_EQ(PlayerProfile.lessonBlock[0], 3 - v.grade);
  // The training screen shows it in the lesson's row.
  EndLessonDrive();
  EXPECT_EQ(CurrentSession, nullptr);
  ClearControls();
  Screen* training = CreateTrainingScreen(&owner);
  Screen::Frame(training);
  std::string row;
  for (int i = 0; i + 1 < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (c.style == ControlStyle::Button && std::string(c.text.Text()) == "Lesson1_FirstLap") {
      row = Controls.controls[i + 1].text.Text();
    }
  }
  EXPECT_EQ(row, StoredGradeName(3 - v.grade));
  Screen::Close(training);
  Screen::Frame(training);
  // The choices the lesson changed come back.
  choices.Restore();
  EXPECT_EQ(LessonPhase, 0);
  EXPECT_EQ(CurrentRace, raceBefore) << "the race record of before the lesson";
}

TEST_F(LessonDriveTest, HittingConesFailsTheConeTestAndKeepsNoGrade) {
  // The cone test with two more cones on the centre line of the straight,
  // where the driver drives.
  std::vector<content::ConePlace> cones = content::ConeTestCones();
  cones.push_back({0, static_cast<int16_t>(200 * 16)});
  cones.push_back({static_cast<int16_t>(8), static_cast<int16_t>(240 * 16)});
  ASSERT_TRUE(content::WriteConeLayout("data", "Lesson2_Cones", cones));
  Start(1);
  const LessonVerdict v = DriveToGrade();
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.grade, GRADE_FAILED);
  EXPECT_GE(active.run.objectsHit, 1);
  ASSERT_GE(v.lines.size(), 2u);
  EXPECT_EQ(v.lines[0], "You completed the course, but...");
  const std::string hit = active.run.objectsHit == 1 ? "- You hit an object"
                                                     : "- You hit " + std::to_string(active.run.objectsHit) + " objects";
  EXPECT_EQ(v.lines.back(), hit);
  EXPECT_EQ(PlayerProfile.lessonBlock[1], 0);
  // Put the sample layout back for the other tests.
  ASSERT_TRUE(content::WriteConeLayout("data", "Lesson2_Cones", content::ConeTestCones()));
}

TEST_F(LessonDriveTest, ADriveWhoseCarCouldNotBeMadeEndsByItself) {
  ASSERT_TRUE(ReadLesson("Lesson1_FirstLap", active.lesson));
  snprintf(active.lesson.car, sizeof active.lesson.car, "%s", "NO SUCH CAR");
  active.index = 0;
  ASSERT_TRUE(StartLessonDrive(active, &owner, 1));
  EXPECT_EQ(active.car, nullptr);
  int frames = 0;
  while (LessonPhase == 1 && frames < 500) {
    GameClockMs += FRAME_MS;
    FrameGameMs = FrameRealMs = FRAME_MS;
    if (CurrentSession) GameSession::Frame(CurrentSession);
    WatchLessonDrive(active, FRAME_MS);
    ++frames;
  }
  // A second's countdown, then the drive is left; too short to keep a
  // replay, so it is not graded.
  EXPECT_EQ(LessonPhase, 2);
  EXPECT_EQ(frames, 1000 / FRAME_MS);
  LessonVerdict v;
  EXPECT_FALSE(GradeLeftDrive(active, v));
}

TEST_F(LessonDriveTest, TheDemandedPitStopReachesTheOverlayAndAnEndFromOutsideDropsThePendingAction) {
  ASSERT_TRUE(ReadLesson("Lesson1_FirstLap", active.lesson));
  active.lesson.pitStopSeconds = 25;
  active.index = 0;
  ASSERT_TRUE(StartLessonDrive(active, &owner, 1));
  ASSERT_NE(CurrentSession, nullptr);
  TitleInputs in;
  GatherTitleInputs(*CurrentSession, in);
  EXPECT_EQ(in.lessonPitStopTime, 2500) << "25 s in hundredths";
  // The lesson screen asked to close once the drive's session has ended;
  // the session is ended by the "end" command instead.
  active.pendingAction = 0;
  HandleChatLine("/end", CHAT_FROM_USER, 1);
  EXPECT_EQ(CurrentSession->running, 0);
  EXPECT_EQ(active.pendingAction, -1);
  EndLessonDrive();
  EXPECT_EQ(LessonPitStopTime, 0) << "no demand outside the drive";
}

}  // namespace
}  // namespace qov
