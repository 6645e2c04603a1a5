// Which lessons may be taken, how a drive is graded and what the profile
// keeps of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/player_profile.h"
#include "platform/files.h"
#include "session/lesson_run.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// The profile is a global that the lesson functions read and write directly, so each test starts
// from the defaults and hands back what it found.
class LessonGradingTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    SetDefaultPlayerProfile();
    PlayerProfile.name.name[0] = 0;  // nothing saved
  }
  // Other tests of the process race with the profile as they found it.
  void TearDown() override { PlayerProfile = savedProfile; }
  // Copied while the fixture is constructed, which googletest does before SetUp puts the defaults
  // in. Copying it in SetUp after that call would lose the profile to restore.
  PlayerProfileRecord savedProfile = PlayerProfile;
  // Fills the block from row 0 with stored grades: 0 not passed, 1 OK, 2 QUICK, 3 PRO. Rows past
  // the end of the list become 0 and so count as not passed.
  static void Grades(const std::vector<int>& grades) {
    memset(PlayerProfile.lessonBlock, 0, sizeof PlayerProfile.lessonBlock);
    for (size_t i = 0; i < grades.size(); ++i) PlayerProfile.lessonBlock[i] = static_cast<uint8_t>(grades[i]);
  }
};

// The count runs from row 0 through the row asked for, that row included. With {0, 0, 0} and row
// 3, the unset row 3 is the fourth not passed, so it is closed; with {1, 0, 3, 0, 0} and row 4,
// rows 1, 3 and 4 make three, so it is open.
TEST_F(LessonGradingTest, ARowIsOpenWhileFewerThanFourLessonsUpToItAreNotPassed) {
  const struct {
    std::vector<int> grades;
    int row;
    bool open;
  } cases[] = {
      {{}, 0, true},
      {{0, 0}, 2, true},           // two not passed, then a third: it can be chosen
      {{0, 0, 0}, 3, false},       // a fourth not passed one cannot
      {{1, 0, 3, 0, 0}, 4, true},  // three not passed up to row 4
      {{2, 0, 0, 0, 0, 1}, 5, false},  // passed itself, but four before it are not
      {{}, -1, false},
  };
  for (const auto& c : cases) {
    Grades(c.grades);
    EXPECT_EQ(LessonRowAvailable(c.row), c.open) << "row " << c.row;
  }
}

TEST_F(LessonGradingTest, TheGoButtonsLesson) {
  const struct {
    std::vector<int> grades;
    // The answer is the row following `after` if it exists and is open, otherwise the chosen row,
    // or -1 when the list has no next row. The fourth case is the one where `chosen` and `after`
    // differ: row 3 would be the fourth not passed, so the result is 1 and not 2.
    int chosen, after, rows;
    int expected;
  } cases[] = {
      {{}, -1, -1, 3, 0},            // first lesson
      {{1}, 0, 0, 3, 1},             // next lesson after a pass
      {{0, 0}, 1, 1, 3, 2},          // two not passed: still the next
      {{0, 0, 0}, 1, 2, 4, 1},       // three not passed: the chosen one
      {{1, 1, 1}, 2, 2, 3, -1},      // after the last lesson there is none
      {{}, -1, -1, 0, -1},           // an empty list
  };
  for (const auto& c : cases) {
    Grades(c.grades);
    EXPECT_EQ(LessonGoRow(c.chosen, c.after, c.rows), c.expected) << c.chosen << " after " << c.after;
  }
}

// The stored byte runs opposite to the grade constants: it is 3 minus the grade, so a higher byte
// is better and 0 can mean not passed.
TEST_F(LessonGradingTest, GradesAreKeptWhenBetterAndOnlyInsideTheLessonBlock) {
  Grades({});
  EXPECT_TRUE(KeepLessonGrade(5, GRADE_QUICK));
  EXPECT_EQ(PlayerProfile.lessonBlock[5], 2);
  // True says that the lesson has a place in the block and the grade is a pass, not that the byte
  // changed.
  EXPECT_TRUE(KeepLessonGrade(5, GRADE_OK)) << "a lower pass";
  EXPECT_EQ(PlayerProfile.lessonBlock[5], 2) << "leaves the stored grade";
  EXPECT_TRUE(KeepLessonGrade(5, GRADE_PRO));
  EXPECT_EQ(PlayerProfile.lessonBlock[5], 3);
  EXPECT_STREQ(StoredGradeName(3), "PRO");
  EXPECT_STREQ(StoredGradeName(2), "QUICK");
  EXPECT_STREQ(StoredGradeName(1), "OK");
  EXPECT_STREQ(StoredGradeName(0), "-");
  // A lesson past the 256 of the block has no grade to keep.
  const std::vector<uint8_t> before(PlayerProfile.lessonBlock, PlayerProfile.lessonBlock + 256);
  EXPECT_FALSE(KeepLessonGrade(300, GRADE_PRO));
  // 256 is the first index past the block, the edge that a comparison off by one would let
  // through.
  EXPECT_FALSE(KeepLessonGrade(256, GRADE_PRO));
  EXPECT_FALSE(KeepLessonGrade(-1, GRADE_PRO));
  EXPECT_FALSE(KeepLessonGrade(4, GRADE_FAILED));
  EXPECT_EQ(std::vector<uint8_t>(PlayerProfile.lessonBlock, PlayerProfile.lessonBlock + 256), before);
  // Reading outside the block answers 0, the same as a lesson not passed.
  EXPECT_EQ(StoredLessonGrade(300), 0);
}

TEST_F(LessonGradingTest, TheGradeSavesTheProfileWithItsDriver) {
  // SetUp cleared the name so that nothing is saved; this test needs one for the profile to reach
  // the disk.
  snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "Pupil");
  ASSERT_TRUE(MakeDirectories("data/misc"));
  Grades({});
  ASSERT_TRUE(KeepLessonGrade(7, GRADE_OK));
  // Clearing the copy in memory means the 1 found after loading can only have come from the saved
  // file.
  PlayerProfile.lessonBlock[7] = 0;
  ASSERT_EQ(LoadPlayerProfile(false), 1);
  EXPECT_EQ(PlayerProfile.lessonBlock[7], 1);
}

// Times are in hundredths: targets of 60, 65 and 70 s and a stop limit of 15 s. The table's runs
// start from a checkpoint speed of 25, above the 20 demanded here, so speed fails a run only where
// a case lowers it.
Lesson Timed(int type = LESSON_TIMED) {
  Lesson l;
  l.type = type;
  l.targets[TARGET_PRO] = 6000;
  l.targets[TARGET_QUICK] = 6500;
  l.targets[TARGET_OK] = 7000;
  l.stopTimeLimit = 1500;
  l.checkpointSpeed = 20;
  return l;
}

// A result time of 0 means the drive did not finish, and gives one line of its own. Race lessons
// are graded by the place in `run.grade`, counted from 0, and not by the targets: 90000 is far
// over the OK time of 7000, yet second place is QUICK.
TEST_F(LessonGradingTest, GradingTable) {
  struct Case {
    const char* what;
    Lesson lesson;
    LessonRun run;
    int grade;
    std::vector<std::string> lines;
  };
  // `change` runs last, so a case can override the time and speed set here.
  auto run = [](int32_t time, auto&& change) {
    LessonRun r;
    r.resultTime = time;
    r.checkpointSpeed = 25;
    change(r);
    return r;
  };
  auto same = [](LessonRun&) {};
  Lesson pits = Timed();
  pits.pitStopSeconds = 10;
  Lesson stopPits = Timed(LESSON_STOP);
  stopPits.pitStopSeconds = 10;
  const char* PASS = "Congratulations!  You passed the test!";
  const char* BUT = "You completed the course, but...";
  const Case cases[] = {
      {"on the PRO time", Timed(), run(6000, same), GRADE_PRO,
       {PASS, "For this lesson, your standard is : PRO"}},
      {"0.01 s slower than QUICK", Timed(), run(6501, same), GRADE_OK,
       {PASS, "For this lesson, your standard is : OK"}},
      {"on the QUICK time", Timed(), run(6500, same), GRADE_QUICK,
       {PASS, "For this lesson, your standard is : QUICK"}},
      {"over the OK time", Timed(), run(7001, same), GRADE_FAILED, {BUT, "- You took too long to finish"}},
      {"a stopping drive too slow at the checkpoint and too late", Timed(LESSON_STOP),
       run(7001, [](LessonRun& r) { r.checkpointSpeed = 19.9f; }), GRADE_FAILED,
       {BUT, "- You weren't driving fast enough at the checkpoint", "- You took too long to stop"}},
      {"every failure, in order", stopPits, run(7001, [](LessonRun& r) {
         r.checkpointSpeed = 1;
         // Three hits give the plural line with the number; a single hit, tested further down,
         // reads "an object".
         r.objectsHit = 3;
         r.collision = true;
         r.pitLaneSpeeding = true;
       }),
       GRADE_FAILED,
       {BUT, "- You weren't driving fast enough at the checkpoint", "- You took too long to stop",
        "- You didn't make a pit stop", "- You hit 3 objects", "- You had a collision with another car",
        "- You exceeded the pit lane speed limit"}},
      {"a pit stop of 9.99 s where 10 s are demanded", pits, run(6000, [](LessonRun& r) {
         // One stop is counted, so the failure is its length and not a missing stop. The demand of
         // 10 s is 1000 hundredths, and 999 falls just short.
         r.pitStops = 1;
         r.longestPitStop = 999;
       }),
       GRADE_FAILED, {BUT, "- You didn't stop for long enough"}},
      {"a pit stop of 10 s", pits, run(6000, [](LessonRun& r) {
         r.pitStops = 1;
         r.longestPitStop = 1000;
       }),
       GRADE_PRO, {PASS, "For this lesson, your standard is : PRO"}},
      {"one cone", Timed(), run(6000, [](LessonRun& r) { r.objectsHit = 1; }), GRADE_FAILED,
       {BUT, "- You hit an object"}},
      {"no finish after a time-out", Timed(), run(0, [](LessonRun& r) { r.timedOut = true; }), GRADE_FAILED,
       {"You didn't finish in time!"}},
      {"no finish", Timed(), run(0, same), GRADE_FAILED, {"You didn't finish the course!"}},
      {"a race won in second place", Timed(LESSON_RACE), run(90000, [](LessonRun& r) { r.grade = 1; }), GRADE_QUICK,
       {PASS, "For this lesson, your standard is : QUICK"}},
      {"a race finished fourth", Timed(LESSON_RACE), run(90000, [](LessonRun& r) { r.grade = 3; }), GRADE_FAILED,
       {BUT}},
      {"a test drive has no grade", Timed(LESSON_TEST_DRIVE), run(6000, same), GRADE_NONE, {}},
      {"a test drive that hit cones has none either", Timed(LESSON_TEST_DRIVE),
       run(0, [](LessonRun& r) { r.objectsHit = 4; }), GRADE_NONE, {}},
  };
  for (const Case& c : cases) {
    const LessonVerdict v = GradeLessonRun(c.lesson, c.run);
    EXPECT_EQ(v.grade, c.grade) << c.what;
    // The whole vectors are compared, so the order of the failure lines matters as much as their
    // words.
    EXPECT_EQ(v.lines, c.lines) << c.what;
    // Neither a failed drive nor a test drive, whose grade is GRADE_NONE, counts as passed.
    EXPECT_EQ(v.passed, c.grade >= GRADE_PRO && c.grade <= GRADE_OK) << c.what;
  }
}

// Each hit weighs 200 hundredths, and a sum equal to the limit is still in time: 6800 + 200 = 7000
// passes and 6801 + 200 = 7001 does not. Six hits turn 6000 into 7200.
TEST_F(LessonGradingTest, EachObjectHitTakesTwoSecondsOffTheTimeLimit) {
  const Lesson timed = Timed();     // limit: the OK time, 70 s
  const Lesson stop = Timed(LESSON_STOP);  // limit: the stop time limit, 15 s
  EXPECT_FALSE(LessonOverTime(timed, 7000, 0));
  EXPECT_TRUE(LessonOverTime(timed, 7001, 0));
  EXPECT_FALSE(LessonOverTime(timed, 6800, 1));
  EXPECT_TRUE(LessonOverTime(timed, 6801, 1)) << "68.01 s and a cone's 2 s are past 70 s";
  EXPECT_TRUE(LessonOverTime(timed, 6000, 6));
  EXPECT_TRUE(LessonOverTime(stop, 1501, 0));
  EXPECT_FALSE(LessonOverTime(stop, 1500, 0));
}

}  // namespace
}  // namespace qov
