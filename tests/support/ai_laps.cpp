/*
 * Drives laps in a headless race and measures each car from a callback run as the race steps. Each
 * car has a LapRun for results and a Watch for the values of the step before, which turn states
 * into events such as laps, button presses and gear changes. Old knowledge is deleted before the
 * race begins, so runs are repeatable.
 */
#include "tests/support/ai_laps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/ai_driver.h"
#include "ai/racing_line.h"
#include "car/car.h"
#include "session/race.h"
#include "tests/support/headless_race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {

namespace {

constexpr float STEP = 0.01f;  // s

// Metres the car's near side lies past the nearer road edge; 0 or less
// while any of it is on the road.
float PastEdge(const Car& car) {
  // Lateral position grows to the right. With limits -5 and 5, half width 1 and position 6.5, left
  // is -12.5 and right is 0.5: the whole car is 0.5 m past the right edge.
  const float left = car.nodeCopy.leftLimit - car.halfWidth - car.lateralPosition;
  const float right = car.lateralPosition - car.nodeCopy.rightLimit - car.halfWidth;
  return std::max(left, right);
}

}  // namespace

void ForgetKnowledge() {
  // With an error code, a missing folder gives an empty loop instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("data/knw", error)) {
    std::filesystem::remove(entry.path(), error);
  }
}

std::vector<LapRun> DriveLaps(int config, const std::vector<const char*>& cars, int aiSkill, int laps,
                              float limitSeconds) {
  const size_t n = cars.size();
  std::vector<LapRun> runs(n);
  ForgetKnowledge();
  HeadlessRace race;
  const bool ai = aiSkill >= 0;
  // On failure each car still has a run, with no laps and finished false.
  if (!race.Begin(config, laps, cars, ai, std::max(aiSkill, 0))) return runs;
  if (!ai) race.Record();
  struct Watch {
    int lapsSeen = 0;
    bool planPending = false;
    int offRoadSteps = 0;
    uint16_t lastUp = 0, lastDown = 0;
    int lastGear = 1;
  };
  std::vector<Watch> watches(n);
  for (Watch& w : watches) w.planPending = ai;
  auto watch = [&] {
    for (size_t i = 0; i < n; i++) {
      RacePlayer& player = CurrentRace->players[i];
      const Car& c = *player.car;
      const AiDriver* driver = player.aiDriver.get();
      LapRun& run = runs[i];
      Watch& w = watches[i];
      if (c.lapsDone != w.lapsSeen) {
        w.lapsSeen = c.lapsDone;
        run.lapSeconds.push_back(static_cast<float>(c.lastTime) * STEP);
        w.planPending = ai;
      }
      // A lap's plan is the line once the driver has made it (on the grid)
      // or improved it (after the lap before).
      if (w.planPending && driver && driver->AiNode() >= 0 && !driver->reOptimise && CurrentWorld->aiPath) {
        run.plannedSeconds.push_back(LineLapTime(*CurrentWorld->aiPath, driver->line));
        w.planPending = false;
      }
      const float past = PastEdge(c);
      // Any step on the road restarts the count; 25 steps off in a row make 0.25 s.
      w.offRoadSteps = past > 0 && !c.finished ? w.offRoadSteps + 1 : 0;
      run.longestOffRoad = std::max(run.longestOffRoad, static_cast<float>(w.offRoadSteps) * STEP);
      if (!c.finished) run.farthestOffRoad = std::max(run.farthestOffRoad, past);
      const uint16_t up = c.controls[CTL_SHIFT_UP], down = c.controls[CTL_SHIFT_DOWN];
      // Only the change from released to pressed counts, so a button held for 30 steps is one
      // press.
      if (up && !w.lastUp) run.shiftUpPresses++;
      if (down && !w.lastDown) run.shiftDownPresses++;
      w.lastUp = up;
      w.lastDown = down;
      if (c.gear != w.lastGear) run.gearChanges++;
      w.lastGear = c.gear;
    }
  };
  race.WatchSteps(watch);
  const uint32_t limit = static_cast<uint32_t>(limitSeconds / STEP);
  const uint32_t steps = race.Run(limit, 100);
  watch();  // a lap completed in the last step run
  // The callback refers to locals that are destroyed before the race is, so it is detached first.
  race.WatchSteps(nullptr);
  for (LapRun& run : runs) {
    run.seconds = static_cast<float>(steps) * STEP;
    run.finished = static_cast<int>(run.lapSeconds.size()) >= laps;
  }
  return runs;
}

LapRun DriveLaps(int config, const char* car, int aiSkill, int laps, float limitSeconds) {
  return DriveLaps(config, std::vector<const char*>{car}, aiSkill, laps, limitSeconds)[0];
}

}  // namespace qov::testing
