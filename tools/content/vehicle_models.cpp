#include "tools/content/vehicle_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "core/rounding.h"
#include "platform/files.h"
#include "tools/content/vehicle_models_writer.h"

namespace qov::content {

// clang-format off
const VehicleBody VEHICLE_BODIES[] = {
    // family  length width height  base  wheel  clear  nose  belt  tail  cabin F/R      roof F/R      roof  wings
    {"VZ", 3.95f, 1.70f, 1.40f, 2.45f, 0.30f, 0.15f, 0.78f, 0.92f, 0.95f, 0.55f, -1.55f, 0.05f, -1.35f, true, false},   // hatchback
    {"VQ", 4.25f, 1.78f, 1.28f, 2.50f, 0.32f, 0.13f, 0.70f, 0.88f, 0.90f, 0.45f, -1.45f, -0.15f, -0.80f, true, false},  // fastback coupe
    {"JN", 4.30f, 1.80f, 1.22f, 2.55f, 0.33f, 0.12f, 0.66f, 0.85f, 0.92f, 0.30f, -1.30f, -0.25f, -0.95f, true, false},  // sports coupe
    {"WY", 4.60f, 1.76f, 1.42f, 2.70f, 0.32f, 0.15f, 0.80f, 0.95f, 1.00f, 0.75f, -1.25f, 0.20f, -0.85f, true, false},   // saloon
    {"ZK", 3.80f, 1.68f, 1.10f, 2.30f, 0.30f, 0.12f, 0.70f, 0.85f, 0.88f, 0.20f, -0.85f, 0.0f, 0.0f, false, false},     // open roadster
    {"YH", 4.40f, 1.74f, 1.45f, 2.60f, 0.31f, 0.16f, 0.80f, 0.96f, 1.00f, 0.70f, -1.80f, 0.15f, -1.65f, true, false},   // estate
    {"QW", 3.30f, 1.55f, 1.40f, 2.20f, 0.27f, 0.14f, 0.75f, 0.90f, 0.95f, 0.55f, -1.35f, 0.10f, -1.20f, true, false},   // small car
    {"JE", 4.00f, 1.85f, 1.00f, 2.45f, 0.31f, 0.09f, 0.55f, 0.80f, 0.85f, 0.25f, -0.60f, 0.0f, 0.0f, false, true},      // open prototype
    {"HJ", 4.45f, 1.95f, 1.15f, 2.65f, 0.34f, 0.10f, 0.60f, 0.82f, 0.95f, 0.55f, -0.75f, 0.05f, -0.55f, true, false},   // mid-engined
    {"WQ", 4.20f, 0.90f, 0.95f, 2.90f, 0.33f, 0.08f, 0.45f, 0.70f, 0.75f, 0.20f, -0.55f, 0.0f, 0.0f, false, true},      // single-seater
    {"Y3", 4.10f, 1.72f, 1.80f, 2.55f, 0.30f, 0.17f, 0.95f, 1.00f, 1.05f, 1.10f, -1.95f, 0.65f, -1.90f, true, false},   // van
};
// clang-format on
const int VEHICLE_BODY_COUNT = static_cast<int>(sizeof VEHICLE_BODIES / sizeof VEHICLE_BODIES[0]);

// Texture i is the texture of material i and of mapping i; texture 0 is
// the car skin, the others are flat pictures in data\pic. The glass comes
// last: a mesh's ranges follow the material order, and everything from its
// first alpha range on is drawn blended.
const char* const VEHICLE_TEXTURES[] = {"trim", "lamp_head", "lamp_tail", "lamp_ind", "lamp_rev", "lamp_brk",
                                        "glassALPHA"};
const int VEHICLE_TEXTURE_COUNT = static_cast<int>(sizeof VEHICLE_TEXTURES / sizeof VEHICLE_TEXTURES[0]);

namespace {

constexpr float ONE = 65536.0f;
constexpr int LOD_COUNT = 4;
constexpr int LOWEST = LOD_COUNT - 1;

enum Texture { T_SKIN, T_TRIM, T_HEAD, T_TAIL, T_IND, T_REV, T_BRAKE, T_GLASS, TEXTURE_TOTAL };

// Colour columns: the paint keys that the car fills ("M1", "M2"; "D1" is
// derived from "M1"), shared trim and glass, and one entry per lamp, named
// as the light groups look them up.
enum ColourColumn { C_BODY, C_LOWER, C_ROOF, C_TRIM, C_GLASS, C_HEAD, C_TAIL, C_BRAKE, C_FIND, C_RIND, C_REV, C_SEAT };
struct PaletteEntry {
  const char* name;
  uint8_t r, g, b;
  Texture texture;
};
const PaletteEntry PALETTE[] = {
    {"M1body", 120, 120, 120, T_SKIN},  {"D1lower", 72, 72, 72, T_SKIN},      {"M2roof", 120, 120, 120, T_SKIN},
    {"K_trim", 25, 25, 28, T_TRIM},     {"G_glass", 60, 70, 80, T_GLASS},     {"l_head", 200, 200, 180, T_HEAD},
    {"l_tail", 110, 20, 20, T_TAIL},    {"l_brk", 130, 15, 15, T_BRAKE},      {"l_find", 200, 120, 20, T_IND},
    {"l_rind", 200, 120, 20, T_IND},    {"l_rev", 180, 180, 180, T_REV},      {"K_seat", 40, 40, 45, T_TRIM},
};

int32_t Fixed(float metres) { return Rounded(metres * ONE); }

// Colour table, textures, materials and mappings of every node of a model.
void SetPalette(ModelNode& node, const VehicleBody& body) {
  node.textures.assign(TEXTURE_TOTAL, ModelTexture());
  node.materials.assign(TEXTURE_TOTAL, ModelMaterial());
  node.mappings.assign(TEXTURE_TOTAL, TextureMapping());
  for (int i = 0; i < TEXTURE_TOTAL; ++i) {
    ModelTexture& t = node.textures[static_cast<size_t>(i)];
    ModelMaterial& m = node.materials[static_cast<size_t>(i)];
    TextureMapping& map = node.mappings[static_cast<size_t>(i)];
    const char* name = i == T_SKIN ? "DEFAULT" : VEHICLE_TEXTURES[i - 1];
    t.flags = i == T_SKIN ? TEXTURE_SKIN : 0;
    snprintf(t.name, sizeof t.name, "%s", name);
    snprintf(m.name, sizeof m.name, "%s", i == T_SKIN ? "paint" : name);
    m.texture = static_cast<uint8_t>(i);
    m.width = m.height = 64;
    snprintf(map.name, sizeof map.name, "%s", m.name);
    map.material[0] = map.material[1] = i;
    if (i == T_SKIN) {
      // The skin picture is a side view: u along the car, v up.
      map.type = MAPPING_Y_Z;
      map.u0 = Fixed(-body.length / 2);
      map.u1 = Fixed(body.length / 2);
      map.v0 = 0;
      map.v1 = Fixed(body.height);
    }
  }
  ModelColourTable& table = node.colours;
  table.rows = 1;
  table.columns = static_cast<uint16_t>(sizeof PALETTE / sizeof PALETTE[0]);
  table.entries.assign(table.columns, ModelColourEntry());
  for (int c = 0; c < table.columns; ++c) {
    const PaletteEntry& p = PALETTE[c];
    ModelColourEntry& e = table.entries[static_cast<size_t>(c)];
    e.colour = {p.r, p.g, p.b, 0};
    memcpy(e.name, p.name, strnlen(p.name, sizeof e.name));
    e.mapping = static_cast<uint16_t>(p.texture);
  }
  node.groupCount = 1;
  node.groupValues = {0};
  node.lodCount = LOD_COUNT;
  const float distances[LOD_COUNT] = {15.0f, 45.0f, 120.0f, 400.0f};
  for (int i = 0; i < LOD_COUNT; ++i) node.lodDistance[i] = Fixed(distances[i]);
}

struct Vec {
  float x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Adds points and outward-facing triangles to a node. Points on the right
// side (x > 0) are symmetric and so are their triangles; points at x = 0
// lie on the mirror plane.
class Shaper {
 public:
  explicit Shaper(ModelNode& node, bool mirrored = true) : node_(node), mirrored_(mirrored) {}

  int Point(Vec p) {
    auto key = std::make_tuple(Fixed(p.x), Fixed(p.y), Fixed(p.z));
    auto found = points_.find(key);
    if (found != points_.end()) return found->second;
    ModelPoint point;
    point.position = {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    if (mirrored_) point.flags = point.position.x == 0 ? POINT_ON_MIRROR_PLANE : POINT_SYMMETRIC;
    node_.points.push_back(point);
    int index = static_cast<int>(node_.points.size()) - 1;
    points_[key] = index;
    return index;
  }

  // A triangle whose face normal points along `outward`.
  void Face(Vec a, Vec b, Vec c, int colour, int lod, Vec outward) {
    Vec n = Cross(b - a, c - a);
    if (Dot(n, n) < 1e-10f) return;
    if (Dot(n, outward) < 0) std::swap(b, c);
    int ia = Point(a), ib = Point(b), ic = Point(c);
    ModelTriangle t;
    bool right = node_.points[static_cast<size_t>(ia)].position.x > 0 ||
                 node_.points[static_cast<size_t>(ib)].position.x > 0 ||
                 node_.points[static_cast<size_t>(ic)].position.x > 0;
    t.flags = mirrored_ && right ? TRIANGLE_SYMMETRIC : 0;
    t.colour = static_cast<uint8_t>(colour);
    t.weight = 1;
    t.lod = static_cast<int8_t>(lod);
    t.points[0] = static_cast<uint16_t>(ia);
    t.points[1] = static_cast<uint16_t>(ib);
    t.points[2] = static_cast<uint16_t>(ic);
    node_.triangles.push_back(t);
  }

  void Quad(Vec a, Vec b, Vec c, Vec d, int colour, int lod, Vec outward) {
    Face(a, b, c, colour, lod, outward);
    Face(a, c, d, colour, lod, outward);
  }

  // A box from (x0, y0, z0) to (x1, y1, z1); one starting at x = 0 is the
  // right half of a box across the middle and has no face there.
  void Box(Vec lo, Vec hi, int colour, int lod, int backColour = -1) {
    auto v = [&](bool x, bool y, bool z) { return Vec{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z}; };
    Quad(v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1), colour, lod, {1, 0, 0});
    if (!(mirrored_ && lo.x == 0)) Quad(v(0, 0, 0), v(0, 1, 0), v(0, 1, 1), v(0, 0, 1), colour, lod, {-1, 0, 0});
    Quad(v(0, 1, 0), v(1, 1, 0), v(1, 1, 1), v(0, 1, 1), colour, lod, {0, 1, 0});
    Quad(v(0, 0, 0), v(1, 0, 0), v(1, 0, 1), v(0, 0, 1), backColour < 0 ? colour : backColour, lod, {0, -1, 0});
    Quad(v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1), colour, lod, {0, 0, 1});
    Quad(v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0), colour, lod, {0, 0, -1});
  }

 private:
  ModelNode& node_;
  bool mirrored_;
  std::map<std::tuple<int32_t, int32_t, int32_t>, int> points_;
};

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// One cross-section of the right half of the body.
struct Section {
  float y;
  float halfWidth;
  float floor;       // underside at the middle
  float sideBottom;  // lower edge of the side (raised over a wheel)
  float belt;        // top of the side
  float top;         // roof or bonnet at the middle
  float topHalfWidth;
};

float Belt(const VehicleBody& b, float y) {
  float half = b.length / 2;
  if (y > b.cabinFront) return Lerp(b.beltHeight, b.noseHeight, (y - b.cabinFront) / (half - b.cabinFront));
  if (y < b.cabinRear) return Lerp(b.beltHeight, b.tailHeight, (b.cabinRear - y) / (b.cabinRear + half));
  return b.beltHeight;
}

Section SectionAt(const VehicleBody& b, float y, bool arches) {
  Section s;
  float half = b.length / 2;
  s.y = y;
  float end = std::max(0.0f, std::abs(y) - (half - 0.35f)) / 0.35f;
  s.halfWidth = b.width / 2 * Lerp(1.0f, 0.88f, end);
  s.floor = b.groundClearance;
  s.belt = Belt(b, y);
  s.sideBottom = s.floor;
  if (arches && !b.wings) {
    for (float axle : {b.wheelbase / 2, -b.wheelbase / 2}) {
      float d = std::abs(y - axle) / (1.15f * b.wheelRadius);
      if (d >= 1.0f) continue;
      float archTop = std::min(2.0f * b.wheelRadius + 0.03f, s.belt - 0.08f);
      s.sideBottom = std::max(s.sideBottom, s.floor + (archTop - s.floor) * std::sqrt(1.0f - d * d));
    }
  }
  s.top = s.belt + 0.03f;
  s.topHalfWidth = s.halfWidth * 0.9f;
  if (b.roof && y < b.cabinFront && y > b.cabinRear) {
    float rise = 0.0f;
    if (y >= b.roofFront) {
      rise = (b.cabinFront - y) / (b.cabinFront - b.roofFront);
    } else if (y <= b.roofRear) {
      rise = (y - b.cabinRear) / (b.roofRear - b.cabinRear);
    } else {
      rise = 1.0f;
    }
    rise = std::clamp(rise, 0.0f, 1.0f);
    s.top = Lerp(s.belt + 0.03f, b.height, rise);
    s.topHalfWidth = s.halfWidth * Lerp(0.9f, 0.72f, rise);
  }
  return s;
}

bool InCabin(const VehicleBody& b, float y0, float y1) {
  return std::min(y0, y1) >= b.cabinRear - 1e-4f && std::max(y0, y1) <= b.cabinFront + 1e-4f;
}
bool InRoof(const VehicleBody& b, float y0, float y1) {
  return b.roof && std::min(y0, y1) >= b.roofRear - 1e-4f && std::max(y0, y1) <= b.roofFront + 1e-4f;
}

// The y positions of the sections of one level, front to rear.
std::vector<float> SectionPositions(const VehicleBody& b, int lod) {
  float half = b.length / 2, axle = b.wheelbase / 2, r = b.wheelRadius;
  std::vector<float> ys = {half, -half, b.cabinFront, b.cabinRear};
  if (b.roof) {
    ys.push_back(b.roofFront);
    ys.push_back(b.roofRear);
  }
  std::vector<float> arch;
  if (lod == 0) arch = {1.15f, 0.8f, 0.4f, 0.0f, -0.4f, -0.8f, -1.15f};
  if (lod == 1) arch = {1.15f, 0.0f, -1.15f};
  for (float a : arch) {
    ys.push_back(axle + a * r);
    ys.push_back(-axle + a * r);
  }
  if (lod == 0) {
    ys.push_back(half - 0.12f);
    ys.push_back(-half + 0.12f);
    if (b.roof) ys.push_back((b.roofFront + b.roofRear) / 2);
  }
  std::sort(ys.begin(), ys.end(), [](float p, float q) { return p > q; });
  std::vector<float> kept;
  for (float y : ys) {
    if (y > half || y < -half) continue;
    if (!kept.empty() && kept.back() - y < 0.02f) continue;
    kept.push_back(y);
  }
  return kept;
}

// The outward normal of the profile edge from p to q (x across, z up),
// pointing away from the middle of the profile.
Vec EdgeOutward(float px, float pz, float qx, float qz, float cx, float cz) {
  Vec n{qz - pz, 0, -(qx - px)};
  Vec toEdge{(px + qx) / 2 - cx, 0, (pz + qz) / 2 - cz};
  if (Dot(n, toEdge) < 0) n = {-n.x, 0, -n.z};
  return n;
}

void AddBody(Shaper& shape, const VehicleBody& b, int lod) {
  std::vector<float> ys = SectionPositions(b, lod);
  std::vector<Section> sections;
  for (float y : ys) sections.push_back(SectionAt(b, y, lod <= 1));
  for (size_t i = 0; i + 1 < sections.size(); ++i) {
    const Section& s = sections[i];
    const Section& t = sections[i + 1];
    auto p = [](const Section& x) {
      return std::vector<Vec>{{0, x.y, x.floor},
                              {x.halfWidth, x.y, x.sideBottom},
                              {x.halfWidth, x.y, x.belt},
                              {x.topHalfWidth, x.y, x.top},
                              {0, x.y, x.top}};
    };
    std::vector<Vec> a = p(s), c = p(t);
    bool cabin = InCabin(b, s.y, t.y), roofed = InRoof(b, s.y, t.y);
    int shoulder = b.roof && cabin && (s.top > s.belt + 0.15f || t.top > t.belt + 0.15f) ? C_GLASS : C_BODY;
    int top = roofed ? C_ROOF : (!b.roof && cabin) ? C_TRIM : C_BODY;
    const int colours[4] = {C_TRIM, C_BODY, shoulder, top};
    float cx = s.halfWidth * 0.4f, cz = (s.floor + s.top) / 2;
    for (int k = 0; k < 4; ++k) {
      Vec outward = EdgeOutward(a[static_cast<size_t>(k)].x, a[static_cast<size_t>(k)].z,
                                a[static_cast<size_t>(k + 1)].x, a[static_cast<size_t>(k + 1)].z, cx, cz);
      shape.Quad(a[static_cast<size_t>(k)], a[static_cast<size_t>(k + 1)], c[static_cast<size_t>(k + 1)],
                 c[static_cast<size_t>(k)], colours[k], lod, outward);
    }
  }
  // Nose and tail.
  for (const Section* s : {&sections.front(), &sections.back()}) {
    Vec outward{0, s == &sections.front() ? 1.0f : -1.0f, 0};
    Vec p0{0, s->y, s->floor}, p1{s->halfWidth, s->y, s->sideBottom}, p2{s->halfWidth, s->y, s->belt};
    Vec p3{s->topHalfWidth, s->y, s->top}, p4{0, s->y, s->top};
    shape.Face(p0, p1, p2, C_LOWER, lod, outward);
    shape.Face(p0, p2, p3, C_BODY, lod, outward);
    shape.Face(p0, p3, p4, C_BODY, lod, outward);
  }
}

// Lamps just in front of the nose and behind the tail.
void AddLamps(Shaper& shape, const VehicleBody& b, int lod) {
  float half = b.length / 2;
  Section nose = SectionAt(b, half, false), tail = SectionAt(b, -half, false);
  auto lamp = [&](float y, float x0, float x1, float z0, float z1, int colour) {
    Vec outward{0, y > 0 ? 1.0f : -1.0f, 0};
    shape.Quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, colour, lod, outward);
  };
  float yf = half + 0.004f, yr = -half - 0.004f;
  if (!b.wings) {
    float w = nose.halfWidth, z = nose.belt;
    lamp(yf, w - 0.32f, w - 0.09f, z - 0.17f, z - 0.06f, C_HEAD);
    lamp(yf, w - 0.08f, w - 0.02f, z - 0.17f, z - 0.06f, C_FIND);
    w = tail.halfWidth, z = tail.belt;
    lamp(yr, w - 0.30f, w - 0.12f, z - 0.15f, z - 0.05f, C_TAIL);
    lamp(yr, w - 0.30f, w - 0.12f, z - 0.24f, z - 0.16f, C_BRAKE);
    lamp(yr, w - 0.10f, w - 0.02f, z - 0.15f, z - 0.05f, C_RIND);
    lamp(yr, w - 0.40f, w - 0.32f, z - 0.15f, z - 0.05f, C_REV);
  } else {
    // A racing car's rain light and brake light in the middle of the tail.
    float z = tail.belt;
    lamp(yr, 0.0f, 0.06f, z - 0.15f, z - 0.08f, C_TAIL);
    lamp(yr, 0.0f, 0.06f, z - 0.24f, z - 0.16f, C_BRAKE);
  }
}

void AddWings(Shaper& shape, const VehicleBody& b, int lod) {
  float half = b.length / 2;
  float span = b.width / 2 + 0.35f;
  shape.Box({0, half - 0.40f, 0.07f}, {span, half - 0.02f, 0.13f}, C_BODY, lod);
  shape.Box({0, -half + 0.02f, b.tailHeight + 0.10f}, {span - 0.15f, -half + 0.40f, b.tailHeight + 0.17f}, C_BODY,
            lod);
  shape.Box({0.20f, -half + 0.15f, b.tailHeight - 0.05f}, {0.23f, -half + 0.30f, b.tailHeight + 0.10f}, C_TRIM, lod);
}

// The collision hull: three sections of four points, 18 shape vertices and
// 32 triangles, within the physics limits.
void AddHull(Shaper& shape, const VehicleBody& b) {
  float half = b.length / 2;
  float middle = b.roof ? (b.roofFront + b.roofRear) / 2 : (b.cabinFront + b.cabinRear) / 2;
  const float ys[3] = {half, middle, -half};
  std::vector<std::vector<Vec>> rings;
  for (float y : ys) {
    Section s = SectionAt(b, y, false);
    float side = std::min(s.top, s.belt);
    rings.push_back({{0, y, s.floor}, {s.halfWidth, y, s.floor}, {s.halfWidth, y, side}, {0, y, s.top}});
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& a = rings[i];
    const auto& c = rings[i + 1];
    float cx = b.width / 5, cz = (b.groundClearance + b.height) / 2;
    for (size_t k = 0; k < 3; ++k) {
      Vec outward = EdgeOutward(a[k].x, a[k].z, a[k + 1].x, a[k + 1].z, cx, cz);
      shape.Quad(a[k], a[k + 1], c[k + 1], c[k], C_BODY, LOWEST, outward);
    }
  }
  for (size_t end : {size_t{0}, size_t{2}}) {
    const auto& r = rings[end];
    Vec outward{0, end == 0 ? 1.0f : -1.0f, 0};
    shape.Face(r[0], r[1], r[2], C_BODY, LOWEST, outward);
    shape.Face(r[0], r[2], r[3], C_BODY, LOWEST, outward);
  }
}

ModelNode SubNode(const VehicleBody& body, const char* name, uint16_t type, Vec at) {
  ModelNode node;
  snprintf(node.name, sizeof node.name, "%s", name);
  node.type = type;
  SetPalette(node, body);
  node.position = {Fixed(at.x), Fixed(at.y), Fixed(at.z)};
  return node;
}

float DriverY(const VehicleBody& b) { return (b.cabinFront + b.cabinRear) / 2 + 0.05f; }

ModelNode Interior(const VehicleBody& b) {
  ModelNode node = SubNode(b, "interior", 4, {0, 0, 0});
  Shaper shape(node);
  float floor = b.groundClearance + 0.05f, belt = b.beltHeight;
  float inner = b.width / 2 - 0.12f;
  // Dashboard across the car, seats on both sides (one in the middle of a
  // single-seater).
  shape.Box({0, b.cabinFront - 0.30f, belt - 0.22f}, {inner, b.cabinFront - 0.05f, belt - 0.04f}, C_TRIM, 0);
  float seatY = DriverY(b) - 0.25f;
  bool single = b.width < 1.2f;
  float x0 = single ? 0.0f : 0.16f, x1 = single ? 0.22f : 0.50f;
  shape.Box({x0, seatY - 0.25f, floor}, {x1, seatY + 0.25f, floor + 0.30f}, C_SEAT, 0);
  shape.Box({x0, seatY - 0.35f, floor}, {x1, seatY - 0.22f, belt + 0.12f}, C_SEAT, 0);
  return node;
}

ModelNode SteeringWheel(const VehicleBody& b) {
  ModelNode node = SubNode(b, "steer", 2, {0, DriverY(b) + 0.30f, b.beltHeight - 0.04f});
  Shaper shape(node, false);
  // An octagonal disc lying flat with a spoke across it: the car drawing
  // stands it on its column (the column's rake) and turns it about its
  // middle with the steering.
  const float radius = 0.17f, spoke = 0.025f;
  for (int i = 0; i < 8; ++i) {
    float a0 = static_cast<float>(i) * 0.785398f, a1 = static_cast<float>(i + 1) * 0.785398f;
    Vec p0{radius * std::cos(a0), radius * std::sin(a0), 0}, p1{radius * std::cos(a1), radius * std::sin(a1), 0};
    shape.Face({0, 0, 0}, p0, p1, C_TRIM, 0, {0, 0, 1});
    shape.Face({0, 0, -0.01f}, {p0.x, p0.y, -0.01f}, {p1.x, p1.y, -0.01f}, C_TRIM, 0, {0, 0, -1});
  }
  shape.Box({-radius, -spoke, 0.0f}, {radius, spoke, 0.012f}, C_SEAT, 0);
  return node;
}

ModelNode Mirror(const VehicleBody& b) {
  Section s = SectionAt(b, b.cabinFront - 0.10f, false);
  ModelNode node = SubNode(b, "mirror", 10, {s.halfWidth, b.cabinFront - 0.10f, s.belt + 0.05f});
  node.flags = NODE_SYMMETRIC;
  Shaper shape(node, false);
  for (int lod = 0; lod < 2; ++lod) shape.Box({0.0f, -0.02f, 0.0f}, {0.13f, 0.03f, 0.08f}, C_BODY, lod, C_GLASS);
  return node;
}

// Where the car's wings act (parts of kinds 6 and 7): two points at the
// tips of each wing drawn on the main part, no triangles of their own.
ModelNode WingMarker(const VehicleBody& b, bool rear) {
  float half = b.length / 2;
  float span = b.width / 2 + 0.35f - (rear ? 0.15f : 0.0f);
  Vec at = rear ? Vec{0, -half + 0.21f, b.tailHeight + 0.135f} : Vec{0, half - 0.21f, 0.10f};
  ModelNode node = SubNode(b, rear ? "rwing" : "fwing", rear ? 6 : 7, at);
  for (float x : {-span, span}) {
    ModelPoint p;
    p.position = {Fixed(x), 0, 0};
    node.points.push_back(p);
  }
  return node;
}

// A headerless picture: `size` bytes of one value (a square of 3-byte
// pixels, or an alpha plane of one byte per pixel).
bool WriteFlatPicture(const std::string& path, size_t size, uint8_t value) {
  FILE* f = OpenFile(path.c_str(), "wb");
  if (!f) return false;
  std::vector<uint8_t> bytes(size, value);
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

ModelNode BuildVehicleModel(const VehicleBody& body) {
  ModelNode root;
  snprintf(root.name, sizeof root.name, "%s", body.family);
  SetPalette(root, body);
  snprintf(root.partNames[0], sizeof root.partNames[0], "main");
  Shaper shape(root);
  for (int lod = 0; lod < LOWEST; ++lod) {
    AddBody(shape, body, lod);
    if (lod <= 1) AddLamps(shape, body, lod);
    if (body.wings) AddWings(shape, body, lod);
  }
  AddHull(shape, body);
  root.subNodes.push_back(Interior(body));
  root.subNodes.push_back(SteeringWheel(body));
  if (body.roof) root.subNodes.push_back(Mirror(body));
  if (body.wings) {
    root.subNodes.push_back(WingMarker(body, true));
    root.subNodes.push_back(WingMarker(body, false));
  }
  return root;
}

bool WriteVehicleModels(const std::string& dataDir, std::string& error) {
  for (int i = 0; i < VEHICLE_BODY_COUNT; ++i) {
    std::string path = dataDir + "/veh/" + VEHICLE_BODIES[i].family + ".vob";
    if (!WriteObjectModel(path, BuildVehicleModel(VEHICLE_BODIES[i]), MODEL_MAX_VERSION)) {
      error = "cannot write " + path;
      return false;
    }
  }
  // Flat white 4 x 4 pictures: the colour entries give the colour. An
  // "ALPHA" name is an alpha plane beside a colour picture of the plain name.
  const size_t pixels = 4 * 4;
  for (int i = 0; i < VEHICLE_TEXTURE_COUNT; ++i) {
    std::string name = VEHICLE_TEXTURES[i];
    std::string base = dataDir + "/pic/" + name;
    bool ok = true;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "ALPHA") == 0) {
      ok = WriteFlatPicture(base + ".raw", pixels, 150) &&
           WriteFlatPicture(dataDir + "/pic/" + name.substr(0, name.size() - 5) + ".raw", pixels * 3, 255);
    } else {
      ok = WriteFlatPicture(base + ".raw", pixels * 3, 255);
    }
    if (!ok) {
      error = "cannot write " + base + ".raw";
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
