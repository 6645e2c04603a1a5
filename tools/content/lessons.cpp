/*
 * Turns the LESSONS table into the files under data/lesson. WriteSampleLessons writes the list
 * first, then a lesson file and a text for each row, then the cone layout and the pictures, and
 * stops at the first failure with `error` set. The pieces are tied together by name alone: a row's
 * `name` is the base of its .lsn and .txt files, while its `layout` and `picture` must match names
 * written by the later steps. The binary files go through DataFile, created first and closed last.
 */
#include "tools/content/lessons.h"

#include <cstdio>
#include <cstdlib>

#include "core/data_file.h"
#include "tools/content/skins.h"
#include "world/layout.h"

namespace qov::content {

namespace {

// One row feeds three outputs: `name` and `difficulty` go into the list, `file` into the .lsn and
// `text` into the .txt.
struct SampleLesson {
  const char* name;
  int difficulty;
  LessonFileData file;
  const char* text;
};

// Target times of one lap of the Grand Prix circuit from a standing start
// in the TOVIN GTI: a clean lap that keeps well inside the car's grip
// takes about 2:14 ("QUICK"); "OK" leaves room for a mistake, "PRO" asks
// for a lap nearer the limit.
const SampleLesson LESSONS[] = {
    {"Lesson1_FirstLap",
     0,
     {0, 1, 0, 1, {12800, 13500, 16000}, 0, 0, "TOVIN GTI", "DQ1", "", "dq_lesson"},
     "Drive one lap of the Grand Prix circuit inside the target time.\n"
     "\\\n"
     "Learn the circuit's bends, where to brake and where\n"
     "the car can be driven flat out.\n"
     "\\\n"
     "Brake in a straight line before each bend, then turn in.\n"
     "Go back on the throttle gently as the bend opens.\n"
     "A clean lap is faster than a wild one.\n"
     "\\\n"},
    {"Lesson2_Cones",
     1,
     {0, 1, 0, 1, {12900, 13600, 16000}, 0, 0, "TOVIN GTI", "DQ1", "Lesson2_Cones", "dq_cones"},
     "Drive one lap inside the target time without touching a cone.\n"
     "\\\n"
     "The main straight is lined with cone gates: keep the car\n"
     "between them. Every cone you hit fails the lesson.\n"
     "\\\n"
     "Stay in the middle of the road until the cones end.\n"
     "Do not change lanes through the gates.\n"
     "\\\n"},
    {"Testdrive_FormulaQuarn",
     2,
     {3, 1, 0, 1, {}, 0, 0, "FORMULA QUARN", "DQ1", "", "dq_lesson"},
     "Take the FORMULA QUARN out on the Grand Prix circuit.\n"
     "\\\n"
     "A test drive has no target: drive as long as you like\n"
     "(up to an hour) and learn how a racing car feels.\n"
     "\\\n"
     "Warm the tyres before you push.\n"
     "The car has far more grip at speed than when slow.\n"
     "\\\n"},
};

// Draws a small road scene, with `tint` acting as a switch: any non-zero value adds the cones. The
// road is 3 pixels wide just below the horizon (row 33) and 123 wide at the bottom row, since its
// half-width grows by two pixels a row.
bool WritePicture(const std::string& path, int tint) {
  const int w = 128, h = 64;
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
      // Sky above a grey road that narrows towards the horizon.
      const bool road = y > h / 2 && std::abs(x - w / 2) < (y - h / 2) * 2;
      // Stripes 8 pixels wide repeat every 24 pixels, kept to the road and to the rows below 48.
      const bool cone = tint && road && (x / 8) % 3 == 0 && y > h * 3 / 4;
      // Cone is tested before road because each cone pixel is also a road pixel.
      p[0] = static_cast<uint8_t>(cone ? 250 : road ? 90 : y > h / 2 ? 60 : 120);
      p[1] = static_cast<uint8_t>(cone ? 120 : road ? 90 : y > h / 2 ? 140 : 170);
      p[2] = static_cast<uint8_t>(cone ? 20 : road ? 95 : y > h / 2 ? 50 : 230);
    }
  }
  return WriteJpegFile(path, w, h, rgb, 85);
}

}  // namespace

std::vector<ConePlace> ConeTestCones() {
  // Gates every 20 m from 20 m past the finish line (150 m up the
  // straight), 4.5 m either side of the centre: wide enough for a car.
  std::vector<ConePlace> cones;
  for (int k = 0; k < 5; ++k) {
    // Runs from 170 m to 250 m, which is 2720 to 4000 in sixteenths of a metre. An int16_t holds
    // just under 2048 m in these units, so gates much further along would overflow. The sideways
    // 72 is 4.5 m.
    const auto y = static_cast<int16_t>((170 + 20 * k) * 16);
    cones.push_back({static_cast<int16_t>(-72), y});
    cones.push_back({static_cast<int16_t>(72), y});
  }
  return cones;
}

// The fields carry no tags, so the order and width of these writes are the file format; a change
// here needs a matching reader and version.
bool WriteLessonFile(const std::string& dataDir, const std::string& name, const LessonFileData& l) {
  DataFile file;
  const std::string path = dataDir + "/lesson/" + name + ".lsn";
  if (!file.Create(nullptr, path.c_str(), "QOVLSN", 0, 3)) return false;
  file.WriteByte(l.type);
  file.WriteByte(l.configuration);
  file.WriteByte(l.pitStopSeconds);
  file.WriteByte(l.count);
  // Kept in the order PRO, QUICK, OK. For example 13500 hundredths is 135 seconds, or 2:15.
  for (int32_t t : l.targets) file.WriteInt(t);
  file.WriteInt(l.stopTimeLimit);
  file.WriteFloat(l.checkpointSpeed);
  file.WriteString(l.car.c_str(), 32);
  file.WriteString(l.track.c_str(), 32);
  file.WriteString(l.layout.c_str(), 32);
  file.WriteString(l.picture.c_str(), 16);
  return file.Close();
}

bool WriteConeLayout(const std::string& dataDir, const std::string& name, const std::vector<ConePlace>& cones) {
  DataFile file;
  const std::string path = dataDir + "/lesson/" + name + ".lyt";
  if (!file.Create(nullptr, path.c_str(), "QOVLYT", 0, LAYOUT_FILE_VERSION)) return false;
  // The count comes before the records so that a reader knows how many follow; the sample layout
  // has 10, five gates of two.
  file.WriteShort(static_cast<int>(cones.size()));
  file.WriteByte(1);  // one lap
  file.WriteByte(0);
  for (const ConePlace& c : cones) {
    LayoutRecord r;
    r.x = c.x;
    r.y = c.y;
    r.index = 0;        // the cone
    r.heading = 128;    // facing up the straight
    WriteLayoutObject(file, r);
  }
  return file.Close();
}

bool WriteSampleLessons(const std::string& dataDir, std::string& error) {
  DataFile list;
  const std::string listPath = dataDir + "/lesson/lessons.lll";
  bool ok = list.Create(nullptr, listPath.c_str(), "QOVLLL", 0, 3);
  if (ok) {
    // Taken from the table's size, so a new row in LESSONS is counted without a change here.
    list.WriteInt(static_cast<int32_t>(sizeof LESSONS / sizeof LESSONS[0]));
    for (const SampleLesson& l : LESSONS) {
      list.WriteString(l.name, 32);
      list.WriteByte(l.difficulty);
      list.WriteByte(0);
      list.WriteShort(0);
    }
    ok = list.Close();
  }
  if (!ok) {
    error = "cannot write " + listPath;
    return false;
  }
  for (const SampleLesson& l : LESSONS) {
    if (!WriteLessonFile(dataDir, l.name, l.file)) {
      error = std::string("cannot write the lesson ") + l.name;
      return false;
    }
    const std::string textPath = dataDir + "/lesson/" + l.name + ".txt";
    // Binary mode keeps each line end a single byte on Windows too.
    FILE* f = fopen(textPath.c_str(), "wb");
    if (!f || fputs(l.text, f) < 0 || fclose(f) != 0) {
      error = "cannot write " + textPath;
      return false;
    }
  }
  // This name has to equal the `layout` field of the cone lesson in LESSONS.
  if (!WriteConeLayout(dataDir, "Lesson2_Cones", ConeTestCones())) {
    error = "cannot write the cone test's layout";
    return false;
  }
  // Pictures are listed apart from the lessons because two lessons share dq_lesson. Each name used
  // in a row's `picture` field needs an entry here.
  const struct {
    const char* name;
    int cones;
  } pictures[] = {{"zzz_default", 0}, {"dq_lesson", 0}, {"dq_cones", 1}};
  for (const auto& p : pictures) {
    if (!WritePicture(dataDir + "/lesson/" + p.name + ".jpg", p.cones)) {
      error = std::string("cannot write the lesson picture ") + p.name;
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
