/*
 * Loads jointed bodies from one data file and turns them into rigs and drawable meshes. Load runs
 * Open, which reads and checks the tables, and then Build, which derives a rig per skeleton and an
 * entry per body model and colour row. Build makes the rigs first, because BuildRig numbers the
 * first bone of each segment and the meshes bind to those numbers. The static lookups work on the
 * one shared instance and deal in entry numbers, which count colour rows and not body models.
 */
#include "world/human_model_system.h"

#include <cmath>

#include "core/data_file.h"
#include "core/debug_log.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/mesh_object.h"

namespace qov {

HumanModelSystem HumanModels;

namespace {

constexpr char PATH[] = "data\\hmn\\hmn.hmn";
constexpr char MAGIC[] = "KWHSYS";
constexpr int SEGMENT_BYTES = 44;
constexpr int JOINT_BYTES = 48;
// A body model record: flags, skeleton, the float, then at least a node.
constexpr int BODY_MODEL_MIN_BYTES = 12;
constexpr int SKELETON_MIN_BYTES = 12;
constexpr float DEGREES = 3.14159265f / 180.0f;

// Checks a count before a table is sized by it: the records, at their smallest, must fit in the
// bytes left. The product is taken in 64 bits so that a large count cannot wrap to a small one.
// With 440 bytes left, 10 segments of 44 bytes pass and 11 are refused. A refusal also marks the
// file as overrun, so later Overrun tests fail too.
bool CountFits(DataFile& file, int32_t count, size_t bytesEach) {
  if (file.Overrun() || count < 0 || static_cast<uint64_t>(count) * bytesEach > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  return true;
}

void ReadFloats(DataFile& file, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = file.ReadFloat();
}

// Rz(a) x Rx(b) x Ry(c).
Matrix3 SegmentRotation(float a, float b, float c) {
  const float ca = Cos(a), sa = Sin(a), cb = Cos(b), sb = Sin(b), cc = Cos(c),
              sc = Sin(c);
  Matrix3 m;
  const float rows[3][3] = {{ca * cc - sa * sb * sc, -sa * cb, ca * sc + sa * sb * cc},
                            {sa * cc + ca * sb * sc, ca * cb, sa * sc - ca * sb * cc},
                            {-cb * sc, sb, cb * cc}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) m.m[r][k] = rows[r][k];
  }
  return m;
}

// With a and c at zero the product leaves the rows (1, 0, 0), (0, cos b, -sin b), (0, sin b, cos
// b).
Matrix3 RotationX(float b) { return SegmentRotation(0, b, 0); }

// A bone's orientation is a rotation: its inverse is its transpose.
Matrix3 Transposed(const Matrix3& m) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[r][c] = m.m[c][r];
  }
  return t;
}

// One bone of a segment: a box of the segment's half sizes.
void MakeBone(MovableObject& bone, const Skeleton& s, const BodySegment& seg) {
  const float hx = seg.half[0], hy = seg.half[1], hz = seg.half[2];
  // Half sizes multiply to an eighth of the volume, hence the 8. Halves of 0.1, 0.1 and 0.2 m at
  // density 1000 give 16 kg.
  bone.mass = s.density * 8.0f * hx * hy * hz;
  for (int i = 0; i < 3; ++i) bone.halfSize[i] = seg.half[i];
  // The corners in the order (+,+,+), (-,+,+), (+,-,+), (-,-,+), then the
  // same below.
  for (int k = 0; k < MOVABLE_CONTACT_POINTS; ++k) {
    // Bit 0 of k picks the side in x, bit 1 in y and bit 2 in z: k = 5 is the corner (-hx, +hy,
    // -hz).
    bone.contacts[static_cast<size_t>(k)].bodyPoint = {(k & 1) ? -hx : hx, (k & 2) ? -hy : hy, (k & 4) ? -hz : hz};
  }
  bone.ComputeContactBounds();
  bone.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
  // Stiffness and damping grow with the mass, so a spring accelerates a light bone and a heavy one
  // alike.
  bone.stiffness = bone.mass * 1000.0f;
  bone.damping = bone.mass * 50.0f;
  // A solid box has m/12 times the squares of its full sides; with half sides that becomes m/3.
  // Only the diagonal is filled, as the box's axes are its principal axes.
  const float m3 = bone.mass / 3.0f;
  bone.inertia = Matrix3{};
  bone.inverseInertia = Matrix3{};
  const float diagonal[3] = {m3 * (hy * hy + hz * hz), m3 * (hx * hx + hz * hz), m3 * (hx * hx + hy * hy)};
  for (int i = 0; i < 3; ++i) {
    bone.inertia.m[i][i] = diagonal[i];
    // A box without mass or extent has a zero moment; its inverse is set to 0 instead of dividing
    // by zero.
    bone.inverseInertia.m[i][i] = diagonal[i] > 0.0f ? 1.0f / diagonal[i] : 0.0f;
  }
}

// The mirrored copy is reflected in the plane x = 0. That reverses turns about y and z but keeps
// those about x, so angles a and c change sign and b does not: (0.1, 0.3, -0.2) becomes (-0.1,
// 0.3, 0.2).
void PlaceBone(MovableObject& bone, const BodySegment& seg, bool mirrored) {
  const float sign = mirrored ? -1.0f : 1.0f;
  bone.orientation = SegmentRotation(sign * seg.angles[0], seg.angles[1], sign * seg.angles[2]);
  bone.position = seg.position;
  // The file's position may be the one value without a negation; it stays
  // at the far edge on the mirrored side.
  if (mirrored) bone.position.x = bone.position.x == INT32_MIN ? INT32_MAX : -bone.position.x;
  bone.ResetMotion();
}

// The reads must keep this order, which is the record's layout and adds up to SEGMENT_BYTES. The
// first bone is not stored; BuildRig sets it.
void ReadSegment(DataFile& file, BodySegment& seg) {
  seg.flags = file.ReadInt();
  ReadFloats(file, seg.half, 3);
  FixedVector::Read(seg.position, file);
  ReadFloats(file, seg.angles, 3);
  ReadColour(seg.colour, file);
}

void ReadJoint(DataFile& file, BodyJoint& joint) {
  joint.type = file.ReadInt();
  joint.flags = file.ReadInt();
  FixedVector::Read(joint.position, file);
  ReadFloats(file, joint.angles, 3);
  ReadFloats(file, joint.limits, 2);
  joint.segments[0] = file.ReadInt();
  joint.segments[1] = file.ReadInt();
}

// Fills one skeleton in file order, checking each count before its table is sized. On false the
// skeleton is left half filled, and Open then drops all the tables.
bool ReadSkeleton(DataFile& file, int version, Skeleton& s) {
  s.density = file.ReadFloat();
  const int32_t segmentCount = file.ReadInt();
  if (!CountFits(file, segmentCount, SEGMENT_BYTES)) return false;
  s.segments.resize(static_cast<size_t>(segmentCount));
  for (BodySegment& seg : s.segments) ReadSegment(file, seg);
  // The meshes bind their vertices to at most 100 bones.
  if (s.BoneCount() > SKELETON_MAX_BONES) return false;
  const int32_t jointCount = file.ReadInt();
  if (!CountFits(file, jointCount, JOINT_BYTES)) return false;
  s.joints.resize(static_cast<size_t>(jointCount));
  for (BodyJoint& joint : s.joints) {
    ReadJoint(file, joint);
    for (int32_t seg : joint.segments) {
      // BuildRig indexes the segments with these numbers unchecked, so a bad one has to stop here.
      if (seg < 0 || seg >= segmentCount) return false;
    }
  }
  // Older files end the skeleton after its joints; tracks and moves then keep their defaults.
  if (version < HUMAN_TRACKS_VERSION) return !file.Overrun();
  const int bones = s.BoneCount();
  const int32_t trackCount = file.ReadInt();
  // The tracks go into a fixed array, so the slot limit is tested as well as the bytes left.
  if (trackCount < 0 || trackCount > SKELETON_TRACK_SLOTS || !CountFits(file, trackCount, ANIM_TRACK_MIN_BYTES)) {
    return false;
  }
  for (int i = 0; i < trackCount; ++i) s.tracks[i].Read(file, bones, version);
  const int32_t moveCount = file.ReadInt();
  if (!CountFits(file, moveCount, BODY_MOVE_MIN_BYTES)) return false;
  s.moves.resize(static_cast<size_t>(moveCount));
  for (BodyMove& m : s.moves) m.Read(file, bones, version);
  return !file.Overrun();
}

}  // namespace

int Skeleton::BoneCount() const {
  int n = 0;
  for (const BodySegment& seg : segments) n += (seg.flags & SEGMENT_PAIRED) ? 2 : 1;
  return n;
}

// Call after BuildRig: until then each firstBone is still 0.
std::vector<BoneSegment> Skeleton::Binding() const {
  std::vector<BoneSegment> out(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) out[i] = {segments[i].flags, segments[i].firstBone};
  return out;
}

// Expands segments and joints into bones and joints at rest, with two copies of each paired one.
// It also writes firstBone back into the segments, so it changes the skeleton as well as the rig.
void Skeleton::BuildRig(SkeletonRig& rig) {
  int jointTotal = 0;
  for (const BodyJoint& j : joints) jointTotal += (j.flags & SEGMENT_PAIRED) ? 2 : 1;
  // The joints made below keep pointers to bones, so the rig gets its full size first and the
  // bones must not move afterwards.
  rig.Allocate(BoneCount(), jointTotal);
  int bone = 0;
  for (BodySegment& seg : segments) {
    // The mirrored copy directly follows the first. Three segments with the middle one paired
    // start at bones 0, 1 and 3.
    seg.firstBone = bone;
    const int copies = (seg.flags & SEGMENT_PAIRED) ? 2 : 1;
    for (int i = 0; i < copies; ++i, ++bone) {
      MovableObject& b = rig.bones[static_cast<size_t>(bone)];
      MakeBone(b, *this, seg);
      PlaceBone(b, seg, i == 1);
    }
  }
  int n = 0;
  for (const BodyJoint& j : joints) {
    const int copies = (j.flags & SEGMENT_PAIRED) ? 2 : 1;
    for (int i = 0; i < copies; ++i, ++n) {
      SkeletonJoint& out = rig.joints[static_cast<size_t>(n)];
      out.type = j.type;
      for (int k = 0; k < 2; ++k) {
        const BodySegment& seg = segments[static_cast<size_t>(j.segments[k])];
        // Copy i of a joint takes copy i of a paired segment, but the same bone of an unpaired
        // one. A paired joint between a single segment at bone 0 and a pair at bones 1 and 2 links
        // 0 with 1, then 0 with 2.
        const int index = seg.firstBone + ((seg.flags & SEGMENT_PAIRED) ? i : 0);
        MovableObject* b = &rig.bones[static_cast<size_t>(index)];
        out.bones[k] = b;
        // Both positions are those of the unmirrored side, so the second copy turns the x distance
        // round. An unpaired segment sharing a paired joint must therefore stand at x = 0.
        FloatVector d = MetresBetween(j.position, seg.position);
        if (i == 1) d.x = -d.x;
        // Kept in the bone's own axes, the anchor stays valid however the bone later turns.
        out.anchors[k] = RotateBack(b->orientation, d);
      }
      const float sign = i == 1 ? -1.0f : 1.0f;
      const Matrix3& first = out.bones[0]->orientation;
      // Type 1 turns about the first bone's own x axis, and that bone's orientation is already
      // mirrored. The other types take all three angles directly, so the signs are mirrored here.
      const Matrix3 frame = j.type == 1 ? Multiply(first, RotationX(j.angles[1]))
                                        : SegmentRotation(sign * j.angles[0], j.angles[1], sign * j.angles[2]);
      // The frame is stored relative to the first bone; for type 1 this leaves just the turn by
      // angles[1].
      out.frame = Multiply(Transposed(first), frame);
      // An angle limit becomes the distance between the tips of two unit vectors that far apart:
      // 60 degrees gives 1.0, 90 degrees about 1.414.
      for (int k = 0; k < 2; ++k) out.limits[k] = 2.0f * Sin(j.limits[k] * DEGREES / 2.0f);
      out.state[0] = out.state[1] = out.state[2] = 0;
    }
  }
}

bool HumanModelSystem::Read(DataFile& file, int version) {
  const int32_t modelCount = file.ReadInt();
  if (!CountFits(file, modelCount, BODY_MODEL_MIN_BYTES)) return false;
  bodyModels.resize(static_cast<size_t>(modelCount));
  for (BodyModel& m : bodyModels) {
    m.flags = file.ReadInt();
    m.skeleton = file.ReadInt();
    m.baseSize = file.ReadFloat();
    if (!m.node.Read(file, version, true, true)) return false;
  }
  const int32_t skeletonCount = file.ReadInt();
  if (!CountFits(file, skeletonCount, SKELETON_MIN_BYTES)) return false;
  skeletons.resize(static_cast<size_t>(skeletonCount));
  for (Skeleton& s : skeletons) {
    if (!ReadSkeleton(file, version, s)) return false;
  }
  for (const BodyModel& m : bodyModels) {
    // Models come before the skeletons in the file, so their skeleton numbers can be checked only
    // now. Build relies on it.
    if (m.skeleton < 0 || m.skeleton >= skeletonCount) return false;
  }
  return !file.Overrun();
}

// What was held before is dropped first, so a failure leaves the system empty. Success does not
// set loaded; Load does that after Build.
bool HumanModelSystem::Open(const char* path) {
  FreeAll();
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, MAGIC, &header, &version, HUMAN_MAX_VERSION)) {
    if (file.FailureText()) WriteDebugLogf("%s %s", file.FailureText(), path);
    return false;
  }
  file.RefuseNonFiniteFloats();
  if (!Read(file, version)) {
    WriteDebugLogf("Corrupted file : %s", path);
    FreeAll();
    return false;
  }
  return true;
}

// Can be run again at any time on the same tables, since it clears the old rigs and entries first.
void HumanModelSystem::Build() {
  FreeRuntime();
  for (Skeleton& s : skeletons) {
    auto rig = std::make_unique<SkeletonRig>();
    s.BuildRig(*rig);
    rigs.push_back(std::move(rig));
  }
  for (BodyModel& m : bodyModels) {
    const Skeleton& s = skeletons[static_cast<size_t>(m.skeleton)];
    const SkeletonRig& rig = *rigs[static_cast<size_t>(m.skeleton)];
    const BoneFrame rest = rig.MakeBoneTransforms();
    const std::vector<BoneSegment> binding = s.Binding();
    MeshSkeleton skeleton;
    // These are pointers into binding and rest, which must outlive the BuildMesh calls below.
    skeleton.segments = binding.data();
    skeleton.segmentCount = static_cast<int>(binding.size());
    skeleton.bones = rest.data();
    skeleton.boneCount = static_cast<int>(rest.size());
    m.node.ResolveTexturesInMode(1, 0, 0xFFFFFFFFu);
    // Models with 2 and 3 colour rows give entries 0 to 1 and 2 to 4; a model with no rows gives
    // none.
    for (int row = 0; row < m.node.colours.rows; ++row) {
      DriverModelEntry entry;
      entry.flags = m.flags;
      entry.skeleton = m.skeleton;
      entry.baseSize = m.baseSize;
      // Points into bodyModels, which must not be resized while entries exist. FreeAll clears the
      // entries first for the same reason.
      entry.node = &m.node;
      for (int level = 0; level < BODY_LEVELS; ++level) {
        auto mesh = std::make_unique<MeshObject>();
        mesh->Reset();
        m.node.BuildMesh(*mesh, nullptr, level, false, row, &skeleton, FIXED_ONE, FIXED_ONE, 0xFFFFFFFFu, 0);
        // A placed root stands unturned: its rest needs no sine tables,
        // which start-up builds after the bodies.
        mesh->rest.matrix.SetScale(FIXED_ONE);
        mesh->rest.position = m.node.position;
        entry.meshes[level] = std::move(mesh);
      }
      entries.push_back(std::move(entry));
    }
  }
}

void HumanModelSystem::Rebuild() {
  if (loaded) Build();
}

void HumanModelSystem::FreeRuntime() {
  rigs.clear();
  entries.clear();
}

void HumanModelSystem::FreeAll() {
  FreeRuntime();
  skeletons.clear();
  bodyModels.clear();
  loaded = 0;
}

int HumanModelSystem::Load() {
  HumanModelSystem& s = HumanModels;
  if (s.loaded) return 0;
  if (!s.Open(PATH)) return 0;
  s.Build();
  s.loaded = 1;
  return 1;
}

void HumanModelSystem::Free() { HumanModels.FreeAll(); }

// A result equal to the entry count means no match and is not a valid index, so callers must test
// for it.
int HumanModelSystem::ModelSkeleton(int skeleton) {
  const HumanModelSystem& s = HumanModels;
  if (!s.loaded) return 0;
  const int count = static_cast<int>(s.entries.size());
  for (int i = 0; i < count; ++i) {
    const DriverModelEntry& e = s.entries[static_cast<size_t>(i)];
    if ((e.flags & BODY_DRIVER_CHOICE) && e.skeleton == skeleton) return i;
  }
  return count;
}

int HumanModelSystem::LastModelWithSkeleton(int skeleton) {
  const HumanModelSystem& s = HumanModels;
  if (!s.loaded) return 0;
  // Entry 0 is not looked at, so a result of 0 can stand for no match.
  for (int i = static_cast<int>(s.entries.size()) - 1; i >= 1; --i) {
    const DriverModelEntry& e = s.entries[static_cast<size_t>(i)];
    if ((e.flags & BODY_DRIVER_CHOICE) && e.skeleton == skeleton) return i;
  }
  return 0;
}

int HumanModelSystem::SkeletonOf(int n) {
  const HumanModelSystem& s = HumanModels;
  if (!s.loaded || n < 0 || n >= static_cast<int>(s.entries.size())) return 2;
  return s.entries[static_cast<size_t>(n)].skeleton;
}

}  // namespace qov
