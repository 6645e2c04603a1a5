// Laps of the sample track by one car alone, driven by its AI driver or by
// the path driver of the lapping tests, with what the AI tests look at:
// each lap's time beside the time the AI's racing line planned for it, how
// long and how far the car was off the road, and how often the driver
// pressed the shift buttons.
#pragma once
#include <vector>

namespace qov::testing {

struct LapRun {
  std::vector<float> lapSeconds;      // each lap completed, in order
  std::vector<float> plannedSeconds;  // AI only: the line's lap time as each lap began
  float seconds = 0;                  // driven in all
  float longestOffRoad = 0;           // s in a row with the whole car past a road edge
  float farthestOffRoad = 0;          // m from the road edge to the car's near side
  int shiftUpPresses = 0, shiftDownPresses = 0;  // presses (0 to 1) of the shift inputs
  int gearChanges = 0;                // changes of the engaged gear, neutral included
  bool finished = false;              // every lap done within the time allowed
};

// What the drivers and the track learned in earlier races (the files of
// data\knw) goes: a race after it starts from the same knowledge whatever
// ran before.
void ForgetKnowledge();

// `laps` laps of configuration `config` (1 the Grand Prix loop, 2 the
// National) from the grid by the sample car `car`; `aiSkill` 0..4 for the
// AI driver, or -1 for the path driver. Gives up after `limitSeconds`.
// The working folder holds the sample data; ForgetKnowledge comes first.
LapRun DriveLaps(int config, const char* car, int aiSkill, int laps, float limitSeconds);
// The same for a race of several cars, one run per car in grid order.
std::vector<LapRun> DriveLaps(int config, const std::vector<const char*>& cars, int aiSkill, int laps,
                              float limitSeconds);

}  // namespace qov::testing
