// The 68-byte position packet of a car driven here: what the other
// computers need to draw and extrapolate it between the frame-locked game
// packets. The speeds are words of a fixed full scale; faster engines and
// wheels are sent at full scale, so a burst of speed cannot wrap round to
// a slow one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/engine.h"
#include "car/pit_lane.h"
#include "core/little_endian.h"
#include "core/rounding.h"

namespace qov {

namespace {

// A packed direction puts each component in 10 bits: x in bits 22-31, y in
// 12-21, z in 2-11, each the top of the component times this.
constexpr double DIRECTION_SCALE = 2143289344.0;
constexpr float MIN_LENGTH = 0.01f;

void PutFloat(uint8_t* p, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

// A value rounded to a word and held within it.
int32_t ScaledWord(double value, double scale, int32_t low, int32_t high) {
  const double v = value * scale;
  if (!(v == v)) return 0;  // not a number
  return static_cast<int32_t>(std::clamp<int64_t>(Rounded64(std::clamp(v, -1e12, 1e12)), low, high));
}

uint32_t DirectionBits(double component) {
  if (!std::isfinite(component)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(component, -1.0, 1.0) * DIRECTION_SCALE));
}

// A vector as its length (at least 0.01) and its packed direction.
void PutVector(uint8_t* lengthAt, uint8_t* directionAt, const FloatVector& v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length >= MIN_LENGTH) || !std::isfinite(length)) length = MIN_LENGTH;
  PutFloat(lengthAt, length);
  const uint32_t x = DirectionBits(v.x / length), y = DirectionBits(v.y / length), z = DirectionBits(v.z / length);
  PutU32(directionAt, (x & 0xFFC00000u) | ((y >> 10) & 0x003FF000u) | ((z >> 20) & 0x00000FFCu));
}

}  // namespace

void Car::PositionStateBytes(uint8_t out[3]) const {
  const bool stopping = pitLaneState == PIT_WORKING || remotePitHold;
  out[0] = static_cast<uint8_t>((gear & 15) | (indicatorBits & 3) << 4 | (lapsDone == 0 ? 0x40 : 0) |
                                (stopping ? 0x80 : 0));
  out[1] = static_cast<uint8_t>(controls[CTL_LOOK] & 7);
  // The clutch shows open while an automatic clutch shifts.
  const bool shifting = autoClutch && (controls[CTL_SHIFT_UP] || controls[CTL_SHIFT_DOWN]);
  const uint32_t clutch = shifting ? 0xFFFFu : controls[CTL_CLUTCH];
  const uint32_t hand = static_cast<uint32_t>(ScaledWord(handbrake, 65535.0, 0, 65535));
  out[2] = static_cast<uint8_t>((outOfPlay ? 1 : 0) | (lightsOn ? 2 : 0) | (engine.running ? 4 : 0) |
                                (clutch >> 14) << 4 | (hand >> 14) << 6);
}

void Car::WritePositionPacket(uint8_t out[POSITION_PACKET_SIZE], uint16_t frame, uint8_t playerId) const {
  memset(out, 0, POSITION_PACKET_SIZE);
  PutU16(out, frame);
  out[2] = playerId;
  PutU16(out + 4, controls[CTL_STEER]);
  out[6] = pitLimiterKmh ? static_cast<uint8_t>(ScaledWord(engine.throttle, 255.0, 0, 255))
                         : static_cast<uint8_t>(controls[CTL_THROTTLE] >> 8);
  out[7] = static_cast<uint8_t>(controls[CTL_BRAKE] >> 8);
  PositionStateBytes(out + 8);
  PutU32(out + 12, static_cast<uint32_t>(position.x));
  PutU32(out + 16, static_cast<uint32_t>(position.y));
  PutU32(out + 20, static_cast<uint32_t>(position.z));
  for (int column = 0; column < 2; ++column) {
    for (int row = 0; row < 3; ++row) {
      const int32_t v = ScaledWord(orientation.m[row][column], 32767.0, -32767, 32767);
      PutU16(out + 24 + 6 * column + 2 * row, static_cast<uint32_t>(v));
    }
  }
  PutVector(out + 36, out + 40, velocity);
  PutVector(out + 44, out + 48, angularMomentum);
  PutU16(out + 52, static_cast<uint32_t>(ScaledWord(engine.speed, 65535.0 / ENGINE_WORD_SPEED, 0, 65535)));
  PutU16(out + 54, static_cast<uint32_t>(ScaledWord(engine.turboSpeed, 65535.0 / TURBO_FULL_SPEED, 0, 65535)));
  const size_t n = std::min(wheels.size(), size_t{CAR_MAX_WHEELS});
  for (size_t i = 0; i < n; ++i) {
    const Wheel& w = wheels[i];
    const int32_t spin = ScaledWord(w.spinSpeed, 32767.0 / WHEEL_WORD_SPEED, -32767, 32767);
    PutU16(out + 56 + 2 * i, static_cast<uint32_t>(spin));
    out[64 + i] = w.maxTravel > 0 ? static_cast<uint8_t>(ScaledWord(w.travel / w.maxTravel, 255.0, 0, 255)) : 0;
  }
}

}  // namespace qov
