/*
 * Resets control words, packs damage impacts into four bytes and back, and strips name fields down
 * to characters fit for file names. Directions survive packing only coarsely, in steps of 1/15.
 */
#include "car/car_records.h"

#include <algorithm>
#include <cstring>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "ui/text_helpers.h"

namespace qov {

void CarControls::Clear() {
  for (uint16_t& v : values) v = 0;
  // Zero would mean steering left, not straight ahead.
  values[CTL_STEER] = STEER_CENTRE;
  values[CTL_GEAR] = NO_GEAR_LEVER;
}

namespace {
// The five top bits of a component as a signed 16-bit value.
uint16_t TopBits(float c) {
  // The clamp keeps large components from wrapping to the other sign. The shift then rounds down:
  // 0.5 gives 15360, field 7, read back as about 0.467.
  int v = std::clamp(SafeRound(static_cast<double>(c) * 30720.0), -32768, 32767);
  return static_cast<uint16_t>((static_cast<uint16_t>(static_cast<int16_t>(v)) >> 11) & 31);
}
float FromTopBits(uint16_t bits) {
  // Puts the field's top bit in the sign bit: 17 becomes -30720, so -1.
  auto v = static_cast<int16_t>(static_cast<uint16_t>((bits & 31) << 11));
  return static_cast<float>(v) / 30720.0f;
}
}  // namespace

uint16_t DamageImpact::PackDirection(const FloatVector& d) {
  return static_cast<uint16_t>((TopBits(d.x) << 11) | (TopBits(d.y) << 6) | (TopBits(d.z) << 1));
}

FloatVector DamageImpact::UnpackDirection(uint16_t packed) {
  return {FromTopBits(static_cast<uint16_t>(packed >> 11)), FromTopBits(static_cast<uint16_t>(packed >> 6)),
          FromTopBits(static_cast<uint16_t>(packed >> 1))};
}

void DamageImpact::Write(uint8_t out[4]) const {
  out[0] = point;
  out[1] = strength;
  // Low byte first, whatever the machine's byte order; Read matches.
  out[2] = static_cast<uint8_t>(direction);
  out[3] = static_cast<uint8_t>(direction >> 8);
}

void DamageImpact::Read(const uint8_t in[4]) {
  point = in[0];
  strength = in[1];
  direction = static_cast<uint16_t>(in[2] | (in[3] << 8));
}

void CleanNameField(char* out, const char* in, int n) {
  int w = 0;
  for (int i = 0; i < n && in[i]; ++i) {
    auto c = static_cast<unsigned char>(in[i]);
    if (c < 32 || c == 127 || FileNameEscapeLetter(static_cast<char>(c))) continue;
    out[w++] = static_cast<char>(c);
  }
  // Up to n characters may be kept, so out needs n + 1 bytes.
  out[w] = 0;
}

void ReadNameField(DataFile& file, char* out, int n) {
  char raw[64] = {};
  int take = std::min(n, static_cast<int>(sizeof raw));
  file.ReadBytes(raw, take);
  // Skips what raw cannot hold, so the file still advances n bytes.
  for (int i = take; i < n; ++i) file.ReadByte();
  CleanNameField(out, raw, take);
}

}  // namespace qov
