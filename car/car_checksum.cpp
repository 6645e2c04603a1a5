// The car's share of the game-state check (every computer of a race must
// simulate the same car from the same values) and the race state record
// that restores a car's timing when a computer joins a race under way.
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_packets.h"
#include "car/pit_lane.h"
#include "car/tyre_tables.h"
#include "core/crc_tea.h"

namespace qov {

namespace {

// A float enters a register as its 32-bit pattern.
uint32_t AddFloat(uint32_t crc, float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return Crc32AddDword(crc, bits);
}

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void Car::ChecksumState(uint32_t& carSum, uint32_t& wheelSum, uint32_t& engineSum, uint32_t& resultSum) const {
  carSum = AddFloat(carSum, bodyMass);
  carSum = AddFloat(carSum, static_cast<float>(driveLayout));
  carSum = AddFloat(carSum, efficiency);
  carSum = AddFloat(carSum, dragTotal);
  carSum = AddFloat(carSum, liftTotal);
  for (int axle = 0; axle < 2; ++axle) {
    const TyreSpec& tyre = tyreSpecs[axle];
    wheelSum = AddFloat(wheelSum, driveShare[axle]);
    float values[4];
    tyre.ChecksumValues(values);
    for (float v : values) wheelSum = AddFloat(wheelSum, v);
    // The compound comes from the set-up: its row, held in the table.
    const float* grip = TyreCompoundTable[CompoundIndex(tyre.compound)];
    for (int s = 0; s < SURFACE_KIND_COUNT; ++s) wheelSum = AddFloat(wheelSum, grip[s]);
  }
  engineSum = AddFloat(engineSum, engine.peakTorque);
  engineSum = AddFloat(engineSum, engine.peakTorqueSpeed);
  engineSum = AddFloat(engineSum, engine.curveWidth);
  engineSum = AddFloat(engineSum, engine.frictionFactor);
  engineSum = AddFloat(engineSum, engine.inertia);
  if (engine.flags & ENGINE_TURBO) engineSum = AddFloat(engineSum, engine.maxBoost);
  resultSum = Crc32AddByte(resultSum, resultFinal);
}

void Car::WriteRaceState(uint8_t record[RACE_STATE_SIZE]) const {
  memset(record, 0, RACE_STATE_SIZE);
  record[0] = resultFinal;
  record[1] = penaltyState;
  record[2] = pitStopCount;
  PutU16(record + 4, lapsKnown);
  record[6] = takeOver[0];
  record[7] = takeOver[1];
  PutU32(record + 8, static_cast<uint32_t>(bestLap));
  PutU32(record + 12, static_cast<uint32_t>(publishedTotalTime));
}

void Car::ReadRaceState(const uint8_t record[RACE_STATE_SIZE]) {
  resultFinal = record[0];
  // The pit and penalty rules index their tables with it.
  penaltyState = record[1] <= PENALTY_45_SECONDS ? record[1] : uint8_t{PENALTY_NONE};
  pitStopCount = record[2];
  lapsKnown = static_cast<uint16_t>(record[4] | record[5] << 8);
  takeOver[0] = record[6];
  takeOver[1] = record[7];
  bestLap = static_cast<int32_t>(GetU32(record + 8));
  publishedTotalTime = static_cast<int32_t>(GetU32(record + 12));
}

}  // namespace qov
