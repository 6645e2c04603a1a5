// The condition packet (type 2, 52 bytes): engine health, fuel and each of
// up to four wheels' damage, temperatures, wear and dirt, so that every
// computer of a race sees a car as worn as its driver does.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/tyre_tables.h"
#include "core/safe_round.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREE = PI / 180.0f;
// Full scales of the damage bytes: a strut bends by at most 3 % of the
// tyre radius, an arm by a third of its length, the toe by pi/8.
constexpr float STRUT_SCALE = 0.03f;
constexpr float ARM_SCALE = 0.333f;
constexpr float TOE_SCALE = PI / 8.0f;
constexpr uint8_t BROKEN_BYTE = 255;
constexpr int BROKEN_TOE = 127;
// Tread thickness of a new tyre per metre of radius, and what of it is
// left at the lowest wear value.
constexpr float NEW_TREAD = 0.03f;
constexpr float LEAST_TREAD = 0.2f;
constexpr float SIDEWALL = 0.015f;
constexpr float MOST_DIRT = 0.24f;

uint32_t Field(int value, int bits, int shift) {
  int top = (1 << bits) - 1;
  return static_cast<uint32_t>(std::clamp(value, 0, top)) << shift;
}

int FieldOf(uint32_t word, int bits, int shift) { return static_cast<int>((word >> shift) & ((1u << bits) - 1)); }

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A damaged part's byte: 255 when broken, else its share of the full
// scale, kept below 255 so that it does not read back as broken.
uint8_t DamageByte(uint8_t state, float amount, float fullScale) {
  if (state == DAMAGE_NONE) return 0;
  if (state == DAMAGE_BROKEN) return BROKEN_BYTE;
  if (!(fullScale > 0.0f)) return 0;
  return static_cast<uint8_t>(std::clamp(SafeRound(amount * 255.0f / fullScale), 0, 254));
}

int8_t ToeByte(uint8_t state, float toe) {
  if (state == DAMAGE_NONE) return 0;
  if (state == DAMAGE_BROKEN) return static_cast<int8_t>(toe < 0.0f ? -BROKEN_TOE : BROKEN_TOE);
  return static_cast<int8_t>(std::clamp(SafeRound(toe * 127.0f / TOE_SCALE), -(BROKEN_TOE - 1), BROKEN_TOE - 1));
}

void WriteWheel(const Wheel& w, const TyreSpec& tyre, uint8_t* block) {
  const float r = tyre.radius;
  block[0] = DamageByte(w.damage[PART_STRUT], w.strutBend, r * STRUT_SCALE);
  block[1] = DamageByte(w.damage[PART_UPPER_ARM], w.upperArmDamage, tyre.lowerArmLength * ARM_SCALE);
  block[2] = DamageByte(w.damage[PART_LOWER_ARM], w.lowerArmDamage, tyre.lowerArmLength * ARM_SCALE);
  block[3] = static_cast<uint8_t>(ToeByte(w.damage[PART_STEERING], w.toe));
  const uint8_t* t = w.temperatureDisplay;
  uint32_t heat = Field(t[0], 6, 18) | Field(t[1], 6, 12) | Field(t[2], 6, 6) | Field(t[3], 6, 0);
  if (w.flat) heat |= 1u << 31;
  PutU32(block + 4, heat);
  uint32_t wear = Field(t[4], 6, 12) | Field(t[5], 6, 6) | Field(t[6], 6, 0) | Field(w.wearDisplay[0], 3, 24) |
                  Field(w.wearDisplay[1], 3, 21) | Field(w.wearDisplay[2], 3, 18) | Field(w.dirtDisplay, 3, 27);
  PutU32(block + 8, wear);
}

// The damage of strut, arms and steering.
void ReadWheelDamage(Car& car, Wheel& w, const TyreSpec& tyre, const uint8_t* block) {
  const float strutScale = tyre.radius * STRUT_SCALE;
  const uint8_t s = block[0];
  if (s == 0) {
    if (w.damage[PART_STRUT] != DAMAGE_NONE) {
      bool wasBroken = w.damage[PART_STRUT] == DAMAGE_BROKEN;
      w.damage[PART_STRUT] = DAMAGE_NONE;
      // The set-up's springs and dampers come back with the strut.
      if (wasBroken) car.ApplyRideHeights();
    }
    w.strutBend = 0;
  } else {
    w.strutBend = s * strutScale / 255.0f;
    if (s < BROKEN_BYTE) {
      w.damage[PART_STRUT] = DAMAGE_RECEIVED;
    } else if (w.damage[PART_STRUT] != DAMAGE_BROKEN) {
      w.BreakSuspension();
    }
  }
  const float armScale = tyre.lowerArmLength * ARM_SCALE;
  float* amounts[2] = {&w.upperArmDamage, &w.lowerArmDamage};
  for (int k = 0; k < 2; ++k) {
    const uint8_t a = block[1 + k];
    *amounts[k] = a * armScale / 255.0f;
    w.damage[PART_UPPER_ARM + k] = a == 0 ? DAMAGE_NONE : a == BROKEN_BYTE ? DAMAGE_BROKEN : DAMAGE_RECEIVED;
  }
  // -128 is beyond the toe's full scale: as broken as -127.
  const int toe = std::max(static_cast<int>(static_cast<int8_t>(block[3])), -BROKEN_TOE);
  if (toe == 0) {
    if (w.damage[PART_STEERING] != DAMAGE_NONE && car.setup) {
      w.toe = (car.setup->axles[w.axle].toe - 9) * 0.1f * DEGREE;
    }
    w.damage[PART_STEERING] = DAMAGE_NONE;
  } else {
    w.toe = toe * TOE_SCALE / 127.0f;
    w.damage[PART_STEERING] = (toe == BROKEN_TOE || toe == -BROKEN_TOE) ? DAMAGE_BROKEN : DAMAGE_RECEIVED;
  }
}

// Wear and dirt of the first tread segment.
void ReadWheelWear(Wheel& w, const TyreSpec& tyre, uint32_t word) {
  TreadSegment& seg = w.segments[0];
  const int shifts[3] = {24, 21, 18};
  for (int z = 0; z < TREAD_ZONES; ++z) {
    int v = FieldOf(word, 3, shifts[z]);
    if (v == w.wearDisplay[z]) continue;
    w.wearDisplay[z] = static_cast<uint8_t>(v);
    TreadZone& zone = seg.zones[z];
    float thickness = tyre.radius * NEW_TREAD * (LEAST_TREAD + (1.0f - LEAST_TREAD) * static_cast<float>(v) / 7.0f);
    // The zone keeps its temperature: its energy goes with its thickness.
    if (zone.thickness > 0.0f) zone.treadEnergy *= thickness / zone.thickness;
    zone.thickness = thickness;
  }
  int dirt = FieldOf(word, 3, 27);
  if (dirt != w.dirtDisplay) {
    w.dirtDisplay = static_cast<uint8_t>(dirt);
    seg.dirt = static_cast<float>(dirt) * MOST_DIRT / 7.0f;
  }
}

// Temperatures that moved by more than one display step.
void ReadWheelTemperatures(Wheel& w, const TyreSpec& tyre, const int value[7]) {
  TreadSegment& seg = w.segments[0];
  for (int k = 0; k < 7; ++k) {
    if (std::abs(value[k] - w.temperatureDisplay[k]) <= 1) continue;
    w.temperatureDisplay[k] = static_cast<uint8_t>(value[k]);
    float t = AMBIENT_KELVIN + (DISPLAY_TOP_KELVIN - AMBIENT_KELVIN) * static_cast<float>(value[k]) / 63.0f;
    if (k < 3) {
      seg.zones[k].treadEnergy = tyre.zoneArea * RUBBER_HEAT * seg.zones[k].thickness * t;
    } else if (k == 3) {
      w.airHeat = w.airMass * AIR_HEAT * t;
    } else if (k < 6) {
      seg.sidewallEnergy[k - 4] = tyre.radius * SIDEWALL * tyre.sidewallArea * RUBBER_HEAT * t;
    } else {
      w.rimHeat = t * tyre.rimVolume * RIM_HEAT;
    }
  }
}

}  // namespace

void Car::WriteConditionPacket(uint8_t buffer[CONDITION_PACKET_SIZE], int playerId) const {
  memset(buffer, 0, CONDITION_PACKET_SIZE);
  buffer[0] = MPT_WEAR;
  buffer[1] = static_cast<uint8_t>(playerId);
  buffer[2] = static_cast<uint8_t>(std::clamp(SafeRound(engine.health * 255.0f), 0, 255));
  float share = tankCapacity > 0.0f ? fuel / tankCapacity : 0.0f;
  buffer[3] = static_cast<uint8_t>(std::clamp(SafeRound(share * 255.0f), 0, 255));
  const size_t n = std::min(wheels.size(), size_t{CAR_MAX_WHEELS});
  for (size_t i = 0; i < n; ++i) WriteWheel(wheels[i], SpecOf(wheels[i]), buffer + 4 + 12 * i);
}

void Car::ReadConditionPacket(const uint8_t packet[CONDITION_PACKET_SIZE]) {
  engine.health = packet[2] / 255.0f;
  fuel = packet[3] * tankCapacity / 255.0f;
  UpdateMassProperties();
  // The packet holds four wheels, the car may have fewer.
  const size_t n = std::min(wheels.size(), size_t{CAR_MAX_WHEELS});
  for (size_t i = 0; i < n; ++i) {
    Wheel& w = wheels[i];
    const TyreSpec& tyre = SpecOf(w);
    const uint8_t* block = packet + 4 + 12 * i;
    ReadWheelDamage(*this, w, tyre, block);
    const uint32_t heat = GetU32(block + 4);
    const uint32_t wear = GetU32(block + 8);
    w.flat = static_cast<uint8_t>(heat >> 31);
    ReadWheelWear(w, tyre, wear);
    const int temperatures[7] = {FieldOf(heat, 6, 18), FieldOf(heat, 6, 12), FieldOf(heat, 6, 6), FieldOf(heat, 6, 0),
                                 FieldOf(wear, 6, 12), FieldOf(wear, 6, 6),  FieldOf(wear, 6, 0)};
    ReadWheelTemperatures(w, tyre, temperatures);
  }
}

}  // namespace qov
