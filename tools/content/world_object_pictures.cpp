#include "tools/content/world_object_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/content/interface_pictures.h"

namespace qov::content {

namespace {

constexpr int SIDE = 64;

struct Rgb {
  float r, g, b;
};

// A colour plane and, when the name asks for one, the alpha plane of a
// picture: `colour` and `cover` give each pixel from its place (u, v in
// 0..1). The colour file drops the alpha suffix of the texture's name.
template <class Colour, class Cover>
bool WriteColourPicture(const std::string& pic, const std::string& base, const char* alphaSuffix, Colour colour,
                        Cover cover, std::string& error) {
  std::vector<uint8_t> rgb(SIDE * SIDE * 3), alpha(SIDE * SIDE);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / SIDE, v = (static_cast<float>(y) + 0.5f) / SIDE;
      const Rgb c = colour(u, v);
      const size_t i = static_cast<size_t>(y) * SIDE + x;
      rgb[3 * i] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 255.0f));
      rgb[3 * i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 255.0f));
      rgb[3 * i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 255.0f));
      alpha[i] = static_cast<uint8_t>(std::clamp(cover(u, v), 0.0f, 255.0f));
    }
  }
  if (!WritePictureBytes(pic + "/" + base + ".raw", rgb, error)) return false;
  return !alphaSuffix || WritePictureBytes(pic + "/" + base + alphaSuffix + ".raw", alpha, error);
}

// A small fixed hash of two integers to 0..1, so the leaves fall the same
// way every time the sample is written.
float Hash(int a, int b) {
  uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// The leaves of one kind: ellipses of a length and width scattered over
// the picture, each turned its own way; a pixel is covered when it lies in
// one. Kind 0 small round leaves, 1 needles, 2 broad leaves, 3 sparse
// twigs.
struct LeafKind {
  int count;
  float length, width;
  Rgb tint;
};
constexpr LeafKind LEAVES[4] = {{90, 0.07f, 0.05f, {215, 240, 200}},
                                {160, 0.10f, 0.012f, {190, 225, 205}},
                                {40, 0.14f, 0.08f, {235, 250, 210}},
                                {50, 0.09f, 0.03f, {225, 215, 190}}};

// How far into a leaf (0 outside, 1 at its middle line) the point lies.
float LeafDepth(const LeafKind& kind, int k, float u, float v) {
  float best = 0;
  for (int i = 0; i < kind.count; ++i) {
    // The leaves thin out towards the picture's edges, so a cluster is
    // round and never shows a square rim.
    const float cx = 0.12f + 0.76f * Hash(k * 1000 + i, 1), cy = 0.12f + 0.76f * Hash(k * 1000 + i, 2);
    const float turn = 3.14159265f * Hash(k * 1000 + i, 3);
    const float du = u - cx, dv = v - cy;
    const float along = du * std::cos(turn) + dv * std::sin(turn);
    const float across = -du * std::sin(turn) + dv * std::cos(turn);
    const float e = (along * along) / (kind.length * kind.length) + (across * across) / (kind.width * kind.width);
    if (e < 1.0f) best = std::max(best, 1.0f - e);
  }
  return best;
}

}  // namespace

bool WriteWorldObjectPictures(const std::string& dataDir, std::string& error) {
  const std::string pic = dataDir + "/pic";
  for (int k = 0; k < 4; ++k) {
    const LeafKind& kind = LEAVES[k];
    char base[16];
    snprintf(base, sizeof base, "LEAF%d", k);
    // Light pictures: the tree's leaf colour tints them; each leaf darker
    // at its rim than along its middle.
    auto colour = [&](float u, float v) {
      const float d = LeafDepth(kind, k, u, v);
      const float shade = 0.7f + 0.3f * d;
      return Rgb{kind.tint.r * shade, kind.tint.g * shade, kind.tint.b * shade};
    };
    auto cover = [&](float u, float v) { return LeafDepth(kind, k, u, v) > 0.0f ? 255.0f : 0.0f; };
    if (!WriteColourPicture(pic, base, "ATEST", colour, cover, error)) return false;
  }
  // The flag: a chequer of four by three squares, white and near black.
  auto chequer = [](float u, float v) {
    const bool dark = (static_cast<int>(u * 4.0f) + static_cast<int>(v * 3.0f)) % 2 == 0;
    return dark ? Rgb{30, 30, 34} : Rgb{240, 240, 240};
  };
  auto solid = [](float, float) { return 255.0f; };
  if (!WriteColourPicture(pic, "flag_cloth", nullptr, chequer, solid, error)) return false;
  // The fence: grey wires crossing on the diagonals, a rail along the top
  // and the bottom, the gaps between them clear.
  auto wire = [](float, float v) {
    const float g = v < 0.06f || v > 0.94f ? 120.0f : 170.0f;
    return Rgb{g, g, g + 6.0f};
  };
  auto mesh = [](float u, float v) {
    if (v < 0.06f || v > 0.94f) return 255.0f;
    const float a = std::fmod(u * 8.0f + v * 8.0f, 1.0f), b = std::fmod(u * 8.0f - v * 8.0f + 8.0f, 1.0f);
    return a < 0.14f || b < 0.14f ? 255.0f : 0.0f;
  };
  return WriteColourPicture(pic, "fence_", "ATEST", wire, mesh, error);
}

}  // namespace qov::content
