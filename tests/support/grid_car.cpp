/*
 * Readies a car for a run from the grid. The tank is filled before the mass update so that the
 * update sees the full fuel load.
 */
#include "tests/support/grid_car.h"

#include "car/car.h"
#include "world/track_world.h"

namespace qov::testing {

void PlaceOnGrid(Car& car, TrackWorld& track, int place) {
  FixedVector start;
  float heading = 0;
  track.GetStartPosition(start, heading, place, true, nullptr);
  car.fuel = car.tankCapacity;
  car.UpdateMassProperties();
  car.SetPosition(start.x, start.y, start.z);
  car.ResetAtPosition(heading, 1, 0);
  car.engine.Start();
  car.autoClutch = car.autoGears = 1;
  car.gear = car.targetGear = 2;
}

}  // namespace qov::testing
