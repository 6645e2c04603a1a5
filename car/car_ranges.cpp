// The allowed ranges of set-up values for the set-up editor and the set-up
// application, the player's driving options, and the switch of a car's
// tyre model between the full and the one-segment form.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "core/safe_round.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {
// The mass the body scale values are measured against (kg), and the two
// values the scale divides: the car's sensitivity to knocks and to the
// road's bumps, both 1 for a car of that mass.
constexpr float BODY_SCALE_MASS = 1000.0f;
constexpr float BODY_SCALE_FIXED[2] = {1.0f, 1.0f};
// Occupant mass of the static load (kg per person).
constexpr float PERSON = 70.0f;
// The step's own speed cap (m/s): a body of almost no drag has no top speed
// of its own, and its lift at an unbounded one would turn every spring and
// brake range negative.
constexpr float TOP_SPEED_CAP = 200.0f;
}  // namespace

float RoundUpToStep(float value, float step) { return step * (std::floor(value / step) + 1.0f); }

void Car::GetTyreCompoundRange(int& low, int& high) const {
  switch (carClass) {
    case CLASS_BIKE:
      low = 0, high = 7;
      break;
    case CLASS_SALOON:
      low = 5, high = 7;
      break;
    case CLASS_FORMULA_1: {
      int c = ReferenceSetup().axles[0].compound;
      low = c - 1, high = c + 1;
      break;
    }
    case CLASS_GT:
      low = 1, high = 3;
      break;
    case CLASS_HIRE_KART:
    case CLASS_KART_100:
    case CLASS_KART_125:
    case CLASS_KART_250:
    case CLASS_FSAE_DF:
    case CLASS_FSAE:
      low = 0, high = 2;
      break;
    default:
      low = 4, high = 7;
      break;
  }
  low = std::clamp(low, 0, TYRE_COMPOUND_COUNT - 1);
  high = std::clamp(high, low, TYRE_COMPOUND_COUNT - 1);
}

void Car::GetAxleValueRange(int axle, int& low, int& high) const {
  float d = ReferenceSetup().axles[axle & 1].pressure[0];
  low = SafeRound(d * 0.5f);
  high = SafeRound(d * 1.5f);
}

void Car::GetAxleOffsetRange(int axle, float& low, float& high) const {
  float d = ReferenceSetup().axles[axle & 1].rideHeight;
  float c = std::min(std::fabs(tyreSpecs[axle & 1].travel - d), 0.08f);
  low = d - c;
  high = d + c;
}

void Car::GetOptionBits(int& front, int& rear) const {
  front = (flags & CARF_DRIVER_SEAT_MOVES) && std::fabs(driverSeat.x) > 0.2f ? 1 : 0;
  rear = (flags & CARF_REAR_SEATS) ? 1 : 0;
}

float Car::GetStaticLoad() const {
  int front, rear;
  GetOptionBits(front, rear);
  float g = CurrentWorld ? CurrentWorld->gravity : -9.81f;
  float v = std::pow(efficiency * engine.maxPower / dragTotal, 0.333333f);
  if (!std::isfinite(v)) v = 0.0f;
  v = std::min(v, TOP_SPEED_CAP);
  // The driver, one passenger and a full rear seat, and the downforce at
  // the car's top speed.
  return -(((3.0f * rear + 2.0f) * PERSON + emptyMass) * g + v * v * liftTotal);
}

void Car::GetDerivedLimits(float& low, float& high) const {
  high = GetStaticLoad() * tyreSpecs[1].radius * 0.41f;
  low = high * 0.24f;
}

void Car::GetSliderRanges(float& r1, float& r2, float& r3, float& r4, float& r5) const {
  float load = GetStaticLoad();
  r2 = RoundUpToStep(11.0f * load, 10000.0f);
  r1 = r2 * 0.1f;
  r4 = RoundUpToStep(1.1f * load, 1000.0f);
  r3 = r4 * 0.1f;
  r5 = RoundUpToStep(r2 * 0.666f, 10000.0f);
}

void Car::ApplyPlayerFlags(uint32_t playerFlags) {
  upShiftCut = (playerFlags & 0x2) ? 1 : 0;
  downShiftBlip = (playerFlags & 0x4) ? 1 : 0;
  autoGears = (playerFlags & 0x8) ? 1 : 0;
  autoClutch = (playerFlags & 0x200) ? 1 : 0;
  brakeHelp = (playerFlags & 0x40) ? 1 : 0;
  tractionHelp = (playerFlags & 0x80) ? 1 : 0;
  UpdateBodyScales();
}

void Car::UpdateBodyScales() {
  float x = bodyMass > 0.0f ? std::sqrt(BODY_SCALE_MASS / bodyMass) : 1.0f;
  bodyScales[0] = x;
  bodyScales[1] = BODY_SCALE_FIXED[0] / x;
  bodyScales[2] = BODY_SCALE_FIXED[1] / x;
}

void Car::Park() {
  if (drivenElsewhere) return;
  drivenElsewhere = 1;
  for (TyreSpec& t : tyreSpecs) {
    t.zoneArea *= 16.0f;
    t.sidewallArea *= 16.0f;
  }
  for (Wheel& w : wheels) w.PackHeld();
  pitWorkItem = 0;
  pitLaneState = 4;
  pitLimiterKmh = 0;
  remotePitHold = 1;
}

void Car::Unpark() {
  if (!drivenElsewhere) return;
  drivenElsewhere = 0;
  enabled = 1;
  reducedPhysics = 0;
  for (TyreSpec& t : tyreSpecs) {
    t.zoneArea /= 16.0f;
    t.sidewallArea /= 16.0f;
  }
  for (Wheel& w : wheels) w.UnpackHeld();
  if (stopped) {
    pitWorkItem = 1;
    pitLaneState = 4;
  }
  if ((carClass == CLASS_FORMULA_1 || carClass == CLASS_GT) && CurrentWorld) {
    pitLimiterKmh = static_cast<uint8_t>(std::clamp(CurrentWorld->GetLowestAreaLimit(), 0, 255));
  }
  remotePitHold = 0;
}

}  // namespace qov
