#include "tools/content/human_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "core/rounding.h"
#include "tools/content/vehicle_models_writer.h"
#include "world/human_model_system.h"

namespace qov::content {

namespace {

constexpr float ONE = 65536.0f;
constexpr int HUMAN_VERSION = 250;
constexpr int BODY_LODS = 4;

struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) {
  const float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1.0f / l) : V3{0, 0, 1};
}
V3 Mirror(V3 a) { return {-a.x, a.y, a.z}; }

int32_t Fixed(float m) { return Rounded(m * ONE); }

// A bone in a pose: where its centre is and which way its axes point
// (rows of the rotation: the bone's axes as columns).
struct Bone {
  V3 centre;
  float m[3][3];
};

// The rotation Rz(a) Rx(b) that turns the bone's z axis along `d`; its
// angles for the skeleton's segment record.
void AimAngles(V3 d, float& a, float& b) {
  d = Unit(d);
  b = std::acos(std::clamp(d.z, -1.0f, 1.0f));
  a = std::sqrt(d.x * d.x + d.y * d.y) > 1e-6f ? std::atan2(d.x, -d.y) : 0.0f;
}

void SetRotation(float a, float b, float c, float (&m)[3][3]) {
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
              sc = std::sin(c);
  const float rows[3][3] = {{ca * cc - sa * sb * sc, -sa * cb, ca * sc + sa * sb * cc},
                            {sa * cc + ca * sb * sc, ca * cb, sa * sc - ca * sb * cc},
                            {-cb * sc, sb, cb * cc}};
  memcpy(m, rows, sizeof rows);
}

// A limb from `from` to `to`: centred between them, its z axis along it.
Bone Limb(V3 from, V3 to, bool left) {
  Bone b;
  b.centre = (from + to) * 0.5f;
  float a, t;
  // The left limb is the mirror image of a right one: its angles are the
  // right one's with the turn about z negated.
  AimAngles(left ? Mirror(to - from) : to - from, a, t);
  SetRotation(left ? -a : a, t, 0, b.m);
  return b;
}

Bone Upright(V3 centre, V3 up) {
  Bone b;
  b.centre = centre;
  float a, t;
  AimAngles(up, a, t);
  SetRotation(a, t, 0, b.m);
  return b;
}

// The elbow of an arm from the shoulder to the hand, bent outwards and
// down.
V3 Elbow(V3 shoulder, V3 hand, float upper, float lower, V3 pole) {
  V3 d = hand - shoulder;
  float l = std::sqrt(Dot(d, d));
  l = std::clamp(l, std::fabs(upper - lower) + 0.01f, upper + lower - 0.01f);
  const V3 u = Unit(d);
  const float along = (upper * upper - lower * lower + l * l) / (2 * l);
  const float h = std::sqrt(std::max(upper * upper - along * along, 0.0f));
  const V3 p = Unit(pole - u * Dot(pole, u));
  return shoulder + u * along + p * h;
}

// Sizes (half extents, m) of the bones' boxes; the limbs along their z.
const V3 HALF[DRIVER_BONES] = {{0.09f, 0.095f, 0.11f}, {0.17f, 0.10f, 0.25f}, {0.16f, 0.12f, 0.08f},
                               {0.05f, 0.05f, 0.15f},  {0.05f, 0.05f, 0.15f}, {0.045f, 0.045f, 0.14f},
                               {0.045f, 0.045f, 0.14f}, {0.07f, 0.07f, 0.22f}, {0.07f, 0.07f, 0.22f},
                               {0.055f, 0.055f, 0.21f}, {0.055f, 0.055f, 0.21f}};
// The head's box lies behind the eye, which is the head bone's place.
const V3 HEAD_BOX_CENTRE{0.0f, -0.115f, -0.01f};

std::vector<Bone> Pose(float turn, bool single) {
  std::vector<Bone> bones(DRIVER_BONES);
  const V3 eye{0, 0.05f, 0.85f};
  bones[BONE_HEAD] = Upright(eye, {0, 0, 1});
  bones[BONE_TORSO] = Upright({0, -0.10f, 0.45f}, {0, -0.12f, 0.5f});
  bones[BONE_PELVIS] = Upright({0, 0.0f, 0.12f}, {0, 0, 1});
  const V3 wheel = single ? V3{0, 0.55f, 0.48f} : V3{0, 0.50f, 0.58f};
  const float rim = 0.16f;
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 1;
    const float s = left ? -1.0f : 1.0f;
    const float angle = (left ? 3.14159265f : 0.0f) + turn;
    const V3 hand = wheel + V3{rim * std::cos(angle), 0, rim * std::sin(angle)};
    const V3 shoulder{0.20f * s, -0.14f, 0.66f};
    const V3 elbow = Elbow(shoulder, hand, 0.30f, 0.28f, {0.8f * s, 0, -0.6f});
    bones[BONE_UPPER_ARM_R + side] = Limb(shoulder, elbow, left);
    bones[BONE_FOREARM_R + side] = Limb(elbow, hand, left);
    const V3 hip{0.10f * s, 0.02f, 0.14f};
    const V3 thigh = single ? V3{0, 0.97f, 0.14f} : V3{0.05f * s, 0.93f, 0.35f};
    const V3 shin = single ? V3{0, 0.95f, -0.30f} : V3{0, 0.30f, -0.95f};
    const V3 knee = hip + Unit(thigh) * 0.44f;
    const V3 ankle = knee + Unit(shin) * 0.42f;
    bones[BONE_THIGH_R + side] = Limb(hip, knee, left);
    bones[BONE_SHIN_R + side] = Limb(knee, ankle, left);
  }
  return bones;
}

FixedTransform ToFixed(const Bone& b) {
  FixedTransform t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.matrix.m[r][c] = Fixed(b.m[r][c]);
  }
  t.position = {Fixed(b.centre.x), Fixed(b.centre.y), Fixed(b.centre.z)};
  return t;
}

V3 Apply(const Bone& b, V3 p) {
  return V3{b.m[0][0] * p.x + b.m[0][1] * p.y + b.m[0][2] * p.z, b.m[1][0] * p.x + b.m[1][1] * p.y + b.m[1][2] * p.z,
            b.m[2][0] * p.x + b.m[2][1] * p.y + b.m[2][2] * p.z} +
         b.centre;
}

// Builds a node's points and outward-facing triangles.
class Builder {
 public:
  explicit Builder(ModelNode& node) : node_(node) {}

  int Point(V3 p, uint8_t segment, uint8_t flags) {
    ModelPoint point;
    point.flags = flags;
    point.segment = segment;
    point.position = {Fixed(p.x), Fixed(p.y), Fixed(p.z)};
    node_.points.push_back(point);
    return static_cast<int>(node_.points.size()) - 1;
  }

  void Triangle(int a, int b, int c, V3 outward, int colour, int lod, bool symmetric) {
    auto at = [&](int i) {
      const FixedVector& f = node_.points[static_cast<size_t>(i)].position;
      return V3{f.x / ONE, f.y / ONE, f.z / ONE};
    };
    const V3 n = Cross(at(b) - at(a), at(c) - at(a));
    if (Dot(n, n) < 1e-12f) return;
    if (Dot(n, outward) < 0) std::swap(b, c);
    ModelTriangle t;
    t.flags = symmetric ? TRIANGLE_SYMMETRIC : 0;
    t.colour = static_cast<uint8_t>(colour);
    t.weight = 1;
    t.lod = static_cast<int8_t>(lod);
    t.points[0] = static_cast<uint16_t>(a);
    t.points[1] = static_cast<uint16_t>(b);
    t.points[2] = static_cast<uint16_t>(c);
    node_.triangles.push_back(t);
  }

  // A box of half sizes `half` about `centre` in the bone's axes, placed
  // by the bone; `lods` levels share its points. A centred bone's box is
  // its right half, mirrored by the builders; a limb's is whole and its
  // mirror image is the other side's limb.
  void Box(const Bone& bone, V3 centre, V3 half, uint8_t segment, bool centred, int colour, int lods) {
    const float x0 = centred ? 0.0f : -half.x;
    int p[8];
    for (int k = 0; k < 8; ++k) {
      const V3 local{(k & 1) ? half.x : x0, (k & 2) ? half.y : -half.y, (k & 4) ? half.z : -half.z};
      const V3 model = Apply(bone, centre + local);
      uint8_t flags = POINT_SYMMETRIC;
      if (centred && !(k & 1)) flags = POINT_ON_MIRROR_PLANE;
      p[k] = Point(centred && !(k & 1) ? V3{0.0f, model.y, model.z} : model, segment, flags);
    }
    struct Face {
      int c[4];
      V3 normal;
    };
    const Face faces[6] = {{{1, 3, 7, 5}, {1, 0, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{2, 6, 7, 3}, {0, 1, 0}},
                           {{0, 1, 5, 4}, {0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 2, 3, 1}, {0, 0, -1}}};
    for (int f = 0; f < 6; ++f) {
      if (centred && f == 1) continue;  // the mirror plane
      const V3 outward = Apply(Bone{{0, 0, 0}, {{bone.m[0][0], bone.m[0][1], bone.m[0][2]},
                                                {bone.m[1][0], bone.m[1][1], bone.m[1][2]},
                                                {bone.m[2][0], bone.m[2][1], bone.m[2][2]}}},
                               faces[f].normal);
      for (int lod = 0; lod < lods; ++lod) {
        Triangle(p[faces[f].c[0]], p[faces[f].c[1]], p[faces[f].c[2]], outward, colour, lod, true);
        Triangle(p[faces[f].c[0]], p[faces[f].c[2]], p[faces[f].c[3]], outward, colour, lod, true);
      }
    }
  }

 private:
  ModelNode& node_;
};

// Colour columns of the body and of the helmet.
enum BodyColour { B_SUIT, B_SKIN, B_BOOT, B_GLOVE, BODY_COLOURS };
constexpr int SUIT_COUNT = 28;
enum HelmetColour { H_SHELL, H_VISOR, HELMET_COLOURS };

// One plain material: the white picture "trim" of the vehicle models,
// coloured by the table; or the car skin of a helmet.
void OneMaterial(ModelNode& node, const char* texture, bool skin) {
  node.textures.assign(1, ModelTexture());
  node.materials.assign(1, ModelMaterial());
  node.mappings.assign(1, TextureMapping());
  node.textures[0].flags = skin ? TEXTURE_SKIN : 0;
  snprintf(node.textures[0].name, sizeof node.textures[0].name, "%s", texture);
  snprintf(node.materials[0].name, sizeof node.materials[0].name, "%s", skin ? "shell" : "cloth");
  node.materials[0].width = node.materials[0].height = 64;
  snprintf(node.mappings[0].name, sizeof node.mappings[0].name, "%s", node.materials[0].name);
  node.mappings[0].type = MAPPING_X_Z;
  node.mappings[0].u0 = Fixed(-0.2f);
  node.mappings[0].u1 = Fixed(0.2f);
  node.mappings[0].v0 = Fixed(-0.2f);
  node.mappings[0].v1 = Fixed(0.2f);
}

void Entry(ModelColourEntry& e, const char* name, uint8_t r, uint8_t g, uint8_t b) {
  e.colour = {r, g, b, 0};
  memset(e.name, 0, sizeof e.name);
  memcpy(e.name, name, std::min(strlen(name), sizeof e.name));
  e.mapping = 0;
}

void WriteFloats(DataFile& file, const float* v, int n) {
  for (int i = 0; i < n; ++i) file.WriteFloat(v[i]);
}

void WriteTrack(DataFile& file, const std::vector<std::vector<FixedTransform>>& frames) {
  file.WriteInt(0);
  file.WriteFloat(1.0f);
  file.WriteShort(static_cast<int>(frames.size()));
  file.WriteShort(DRIVER_BONES);
  for (size_t f = 0; f < frames.size(); ++f) {
    file.WriteFloat(static_cast<float>(f));
    for (const FixedTransform& t : frames[f]) {
      for (const auto& row : t.matrix.m) {
        for (int32_t v : row) file.WriteInt(v);
      }
      file.WriteInt(t.position.x);
      file.WriteInt(t.position.y);
      file.WriteInt(t.position.z);
    }
  }
}

// Segment i of the skeleton: one record per bone pair or single bone.
struct SegmentPlan {
  int bone;
  bool paired;
};
const SegmentPlan SEGMENTS[] = {{BONE_HEAD, false},      {BONE_TORSO, false},  {BONE_PELVIS, false},
                                {BONE_UPPER_ARM_R, true}, {BONE_FOREARM_R, true}, {BONE_THIGH_R, true},
                                {BONE_SHIN_R, true}};
constexpr int SEGMENT_COUNT = sizeof SEGMENTS / sizeof SEGMENTS[0];

// The segments' angles: a bone aimed by Rz(a) Rx(b).
void BoneAngles(const Bone& b, float angles[3]) {
  const V3 z{b.m[0][2], b.m[1][2], b.m[2][2]};
  AimAngles(z, angles[0], angles[1]);
  angles[2] = 0;
}

void WriteSkeleton(DataFile& file) {
  const std::vector<Bone> rest = Pose(0.0f, true);
  file.WriteFloat(1000.0f);
  file.WriteInt(SEGMENT_COUNT);
  for (const SegmentPlan& s : SEGMENTS) {
    const Bone& b = rest[static_cast<size_t>(s.bone)];
    const V3& h = HALF[s.bone];
    file.WriteInt(s.paired ? 1 : 0);
    const float half[3] = {h.x, h.y, h.z};
    WriteFloats(file, half, 3);
    file.WriteInt(Fixed(b.centre.x));
    file.WriteInt(Fixed(b.centre.y));
    file.WriteInt(Fixed(b.centre.z));
    float angles[3];
    BoneAngles(b, angles);
    WriteFloats(file, angles, 3);
    for (int k = 0; k < 4; ++k) file.WriteByte(128);
  }
  // Joints: neck, waist, shoulders, elbows, hips, knees.
  struct JointPlan {
    int a, b;
    bool paired;
    V3 at;
  };
  const JointPlan joints[] = {{1, 0, false, {0, -0.04f, 0.72f}}, {2, 1, false, {0, -0.03f, 0.20f}},
                              {1, 3, true, {0.20f, -0.14f, 0.66f}}, {3, 4, true, {0.30f, 0.0f, 0.45f}},
                              {2, 5, true, {0.10f, 0.02f, 0.14f}},  {5, 6, true, {0.10f, 0.45f, 0.20f}}};
  file.WriteInt(static_cast<int>(sizeof joints / sizeof joints[0]));
  for (const JointPlan& j : joints) {
    file.WriteInt(0);
    file.WriteInt(j.paired ? 1 : 0);
    file.WriteInt(Fixed(j.at.x));
    file.WriteInt(Fixed(j.at.y));
    file.WriteInt(Fixed(j.at.z));
    const float angles[3] = {0, 0, 0}, limits[2] = {30.0f, 60.0f};
    WriteFloats(file, angles, 3);
    WriteFloats(file, limits, 2);
    file.WriteInt(j.a);
    file.WriteInt(j.b);
  }
  // One standing track: the seated rest pose; no movements.
  file.WriteInt(1);
  std::vector<std::vector<FixedTransform>> frames(1, DriverPose(0.0f, true));
  WriteTrack(file, frames);
  file.WriteInt(0);
}

}  // namespace

std::vector<FixedTransform> DriverPose(float turn, bool singleSeater) {
  std::vector<FixedTransform> out;
  for (const Bone& b : Pose(turn, singleSeater)) out.push_back(ToFixed(b));
  return out;
}

ModelNode BuildDriverBody() {
  ModelNode node;
  snprintf(node.name, sizeof node.name, "driver");
  OneMaterial(node, "trim", false);
  ModelColourTable& t = node.colours;
  // One driver model per suit colour (a row each). A new profile's driver
  // is model 26, so there are more than that: four plain colours, then the
  // rest round the colour wheel, each a little darker than the last.
  const uint8_t plain[4][3] = {{200, 40, 35}, {40, 80, 190}, {225, 225, 225}, {40, 140, 60}};
  t.rows = SUIT_COUNT;
  t.columns = BODY_COLOURS;
  t.entries.assign(static_cast<size_t>(t.rows) * t.columns, ModelColourEntry());
  for (int r = 0; r < t.rows; ++r) {
    uint8_t suit[3];
    if (r < 4) {
      memcpy(suit, plain[r], 3);
    } else {
      const float hue = static_cast<float>(r - 4) * 6.0f / static_cast<float>(SUIT_COUNT - 4);
      const float bright = 230.0f - 4.0f * static_cast<float>(r - 4);
      for (int c = 0; c < 3; ++c) {
        // Each channel peaks a third of the wheel after the one before.
        const float d = std::fabs(std::fmod(hue + 6.0f - 2.0f * static_cast<float>(c), 6.0f) - 3.0f);
        suit[c] = static_cast<uint8_t>(std::clamp(d - 1.0f, 0.15f, 1.0f) * bright);
      }
    }
    Entry(*t.Entry(r, B_SUIT), "M1suit", suit[0], suit[1], suit[2]);
    Entry(*t.Entry(r, B_SKIN), "K_skin", 205, 160, 125);
    Entry(*t.Entry(r, B_BOOT), "K_boot", 30, 30, 32);
    Entry(*t.Entry(r, B_GLOVE), "K_glove", 40, 40, 45);
  }
  node.groupCount = 1;
  node.groupValues = {0};
  node.lodCount = BODY_LODS;
  const float distances[BODY_LODS] = {10.0f, 30.0f, 80.0f, 200.0f};
  for (int i = 0; i < BODY_LODS; ++i) node.lodDistance[i] = Fixed(distances[i]);
  snprintf(node.partNames[0], sizeof node.partNames[0], "body");
  const std::vector<Bone> rest = Pose(0.0f, true);
  Builder b(node);
  for (int s = 0; s < SEGMENT_COUNT; ++s) {
    const int bone = SEGMENTS[s].bone;
    const bool centred = !SEGMENTS[s].paired;
    const V3 centre = bone == BONE_HEAD ? HEAD_BOX_CENTRE : V3{0, 0, 0};
    const int colour = bone == BONE_HEAD ? B_SKIN : bone == BONE_SHIN_R ? B_BOOT : bone == BONE_FOREARM_R ? B_GLOVE : B_SUIT;
    // The limbs go at the two lowest details, the head and pelvis at the
    // lowest.
    const int lods = bone == BONE_TORSO ? BODY_LODS : bone == BONE_HEAD || bone == BONE_PELVIS ? 3 : 2;
    b.Box(rest[static_cast<size_t>(bone)], centre, HALF[bone], static_cast<uint8_t>(s), centred, colour, lods);
  }
  return node;
}

ModelNode BuildHelmet() {
  ModelNode node;
  snprintf(node.name, sizeof node.name, "helmet");
  OneMaterial(node, "DEFAULT", true);
  ModelColourTable& t = node.colours;
  t.rows = 1;
  t.columns = HELMET_COLOURS;
  t.entries.assign(HELMET_COLOURS, ModelColourEntry());
  Entry(t.entries[H_SHELL], "M1shell", 180, 180, 180);
  Entry(t.entries[H_VISOR], "K_visor", 20, 22, 30);
  node.groupCount = 1;
  node.groupValues = {0};
  node.lodCount = 2;
  node.lodDistance[0] = Fixed(15.0f);
  node.lodDistance[1] = Fixed(60.0f);
  snprintf(node.partNames[0], sizeof node.partNames[0], "helmet");
  // A dome of rings round the head: the head's axes are this model's
  // turned half a turn about x, so its top lies at -z and its front at -y.
  Builder b(node);
  const V3 centre{0.0f, 0.115f, 0.01f};
  const float radius = 0.145f;
  for (int lod = 0; lod < 2; ++lod) {
    const int around = lod == 0 ? 12 : 6, rings = lod == 0 ? 5 : 3;
    std::vector<std::vector<int>> ring(static_cast<size_t>(rings + 1));
    for (int r = 0; r <= rings; ++r) {
      // From the crown (straight up the head) down to the neck.
      const float theta = 1.9f * static_cast<float>(r) / static_cast<float>(rings);
      for (int k = 0; k <= around / 2; ++k) {
        const float phi = 3.14159265f * static_cast<float>(k) / static_cast<float>(around / 2);
        const V3 head{radius * std::sin(theta) * std::sin(phi), radius * std::sin(theta) * std::cos(phi),
                      radius * std::cos(theta)};
        const V3 p = centre + V3{head.x, -head.y, -head.z};
        const bool onPlane = k == 0 || k == around / 2 || r == 0;
        ring[static_cast<size_t>(r)].push_back(
            b.Point(onPlane ? V3{0.0f, p.y, p.z} : p, 0, onPlane ? POINT_ON_MIRROR_PLANE : POINT_SYMMETRIC));
      }
    }
    for (int r = 0; r < rings; ++r) {
      for (int k = 0; k < around / 2; ++k) {
        const auto& a = ring[static_cast<size_t>(r)];
        const auto& c = ring[static_cast<size_t>(r + 1)];
        const FixedVector& q = node.points[static_cast<size_t>(c[static_cast<size_t>(k)])].position;
        const V3 outward = V3{q.x / ONE, q.y / ONE, q.z / ONE} - centre;
        // The visor: the front of the band round the eyes.
        const float phi = 3.14159265f * (static_cast<float>(k) + 0.5f) / static_cast<float>(around / 2);
        const bool visor = r == rings - 2 && std::cos(phi) > 0.3f;
        const int colour = visor ? H_VISOR : H_SHELL;
        b.Triangle(a[static_cast<size_t>(k)], c[static_cast<size_t>(k)], c[static_cast<size_t>(k + 1)], outward, colour,
                   lod, true);
        b.Triangle(a[static_cast<size_t>(k)], c[static_cast<size_t>(k + 1)], a[static_cast<size_t>(k + 1)], outward,
                   colour, lod, true);
      }
    }
  }
  return node;
}

bool WriteHumanModels(const std::string& dataDir, std::string& error) {
  const std::string path = dataDir + "/hmn/hmn.hmn";
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), "KWHSYS", 0, HUMAN_VERSION)) {
    error = "cannot write " + path;
    return false;
  }
  // One body model, chosen by the skeleton lookups and standing in the
  // crowds and as the figures beside the track, on skeleton 0.
  file.WriteInt(1);
  file.WriteInt(BODY_DRIVER_CHOICE | BODY_CROWD | BODY_FIGURE);
  file.WriteInt(0);
  file.WriteFloat(1.0f);
  WriteModelNode(file, BuildDriverBody(), HUMAN_VERSION, true);
  file.WriteInt(1);
  WriteSkeleton(file);
  if (!file.Close()) {
    error = "cannot write " + path;
    return false;
  }
  const std::string helmet = dataDir + "/hmn/helmet.kwe";
  if (!WriteObjectModel(helmet, BuildHelmet(), HUMAN_VERSION)) {
    error = "cannot write " + helmet;
    return false;
  }
  // Full lock one way, straight, full lock the other way.
  for (const char* set : {"formula", "seated"}) {
    const bool single = strcmp(set, "formula") == 0;
    std::vector<std::vector<FixedTransform>> frames;
    for (float turn : {1.0f, 0.0f, -1.0f}) frames.push_back(DriverPose(turn, single));
    const std::string ban = dataDir + "/move/steer_" + set + ".ban";
    DataFile anim;
    if (!anim.Create(nullptr, ban.c_str(), "KWANIM", 0, HUMAN_VERSION)) {
      error = "cannot write " + ban;
      return false;
    }
    WriteTrack(anim, frames);
    if (!anim.Close()) {
      error = "cannot write " + ban;
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
