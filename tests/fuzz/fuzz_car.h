// The car targets' race: the sample data in the working folder and a race
// of two players with sample cars, made anew for every input so that an
// input always meets the same cars. Player 1 (connection 1) drives a car on
// another computer, player 2 (connection 2) one driven here; connection 0
// is the host.
#pragma once
#include <cmath>
#include <memory>

#include "car/car.h"
#include "car/car_definition.h"
#include "car/tyre_slip_curve.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_support.h"

namespace qov::fuzz {

inline std::unique_ptr<Car> LoadSampleCar(const char* code) {
  static bool ready = [] {
    WriteSampleData();
    BuildSineTables();
    InitTextColours();
    Crc32MakeTable();
    BuildTyreSlipCurves();
    return true;
  }();
  (void)ready;
  auto car = std::make_unique<Car>();
  CarLoadRequest request;
  request.car = code;
  request.setupIndex = 0;
  request.colourIndex = 0;
  QOV_FUZZ_CHECK(CarDefinition::Load(*car, request));
  for (Wheel& w : car->wheels) w.ResetTemperatures(car->SpecOf(w), false);
  return car;
}

inline Race& FreshRace() {
  static std::unique_ptr<Race> race;
  CurrentRace = nullptr;
  race = std::make_unique<Race>();
  race->stepCounter = 1000;
  RaceKind = 1;
  const char* codes[2] = {"VZA", "WQ6"};
  for (int i = 0; i < 2; ++i) {
    PlayerInfo info;
    snprintf(info.name, sizeof info.name, "Driver %d", i + 1);
    info.playerId = static_cast<uint8_t>(i + 1);
    info.connection = static_cast<uint8_t>(i + 1);
    info.kind = i == 0 ? PLAYER_REMOTE : PLAYER_LOCAL;
    info.fuelPit = 50;
    info.tyreLimit = 30;
    RacePlayer* p = race->AddPlayer(info, TRUSTED_SENDER);
    QOV_FUZZ_CHECK(p);
    p->car = LoadSampleCar(codes[i]);
    p->car->drivenElsewhere = i == 0 ? 1 : 0;
  }
  CurrentRace = race.get();
  return *race;
}

// What no packet may leave behind in a car: damage states, display values
// and gears within their ranges, and finite motion.
inline void CheckCar(const Car& car) {
  QOV_FUZZ_CHECK(car.penaltyState <= 6);
  QOV_FUZZ_CHECK(car.gear >= 0 && car.gear < CAR_GEAR_POSITIONS && car.gear < car.gearCount);
  QOV_FUZZ_CHECK(std::isfinite(car.fuel) && car.fuel >= 0 && car.fuel <= car.tankCapacity + 0.001f);
  QOV_FUZZ_CHECK(std::isfinite(car.engine.health));
  QOV_FUZZ_CHECK(std::isfinite(car.speed) && std::isfinite(car.velocity.x) && std::isfinite(car.velocity.y) &&
                 std::isfinite(car.velocity.z));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) QOV_FUZZ_CHECK(std::isfinite(car.orientation.m[r][c]));
  }
  for (const Wheel& w : car.wheels) {
    for (uint8_t d : w.damage) QOV_FUZZ_CHECK(d <= DAMAGE_BROKEN);
    for (uint8_t t : w.temperatureDisplay) QOV_FUZZ_CHECK(t <= 63);
    for (uint8_t t : w.wearDisplay) QOV_FUZZ_CHECK(t <= 7);
    QOV_FUZZ_CHECK(w.dirtDisplay <= 7 && w.flat <= 1);
    QOV_FUZZ_CHECK(std::isfinite(w.toe) && std::fabs(w.toe) <= 3.14159265f / 8 + 1e-5f);
    QOV_FUZZ_CHECK(std::isfinite(w.spinSpeed) && std::isfinite(w.travel));
  }
}

// What a car that is driven must stay: every value of its motion, its
// forces, its mass, its engine and its wheels a number, and its speed that
// of a car (a crash at 83 m/s may throw it about, not past 300 m/s).
inline void CheckCarDriven(const Car& car) {
  auto finite = [](const FloatVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  QOV_FUZZ_CHECK(finite(car.velocity) && finite(car.angularMomentum) && finite(car.angularVelocity));
  QOV_FUZZ_CHECK(Length(car.velocity) <= 300.0f);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) QOV_FUZZ_CHECK(std::isfinite(car.orientation.m[r][c]));
  }
  QOV_FUZZ_CHECK(std::isfinite(car.mass) && car.mass > 0 && finite(car.centreOfMass));
  QOV_FUZZ_CHECK(finite(car.aeroForce) && finite(car.aeroTorque) && finite(car.gForces));
  QOV_FUZZ_CHECK(std::isfinite(car.speed) && std::isfinite(car.steerAngle) && std::isfinite(car.fuel));
  const Engine& e = car.engine;
  QOV_FUZZ_CHECK(std::isfinite(e.speed) && std::isfinite(e.turboSpeed) && std::isfinite(e.clutchAngle) &&
                 std::isfinite(e.crankAngle) && std::isfinite(e.clutchTorque) && std::isfinite(e.health));
  for (const ContactPoint& p : car.contacts) QOV_FUZZ_CHECK(finite(p.force));
  for (const Wheel& w : car.wheels) {
    QOV_FUZZ_CHECK(std::isfinite(w.spinSpeed) && std::isfinite(w.travel) && std::isfinite(w.travelSpeed) &&
                   std::isfinite(w.load) && finite(w.force) && std::isfinite(w.combinedSlip));
    QOV_FUZZ_CHECK(std::isfinite(w.airHeat) && std::isfinite(w.rimHeat) && std::isfinite(w.pressure));
    for (const TreadSegment& s : w.segments) {
      for (const TreadZone& z : s.zones) QOV_FUZZ_CHECK(std::isfinite(z.treadEnergy) && std::isfinite(z.surfaceEnergy));
    }
  }
}

}  // namespace qov::fuzz
