// Training lessons on disk: the lesson list data\lesson\lessons.lll (magic
// "QOVLLL"), one lesson file data\lesson\<name>.lsn per lesson (magic
// "QOVLSN", versions 0..3) and the lesson's text pages
// data\lesson\<name>[_<language>].txt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/text_page.h"

namespace qov {

constexpr int LESSON_MAX_VERSION = 3;
constexpr int LESSON_NAME_SIZE = 32;
constexpr int LESSON_PICTURE_SIZE = 16;
constexpr int LESSON_LIST_ENTRY_SIZE = 36;
constexpr const char* LESSON_LIST_PATH = "data\\lesson\\lessons.lll";
// The time limit of a test drive: one hour of hundredths.
constexpr int32_t TEST_DRIVE_LIMIT = 360000;

enum LessonType { LESSON_TIMED = 0, LESSON_STOP = 1, LESSON_RACE = 2, LESSON_TEST_DRIVE = 3 };
// The target times by grade: "PRO", "QUICK", "OK" (the last also the
// time limit of timed drives and test drives).
enum LessonTarget { TARGET_PRO = 0, TARGET_QUICK = 1, TARGET_OK = 2 };

struct LessonEntry {
  char name[LESSON_NAME_SIZE + 1] = {};  // names the lesson's files; cleaned for use in paths
  int difficulty = 0;                   // 0 "Easy", 1 "Medium", 2 "Hard"
};

struct LessonList {
  std::vector<LessonEntry> entries;
  // A missing or refused list gives an empty list (false).
  bool Load(const char* path = LESSON_LIST_PATH);
  bool LoadImage(const void* data, size_t size);
};

// "Easy", "Medium", "Hard"; a byte out of range counts as the nearest.
const char* LessonDifficultyName(int difficulty);

struct Lesson {
  char name[LESSON_NAME_SIZE + 1] = {};
  int type = LESSON_TIMED;
  int configuration = 1;
  int pitStopSeconds = 0;   // the shortest pit stop demanded, 0 none
  int count = 1;
  int32_t targets[3] = {};  // hundredths by LessonTarget
  int32_t stopTimeLimit = 0;    // hundredths: the time limit of a stopping drive
  float checkpointSpeed = 0;    // m/s: the lowest speed allowed at a stopping drive's checkpoint
  char car[LESSON_NAME_SIZE + 1] = {};     // the car's full name
  char track[LESSON_NAME_SIZE + 1] = {};   // the track's short code
  char layout[LESSON_NAME_SIZE + 1] = {};  // data\lesson\<layout>.lyt, empty for none
  char picture[LESSON_PICTURE_SIZE + 1] = {};  // data\lesson\<picture>.jpg

  // The time limit of the drive (types other than 2).
  int32_t TimeLimit() const { return type == LESSON_STOP ? stopTimeLimit : targets[TARGET_OK]; }
};

// Reads data\lesson\<name>.lsn. False (the lesson untouched but its name)
// when the file is missing, has another magic, a later version or is cut
// short.
bool ReadLesson(const char* name, Lesson& lesson);
bool ReadLessonImage(const char* name, const void* data, size_t size, Lesson& lesson);

// The text pages of a lesson: objective, purpose, tips and, for a timed
// drive, the target times.
constexpr int LESSON_PAGES = 4;
struct LessonTexts {
  TextPage pages[LESSON_PAGES];
  int pageCount = 0;
  bool found = false;  // a text file was read; otherwise page 0 names the file looked for
};
// With a language chosen, <name>_<language>.txt when it exists, else
// <name>.txt.
void LoadLessonTexts(const Lesson& lesson, const char* language, LessonTexts& texts);

}  // namespace qov
