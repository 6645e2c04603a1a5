// The ground probe of the sample track gives the same bits for the same
// probe, whatever is done to make it faster: replays and multiplayer sync
// rest on every car seeing the same ground. The checksum below was taken
// from the probe as it first stood and must never change for speed. It
// changed once, for a fault: a probe leaning along a piece that rises or
// falls met the ground above or below where it is (1 in 21 of the hits
// moved, by up to 4.9 cm); the counts of probes and hits stayed.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/world/sample_world.h"
#include "world/curve_surface.h"
#include "world/track_path.h"
#include "world/track_queries.h"

namespace qov {
namespace {

using testing::M;

// FNV-1a over the fields of every answer.
struct Hash {
  uint64_t value = 1469598103934665603ULL;
  void Add(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      value ^= (word >> (8 * i)) & 255;
      value *= 1099511628211ULL;
    }
  }
  void Add(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    Add(bits);
  }
};

struct Tally {
  Hash hash;
  int probes = 0, hits = 0;
};

void AddAnswer(Tally& tally, const TrackWorld& world, bool found, const ContactTrace& t, uint32_t bumpKind,
               int32_t bumpBlend, int32_t bumpHeight) {
  ++tally.probes;
  tally.hits += found ? 1 : 0;
  Hash& h = tally.hash;
  h.Add(found ? 1u : 0u);
  h.Add(static_cast<uint32_t>(t.fraction));
  h.Add(static_cast<uint32_t>(t.hit.x));
  h.Add(static_cast<uint32_t>(t.hit.y));
  h.Add(static_cast<uint32_t>(t.hit.z));
  for (float n : t.normal) h.Add(n);
  h.Add(static_cast<uint32_t>(t.material ? t.material - world.materials.entries.data() : -1));
  h.Add(static_cast<uint32_t>(t.checkPoint));
  h.Add(bumpKind);
  h.Add(static_cast<uint32_t>(bumpBlend));
  h.Add(static_cast<uint32_t>(bumpHeight));
}

// The probe shapes a race asks for: a body point from 2 m above to 2 m
// below, the height from 50 m above, slanted along and across the road, a
// probe running upwards (which must cross nothing), a short probe from
// just under the surface, and the wheel's probe with its bump state.
void ProbeAt(Tally& tally, const TrackWorld& world, const FixedVector& p, const PathDirection& d, int kind) {
  ContactTrace t;
  uint32_t bumpKind = 0;
  int32_t bumpBlend = 0, bumpHeight = 0;
  const int32_t ax = static_cast<int32_t>(d.x * 1.5f * M), ay = static_cast<int32_t>(d.y * 1.5f * M);
  bool found = false;
  switch (kind) {
    case 0:
      found = ProbeWorldObjects({p.x, p.y, p.z - 2 * M}, {0, 0, -4 * M}, t);
      break;
    case 1:
      found = ProbeWorldObjects({p.x, p.y, 0}, {0, 0, -50 * M}, t);
      break;
    case 2:
      found = ProbeWorldObjects({p.x, p.y, p.z - M}, {ax, ay, -3 * M}, t);
      break;
    case 3:
      found = ProbeWorldObjects({p.x, p.y, p.z - M}, {-ay, ax, -3 * M}, t);
      break;
    case 4:
      found = ProbeWorldObjects({p.x, p.y, p.z + 2 * M}, {-ax / 3, ay / 3, 4 * M}, t);
      break;
    case 5:
      found = ProbeWorldObjects({p.x + 977, p.y - 3331, p.z - M / 20}, {ay / 5, -ax / 5, -M * 3 / 10}, t);
      break;
    default: {
      // A wheel keeps its bump state from probe to probe.
      bumpKind = static_cast<uint32_t>(tally.probes % 3);
      bumpBlend = static_cast<int32_t>((static_cast<uint32_t>(tally.probes) * 7919u) & 0xFFFF);
      bumpHeight = (tally.probes % 17) * 97 - 800;
      ContactTrace w;
      w.point = {p.x, p.y, p.z - M / 2};
      w.probe = {0, 0, -M};
      const GridCell* cell = world.CellAt(p.x, p.y);
      for (int k = 0; cell && k < cell->areaObjectCount; ++k) {
        WorldObject* o = cell->areaObjects[k];
        if (o->MayTouch(p.x, p.y, 2 * M)) {
          found |= o->TestContact(w.point, w.probe, w, &bumpKind, &bumpBlend, &bumpHeight) != 0;
        }
      }
      t = w;
      break;
    }
  }
  AddAnswer(tally, world, found, t, bumpKind, bumpBlend, bumpHeight);
}

// Every 0.5 m along the path, at 41 places across it from 14 m left to
// 14 m right (road, verges and beyond), cycling through the probe shapes.
void ProbeTrack(Tally& tally, const TrackWorld& world) {
  const TrackPath& path = *world.currentPath;
  const double length = testing::PathLength(path);
  int n = 0;
  for (double s = 0; s < length; s += 0.5) {
    for (int k = 0; k <= 40; ++k, ++n) {
      PathDirection d;
      const FixedVector p = testing::PathPoint(path, s, -14.0f + 0.7f * static_cast<float>(k), &d);
      ProbeAt(tally, world, p, d, n % 7);
    }
  }
}

class GroundProbeTest : public testing::SampleWorldTest {};

TEST_F(GroundProbeTest, ChecksumOfSeveralHundredThousandProbesNeverChanges) {
  Tally tally;
  ReportingCheckPoints = 1;
  for (int reversed : {0, 1}) {
    TrackWorld world;
    Load(world, 1, reversed);
    ASSERT_NE(world.currentPath, nullptr);
    ProbeTrack(tally, world);
    CurrentWorld = nullptr;
  }
  ReportingCheckPoints = 0;
  EXPECT_GT(tally.probes, 300000);
  // Most probes find ground; the upward ones and those far off the track
  // find none.
  EXPECT_GT(tally.hits, tally.probes / 2);
  EXPECT_LT(tally.hits, tally.probes);
  EXPECT_EQ(tally.probes, 609096);
  EXPECT_EQ(tally.hits, 446702);
  EXPECT_EQ(tally.hash.value, 14227952397272120928ULL);
}

}  // namespace
}  // namespace qov
