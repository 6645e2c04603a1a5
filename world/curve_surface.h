// Drivable ground pieces spanning from one cross-section profile to the
// next: lengthwise curves between the profiles' points and strips of ground
// between the curves.
#pragma once
#include <cstdint>
#include <vector>

#include "core/cubic_curve.h"
#include "world/mesh_world_object.h"
#include "world/surface_strip.h"

namespace qov {

class AttachPointObject;
struct ProbeFrame;
struct Crossing;

// The contact test keeps per-curve values in arrays of this size.
constexpr int MAX_V = 64;

// flags bits.
constexpr int32_t CURVE_TRACK_AREA = 1 << 0;     // the piece marks the track area
constexpr int32_t CURVE_COPY_PROFILE = 1 << 1;   // profile B takes profile A's heading and points
constexpr int32_t CURVE_SINGLE_LEVEL = 1 << 5;

// Format version from which a direction mask of 0 is kept (older files mean
// both directions by 0).
constexpr int CURVE_DIRECTION_MASK_VERSION = 238;

// SurfaceCurve kinds.
constexpr uint8_t CURVE_BENDS = 0;           // bends sideways and in height
constexpr uint8_t CURVE_STRAIGHT_SIDEWAYS = 1;
constexpr uint8_t CURVE_STRAIGHT = 2;        // straight both ways

// Rows of a level's mesh: a piece of any length is drawn and bounded with at
// most this many.
constexpr int CURVE_MAX_ROWS = 1024;

// CurveSurfaceObject::BuildMesh modes that need no graphics.
constexpr int CURVE_MESH_BOUNDS = 3;
constexpr int CURVE_MESH_RADIUS = 4;

struct SurfaceCurve {
  uint8_t kind = 0;          // 0 bends both ways, 1 straight sideways, 2 straight both ways
  uint8_t secondByte = 0;
  uint8_t endsCoincide = 0;  // set by the build
  uint8_t spare = 0;
  int32_t indexA = 0;        // point index in profile A
  int32_t indexB = 0;        // point index in profile B
  CubicCurve lateralCubic;   // u along t
  CubicCurve heightCubic;    // 16.16 height along t
  float heightSlopeA = 0, heightSlopeB = 0;
  float turnA = 0, turnB = 0;  // rad
};

class CurveSurfaceObject : public MeshWorldObject {
 public:
  CurveSurfaceObject() : MeshWorldObject(0, 0) {}

  void Destroy() override;
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return WOT_CURVE_SURFACE; }
  void Build() override;
  bool InTrackArea() const override { return (flags & CURVE_TRACK_AREA) != 0; }
  int LightingKind() const override { return 0; }
  // May a circle (16.16 centre and radius) touch the piece: false when it
  // lies wholly beyond the profile line at either end.
  bool MayTouch(int32_t px, int32_t py, int32_t radius) override;
  // The probe segment against the strips that take part in contact tests;
  // the bump arguments are given by the wheels only.
  int TestContact(const FixedVector& point, const FixedVector& probe, ContactTrace& trace, uint32_t* bumpKind,
                  int32_t* bumpBlend, int32_t* bumpHeight) override;
  // Modes 3 (box, height range and centre) and 4 (radius) over the rows of
  // the level; the drawn modes come with the graphics engine.
  void BuildMesh(int level, int mode);
  // The drawn mesh of a level: its rows through the strip builder.
  DrawBatch* BuildMesh(int level) override;
  // Per curve the summed unit normals (16.16) of the strips that touch it at
  // t, from the row's points `row` and the surface on either side of t.
  void ComputeRowNormals(int32_t t, const FixedVector* row, FixedVector* normals) const;

  // Curve i's 16.16 point at t (16.16, 0 at profile A).
  FixedVector SurfacePoint(int i, int32_t t) const;
  // Rows of a level's mesh (1 without levels).
  int RowCount(int level) const;
  // Row r of n into `row` (one point per curve, at most MAX_V): the profiles'
  // points at both ends, the surface at t = r / n between them; a curve
  // whose ends coincide keeps the point it had.
  void RowPoints(int r, int n, FixedVector* row) const;

  AttachPointObject* profileA = nullptr;  // linked from the indices by the loader
  AttachPointObject* profileB = nullptr;
  int32_t sideA = 1, sideB = 1;    // 1 uses the profile as it faces; other values mirror it
  int32_t profileIndexA = 0, profileIndexB = 0;  // object indices as read
  FixedVector cornerA, cornerB;    // 16.16 start corners of the patch
  int32_t flags = 0;
  uint16_t checkpointConfigMask = 0;
  uint8_t checkpointIndex = 0;     // 0 = none
  uint8_t checkpointDirectionMask = 3;
  std::vector<SurfaceCurve> curves;
  std::vector<SurfaceStrip> strips;  // a and b are curve indices
  float rowLength = 0;             // m per mesh row
  float textureLength = 0;
  int32_t keptValue = 0;
  float detailDistance = 0;        // m, first level of detail
  FixedVector endDirA, endDirB, acrossA, acrossB;
  int32_t pieceLength = 0;         // 16.16
  int32_t linkNumber = -1;         // own index in the world's objects (set with the object grid)
  int32_t heightLow = 0, heightHigh = 0;  // 16.16 height range of the rows
  // Turns the early refusal of probes above the piece off (or on again):
  // for the test that holds the refusal to the full test
  // (ProbesRefusedAbove counts the refusals).
  void UseFullContactTest(bool full) {
    fullContactTest = full;
    contact.ready = false;
  }

 private:
  // What the contact test needs of the piece alone, worked when the piece
  // is built (or at its first test when it never was): the patch's float
  // values, the strips that take part in contacts and the curves they use.
  // Where a probe's T lies between -1/8 and 9/8 (nearly always), the
  // curves' lateral places and heights lie in ranges worked once, so the
  // strips far aside of a probe are passed over before their curves are.
  struct CurveRange {
    int32_t uLow = 0, uHigh = 0, hLow = 0, hHigh = 0;
  };
  struct StripRange {
    int64_t low = 0, high = 0;        // of its curves' lateral places
    int64_t acrossLeast = 0;          // least |du|
    int64_t upLeast = 0;              // least |dh|
  };
  struct ContactConstants {
    float ex = 0, ey = 0, s0x = 0, s0y = 0, dsx = 0, dsy = 0, qa = 0;
    std::vector<uint16_t> strips;  // indices of the colliding strips with valid curves
    std::vector<uint8_t> curves;   // the curves those strips use, each once
    bool ranged = false;           // the ranges below hold (no product wraps)
    std::vector<CurveRange> curveRanges;  // by curve index
    std::vector<StripRange> stripRanges;  // as `strips`
    int32_t uLowest = 0, uHighest = 0, hLowest = 0, hHighest = 0;
    int32_t uLowestHigh = 0, uHighestLow = 0;
    // Probes that lie wholly above the piece (see AbovePiece): whether the
    // piece's ranges bound the full test's reach for every probe, and the
    // highest height with the piece's part of the reach margin.
    bool aboveBounded = false;
    int64_t aboveLevel = 0;
    bool ready = false;
  };
  void PrepareRanges();
  void PrepareAbove();
  void PrepareContact();
  ContactConstants contact;
  bool fullContactTest = false;

  void BuildCurve(SurfaceCurve& c, double headingA, double headingB, int32_t refA, int32_t refB, int32_t wA,
                  int32_t wB);
  void BuildLevels();
  // The steps of TestContact.
  bool FrameProbe(const FixedVector& point, const FixedVector& probe, ProbeFrame& frame);
  bool CrossStrip(const SurfaceStrip& strip, const ProbeFrame& frame, const FixedVector& probe, const ContactTrace& trace,
                  Crossing& out, int32_t& fraction) const;
  void CrossingNormal(const Crossing& crossing, const ProbeFrame& frame, float normal[3]) const;
  // The kept crossing moved to where the probe meets the ground's tangent
  // plane, for a probe with a part along the piece.
  void AlongPieceCrossing(const FixedVector& point, const FixedVector& probe, const ProbeFrame& frame,
                          ContactTrace& trace) const;
  // The bump under a crossing at T, from the strip's bump word.
  void ApplyBump(uint32_t word, int32_t t, const FixedVector& point, uint32_t* bumpKind, int32_t* bumpBlend,
                 int32_t* bumpHeight) const;
};

// The probes refused early above a piece by this thread's contact tests
// (the physics world tests pieces on several threads at once).
uint64_t ProbesRefusedAbove();

}  // namespace qov
