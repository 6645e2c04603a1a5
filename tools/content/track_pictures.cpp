#include "tools/content/track_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "tools/content/interface_pictures.h"

namespace qov::content {

namespace {

// A small generator of its own, so that the pictures come out the same on
// every machine.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Value noise on a wrapping grid of `cells` per side, smoothed between
// the grid points: the picture tiles without a seam.
std::vector<float> Grid(int cells, uint32_t seed) {
  Noise n(seed);
  std::vector<float> g(static_cast<size_t>(cells) * cells);
  for (float& v : g) v = n.Next();
  return g;
}

float Smooth(const std::vector<float>& g, int cells, float u, float v) {
  const float x = u * cells, y = v * cells;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) {
    return g[static_cast<size_t>(((j % cells) + cells) % cells) * cells + static_cast<size_t>(((i % cells) + cells) % cells)];
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

using Shade = std::function<void(float u, float v, float rgb[3])>;

RgbPicture Paint(int side, const Shade& shade) {
  RgbPicture p;
  p.side = side;
  p.rgb.resize(static_cast<size_t>(side) * side * 3);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float c[3];
      shade((x + 0.5f) / side, (y + 0.5f) / side, c);
      uint8_t* o = &p.rgb[(static_cast<size_t>(y) * side + x) * 3];
      for (int k = 0; k < 3; ++k) o[k] = Byte(c[k]);
    }
  }
  return p;
}

// A base colour with fine grain and coarse blotches.
Shade Grainy(float r, float g, float b, float grain, float blotch, uint32_t seed) {
  auto fine = std::make_shared<std::vector<float>>(Grid(32, seed));
  auto coarse = std::make_shared<std::vector<float>>(Grid(4, seed + 7));
  return [=](float u, float v, float c[3]) {
    const float f = (Smooth(*fine, 32, u, v) - 0.5f) * grain + (Smooth(*coarse, 4, u, v) - 0.5f) * blotch;
    c[0] = r * (1 + f);
    c[1] = g * (1 + f);
    c[2] = b * (1 + f);
  };
}

bool Write(const std::string& pic, const std::string& name, const RgbPicture& p, std::string& error) {
  return WritePictureBytes(pic + "/" + name + ".raw", p.rgb, error);
}

// An alpha plane of the same side from a cover rule.
bool WriteAlpha(const std::string& pic, const std::string& name, int side,
                const std::function<float(float u, float v)>& cover, std::string& error) {
  std::vector<uint8_t> a(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) a[static_cast<size_t>(y) * side + x] = Byte(cover((x + 0.5f) / side, (y + 0.5f) / side) * 255);
  }
  return WritePictureBytes(pic + "/" + name + ".raw", a, error);
}

}  // namespace

RgbPicture SkyPicture(int side, const uint8_t zenith[3], const uint8_t horizon[3], const uint8_t sun[3], float cloud,
                      uint32_t seed) {
  auto clouds = std::make_shared<std::vector<float>>(Grid(8, seed));
  auto detail = std::make_shared<std::vector<float>>(Grid(32, seed + 3));
  return Paint(side, [=](float u, float v, float c[3]) {
    // 0 at the zenith, 1 at the horizon. The corners beyond the horizon
    // are never seen; the world takes its sunlight from the picture's
    // mean colour, so they hold the sun's.
    const float d = 2.0f * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    if (d > 1.02f) {
      for (int k = 0; k < 3; ++k) c[k] = sun[k];
      return;
    }
    const float r = std::min(1.0f, d);
    const float t = r * r;
    const float n = 0.65f * Smooth(*clouds, 8, u, v) + 0.35f * Smooth(*detail, 32, u, v);
    const float cover = std::clamp((n - (1.0f - cloud)) * 3.0f, 0.0f, 1.0f) * (1.0f - 0.5f * t);
    for (int k = 0; k < 3; ++k) {
      const float sky = zenith[k] + (horizon[k] - zenith[k]) * t;
      const float white = 0.5f * (horizon[k] + 255.0f) * (0.85f + 0.15f * n);
      c[k] = sky + (white - sky) * cover;
    }
  });
}

bool WriteTrackPictures(const std::string& dataDir, std::string& error) {
  const std::string pic = dataDir + "/pic";
  constexpr int S = 64;
  struct Plain {
    const char* name;
    float r, g, b, grain, blotch;
  };
  // The ground's pictures are light: the world's palettes give the colour
  // and the picture the grain over it.
  const Plain plains[] = {
      {"asphalt", 205, 205, 210, 0.30f, 0.10f},   {"grass", 200, 230, 185, 0.30f, 0.22f},
      {"gravel", 235, 220, 190, 0.45f, 0.10f},    {"pit_concrete", 225, 225, 220, 0.15f, 0.10f},
      {"tyre_wall", 38, 38, 40, 0.30f, 0.05f},    {"hut_wall", 190, 175, 140, 0.15f, 0.08f},
      {"hut_roof", 120, 60, 45, 0.25f, 0.10f},    {"gantry", 70, 72, 78, 0.10f, 0.05f},
      {"turbine_mast", 225, 228, 232, 0.06f, 0.04f}, {"turbine_blade", 240, 240, 244, 0.05f, 0.03f},
  };
  uint32_t seed = 11;
  for (const Plain& p : plains) {
    if (!Write(pic, p.name, Paint(S, Grainy(p.r, p.g, p.b, p.grain, p.blotch, seed++)), error)) return false;
  }
  // The kerb: red and white bands across the strip's length.
  Shade kerbGrain = Grainy(1, 1, 1, 0.12f, 0.0f, 41);
  if (!Write(pic, "kerb_red",
             Paint(S, [&](float u, float v, float c[3]) {
               float g[3];
               kerbGrain(u, v, g);
               const bool red = static_cast<int>(v * 4) % 2 == 0;
               c[0] = 225 * g[0];
               c[1] = (red ? 45 : 225) * g[1];
               c[2] = (red ? 40 : 225) * g[2];
             }),
             error)) {
    return false;
  }
  // The start lamps: a round lens on a dark face.
  struct Lamp {
    const char* name;
    float r, g, b;
  };
  for (const Lamp& l : {Lamp{"l_red1", 230, 30, 25}, Lamp{"l_red2", 230, 30, 25}, Lamp{"l_red3", 230, 30, 25},
                        Lamp{"l_green", 40, 220, 60}}) {
    if (!Write(pic, l.name,
               Paint(S, [&](float u, float v, float c[3]) {
                 const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
                 const float lens = d < 0.38f ? 1.0f - d : 0.15f;
                 c[0] = l.r * lens;
                 c[1] = l.g * lens;
                 c[2] = l.b * lens;
               }),
               error)) {
      return false;
    }
  }
  // The cone: orange with a white band, a little see-through at the rim.
  if (!Write(pic, "cone_",
             Paint(S, [](float, float v, float c[3]) {
               const bool band = v > 0.4f && v < 0.6f;
               c[0] = band ? 240 : 245;
               c[1] = band ? 240 : 110;
               c[2] = band ? 240 : 20;
             }),
             error)) {
    return false;
  }
  if (!WriteAlpha(pic, "cone_ALPHA", S, [](float u, float) { return u < 0.04f || u > 0.96f ? 0.6f : 1.0f; }, error)) {
    return false;
  }
  // The skies of the three schemes and their reflections.
  struct Sky {
    const char* name;
    uint8_t zenith[3], horizon[3], sun[3];
    float cloud;
  };
  const Sky skies[] = {{"sky_day", {95, 140, 215}, {222, 230, 240}, {255, 255, 245}, 0.5f},
                       {"sky_dusk", {45, 50, 100}, {250, 165, 105}, {255, 255, 235}, 0.25f},
                       {"sky_cloud", {140, 145, 152}, {200, 202, 206}, {255, 255, 255}, 0.85f}};
  for (const Sky& s : skies) {
    if (!Write(pic, s.name, SkyPicture(256, s.zenith, s.horizon, s.sun, s.cloud, 81), error)) return false;
    if (!Write(pic, std::string(s.name) + "_E", SkyPicture(64, s.zenith, s.horizon, s.sun, s.cloud, 91), error)) {
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
