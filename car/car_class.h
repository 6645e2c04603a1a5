// The two constant tables the car simulation indexes: one row per car
// class (a car definition's class number) and the grip of every tyre
// compound on every surface kind.
#pragma once
#include <cstdint>

#include "world/surface_table.h"

namespace qov {

constexpr int CAR_CLASS_COUNT = 12;

// Class numbers with a meaning of their own in the car code.
enum CarClassNumber {
  CLASS_BIKE = 0,
  CLASS_TOURING_CAR = 1,
  CLASS_SALOON = 2,
  CLASS_BUGGY = 3,
  CLASS_FORMULA_1 = 4,
  CLASS_GT = 5,
  CLASS_HIRE_KART = 6,
  CLASS_KART_100 = 7,
  CLASS_KART_125 = 8,
  CLASS_KART_250 = 9,
  CLASS_FSAE_DF = 10,
  CLASS_FSAE = 11,
};

// A drive layout of 4 keeps the car definition's own.
constexpr int32_t CLASS_KEEPS_DRIVE_LAYOUT = 4;

struct CarClass {
  const char* name;
  float suspensionFactor;         // mass of each wheel's suspension box per kg of engine
  int32_t driveLayout;            // 4 keeps the definition's; other values replace it (1 rear axle)
  uint8_t fixedSetup;             // rear toe-in, cambers and differential forced (karts)
  uint8_t brakeBalanceAdjustable; // the in-race adjustments offer the brake balance
  uint8_t gearPositionsMin;       // clamp of reverse + neutral + forward gears
  uint8_t gearPositionsMax;
  uint8_t soundFlag;              // read by the car sound (the geared karts)
  uint8_t noReverse;              // no reverse gear: reverse selects neutral
  uint8_t cylindersMin;           // clamp of the engine's cylinder count
  uint8_t cylindersMax;
  float capacityMin;              // cm3, clamp of the engine capacity
  float capacityMax;              // cm3
  float speedValue;               // engine speed scale
  float frictionValue;            // engine friction scale
  float inertiaValue;             // engine inertia scale
  float torqueValue;              // peak torque scale
  float widthValue;               // torque curve width scale
  float turboValue;               // turbo inertia scale
  float refuellingRate;           // litres per second in the pit box
  float tankFactor;               // fuel tank size factor of the mass model
  float idleSpeed;                // rad/s, copied into the engine
};

extern const CarClass CarClassTable[CAR_CLASS_COUNT];

constexpr int TYRE_COMPOUND_COUNT = 8;

// Grip factor of compound c on surface kind s: TyreCompoundTable[c][s].
extern const float TyreCompoundTable[TYRE_COMPOUND_COUNT][SURFACE_KIND_COUNT];
// The compound names shown to the player, in compound order.
extern const char* const TyreCompoundNames[TYRE_COMPOUND_COUNT];

// Row of a class number, clamped into the table: a definition's class
// byte comes from a file.
const CarClass& GetCarClass(int carClass);
// Grip of a compound on a surface kind; both come from files or packets,
// so an out-of-range compound counts as the last one and an unknown
// surface as no surface object.
float CompoundGrip(int compound, int surfaceKind);

}  // namespace qov
