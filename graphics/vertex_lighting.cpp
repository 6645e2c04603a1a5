/*
 * Computes packed vertex colours on the processor in 16.16 fixed point. The lighting functions
 * reduce a normal to d, how far it faces the light, and h, how far it faces up, which scale the
 * sun and sky shares of each channel. The plain forms share Lit; the two specular functions do
 * their own sums. The camera, the Shading values and MaterialDoubleBrightness are read at each
 * call, so a colour that a caller keeps does not follow later changes.
 */
#include "graphics/vertex_lighting.h"

#include <algorithm>

#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"

namespace qov {

namespace {

int64_t Dot(const FixedVector& a, const FixedVector& b) {
  // The products are 32.32, so they are summed in 64 bits before the shift back to 16.16.
  return (int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z) >> 16;
}

// The camera whose light the colours take; a still camera when none is set.
const FixedCamera& Camera() {
  static const FixedCamera none;
  return CurrentCamera ? *CurrentCamera : none;
}

int Channel(const Colour& c, int i) { return i == 0 ? c.red : i == 1 ? c.green : c.blue; }

int32_t LightColour(const FixedCamera& camera, int i) {
  return i == 0 ? camera.sunRed : i == 1 ? camera.sunGreen : camera.sunBlue;
}

// Halves each channel of a packed colour and keeps alpha 255: doubled
// modulation brings it back.
uint32_t Halved(uint32_t value) {
  // The mask drops each channel's lowest bit so that none slides into the channel below, and the
  // subtraction sets the high bits that the signed shift turns into alpha 255: 0xFF804020 becomes
  // 0xFF402010.
  int32_t t = static_cast<int32_t>(value & 0xFEFEFEu) - 0x1FFFFFF;
  return static_cast<uint32_t>(t >> 1);
}

// The ambient light of a channel for a face turned h of the way up
// (0..65536).
int64_t Ambient(int i, int64_t h) { return Shading.ambient[i] + ((int64_t{Shading.skyFactor[i]} * h) >> 16); }

uint32_t Lit(const FixedCamera& camera, const Colour& c, int64_t d, int64_t h) {
  if (c.flags & COLOUR_FIXED) return PackColour(c.red, c.green, c.blue);
  int lit[3];
  for (int i = 0; i < 3; ++i) {
    int64_t a = Ambient(i, h);
    int64_t value = a * Channel(c, i);
    // Light levels count 256 as full. With ambient 64, channel 200, light 192 and d 32768 the
    // value is 12800 + 19200, and 32000 / 256 gives 125.
    if (d >= 1) value += (d * Channel(c, i) * LightColour(camera, i)) >> 16;
    lit[i] = static_cast<int>(std::clamp<int64_t>(value / 256, 0, 255));
  }
  uint32_t packed = PackColour(lit[0], lit[1], lit[2]);
  return MaterialDoubleBrightness ? Halved(packed) : packed;
}

uint32_t LitInView(const FixedVector& n, const Colour& c) {
  const FixedCamera& camera = Camera();
  int64_t d = Dot(n, camera.lightDirectionInView);
  // A normal at right angles to up gives 32768, half the sky.
  int64_t h = (Dot(n, camera.upInView) + 65536) / 2;
  return Lit(camera, c, d, h);
}

// A unit value raised to a power by repeated fixed-point squaring.
int64_t Squared(int64_t s, int times) {
  for (int i = 0; i < times; ++i) s = (s * s) >> 16;
  return s;
}

}  // namespace

uint32_t LightVertexColour(const FixedVector& normal, const Colour& colour) { return LitInView(normal, colour); }

uint32_t LightVertexColourBack(const FixedVector& normal, const Colour& colour) {
  return LitInView(FixedVector{-normal.x, -normal.y, -normal.z}, colour);
}

uint32_t LightVertexColourWorld(const FixedVector& normal, const Colour& colour) {
  const FixedCamera& camera = Camera();
  // Only the direction comes from WorldSun; the light's colour is still the camera's.
  int64_t d = Dot(normal, WorldSun.direction);
  int64_t h = normal.z <= -65536 ? 0 : (int64_t{normal.z} + 65536) / 2;
  return Lit(camera, colour, d, h);
}

uint32_t LightVertexColourSpecular(const FixedVector& normal, const Colour& colour, int shift) {
  if (colour.flags & COLOUR_FIXED) return PackColourXRGB(colour.red, colour.green, colour.blue);
  const FixedCamera& camera = Camera();
  int64_t h = (Dot(normal, camera.upInView) + 65536) / 2;
  int64_t d = Dot(normal, camera.lightDirectionInView);
  int64_t s = camera.specularOn ? Dot(normal, camera.halfDirectionInView) : 0;
  // A tight highlight: s^32 above 0.875, nothing below.
  const bool highlight = camera.specularOn && s > 0xE000;
  if (highlight) s = Squared(s, 5);
  // Eight bits undo the light scale, and one more halves the result for doubled modulation.
  const int down = std::clamp(shift, 0, 7) + 8 + (MaterialDoubleBrightness ? 1 : 0);
  int lit[3];
  for (int i = 0; i < 3; ++i) {
    int64_t a = Ambient(i, h);
    if (d > 0) a += (d * LightColour(camera, i)) >> 16;
    int64_t value = a * Channel(colour, i);
    // The highlight leaves out the paint's channel, so dark paint still shines in the light's
    // colour.
    if (highlight) value += (s * LightColour(camera, i) * 256) >> 16;
    lit[i] = static_cast<int>(std::clamp<int64_t>(value >> down, 0, 255));
  }
  return PackColourXRGB(lit[0], lit[1], lit[2]);
}

uint32_t SpecularHighlightColour(const FixedVector& normal) {
  const FixedCamera& camera = Camera();
  if (!camera.specularOn) return 0xFF000000u;
  int64_t channels[3] = {0, 0, 0};
  int64_t s = Dot(normal, camera.halfDirectionInView);
  if (s > 0x8000) {
    // Two squarings give s^4, a wider highlight than the paint's s^32.
    s = Squared(s, 2) * 64;
    for (int i = 0; i < 3; ++i) channels[i] = (s * LightColour(camera, i)) >> 16;
  }
  int64_t t = Dot(normal, camera.secondHighlightInView);
  if (t > 0x8000) {
    t = Squared(t, 2) * 128;
    for (int i = 0; i < 3; ++i) channels[i] += (t * Channel(camera.secondHighlightColour, i)) >> 16;
  }
  const int divisor = MaterialDoubleBrightness ? 512 : 256;
  int lit[3];
  for (int i = 0; i < 3; ++i) lit[i] = static_cast<int>(std::clamp<int64_t>(channels[i] / divisor, 0, 255));
  return PackColourXRGB(lit[0], lit[1], lit[2]);
}

}  // namespace qov
