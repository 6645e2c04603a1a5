/*
 * Reads lesson data into plain structs and builds the text pages shown with a lesson. The disk and
 * memory loaders differ only in how they open a DataFile; after the magic and version check they
 * share ReadList or ReadBody. Both parsers fill a local copy and hand it over only once the whole
 * read has succeeded. LoadLessonTexts comes last, since it needs the name, type and target times
 * of a lesson already read.
 */
#include "session/lesson_files.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "platform/files.h"
#include "ui/text_helpers.h"

namespace qov {

namespace {

const char LIST_MAGIC[] = "QOVLLL";
const char LESSON_MAGIC[] = "QOVLSN";
const char TEST_DRIVE_PREFIX[] = "Testdrive";

// A fixed field of n bytes as a terminated text.
void ReadText(DataFile& file, char* out, int n) {
  file.ReadBlock(out, n);
  out[n] = 0;
}

// A name that becomes part of a path stays inside the lesson folder.
void ReadName(DataFile& file, char* out, int n) {
  ReadText(file, out, n);
  CleanOutsideName(out);
}

bool ReadList(DataFile& file, LessonList& list) {
  const int32_t count = file.ReadInt();
  // The count is checked before it sizes the vector, so a corrupt one cannot cause a huge
  // allocation. Dividing the bytes left avoids an overflowing product: with 72 bytes left, at most
  // 2 entries of 36 are accepted.
  if (file.Overrun() || count < 0 || static_cast<size_t>(count) > file.Remaining() / LESSON_LIST_ENTRY_SIZE) {
    return false;
  }
  std::vector<LessonEntry> entries(static_cast<size_t>(count));
  for (LessonEntry& e : entries) {
    ReadName(file, e.name, LESSON_NAME_SIZE);
    e.difficulty = file.ReadByte();
    // An entry is 32 name bytes, 1 difficulty byte and these 3, which makes
    // LESSON_LIST_ENTRY_SIZE. They must be consumed, or every later entry would be read from the
    // wrong offset.
    uint8_t unused[3];
    file.ReadBlock(unused, 3);
  }
  if (file.Overrun()) return false;
  list.entries = std::move(entries);
  return true;
}

// Old lesson files name a car with its two-letter variant after the
// model's name ("<model> DV<n>"); the program names the model alone. A name
// too short to hold the suffix after a model is left as it is.
void TrimOldCarName(char* car) {
  const size_t n = strlen(car);
  // For "FOO DV1" the length is 7, so 'D' and 'V' are found at 4 and 5 and the terminator goes to
  // index 3, leaving "FOO". The length test keeps n - 4 from wrapping below zero.
  if (n >= 4 && car[n - 3] == 'D' && car[n - 2] == 'V') car[n - 4] = 0;
}

bool ReadBody(DataFile& file, int version, const char* name, Lesson& lesson) {
  // Everything is read into this local, so each false return leaves the caller's lesson as it was.
  Lesson l;
  snprintf(l.name, sizeof l.name, "%s", name ? name : "");
  l.type = file.ReadByte();
  l.configuration = file.ReadByte();
  l.pitStopSeconds = file.ReadByte();
  l.count = file.ReadByte();
  if (l.count == 0) l.count = 1;
  for (int32_t& t : l.targets) t = file.ReadInt();
  // The reads follow the file's byte order, and each version only adds fields. Older files skip
  // the added reads and keep the struct's defaults, here 0 for both stopping drive values.
  if (version >= 1) {
    l.stopTimeLimit = file.ReadInt();
    l.checkpointSpeed = file.ReadFloat();
  }
  ReadText(file, l.car, LESSON_NAME_SIZE);
  ReadName(file, l.track, LESSON_NAME_SIZE);
  ReadName(file, l.layout, LESSON_NAME_SIZE);
  if (version >= 3) {
    ReadName(file, l.picture, LESSON_PICTURE_SIZE);
  } else {
    snprintf(l.picture, sizeof l.picture, "%s", "zzz_default");
  }
  // One check after the last read covers all reads above it; nothing read so far has left this
  // function.
  if (file.Overrun()) return false;
  if (version < 2) TrimOldCarName(l.car);
  // The name overrides the stored type, compared without case over the prefix's 9 characters. This
  // has to precede the range check, so that a lesson named "testdrive1" is accepted whatever its
  // type byte holds.
  if (strncasecmp(l.name, TEST_DRIVE_PREFIX, sizeof TEST_DRIVE_PREFIX - 1) == 0) l.type = LESSON_TEST_DRIVE;
  if (l.type > LESSON_TEST_DRIVE) return false;
  if (l.type == LESSON_TEST_DRIVE) {
    l.targets[TARGET_PRO] = l.targets[TARGET_QUICK] = 0;
    l.targets[TARGET_OK] = TEST_DRIVE_LIMIT;
  }
  lesson = l;
  return true;
}

}  // namespace

bool LessonList::Load(const char* path) {
  entries.clear();
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, LIST_MAGIC, &header, &version, LESSON_MAX_VERSION)) return false;
  return ReadList(file, *this);
}

bool LessonList::LoadImage(const void* data, size_t size) {
  entries.clear();
  DataFile file;
  int header = 0, version = 0;
  if (!file.OpenImage(data, size, LIST_MAGIC, &header, &version, LESSON_MAX_VERSION)) return false;
  return ReadList(file, *this);
}

const char* LessonDifficultyName(int difficulty) {
  static const char* const NAMES[3] = {"Easy", "Medium", "Hard"};
  return NAMES[difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty];
}

bool ReadLesson(const char* name, Lesson& lesson) {
  char cleaned[LESSON_NAME_SIZE + 1];
  snprintf(cleaned, sizeof cleaned, "%s", name ? name : "");
  CleanOutsideName(cleaned);
  char path[80];
  snprintf(path, sizeof path, "data\\lesson\\%s.lsn", cleaned);
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, LESSON_MAGIC, &header, &version, LESSON_MAX_VERSION)) return false;
  // Has to be set before ReadBody, which reads checkpointSpeed as a float from version 1 on.
  file.RefuseNonFiniteFloats();
  return ReadBody(file, version, cleaned, lesson);
}

bool ReadLessonImage(const char* name, const void* data, size_t size, Lesson& lesson) {
  DataFile file;
  int header = 0, version = 0;
  if (!file.OpenImage(data, size, LESSON_MAGIC, &header, &version, LESSON_MAX_VERSION)) return false;
  file.RefuseNonFiniteFloats();
  return ReadBody(file, version, name, lesson);
}

namespace {

struct PageForm {
  const char* title;
  int width;
  int lines;  // kept below the title
};
const PageForm PAGE_FORMS[3] = {{"^7OBJECTIVE", 120, 4}, {"^7PURPOSE", 60, 7}, {"^7TIPS", 60, 10}};

// One page, the rest of an overlong page skipped up to its backslash.
void ReadPage(FILE* f, const PageForm& form, TextPage& page) {
  int ended = page.Read(f, form.title, form.width);
  page.ClearFrom(1 + form.lines);
  TextPage rest;
  while (!ended && !feof(f)) ended = rest.Read(f, nullptr, form.width);
}

}  // namespace

void LoadLessonTexts(const Lesson& lesson, const char* language, LessonTexts& texts) {
  for (TextPage& p : texts.pages) p.Clear();
  texts.pageCount = 0;
  texts.found = false;
  char path[128];
  FILE* f = nullptr;
  if (language && language[0]) {
    char cleaned[32];
    snprintf(cleaned, sizeof cleaned, "%s", language);
    CleanOutsideName(cleaned);
    snprintf(path, sizeof path, "data\\lesson\\%s_%s.txt", lesson.name, cleaned);
    f = OpenFile(path, "rb");
  }
  if (!f) {
    snprintf(path, sizeof path, "data\\lesson\\%s.txt", lesson.name);
    f = OpenFile(path, "rb");
  }
  if (!f) {
    // The path now holds the plain name without a language, since that was the last one tried, and
    // the page shows it in place of the lesson's text.
    snprintf(texts.pages[0].lines[0], TEXT_PAGE_WIDTH, "%s", path);
    texts.pageCount = 1;
    return;
  }
  texts.found = true;
  // The three forms fill pages 0 to 2 in file order. The target times of a timed lesson then take
  // page 3, the last that LESSON_PAGES allows.
  for (const PageForm& form : PAGE_FORMS) ReadPage(f, form, texts.pages[texts.pageCount++]);
  fclose(f);
  if (lesson.type == LESSON_TIMED) {
    TextPage& page = texts.pages[texts.pageCount++];
    snprintf(page.lines[0], TEXT_PAGE_WIDTH, "%s", "^7TARGET TIMES");
    static const char* const NAMES[3] = {"PRO", "QUICK", "OK"};
    for (int i = 0; i < 3; ++i) FormatLapTime(page.lines[1 + i], TEXT_PAGE_WIDTH, NAMES[i], 1, lesson.targets[i]);
  }
}

}  // namespace qov
