// The sample lessons on Dqarrin's Grand Prix circuit: the lesson list
// data/lesson/lessons.lll, a lesson file, a text file and a picture for
// each, and the cone test's layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// A lesson file's fields, as the lesson file holds them (version 3).
struct LessonFileData {
  int type = 0, configuration = 1, pitStopSeconds = 0, count = 1;
  int32_t targets[3] = {};  // hundredths: "PRO", "QUICK", "OK"
  int32_t stopTimeLimit = 0;
  float checkpointSpeed = 0;
  std::string car, track, layout, picture;
};

// The cone test's cones: gates of two cones either side of the main
// straight's centre, 1/16 m units as layout records hold them.
struct ConePlace {
  int16_t x, y;
};
std::vector<ConePlace> ConeTestCones();

// data/lesson/<name>.lsn of `lesson` under `dataDir`.
bool WriteLessonFile(const std::string& dataDir, const std::string& name, const LessonFileData& lesson);
// data/lesson/<name>.lyt: the given cones (model 0 of the circuit) and a
// race length of one lap.
bool WriteConeLayout(const std::string& dataDir, const std::string& name, const std::vector<ConePlace>& cones);

// The sample lessons with their list, texts, pictures and layouts.
bool WriteSampleLessons(const std::string& dataDir, std::string& error);

}  // namespace qov::content
