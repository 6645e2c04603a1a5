// A car made ready on a start place of a track, as the car tests and the
// car benchmarks start their runs.
#pragma once

namespace qov {
class Car;
class TrackWorld;
}  // namespace qov

namespace qov::testing {

// Puts the car on grid place `place`: tank full, engine running, automatic
// clutch and gears, in first gear.
void PlaceOnGrid(Car& car, TrackWorld& track, int place);

}  // namespace qov::testing
