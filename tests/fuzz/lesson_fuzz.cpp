// seeds: data/lesson/*.l*
// A lesson file data\lesson\FZ.lsn and the lesson list lessons.lll, each
// input read as both (and, without the magic, behind a good header). What
// the readers promise: every name they give back ends within its field and
// stays inside the lesson folder, an accepted lesson has a known type, a
// count of at least 1 and, as a test drive, its one-hour limit alone; its
// texts load and any drive of it grades without a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "session/lesson_files.h"
#include "session/lesson_run.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

void CheckName(const char* name, size_t size) {
  QOV_FUZZ_CHECK(memchr(name, 0, size + 1));
  QOV_FUZZ_CHECK(!strchr(name, '/') && !strchr(name, '\\') && !strchr(name, ':'));
  QOV_FUZZ_CHECK(name[0] != '.');
}

void ReadAsLesson(const std::vector<uint8_t>& file) {
  fuzz::WriteInput("data\\lesson\\FZ.lsn", file.data(), file.size());
  Lesson l;
  if (!ReadLesson("FZ", l)) return;
  QOV_FUZZ_CHECK(l.type >= LESSON_TIMED && l.type <= LESSON_TEST_DRIVE);
  QOV_FUZZ_CHECK(l.count >= 1 && l.count <= 255);
  QOV_FUZZ_CHECK(memchr(l.car, 0, sizeof l.car));
  CheckName(l.track, LESSON_NAME_SIZE);
  CheckName(l.layout, LESSON_NAME_SIZE);
  CheckName(l.picture, LESSON_PICTURE_SIZE);
  if (l.type == LESSON_TEST_DRIVE) {
    QOV_FUZZ_CHECK(l.targets[TARGET_OK] == TEST_DRIVE_LIMIT && l.targets[TARGET_PRO] == 0);
  }
  LessonTexts texts;
  LoadLessonTexts(l, nullptr, texts);
  QOV_FUZZ_CHECK(texts.pageCount >= 1 && texts.pageCount <= LESSON_PAGES);
  LessonRun run;
  run.resultTime = l.targets[TARGET_QUICK];
  run.checkpointSpeed = 10;
  run.objectsHit = l.count;
  const LessonVerdict v = GradeLessonRun(l, run);
  QOV_FUZZ_CHECK(v.grade >= GRADE_NONE && v.grade <= GRADE_FAILED);
  QOV_FUZZ_CHECK(LessonOverTime(l, l.TimeLimit(), 1));
}

void ReadAsList(const std::vector<uint8_t>& file) {
  fuzz::WriteInput("data\\lesson\\lessons.lll", file.data(), file.size());
  LessonList list;
  const bool read = list.Load();
  QOV_FUZZ_CHECK(read || list.entries.empty());
  QOV_FUZZ_CHECK(list.entries.size() * LESSON_LIST_ENTRY_SIZE <= file.size());
  for (const LessonEntry& e : list.entries) {
    CheckName(e.name, LESSON_NAME_SIZE);
    QOV_FUZZ_CHECK(LessonDifficultyName(e.difficulty) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  std::vector<uint8_t> file(data, data + size);
  ReadAsLesson(file);
  ReadAsList(file);
  if (!fuzz::HasMagic(data, size, "QOVLSN")) ReadAsLesson(fuzz::BehindHeader("QOVLSN", 3, data, size));
  if (!fuzz::HasMagic(data, size, "QOVLLL")) ReadAsList(fuzz::BehindHeader("QOVLLL", 3, data, size));
  return 0;
}
