/*
 * Drives one lesson from its start to its stored grade. StartLessonDrive swaps in a race of its
 * own and sets LessonPhase to 1; WatchLessonDrive and the callbacks from the race code then
 * collect what happens in the same LessonRun. GradeLeftDrive acts on phase 3 and moves to 4, and
 * EndLessonDrive returns to 0 and brings the former race back. CurrentLesson points at the
 * caller's ActiveLesson without owning it, so that object must live until EndLessonDrive.
 */
#include "session/lesson_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/player_profile.h"
#include "core/text_fields.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/hud_texts.h"
#include "session/player_info.h"
#include "session/race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

ActiveLesson* CurrentLesson = nullptr;

namespace {

// The race record the front end had before the drive (its race setup's
// grid), current again once the drive's own race is freed.
Race* racePutAside = nullptr;
// A flag of its own is needed because the race put aside may itself be null, when no race was
// current before the drive.
bool raceIsPutAside = false;

// How long the drive goes on after its end was decided, in ms.
constexpr int32_t FINISHED_MS = 3000;
constexpr int32_t TIMED_OUT_MS = 5000;
constexpr int32_t NO_CAR_MS = 1000;
// Every object hit costs two seconds of the time limit.
constexpr int32_t OBJECT_HIT_HUNDREDTHS = 200;
// The opponents of a race lesson, by grid place.
const char* const OPPONENTS[3] = {"PRO", "QUICK", "OK"};

const char TX_NOT_IN_TIME[] = "You didn't finish in time!";
const char TX_NOT_FINISHED[] = "You didn't finish the course!";

// Run grades count down to the best, stored ones count up: PRO 0 becomes 3, QUICK 1 becomes 2, OK
// 2 becomes 1. That leaves 0 for a lesson not passed and lets a plain greater-than compare two
// stored grades.
int StoredGradeOf(int grade) { return 3 - grade; }

void StartEndCountdown(LessonRun& run, int32_t ms) {
  run.counting = true;
  run.endCountdownMs = ms;
}

void TimeOut(LessonRun& run) {
  SetSessionText(TX_NOT_IN_TIME);
  // Without a result time, this flag makes GradeLessonRun say the time ran out rather than that
  // the course was not finished.
  run.timedOut = true;
  StartEndCountdown(run, TIMED_OUT_MS);
}

// A stopping drive ends when the car stands still after the layout's last
// check point.
bool StoppedAfterLastCheckPoint(const Car& car) {
  const int count = CurrentWorld ? CurrentWorld->GetCheckpointCount() : 0;
  // With 2 check points the car must be heading for number 3. A layout without check points cannot
  // end a stopping drive this way.
  return count > 0 && car.nextCheckPoint == count + 1 && car.stopped;
}

}  // namespace

int StoredLessonGrade(int index) {
  if (index < 0 || index >= LESSON_GRADE_SLOTS) return 0;
  const int g = PlayerProfile.lessonBlock[index];
  return g > 3 ? 3 : g;
}

// True means the grade was a valid pass, not that it was written: an OK (stored as 1) after a
// QUICK (stored as 2) changes nothing and still returns true. The profile is saved only on an
// improvement.
bool KeepLessonGrade(int index, int grade) {
  if (index < 0 || index >= LESSON_GRADE_SLOTS || grade < GRADE_PRO || grade > GRADE_OK) return false;
  if (StoredGradeOf(grade) > StoredLessonGrade(index)) {
    PlayerProfile.lessonBlock[index] = static_cast<uint8_t>(StoredGradeOf(grade));
    SavePlayerProfile();
  }
  return true;
}

const char* StoredGradeName(int stored) {
  if (stored <= 0) return "-";
  return AiSkillLabel(std::min(stored, 3) + 1);
}

// The row itself counts too. With nothing passed, row 2 gives 3 and can be chosen, while row 3
// gives 4 and cannot. Rows past the lesson block have no grade and so count as not passed.
bool LessonRowAvailable(int row) {
  int notPassed = 0;
  for (int i = 0; i <= row; ++i) {
    if (StoredLessonGrade(i) == 0) ++notPassed;
  }
  return row >= 0 && notPassed < 4;
}

int LessonGoRow(int chosen, int afterLesson, int rowCount) {
  int row = chosen;
  if (chosen < 0 && afterLesson < 0) {
    row = 0;
  } else if (afterLesson >= 0) {
    int notPassed = 0;
    for (int i = 0; i <= afterLesson; ++i) {
      if (StoredLessonGrade(i) == 0) ++notPassed;
    }
    // The bound is one lower than in LessonRowAvailable because the next row adds itself to the
    // count: 2 not passed so far become at most 3, so the row offered is one that may be chosen.
    row = notPassed < 3 ? afterLesson + 1 : chosen;
  }
  return row >= 0 && row < rowCount ? row : -1;
}

bool LessonOverTime(const Lesson& lesson, int32_t elapsed, int objectsHit) {
  // The sum is made in 64 bits so that many hits cannot overflow it. With a limit of 6000, 5700
  // elapsed and 2 hits give 6100, which is over; exactly 6000 is still in time.
  return static_cast<int64_t>(elapsed) + static_cast<int64_t>(OBJECT_HIT_HUNDREDTHS) * objectsHit > lesson.TimeLimit();
}

// Collects every reason for failing instead of stopping at the first, so the driver sees them all.
// A single reason is enough to fail, even one object hit within the time limit.
LessonVerdict GradeLessonRun(const Lesson& lesson, const LessonRun& run) {
  LessonVerdict v;
  // A test drive is driven for its own sake.
  if (lesson.type == LESSON_TEST_DRIVE) return v;
  v.grade = GRADE_FAILED;
  // A time of 0 stands for not finished, which is why WatchLessonDrive raises the time of a
  // finished drive to at least 1.
  if (run.resultTime <= 0) {
    v.lines.emplace_back(run.timedOut ? TX_NOT_IN_TIME : TX_NOT_FINISHED);
    return v;
  }
  std::vector<std::string> reasons;
  char text[64];
  const bool timed = lesson.type == LESSON_TIMED || lesson.type == LESSON_STOP;
  if (lesson.type == LESSON_STOP && run.checkpointSpeed < lesson.checkpointSpeed) {
    reasons.emplace_back("- You weren't driving fast enough at the checkpoint");
  }
  if (timed && run.resultTime > lesson.targets[TARGET_OK]) {
    reasons.emplace_back(lesson.type == LESSON_STOP ? "- You took too long to stop" : "- You took too long to finish");
  }
  // A race lesson is judged by the place that LessonResult turned into a grade, not by time. A
  // place outside the first three fails here without adding a reason line.
  bool failed = !reasons.empty() || (lesson.type == LESSON_RACE && (run.grade < GRADE_PRO || run.grade > GRADE_OK));
  if (lesson.pitStopSeconds > 0) {
    // The demand is in seconds and the measured stop in hundredths: for a demand of 5, a longest
    // stop of 480 falls short of 500.
    if (run.pitStops == 0) {
      reasons.emplace_back("- You didn't make a pit stop");
    } else if (run.longestPitStop < lesson.pitStopSeconds * 100) {
      reasons.emplace_back("- You didn't stop for long enough");
    }
  }
  if (run.objectsHit == 1) {
    reasons.emplace_back("- You hit an object");
  } else if (run.objectsHit > 1) {
    snprintf(text, sizeof text, "- You hit %d objects", run.objectsHit);
    reasons.emplace_back(text);
  }
  if (run.collision) reasons.emplace_back("- You had a collision with another car");
  if (run.pitLaneSpeeding) reasons.emplace_back("- You exceeded the pit lane speed limit");
  if (failed || !reasons.empty()) {
    v.lines.emplace_back("You completed the course, but...");
    v.lines.insert(v.lines.end(), reasons.begin(), reasons.end());
    return v;
  }
  v.passed = true;
  v.lines.emplace_back("Congratulations!  You passed the test!");
  if (lesson.type == LESSON_RACE) {
    v.grade = run.grade;
  } else {
    // The limits are inclusive. With targets of 6000 and 6500, a time of 6000 is PRO, 6001 is
    // QUICK and 6501 is OK; anything over the OK target has already failed above.
    v.grade = run.resultTime <= lesson.targets[TARGET_PRO]     ? GRADE_PRO
              : run.resultTime <= lesson.targets[TARGET_QUICK] ? GRADE_QUICK
                                                               : GRADE_OK;
  }
  snprintf(text, sizeof text, "For this lesson, your standard is : %s", StoredGradeName(StoredGradeOf(v.grade)));
  v.lines.emplace_back(text);
  return v;
}

// Must run before StartLessonDrive, which overwrites the chosen car, set-up and colours as well as
// SprAutoSave and ShowNames. Restoring without a save would write this struct's empty defaults
// over the player's choices.
void SavedLessonChoices::Save() {
  memcpy(selectedCar, SelectedCar, sizeof selectedCar);
  setupIndex = SetupIndex;
  coloursIndex = ColoursIndex;
  memcpy(setupName, SetupName, sizeof setupName);
  memcpy(coloursName, ColoursName, sizeof coloursName);
  sprAutoSave = SprAutoSave;
  showNames = ShowNames;
}

void SavedLessonChoices::Restore() const {
  memcpy(SelectedCar, selectedCar, sizeof selectedCar);
  SetupIndex = setupIndex;
  ColoursIndex = coloursIndex;
  memcpy(SetupName, setupName, sizeof setupName);
  memcpy(ColoursName, coloursName, sizeof coloursName);
  SprAutoSave = sprAutoSave;
  ShowNames = showNames;
}

// Returns false at once, with nothing changed, while a session exists. A false after the race swap
// leaves the lesson's race current, so EndLessonDrive is still needed to free it and bring back
// the former one.
bool StartLessonDrive(ActiveLesson& active, Screen* owner, int laps) {
  if (CurrentSession) return false;
  const Lesson& lesson = active.lesson;
  ResetMultiplayerState(1, 0);
  CopyStringPadded(UserTable[0].driverName, PlayerProfile.name.name, sizeof UserTable[0].driverName);
  if (!raceIsPutAside) {
    racePutAside = CurrentRace;
    raceIsPutAside = true;
  } else {
    // A further drive started without EndLessonDrive finds the previous lesson race current. That
    // one is freed, while the race put aside first stays kept.
    delete CurrentRace;
  }
  CurrentRace = new Race();
  Race& race = *CurrentRace;
  race.skillLevel = 4;
  if (CurrentWorld) CopyStringPadded(race.trackName, MapName, sizeof race.trackName);
  race.qualifyingMinutes = 0;
  race.laps = static_cast<uint8_t>(laps);
  race.wind = 0;
  ResetPitStrategy();
  // The opponents of a race lesson start ahead, fastest first.
  if (lesson.type == LESSON_RACE && !LayoutStartSet) {
    for (int i = 0; i < 3; ++i) {
      AiNameRecord name = {};
      CopyStringPadded(name.name, OPPONENTS[i], sizeof name.name);
      PlayerInfo info;
      PlayerInfo::SetAi(info, name, 0);
      race.AddPlayer(info, TRUSTED_SENDER);
    }
  }
  PlayerInfo local;
  PlayerInfo::SetLocal(local);
  race.AddPlayer(local, TRUSTED_SENDER);
  // Every car is the lesson's; a rough track takes the second set-up.
  CopyStringPadded(SelectedCar, lesson.car, sizeof SelectedCar);
  const int builtIn = CurrentWorld && CurrentWorld->HasLowRoadShare() ? 1 : 0;
  // SetLocal is given only the packet, so each player's set-up and colours are put into the global
  // choices just before the call. Opponents get a colours index by row, 1 for row 0; the local
  // player gets the recorded one, or 0 without a record.
  for (int i = 0; i < race.playerCount; ++i) {
    RacePlayer& p = race.players[i];
    if (p.info.kind == PLAYER_LOCAL) {
      const PlayerCarColours* record = FindPlayerCarRecord();
      SetupIndex = builtIn;
      ColoursIndex = record ? record->coloursIndex : 0;
      if (record) CopyStringPadded(ColoursName, record->coloursName, sizeof ColoursName);
    } else {
      SetupIndex = builtIn;
      ColoursIndex = i + 1;
    }
    CarDataPacket::SetLocal(p.carData);
  }
  // The lesson state is set before the session is created, so LessonDriveRunning and
  // LessonAllowsNoFinish already answer for this lesson during Create. When no session results,
  // the phase, the pit stop time and CurrentLesson are taken back.
  LessonPhase = 1;
  LessonPitStopTime = lesson.pitStopSeconds * 100;
  SprAutoSave = 1;
  ShowNames = 0;
  RaceKind = RACE_KIND_RACE;
  SessionState = SESSION_RACE;
  active.run.Clear();
  CurrentLesson = &active;
  GameSession::Create(owner, SESSION_KIND_RACE, 0);
  if (!CurrentSession) {
    CurrentLesson = nullptr;
    LessonPhase = 0;
    LessonPitStopTime = 0;
    return false;
  }
  RacePlayer* player = race.FindLocalPlayer();
  active.car = player ? player->car.get() : nullptr;
  return true;
}

void WatchLessonDrive(ActiveLesson& active, int ms) {
  LessonRun& run = active.run;
  const Race* race = CurrentRace;
  if (LessonPhase != 1 || !race || !CurrentSession) return;
  RacePlayer* player = CurrentRace->FindLocalPlayer();
  Car* car = player ? player->car.get() : nullptr;
  // Fetched anew each frame, because LessonCollision and LessonObjectHit compare against this
  // pointer to tell the lesson's car from the others.
  active.car = car;
  const Lesson& lesson = active.lesson;
  if (!car) {
    // Without a car there is nothing to watch: the drive ends by itself.
    if (!run.counting) StartEndCountdown(run, NO_CAR_MS);
  } else {
    if (car->penaltyState != 0) run.pitLaneSpeeding = true;
    run.pitStops = std::max(run.pitStops, static_cast<int>(car->pitStopCount));
    // Keeps the maximum over all frames, so a short second stop does not replace a longer first
    // one.
    if (car->pitLaneState != 0) run.longestPitStop = std::max(run.longestPitStop, car->stopDuration);
    // The result is taken once, in the first frame that sees the finish; later frames leave the
    // time and the checkpoint speed alone.
    if (run.resultTime <= 0) {
      if (lesson.type == LESSON_STOP ? StoppedAfterLastCheckPoint(*car) : car->finished != 0) {
        // A stopping drive is timed from the car's own start: a counter of 5200 with a start step
        // of 1200 gives 4000 hundredths. Other types use the car's total time.
        run.resultTime = lesson.type == LESSON_STOP ? static_cast<int32_t>(race->stepCounter) - car->raceStartStep
                                                    : car->totalTime;
        if (run.resultTime <= 0) run.resultTime = 1;
        run.checkpointSpeed = car->speedAtLine;
      }
    }
    // A race lesson ends when the player's place is final.
    if (run.resultTime > 0 && !run.counting && lesson.type != LESSON_RACE) StartEndCountdown(run, FINISHED_MS);
    // Comes after the finish test on purpose: a car that finishes in this frame has started its
    // countdown and can no longer be timed out. Race lessons have no time limit here; LessonResult
    // ends them.
    if (lesson.type != LESSON_RACE && !run.counting) {
      const int32_t elapsed = static_cast<int32_t>(race->stepCounter) - car->raceStartStep;
      if (LessonOverTime(lesson, elapsed, run.objectsHit)) TimeOut(run);
    }
  }
  if (!run.counting) return;
  // The frame that starts a countdown also counts. At 20 ms a frame, 3000 ms run out on the 150th
  // frame, and the session is then left.
  run.endCountdownMs -= ms;
  if (run.endCountdownMs > 0) return;
  run.counting = false;
  GameSession::Leave(CurrentSession);
}

bool GradeLeftDrive(ActiveLesson& active, LessonVerdict& verdict) {
  if (LessonPhase != 3) return false;
  // The phase moves on before grading, so the next frame's call returns false and the drive is
  // graded and stored only once.
  LessonPhase = 4;
  verdict = GradeLessonRun(active.lesson, active.run);
  active.run.grade = verdict.grade;
  active.run.passed = verdict.passed;
  if (verdict.passed) KeepLessonGrade(active.index, verdict.grade);
  return true;
}

void EndLessonDrive() {
  // Only a lesson's own session: outside lesson drives another one (a
  // replay behind the menus) may run.
  if (CurrentSession && LessonPhase != 0) {
    // The request is followed by one Frame call so that the session can act on it while the
    // lesson's race still exists; the race is freed just below.
    RequestSessionEnd();
    GameSession::Frame(CurrentSession);
  }
  // Without a race put aside, the current one is not the lesson's and must not be deleted. The
  // cleared flag also makes a second call harmless to the restored race.
  if (raceIsPutAside) {
    delete CurrentRace;
    CurrentRace = racePutAside;
    racePutAside = nullptr;
    raceIsPutAside = false;
  }
  CurrentLesson = nullptr;
  LessonPhase = 0;
  LessonPitStopTime = 0;
}

void LessonResult(const RaceResult& row, int place) {
  ActiveLesson* active = CurrentLesson;
  if (!active || LessonPhase != 1 || active->lesson.type != LESSON_RACE || !CurrentRace) return;
  LessonRun& run = active->run;
  // The row's name may fill its whole field without a terminator, so it is copied into a zeroed
  // buffer one byte longer before the lookup.
  char name[sizeof row.name + 1] = {};
  memcpy(name, row.name, sizeof row.name);
  RacePlayer* player = CurrentRace->FindPlayerByName(name);
  if (!player) return;
  if (player->info.kind == PLAYER_LOCAL) {
    // Places count from 0 and match the run grades directly: 0 is PRO, 1 QUICK, 2 OK, and from 3
    // on the lesson is failed.
    run.grade = place <= 2 ? place : GRADE_FAILED;
    if (!run.counting) StartEndCountdown(run, FINISHED_MS);
  } else if (place == 2 && run.resultTime <= 0 && run.grade == GRADE_NONE) {
    // An opponent has taken the third place while the player has neither a result nor a grade, so
    // no passing place is left and the drive is ended as timed out.
    run.grade = GRADE_FAILED;
    TimeOut(run);
  }
}

void LessonEndSession() {
  // Only the pending action is dropped; the phase and the race stay until EndLessonDrive.
  if (CurrentLesson) CurrentLesson->pendingAction = -1;
}

void LessonCollision(const Car* a, const Car* b) {
  ActiveLesson* active = CurrentLesson;
  if (!active || LessonPhase != 1 || !a || !b || a == b || !active->car) return;
  // Contact counts whichever side the lesson's car is on; opponents touching each other do not.
  if (a == active->car || b == active->car) active->run.collision = true;
}

void LessonObjectHit(int index) {
  ActiveLesson* active = CurrentLesson;
  if (!active || LessonPhase != 1 || !CurrentRace || index < 0 || index >= CurrentRace->playerCount) return;
  // The second test matters when both pointers are null: a player without a car would otherwise
  // match a missing lesson car and be charged with the hit.
  if (CurrentRace->players[index].car.get() == active->car && active->car) ++active->run.objectsHit;
}

// This holds for every phase but 0, so also after the drive was left and graded, until
// EndLessonDrive clears it.
bool LessonDriveRunning() { return LessonPhase != 0 && CurrentLesson; }
bool LessonAllowsNoFinish() { return LessonDriveRunning() && CurrentLesson->lesson.type == LESSON_STOP; }

}  // namespace qov
