// A lesson drive: which lessons may be taken, the drive itself (its race,
// watched every frame until it ends) and its grade, kept in the player
// profile's lesson block (one byte per lesson index: 0 not passed, 1 "OK",
// 2 "QUICK", 3 "PRO").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "session/lesson_files.h"

namespace qov {

struct Screen;
struct GameSession;
struct Race;
struct RaceResult;
class Car;

constexpr int LESSON_GRADE_SLOTS = 256;

// A run's grade: -1 none yet (or a test drive), 0 "PRO", 1 "QUICK", 2
// "OK", 3 failed.
enum LessonGrade { GRADE_NONE = -1, GRADE_PRO = 0, GRADE_QUICK = 1, GRADE_OK = 2, GRADE_FAILED = 3 };

// The stored grade of lesson `index` (0 not passed); lessons past the
// lesson block have none.
int StoredLessonGrade(int index);
// Keeps a pass of `grade` (0..2) when it is better than the stored one;
// false (nothing kept) for an index past the lesson block or no pass.
bool KeepLessonGrade(int index, int grade);
// The name of a stored grade byte 1..3 ("OK", "QUICK", "PRO"), "-" for 0.
const char* StoredGradeName(int stored);

// A row can be chosen while fewer than 4 lessons up to and including it
// are not passed.
bool LessonRowAvailable(int row);
// The lesson the GO button opens: `chosen` is the row chosen (-1 none yet),
// `afterLesson` the row of the lesson just taken (-1 none). With nothing
// chosen the first lesson; after a lesson, the next when fewer than 3
// lessons up to it are not passed; otherwise the chosen one. -1 when that
// row does not exist.
int LessonGoRow(int chosen, int afterLesson, int rowCount);

// The time limit of a drive other than a race is up: each object hit
// costs 2 s of it. `elapsed` in hundredths.
bool LessonOverTime(const Lesson& lesson, int32_t elapsed, int objectsHit);

// What the lesson screen watches during the drive.
struct LessonRun {
  int32_t resultTime = 0;     // hundredths; 0 not finished
  int objectsHit = 0;
  int32_t longestPitStop = 0;  // steps
  int pitStops = 0;
  float checkpointSpeed = 0;   // m/s
  bool pitLaneSpeeding = false;
  bool collision = false;
  bool timedOut = false;
  int grade = GRADE_NONE;
  int32_t endCountdownMs = 0;  // counting while above 0
  bool counting = false;
  bool passed = false;

  void Clear() { *this = LessonRun(); }
};

// The texts and grade of a drive that was left with its replay kept.
struct LessonVerdict {
  int grade = GRADE_NONE;            // GRADE_NONE for a test drive
  std::vector<std::string> lines;   // the texts shown, in order
  bool passed = false;
};
LessonVerdict GradeLessonRun(const Lesson& lesson, const LessonRun& run);

// The lesson being driven (null outside lesson drives) and its index.
struct ActiveLesson {
  Lesson lesson;
  int index = -1;
  LessonRun run;
  Car* car = nullptr;  // the lesson car, null when it could not be made
  int pendingAction = -1;  // the lesson screen's action once the drive's session has ended, -1 none
};
extern ActiveLesson* CurrentLesson;

// The lesson's race and session, in a race record of its own: the local player in the lesson's car (and
// for a race lesson three AI drivers "PRO", "QUICK" and "OK") on the loaded
// track; `LessonPhase` 1. False when no session could be made.
bool StartLessonDrive(ActiveLesson& active, Screen* owner, int laps);
// Watches the drive for one frame of `ms`: objects hit, pit stops,
// penalties, the finish and the end countdown, after which the drive is
// left as the race menu leaves it.
void WatchLessonDrive(ActiveLesson& active, int ms);
// The lesson screen's check each frame: a drive left with its replay kept
// (`LessonPhase` 3) is graded once (phase 4) and a pass kept in the
// profile. False when there was nothing to grade; a drive left without its
// replay (too short) is not graded.
bool GradeLeftDrive(ActiveLesson& active, LessonVerdict& verdict);
// Ends the drive's session when it still runs; its race is freed (the race record
// current before the drive is current again) and `LessonPhase` is 0.
void EndLessonDrive();
// The player choices a lesson changes, kept on entry and given back when
// the lesson screen closes.
struct SavedLessonChoices {
  char selectedCar[32] = {};
  int setupIndex = 0, coloursIndex = 0;
  char setupName[16] = {}, coloursName[16] = {};
  int sprAutoSave = 0, showNames = 0;
  void Save();
  void Restore() const;
};

// Called by the race code.
// A session ended from outside (the "end" command, a host restart, a lost
// network): the lesson screen's pending action is dropped.
void LessonEndSession();
// A final result row (the lesson's race grades the local player's place).
void LessonResult(const RaceResult& row, int place);
// A car touched another car.
void LessonCollision(const Car* a, const Car* b);
// The car of player `index` knocked a layout object.
void LessonObjectHit(int index);
// True while a lesson drive runs; a stopping drive may do without a finish
// line.
bool LessonDriveRunning();
bool LessonAllowsNoFinish();

}  // namespace qov
