// A road test of a sample car, as a magazine runs one: a standing start
// to 100 km/h and on to the top speed on a long level straight, a stop
// from 100 km/h, and a steady circle of 50 m radius driven ever faster to
// the limit, with the steering it takes on the way (the understeer
// gradient) and the tyres' temperature after a minute of hard cornering;
// and, for each sample car, what comparable real cars do.
// Run in a folder with the sample data, the session standing in as
// running (WorldRaceStandIn), the tyre slip curves built.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"

namespace qov::testing {

struct CarFigures {
  float massKg = 0;       // with the tank half full and the driver
  float frontShare = 0;   // of the weight on the front axle, standing
  // The standing start, the automatic clutch and gears on: the better of
  // a plain pull-away at full throttle in first gear and starts from the
  // grid (the clutch held open until the green light, the engine held at
  // half, three quarters or all of the speed of its greatest torque).
  float pullAway = 0;     // s to 100 km/h, pulling away
  float to100 = 0;        // s to 100 km/h, the better start
  float launchRpm = 0;    // engine speed of that start as its clutch first holds
  float clutchSlip = 0;   // s from its start until the clutch holds
  // How that start went: the lowest engine speed in first gear once the
  // car rolls (a bog drags it far below the launch revs), and how long
  // the driven tyres spun more than 30 % faster than the car went.
  float bogRpm = 0;
  float wheelspin = 0;    // s
  float top = 0;          // km/h, when a further second gains under 0.2
  bool revLimited = false;  // at the top the engine sits at its rev limit
  float braking = 0;      // m from 100 km/h to rest, the brakes held at the tyres' limit
  // On the 50 m circle.
  float lateralG = 0;     // the most held for a second on the circle
  float understeer = 0;   // deg/g: steering beyond the circle's own, over 0.2-0.6 g
  float limitUndersteer = 0;  // deg/g: the same from 70 % of the limit to the limit
  bool spun = false;      // the limit ended in a spin, not in running wide
  float tyreC = 0;        // C, mean tread of the four tyres after a minute at 90 % of the limit
  float idealC = 0;       // C, the compound's working temperature
};

// Each part on a fresh car of `code`; false when the car or its pad does
// not load, or the car never reaches 100 km/h.
struct CarRoadTest {
  explicit CarRoadTest(const char* code) : code(code) {}
  // The weight, the starts, the top speed and the stop.
  bool Straight(CarFigures& f);
  // The circle: lateral g, understeer, the limit, and with `withTyres`
  // the minute of cornering for the tyre temperature.
  bool Circle(CarFigures& f, bool withTyres = true);
  std::string code;
};

// What cars of the same kind do in the real world, from published road
// tests and race data of comparable cars (`source` says which).
struct FigureBand {
  const char* code;
  float to100[2], top[2], braking[2], lateralG[2];
  float frontShare[2];
  // A road car understeers by 1 to 4 deg/g and runs wide at its limit;
  // any car runs wide rather than spins.
  bool road;
  // Race slicks: their tread within 18 C below the compound's working
  // temperature after the minute of cornering, where the tyre model
  // gives at least 95 % of the grip it gives at that temperature.
  bool slicks;
  const char* source;
};
extern const FigureBand FIGURE_BANDS[];
const FigureBand* BandOf(const std::string& code);
// One line for each figure outside its band; empty when all are inside.
std::vector<std::string> OutsideBand(const FigureBand& band, const CarFigures& f);

// The car of `code` at (x, y) facing `heading`, the tank half full and a
// driver in, engine running, the automatic clutch and gears on, in first.
std::unique_ptr<Car> ReadyForTest(const char* code, float x, float y, float heading);
// One race step of the car alone, as the physics world runs it.
void StepAlone(Car& car, int steps = 1);

// A driver at full throttle down the pad along +y from x = 0, easing off
// while the driven tyres spin more than about a tenth faster than the car
// goes, as a driver does.
struct Launcher {
  float cap = 1.0f;
  void Drive(Car& car);
};

}  // namespace qov::testing
