/*
 * Builds a test track world in memory, writes it out as files, loads it back through the staged
 * loader and checks the result. The first half is field-by-field comparison: worlds are compared
 * through their configurations, paths and objects, and each failure is reported at the field that
 * differs. The tests then drive the loader in the order callers must use, Open first and LoadStep
 * until it stops answering WORLD_LOAD_MORE. Around the plain round trip they cover refused
 * headers, a missing lighting file, patched and shortened files, index clamping and reversal, and
 * finally a generated sample track. They share the data folder, the message list, the clock and
 * CurrentWorld, so a test sets or clears what it depends on before it looks at it.
 */
#include "world/track_world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <set>
#include <string>

#include "graphics/model_node.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/world/world_fixture.h"
#include "tools/content/content.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/path_follower.h"
#include "world/point_set_shape.h"
#include "world/tree_object.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::FloatBytes;
using testing::Int32Bytes;
using testing::Join;
using testing::M;

// Adds nothing to WorldTest; the separate name only groups these tests under their own suite.
class TrackWorldTest : public testing::WorldTest {};

// Time handed out by TickingClock. Set it before installing the clock, since the count carries on
// from wherever the last reader left it.
uint32_t tickingNow = 0;
// Moves time on by one per reading, so elapsed time depends on how often the code asks and not on
// the machine: starting from 1000, the first three readings are 1000, 1001 and 1002.
uint32_t TickingClock() { return tickingNow++; }

// Compares two paths down to nodes, start lists and lightmaps. A failed ASSERT leaves only this
// helper, not the calling test, so the caller goes on with its next comparison.
void ExpectSamePath(const TrackPath& a, const TrackPath& b) {
  EXPECT_EQ(a.pathFlags, b.pathFlags);
  EXPECT_EQ(0, memcmp(a.pathBytes, b.pathBytes, 4));
  // Has to be fatal: the loop below indexes both node arrays by a's count, and a shorter b would
  // be read past its end.
  ASSERT_EQ(a.nodeCount, b.nodeCount);
  for (int i = 0; i < a.nodeCount; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const PathNode& p = a.nodes[static_cast<size_t>(i)];
    const PathNode& q = b.nodes[static_cast<size_t>(i)];
    EXPECT_EQ(p.nodeFlags, q.nodeFlags);
    EXPECT_EQ(p.nodeIndex, q.nodeIndex);
    // The last argument tells the node comparison whether this path carries PATH_NODE_TABLES. It
    // is taken from a alone, which is enough because the flags of both were compared above.
    testing::ExpectSameNode(p, q, (a.pathFlags & PATH_NODE_TABLES) != 0);
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a.startLists[k].entries, b.startLists[k].entries);
  ASSERT_EQ(a.lightmapCount, b.lightmapCount);
  for (size_t m = 0; m < a.lightmaps.size(); ++m) {
    EXPECT_EQ(a.lightmaps[m].width, b.lightmaps[m].width);
    EXPECT_EQ(a.lightmaps[m].height, b.lightmaps[m].height);
    EXPECT_EQ(a.lightmaps[m].pixels, b.lightmaps[m].pixels);
    EXPECT_EQ(a.lightmaps[m].pixelData, b.lightmaps[m].pixelData);
  }
}

// Compares the fields common to all objects, then those of the concrete type. The types are
// asserted equal first because both objects are cast by a's type below; with different types the
// cast of b would be undefined behaviour.
void ExpectSameObject(const WorldObject& a, const WorldObject& b) {
  ASSERT_EQ(a.GetType(), b.GetType());
  EXPECT_EQ(a.configMask, b.configMask);
  EXPECT_EQ(a.directionMask, b.directionMask);
  // Compares only whether there is a collision radius. Radii of 5 and 7 pass, 0 and 7 do not.
  EXPECT_EQ(a.collisionRadius == 0, b.collisionRadius == 0);
  // Position is compared for every type but curve surfaces, which are matched through their sides,
  // profile indices and curves instead.
  if (a.GetType() != WOT_CURVE_SURFACE) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  switch (a.GetType()) {
    case WOT_LAYOUT: {
      auto& p = static_cast<const LayoutObject&>(a);
      auto& q = static_cast<const LayoutObject&>(b);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.pitch, q.pitch);
      EXPECT_EQ(p.roll, q.roll);
      EXPECT_EQ(p.height, q.height);
      EXPECT_EQ(p.objectFlags, q.objectFlags);
      EXPECT_EQ(p.modelIndex, q.modelIndex);
      EXPECT_EQ(p.markerIndex, q.markerIndex);
      EXPECT_EQ(p.markerWidth, q.markerWidth);
      break;
    }
    case WOT_MODEL: {
      auto& p = static_cast<const ModelInstanceObject&>(a);
      auto& q = static_cast<const ModelInstanceObject&>(b);
      EXPECT_EQ(p.height, q.height);
      EXPECT_EQ(p.keptValue, q.keptValue);
      EXPECT_EQ(p.modelIndex, q.modelIndex);
      break;
    }
    case WOT_FIGURE: {
      auto& p = static_cast<const FigureObject&>(a);
      auto& q = static_cast<const FigureObject&>(b);
      EXPECT_EQ(p.figureFlags, q.figureFlags);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.height, q.height);
      break;
    }
    case WOT_AREA: {
      auto& p = static_cast<const AreaObject&>(a);
      auto& q = static_cast<const AreaObject&>(b);
      EXPECT_EQ(p.areaFlags, q.areaFlags);
      EXPECT_EQ(p.speedLimit, q.speedLimit);
      // Raw byte arrays go through memcmp because comparing the array names would compare
      // addresses. The length must follow the array if its size changes.
      EXPECT_EQ(0, memcmp(p.valueBytes, q.valueBytes, 3));
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.keptValue, q.keptValue);
      EXPECT_EQ(p.halfLength, q.halfLength);
      EXPECT_EQ(p.halfWidth, q.halfWidth);
      EXPECT_EQ(p.cameraPoint, q.cameraPoint);
      EXPECT_EQ(p.cameraFov, q.cameraFov);
      break;
    }
    case WOT_ATTACH_POINT: {
      auto& p = static_cast<const AttachPointObject&>(a);
      auto& q = static_cast<const AttachPointObject&>(b);
      EXPECT_EQ(p.flags, q.flags);
      EXPECT_EQ(p.material, q.material);
      EXPECT_EQ(p.extraValue, q.extraValue);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.sourceIdA, q.sourceIdA);
      EXPECT_EQ(p.sourceIdB, q.sourceIdB);
      EXPECT_EQ(p.sourceA, q.sourceA);
      EXPECT_EQ(p.sourceB, q.sourceB);
      // Guards the indexing of q in the loop. When the sizes differ the helper returns here, so
      // the panels further down are not compared either.
      ASSERT_EQ(p.points.size(), q.points.size());
      for (size_t i = 0; i < p.points.size(); ++i) {
        EXPECT_EQ(p.points[i].height, q.points[i].height);
        EXPECT_EQ(p.points[i].offset, q.points[i].offset);
        EXPECT_EQ(p.points[i].slope, q.points[i].slope);
        EXPECT_EQ(p.points[i].turn, q.points[i].turn);
        EXPECT_EQ(p.points[i].id, q.points[i].id);
        EXPECT_EQ(0, memcmp(p.points[i].bytes, q.points[i].bytes, 3));
      }
      ASSERT_EQ(p.panels.size(), q.panels.size());
      for (size_t i = 0; i < p.panels.size(); ++i) {
        EXPECT_EQ(0, memcmp(p.panels[i].corners, q.panels[i].corners, 3));
        EXPECT_EQ(p.panels[i].side, q.panels[i].side);
      }
      break;
    }
    case WOT_CURVE_SURFACE: {
      auto& p = static_cast<const CurveSurfaceObject&>(a);
      auto& q = static_cast<const CurveSurfaceObject&>(b);
      EXPECT_EQ(p.flags, q.flags);
      EXPECT_EQ(p.sideA, q.sideA);
      EXPECT_EQ(p.sideB, q.sideB);
      EXPECT_EQ(p.profileIndexA, q.profileIndexA);
      EXPECT_EQ(p.profileIndexB, q.profileIndexB);
      EXPECT_EQ(p.rowLength, q.rowLength);
      EXPECT_EQ(p.textureLength, q.textureLength);
      // Same guard as for attach points: curves and strips are walked by p's size, so q must be
      // known to have as many entries.
      ASSERT_EQ(p.curves.size(), q.curves.size());
      for (size_t i = 0; i < p.curves.size(); ++i) {
        EXPECT_EQ(p.curves[i].indexA, q.curves[i].indexA);
        EXPECT_EQ(p.curves[i].indexB, q.curves[i].indexB);
        EXPECT_EQ(p.curves[i].kind, q.curves[i].kind);
        EXPECT_EQ(p.curves[i].secondByte, q.curves[i].secondByte);
        EXPECT_EQ(p.curves[i].heightSlopeA, q.curves[i].heightSlopeA);
        EXPECT_EQ(p.curves[i].heightSlopeB, q.curves[i].heightSlopeB);
        EXPECT_EQ(p.curves[i].turnA, q.curves[i].turnA);
        EXPECT_EQ(p.curves[i].turnB, q.curves[i].turnB);
      }
      ASSERT_EQ(p.strips.size(), q.strips.size());
      for (size_t i = 0; i < p.strips.size(); ++i) {
        EXPECT_EQ(p.strips[i].a, q.strips[i].a);
        EXPECT_EQ(p.strips[i].b, q.strips[i].b);
        EXPECT_EQ(p.strips[i].material, q.strips[i].material);
        EXPECT_EQ(p.strips[i].collision, q.strips[i].collision);
        EXPECT_EQ(p.strips[i].builderValues[0], q.strips[i].builderValues[0]);
        EXPECT_EQ(p.strips[i].builderValues[1], q.strips[i].builderValues[1]);
      }
      EXPECT_EQ(p.checkpointIndex, q.checkpointIndex);
      EXPECT_EQ(p.checkpointDirectionMask, q.checkpointDirectionMask);
      EXPECT_EQ(p.checkpointConfigMask, q.checkpointConfigMask);
      EXPECT_EQ(p.keptValue, q.keptValue);
      EXPECT_EQ(p.detailDistance, q.detailDistance);
      break;
    }
    case WOT_CAMERA: {
      auto& p = static_cast<const TrackCameraObject&>(a);
      auto& q = static_cast<const TrackCameraObject&>(b);
      EXPECT_EQ(p.cameraFlags, q.cameraFlags);
      EXPECT_EQ(p.height, q.height);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.pitch, q.pitch);
      EXPECT_EQ(p.zoom, q.zoom);
      EXPECT_EQ(p.farDistance, q.farDistance);
      EXPECT_EQ(p.nearZoom, q.nearZoom);
      EXPECT_EQ(p.nearDistance, q.nearDistance);
      break;
    }
    case WOT_TREE: {
      auto& p = static_cast<const TreeObject&>(a);
      auto& q = static_cast<const TreeObject&>(b);
      EXPECT_EQ(p.leafKind, q.leafKind);
      EXPECT_EQ(p.leafRing, q.leafRing);
      EXPECT_EQ(p.trunkLength, q.trunkLength);
      EXPECT_EQ(p.trunkRadius, q.trunkRadius);
      EXPECT_EQ(p.lengthFactor, q.lengthFactor);
      EXPECT_EQ(p.spread, q.spread);
      EXPECT_EQ(p.seed, q.seed);
      EXPECT_EQ(p.leafCount, q.leafCount);
      EXPECT_EQ(p.leafSize, q.leafSize);
      EXPECT_EQ(p.secondLeafSize, q.secondLeafSize);
      EXPECT_EQ(p.baseHeight, q.baseHeight);
      EXPECT_EQ(p.detailDistance, q.detailDistance);
      EXPECT_EQ(p.treeFlags, q.treeFlags);
      EXPECT_EQ(p.trunkColour, q.trunkColour);
      EXPECT_EQ(p.leafColour, q.leafColour);
      break;
    }
    case WOT_CROWD_ROW: {
      auto& p = static_cast<const CrowdRowObject&>(a);
      auto& q = static_cast<const CrowdRowObject&>(b);
      EXPECT_EQ(p.rowFlags, q.rowFlags);
      EXPECT_EQ(p.poseGroup, q.poseGroup);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.length, q.length);
      EXPECT_EQ(p.startHeight, q.startHeight);
      EXPECT_EQ(p.endHeight, q.endHeight);
      EXPECT_EQ(p.startPose, q.startPose);
      EXPECT_EQ(p.endPose, q.endPose);
      break;
    }
    case WOT_FLAG: {
      auto& p = static_cast<const FlagObject&>(a);
      auto& q = static_cast<const FlagObject&>(b);
      EXPECT_EQ(p.flagFlags, q.flagFlags);
      EXPECT_EQ(p.top, q.top);
      EXPECT_EQ(p.clothWidth, q.clothWidth);
      EXPECT_EQ(p.clothHeight, q.clothHeight);
      EXPECT_EQ(p.materialIndex, q.materialIndex);
      EXPECT_EQ(p.droppedValue, q.droppedValue);
      break;
    }
    case WOT_START_GRID: {
      auto& p = static_cast<const StartGridObject&>(a);
      auto& q = static_cast<const StartGridObject&>(b);
      EXPECT_EQ(p.gridFlags, q.gridFlags);
      EXPECT_EQ(p.placesPerRow, q.placesPerRow);
      EXPECT_EQ(p.rows, q.rows);
      EXPECT_EQ(p.bendRow, q.bendRow);
      EXPECT_EQ(p.keptByte, q.keptByte);
      EXPECT_EQ(p.heading, q.heading);
      EXPECT_EQ(p.height, q.height);
      EXPECT_EQ(p.width, q.width);
      EXPECT_EQ(p.rowSpacing, q.rowSpacing);
      EXPECT_EQ(p.stagger, q.stagger);
      EXPECT_EQ(p.curveStartX, q.curveStartX);
      EXPECT_EQ(p.curveStartY, q.curveStartY);
      EXPECT_EQ(p.curveStartHeading, q.curveStartHeading);
      break;
    }
    // An object type without a case fails here instead of passing with only its common fields
    // checked. A new type in the test world therefore needs a case above.
    default:
      ADD_FAILURE() << "unexpected type " << a.GetType();
  }
}

// Compares a loaded world with the one it was written from. The input must already have been
// linked and built, because the loader's derived state is part of what is compared. Counts are
// asserted before each loop that indexes by them.
void ExpectSameWorld(const TrackWorld& in, const TrackWorld& out) {
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.materialValues[i], in.materialValues[i]);
  // The loaded world has seventeen values here. The first twelve must match the input one to one,
  // and entries 12 to 16 must all repeat the input's entry 0.
  for (int i = 12; i < 17; ++i) EXPECT_EQ(out.materialValues[i], in.materialValues[0]);
  ASSERT_EQ(out.configCount, in.configCount);
  for (int c = 0; c < in.configCount; ++c) {
    const TrackConfiguration& p = in.configs[static_cast<size_t>(c)];
    const TrackConfiguration& q = out.configs[static_cast<size_t>(c)];
    // Compared as a C string, so bytes after the terminator do not count.
    EXPECT_STREQ(p.name, q.name);
    EXPECT_EQ(p.shiftFactorA, q.shiftFactorA);
    EXPECT_EQ(p.shiftFactorB, q.shiftFactorB);
    ExpectSamePath(p.path, q.path);
  }
  EXPECT_EQ(out.materialHeader, in.materialHeader);
  ASSERT_EQ(out.materials.Count(), in.materials.Count());
  for (int i = 0; i < in.materials.Count(); ++i) {
    const WorldMaterial& p = in.materials.entries[static_cast<size_t>(i)];
    const WorldMaterial& q = out.materials.entries[static_cast<size_t>(i)];
    // Unlike the configuration names, all sixteen bytes of a material's names must survive,
    // including whatever follows a terminator.
    EXPECT_EQ(0, memcmp(p.name, q.name, 16));
    EXPECT_EQ(0, memcmp(p.textureName, q.textureName, 16));
    EXPECT_EQ(p.patternRows, q.patternRows);
    EXPECT_EQ(p.tilingValue, q.tilingValue);
    EXPECT_EQ(0, memcmp(p.textureBytes, q.textureBytes, 4));
    EXPECT_EQ(p.palette, q.palette);
    EXPECT_EQ(p.columnEdges, q.columnEdges);
    EXPECT_EQ(p.cellIndices, q.cellIndices);
    EXPECT_EQ(p.surfaceKind, q.surfaceKind);
    EXPECT_EQ(p.textureOrientation, q.textureOrientation);
    EXPECT_EQ(p.flags, q.flags);
    EXPECT_EQ(p.bumpWord, q.bumpWord);
  }
  EXPECT_EQ(out.lightRatioA, in.lightRatioA);
  EXPECT_EQ(out.lightRatioB, in.lightRatioB);
  ASSERT_EQ(out.modelCount, in.modelCount);
  for (int i = 0; i < in.modelCount; ++i) {
    const WorldModel& p = in.models[static_cast<size_t>(i)];
    const WorldModel& q = out.models[static_cast<size_t>(i)];
    EXPECT_EQ(p.kind, q.kind);
    EXPECT_EQ(0, memcmp(p.kindBytes, q.kindBytes, 3));
    EXPECT_EQ(p.scale, q.scale);
    EXPECT_EQ(p.stiffness, q.stiffness);
    EXPECT_EQ(p.density, q.density);
    EXPECT_EQ(0, memcmp(p.flagBytes, q.flagBytes, 4));
    // First both sides must agree on whether there is a node, then the contents are compared only
    // if both exist. A null on one side is thus a reported failure and not a crash.
    EXPECT_EQ(p.node != nullptr, q.node != nullptr);
    if (p.node && q.node) {
      EXPECT_STREQ(p.node->name, q.node->name);
      // Points and materials of a node are compared by number only; their values are not looked
      // at. The same goes for the points and strips of the shape below.
      EXPECT_EQ(p.node->points.size(), q.node->points.size());
      EXPECT_EQ(p.node->materials.size(), q.node->materials.size());
    }
    EXPECT_EQ(p.shape != nullptr, q.shape != nullptr);
    if (p.shape && q.shape) {
      EXPECT_STREQ(p.shape->name, q.shape->name);
      EXPECT_EQ(p.shape->segmentCount, q.shape->segmentCount);
      EXPECT_EQ(p.shape->points.size(), q.shape->points.size());
      EXPECT_EQ(p.shape->strips.size(), q.shape->strips.size());
    }
  }
  ASSERT_EQ(out.lightSchemeCount, in.lightSchemeCount);
  for (int s = 0; s < in.lightSchemeCount; ++s) {
    const LightScheme& p = in.lightSchemes[static_cast<size_t>(s)];
    const LightScheme& q = out.lightSchemes[static_cast<size_t>(s)];
    EXPECT_STREQ(p.name, q.name);
    EXPECT_STREQ(p.skyName, q.skyName);
    EXPECT_STREQ(p.thirdName, q.thirdName);
    EXPECT_EQ(p.sunColour, q.sunColour);
    EXPECT_EQ(p.secondColour, q.secondColour);
    EXPECT_EQ(p.ambientColour, q.ambientColour);
    EXPECT_EQ(p.ambientLevel, q.ambientLevel);
    EXPECT_EQ(p.sunLevel, q.sunLevel);
    EXPECT_EQ(p.lightValue, q.lightValue);
    EXPECT_EQ(p.sunHeading, q.sunHeading);
    EXPECT_EQ(p.sunPitch, q.sunPitch);
    EXPECT_EQ(p.keptFloats[0], q.keptFloats[0]);
    EXPECT_EQ(p.keptFloats[1], q.keptFloats[1]);
    EXPECT_EQ(p.keptInt, q.keptInt);
    EXPECT_EQ(p.lastColour, q.lastColour);
  }
  ASSERT_EQ(out.objectCount, in.objectCount);
  for (int i = 0; i < in.objectCount; ++i) {
    // Adds the object's index to every failure raised inside ExpectSameObject, which itself knows
    // nothing of its place in the list.
    SCOPED_TRACE("object " + std::to_string(i));
    ExpectSameObject(*in.objects[i], *out.objects[i]);
  }
  ASSERT_EQ(out.regionPointCount, in.regionPointCount);
  for (int i = 0; i < in.regionPointCount; ++i) {
    EXPECT_EQ(out.regionPoints[i].x, in.regionPoints[i].x);
    EXPECT_EQ(out.regionPoints[i].y, in.regionPoints[i].y);
  }
  ASSERT_EQ(out.regionTriangleCount, in.regionTriangleCount);
  for (int i = 0; i < in.regionTriangleCount; ++i) {
    // sizeof does not evaluate its operand, so this compares the whole index array of the triangle
    // whatever its length.
    EXPECT_EQ(0, memcmp(out.regionTriangles[i].points, in.regionTriangles[i].points, sizeof in.regionTriangles[i].points));
    EXPECT_EQ(out.regionTriangles[i].regionId, in.regionTriangles[i].regionId);
    EXPECT_EQ(out.regionTriangles[i].baseHeight, in.regionTriangles[i].baseHeight);
  }
  // Counting from 0, entries 1 and 2 are expected to hold entry 0's colour, while entries 0 and 3
  // keep their own.
  for (int k = 0; k < 4; ++k) {
    // The red lights 2 and 3 show light 1's colours once the start objects
    // are collected.
    Colour expected = in.startLights[k == 1 || k == 2 ? 0 : k].onColour;
    // Changes only the local copy. Bit 0 must be set in the loaded colour whether or not the input
    // had it.
    expected.flags |= 1;
    EXPECT_EQ(out.startLights[k].onColour, expected);
  }
  EXPECT_EQ(out.crowdDensity, in.crowdDensity);
}

// Follows one load from Open to the finished world, compares it with its input, then sends it
// through the graphics stage again and checks what the loader derived. The later checks index
// objects by their place in the test world, so reordering BuildTestWorld means changing them too.
TEST_F(TrackWorldTest, GeneratedWorldLoadsInStagesAndEqualsItsInput) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  testing::WriteTestWorld(in);
  ASSERT_TRUE(FileExists("data\\wld\\DQ.lgh"));

  tickingNow = 1000;
  // Only the reading of time is replaced; sleeping still goes to the system clock.
  UseClock({TickingClock, SystemClock.sleep});
  // With time moving by one per reading, a budget of 4 is used up after a handful of clock
  // readings, which forces the loader to hand back control in the middle of the objects.
  WorldLoadBudget = 4;
  TrackWorld out;
  // Open only prepares the load. It answers 1 with the first stage's text already set and
  // IsLoading true, and the contents arrive through LoadStep.
  ASSERT_EQ(out.Open(testing::TEST_CONFIG, testing::TEST_TRACK, 0, 0, 1, 0, 1), 1);
  EXPECT_EQ(CurrentWorld, &out);
  EXPECT_STREQ(out.loadingText, "Paths");
  EXPECT_TRUE(out.IsLoading());
  int result = WORLD_LOAD_MORE, readingCalls = 0, calls = 0;
  std::set<int> stagesSeen;
  // The cap on calls turns a loader that never finishes into a failed assertion below instead of a
  // test that hangs.
  while (result == WORLD_LOAD_MORE && calls < 1000) {
    // The stage is read before the call because LoadStep may move it on.
    int stage = out.loadStage;
    stagesSeen.insert(stage);
    result = out.LoadStep();
    ++calls;
    // Stage 5 both before and after a call means the call stopped part way through the objects.
    // Only such calls are counted, and only then must the text name that stage; the call that
    // completes it already shows a later stage.
    if (stage == 5 && out.loadStage == 5) {
      ++readingCalls;
      EXPECT_STREQ(out.loadingText, "Reading objects");
    }
  }
  ASSERT_EQ(result, WORLD_LOAD_DONE);
  EXPECT_GT(readingCalls, 2) << "the objects should take several calls under a 4 ms budget";
  EXPECT_EQ(stagesSeen.count(14), 0u) << "average colours only with custom textures";
  EXPECT_EQ(out.loadStage, 0);
  EXPECT_STREQ(out.loadingText, "FINISHED");
  EXPECT_FALSE(out.IsLoading());
  EXPECT_FALSE(out.worldFile.IsOpen());
  EXPECT_FALSE(out.lightingFile.IsOpen());

  // The objects as the loader builds them (the profiles' points move).
  testing::LinkAndBuild(in);
  // ReloadWorldGraphics below takes no world argument, yet the checks after it look at out, so out
  // has to be the current world from here on.
  CurrentWorld = &out;
  ExpectSameWorld(in, out);
  // A display change sends the world back to its graphics stage.
  ReloadWorldGraphics();
  // IsLoading stays false during this pass although the stage is not 0 and LoadStep still has
  // work. Only LoadStep's result tells when the reload is over.
  EXPECT_EQ(out.loadStage, 17);
  EXPECT_STREQ(out.loadingText, "Preloading");
  EXPECT_FALSE(out.IsLoading());
  // Gathering the names of the textures to preload, then touching them.
  int reload = WORLD_LOAD_MORE;
  for (int n = 0; n < 100 && reload == WORLD_LOAD_MORE; ++n) reload = out.LoadStep();
  EXPECT_EQ(reload, WORLD_LOAD_DONE);
  EXPECT_STREQ(out.loadingText, "FINISHED");
  EXPECT_EQ(out.startLightDelay, 3000);
  EXPECT_EQ(out.startLightInterval, 1000);
  // Scheme indices count from 0, so 1 is the second scheme, Dusk. Configuration indices count from
  // 1: the 1 given to Open selects configs[0], Loop.
  EXPECT_EQ(out.lightSchemeIndex, 1);
  EXPECT_STREQ(out.GetConfigName(), "Loop");
  EXPECT_STREQ(out.GetLightScheme().name, "Dusk");

  // Derived from the file: paths, links and the lighting lists.
  EXPECT_EQ(out.currentPath, &out.configs[0].path);
  EXPECT_EQ(out.drivingPath, &out.configs[0].path);
  EXPECT_EQ(out.aiPath, &out.configs[0].path);
  EXPECT_EQ(out.highestCheckpoint, 1);
  // The static casts from here on rest on the order of the test world's objects: 0 and 1 are the
  // profiles, 3 the curve surface, 4 and 5 layout objects and 6 a placed model. ExpectSameWorld
  // has already matched each type with the input.
  auto* piece = static_cast<CurveSurfaceObject*>(out.objects[3]);
  EXPECT_EQ(piece->profileA, out.objects[0]);
  EXPECT_EQ(piece->profileB, out.objects[1]);
  // One lighting entry for each of the two light schemes. Fatal, because both entries are indexed
  // below.
  ASSERT_EQ(piece->schemeLighting.size(), 2u);
  EXPECT_EQ(piece->schemeLighting[0].lightFlags, 0x43);
  // An exact comparison is fine here, as 0.75 has an exact binary representation.
  EXPECT_EQ(piece->schemeLighting[0].lightValue, 0.75f);
  EXPECT_EQ(piece->schemeLighting[0].levelLighting[0].listA, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(piece->schemeLighting[0].levelLighting[0].listC, (std::vector<uint32_t>{4, 5, 6}));
  EXPECT_EQ(piece->schemeLighting[0].levelLighting[0].valueC, 9);
  EXPECT_EQ(piece->schemeLighting[1].lightFlags, 0);
  auto* pot = static_cast<LayoutObject*>(out.objects[4]);
  EXPECT_EQ(pot->schemeLighting[0].lightFlags, 0) << "a claim of data without any is dropped";
  EXPECT_EQ(pot->schemeLighting[1].levelLighting[2].listB, (std::vector<uint32_t>{0xFFFFFFFFu}));
  // CurrentLighting picks the scheme from the world and the level from its argument. With scheme
  // index 1 current, level 2 must be the very element checked on the line above, not a copy.
  EXPECT_EQ(pot->CurrentLighting(2), &pot->schemeLighting[1].levelLighting[2]);
  EXPECT_EQ(pot->CurrentLighting(0)->listA.size(), 0u);
  // Built: the shape's sphere and its three levels of detail.
  EXPECT_NEAR(pot->sphereRadius, 0.6403 * M, 2);
  // Three levels, each with a greater distance and fewer segments than the one before: 20, 10,
  // then 6. Fatal because the levels are indexed next.
  ASSERT_EQ(pot->levelCount, 3);
  EXPECT_EQ(pot->levels[0].levelDistance, 150 * M);
  EXPECT_EQ(pot->levels[1].levelDistance, 300 * M);
  EXPECT_EQ(pot->levels[2].levelDistance, 0x10000000);
  EXPECT_EQ(pot->levels[0].segmentCount, 20);
  EXPECT_EQ(pot->levels[1].segmentCount, 10);
  EXPECT_EQ(pot->levels[2].segmentCount, 6);
  // An object model gives its levels and bounds; placed models scale theirs.
  auto* lights = static_cast<LayoutObject*>(out.objects[5]);
  ASSERT_EQ(lights->levelCount, 1);
  EXPECT_EQ(lights->levels[0].levelDistance, 400 * M);
  EXPECT_EQ(lights->LightingKind(), 2);
  FixedVector centre;
  int32_t radius = 0;
  // Fills centre and radius, from which the remaining expectations are computed, so a failure here
  // must end the test.
  ASSERT_TRUE(out.models[0].ComputeBounds(centre, radius));
  EXPECT_GT(radius, M);
  // Both this object and the placed model below must show twice the model's own radius.
  EXPECT_EQ(lights->sphereRadius, radius * 2);
  auto* placed = static_cast<ModelInstanceObject*>(out.objects[6]);
  EXPECT_EQ(placed->sphereRadius, radius * 2);
  EXPECT_EQ(placed->transform.position, (FixedVector{40 * M, 40 * M, 2 * M}));
  // The factor 2 in the matrix is the same one that doubles the radius.
  EXPECT_EQ(placed->transform.matrix.m[1][1], 2 * M);
  // The model's centre is scaled first and then moved by the position: 2 for the object's height
  // plus twice the model's centre height.
  EXPECT_EQ(placed->sphereCentre.z, 2 * M + 2 * centre.z);
}

// One refused Open. The version decides which file the test writes: above 0 a header with the
// right magic, 0 a header with a wrong magic, and -1 leaves the folder without a file.
struct OpenCase {
  const char* name;
  int version;        // -1: no file, 0: wrong magic
  const char* config;
  // Must be the only message shown, since the whole message list is compared with it.
  const char* message;
};

// Each row differs from an acceptable track in one respect. The wrong magic comes with version 250
// and the unknown code with a good header, so the refusal cannot have another cause; 248 and 251
// lie on either side of 250 and give different messages.
TEST_F(TrackWorldTest, OpenRefusesUnknownMissingNewerAndObsoleteTracks) {
  const OpenCase cases[] = {
      {"obsolete", 248, "DQ9", "Obsolete track"},
      {"newer", 251, "DQ9", "Track not found"},
      {"missing", -1, "DQ9", "Track not found"},
      {"wrong magic", 0, "DQ9", "Track not found"},
      {"unknown code", 250, "ZZ9", "Unknown track"},
  };
  // No world is written beforehand in this test, so the folder has to be made here.
  MakeDirectories("data/wld");
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    // Without this the "missing" row would find the version 251 file left by the row before it,
    // get the same message and pass without testing a missing file.
    RemoveFile("data/wld/DQ9.wld");
    RemoveFile("data/wld/ZZ9.wld");
    if (c.version > 0) {
      // A header and one byte are enough, because Open decides on the header before any contents
      // are read.
      testing::WriteFileBytes(std::string("data/wld/") + c.config + ".wld", testing::HeaderBytes("KWWORL", c.version, {0}));
    } else if (c.version == 0) {
      testing::WriteFileBytes("data/wld/DQ9.wld", testing::HeaderBytes("KWWORX", 250, {0}));
    }
    TrackWorld world;
    EXPECT_EQ(world.Open(c.config, "DQ", 0, 0, 1, 0, 0), 0);
    // A refused world never becomes current, unlike one that fails later in LoadStep.
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(world.worldFile.IsOpen());
  }
}

// Open does not need the lighting file, so its absence shows only in the first LoadStep. The
// failure leaves the world empty but current.
TEST_F(TrackWorldTest, MissingLightingFileFailsTheLoadDistinctly) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  testing::WriteTestWorld(in);
  // Asserted so that the test cannot go on with the file still in place.
  ASSERT_TRUE(RemoveFile("data\\wld\\DQ.lgh"));
  TrackWorld out;
  ASSERT_EQ(out.Open(testing::TEST_CONFIG, testing::TEST_TRACK, 0, 0, 1, 0, 0), 1);
  // The call that meets the failure still answers WORLD_LOAD_MORE; WORLD_LOAD_FAILED comes from
  // the next one. A caller that wants to know at once has to ask LoadFailed.
  EXPECT_EQ(out.LoadStep(), WORLD_LOAD_MORE);
  EXPECT_TRUE(Shown("WLD : MISSING FILE"));
  EXPECT_TRUE(out.LoadFailed());
  EXPECT_FALSE(out.worldFile.IsOpen());
  EXPECT_EQ(out.LoadStep(), WORLD_LOAD_FAILED);
  EXPECT_EQ(out.objectCount, 0);
  EXPECT_EQ(out.configCount, 0);
  EXPECT_EQ(out.loadStage, 0);
  EXPECT_EQ(CurrentWorld, &out) << "a failed world stays current with nothing in it";
}

// The test world has two configurations, the first a loop that can be reversed and the second a
// path that cannot.
TEST_F(TrackWorldTest, ConfigurationIndexClampsAndReversingNeedsAReversiblePath) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  testing::WriteTestWorld(in);
  const struct {
    int asked, selected;
  } clamps[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {99, 2}};
  // Indices count from 1 and are pulled to the nearest valid one: 0 and -3 become 1, 99 becomes 2.
  // The path comes from configs[index - 1].
  for (const auto& c : clamps) {
    TrackWorld out;
    ASSERT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK, c.asked), WORLD_LOAD_DONE);
    EXPECT_EQ(out.configIndex, c.selected) << c.asked;
    EXPECT_EQ(out.currentPath, &out.configs[static_cast<size_t>(c.selected - 1)].path);
  }

  // Asks for configuration 2 reversed. The request is dropped, not refused: the load succeeds,
  // reversed reads 0 and node 0 stays where the input had it.
  TrackWorld line;
  ASSERT_EQ(testing::LoadWorld(line, testing::TEST_CONFIG, testing::TEST_TRACK, 2, 1), WORLD_LOAD_DONE);
  EXPECT_EQ(line.reversed, 0);
  EXPECT_EQ(line.configs[1].path.nodes[0].position, in.configs[1].path.nodes[0].position);
  EXPECT_EQ(line.drivingPath, nullptr);
  EXPECT_EQ(line.aiPath, nullptr);

  // The same request on the loop is honoured, and the input's node 11 becomes node 0.
  TrackWorld loop;
  ASSERT_EQ(testing::LoadWorld(loop, testing::TEST_CONFIG, testing::TEST_TRACK, 1, 1), WORLD_LOAD_DONE);
  EXPECT_EQ(loop.reversed, 1);
  const TrackPath& path = loop.configs[0].path;
  EXPECT_EQ(path.nodes[0].position, in.configs[0].path.nodes[11].position);
  // Driving the other way swaps the sides, and the sign turns with them: a right limit of 5
  // becomes a left limit of -5.
  EXPECT_EQ(path.nodes[0].leftLimit, -in.configs[0].path.nodes[11].rightLimit);
  // The start lists' masks are mirrored across the road.
  EXPECT_EQ(path.startLists[1].entries[0].mask, 0x3C);
  EXPECT_EQ(path.startLists[0].entries[1].mask, 0x80);
  // Lightmaps: pixels reversed, then the first 1 x 2 moved to the end.
  EXPECT_EQ(path.lightmaps[0].pixels, (std::vector<uint32_t>{4, 3, 2, 1, 6, 5}));
  // Worked through, 7 8 9 10 reversed is 10 9 8 7, and moving the first two to the end gives 8 7
  // 10 9. The map above goes from 1 to 6 by way of 6 5 4 3 2 1 to 4 3 2 1 6 5.
  EXPECT_EQ(path.lightmaps[1].pixels, (std::vector<uint32_t>{8, 7, 10, 9}));
  EXPECT_EQ(path.lightmaps[0].pixelData[0], 40u);
}

// One patch to a good world file and the message it must lead to. Places are found by their bytes
// and not by a file position, so the cases survive changes elsewhere in the file.
struct CorruptCase {
  const char* name;
  // Has to include enough neighbouring bytes to single out the place; a small count on its own
  // would also match elsewhere.
  std::vector<uint8_t> pattern;
  // Counted from the start of the pattern. In the curve count case two four-byte floats come
  // first, so 8 lands on the count.
  size_t offset;
  // Overwrites as many bytes as it has, lowest byte first: 40000 is 0x9C40 and is written as 0x40,
  // 0x9C.
  std::vector<uint8_t> replacement;
  const char* message;
};

// Damages one value at a time, then cuts the file short. The header stays good in the patched
// files, so it is the loading stages and not Open that must notice.
TEST_F(TrackWorldTest, CorruptedWorldsAreRefused) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  content::WorldFileOptions options;
  // Puts the lighting into the world file, so that one file holds everything the cases patch or
  // cut.
  options.separateLighting = false;
  testing::WriteTestWorld(in, options);
  const std::vector<uint8_t> good = testing::ReadFileBytes("data/wld/DQ9.wld");
  // The object count followed by the first bytes of the first object. Offset 0 therefore hits the
  // count and offset 4 the type byte, here 8.
  const std::vector<uint8_t> firstObject = Join({Int32Bytes(in.objectCount), {8, 3, 0xFF, 0xFF}});
  // Several values sit just past a limit: the surface has three curves, numbered 0 to 2, so strip
  // curve 3 is the first one out of range. A profile index of 4 exists but names a layout object,
  // so a range check alone would let it through. The sides 65536 x 65536 multiply to 2 to the
  // power of 32, which wraps to 0 in 32 bits, so the size has to be checked before such a product
  // is relied on.
  const CorruptCase cases[] = {
      {"20000 objects", firstObject, 0, Int32Bytes(20000), "WLD : BAD FILE : object count"},
      {"object type 12", firstObject, 4, {12}, "WLD : BAD FILE : object type 12"},
      {"300 region points", Join({Int32Bytes(3), Int32Bytes(0), Int32Bytes(0), Int32Bytes(10 * M)}), 0,
       Int32Bytes(300), "WLD : BAD FILE : region point count"},
      {"region triangle point 300", Join({Int32Bytes(0), Int32Bytes(1), Int32Bytes(2), Int32Bytes(7)}), 8,
       Int32Bytes(300), "WLD : BAD FILE : region triangle point"},
      {"65 curves", Join({FloatBytes(4), FloatBytes(12), Int32Bytes(3)}), 8, Int32Bytes(65),
       "WLD : BAD FILE : object 3"},
      {"strip curve 3", Join({{1, 0, 0, 0, 5, 0, 6, 0}, Int32Bytes(1), Int32Bytes(2)}), 12, Int32Bytes(3),
       "WLD : BAD FILE : object 3"},
      {"profile is a layout object", Join({Int32Bytes(1), Int32Bytes(0), Int32Bytes(2), Int32Bytes(1)}), 12,
       Int32Bytes(4), "WLD : BAD FILE : surface profile"},
      {"change list index 40000", Join({Int32Bytes(1), {6, 0, 0xFF, 0}}), 4, {0x40, 0x9C},
       "WLD : BAD FILE : driving path"},
      {"lightmap 65536 x 65536", Join({Int32Bytes(3), Int32Bytes(2), Int32Bytes(1)}), 0,
       Join({Int32Bytes(65536), Int32Bytes(65536)}), "WLD : BAD FILE : driving path"},
      {"16 configurations", Join({FloatBytes(6.0f), {2, 0, 0, 0}}), 4, {16, 0},
       "WLD : BAD FILE : configuration count"},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that patches do not add up.
    std::vector<uint8_t> bytes = good;
    testing::PatchOnce(bytes, c.pattern, c.offset, c.replacement);
    testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
    ClearMessages();
    TrackWorld out;
    EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED);
    // If the expected message is absent, the last one shown is printed to tell which check caught
    // the file instead.
    EXPECT_TRUE(Shown(c.message)) << (Messages().empty() ? "" : Messages().back());
    // A failed load must leave nothing half read behind, and the file must be closed.
    EXPECT_EQ(out.objectCount, 0);
    EXPECT_FALSE(out.worldFile.IsOpen());
  }

  // A file that stops short of what its counts promise.
  for (size_t keep : {good.size() / 5, good.size() / 2, good.size() - 3}) {
    // Keeps the first bytes only. The cuts fall at a fifth, at half and three bytes before the
    // end, so the last one loses less than a single four-byte value.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(keep));
    testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
    ClearMessages();
    TrackWorld out;
    EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED) << keep;
    // Fatal because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(Messages().empty());
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test for the prefix. The rest of the message depends on where the cut falls.
    EXPECT_EQ(Messages().back().rfind("WLD : BAD FILE", 0), 0u) << Messages().back();
  }
}

// Every byte of the files is read: a file cut anywhere is refused, the
// world file and its lighting file alike, while a changed name is only a
// different name.
TEST_F(TrackWorldTest, CutFilesAreRefusedAndChangedNamesLoad) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  // The first pass cuts a world file that holds its own lighting. The second leaves the world file
  // whole and cuts only the lighting file.
  for (bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "lighting file" : "world file");
    content::WorldFileOptions options;
    options.separateLighting = separate;
    testing::WriteTestWorld(in, options);
    const char* path = separate ? "data/wld/DQ.lgh" : "data/wld/DQ9.wld";
    const std::vector<uint8_t> good = testing::ReadFileBytes(path);
    // About two hundred places spread over the file, and each of its last
    // sixteen bytes.
    std::vector<size_t> cuts;
    // Steps by a two-hundredth of the file, so 10000 bytes give a step of 50. The minimum of 1
    // keeps the loop moving when a file has fewer than 200 bytes and the division yields 0.
    for (size_t keep = 8; keep < good.size(); keep += std::max<size_t>(1, good.size() / 200)) cuts.push_back(keep);
    // Relies on a file of at least sixteen bytes, as the unsigned subtraction would wrap
    // otherwise. The longest cut lacks just one byte.
    for (size_t keep = good.size() - 16; keep < good.size(); ++keep) cuts.push_back(keep);
    for (size_t keep : cuts) {
      testing::WriteFileBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(keep)));
      ClearMessages();
      TrackWorld out;
      // Fatal, so a loader that accepts cut files is reported once, with the length kept, and not
      // for some two hundred places.
      ASSERT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED) << keep;
      ASSERT_FALSE(Messages().empty()) << keep;
      EXPECT_EQ(Messages().back().rfind("WLD : BAD FILE", 0), 0u) << keep << ": " << Messages().back();
    }
    // Puts the whole file back after the last cut.
    testing::WriteFileBytes(path, good);
  }

  content::WorldFileOptions inline_;
  inline_.separateLighting = false;
  testing::WriteTestWorld(in, inline_);
  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/wld/DQ9.wld");
  // The terminator in the pattern makes the match end with the word. Only the first letter is
  // replaced, so lengths stay the same and nothing after the name shifts: Loop becomes Hoop, road
  // becomes toad and Noon becomes Moon.
  testing::PatchOnce(bytes, {'L', 'o', 'o', 'p', 0}, 0, {'H'});
  testing::PatchOnce(bytes, {'r', 'o', 'a', 'd', 0}, 0, {'t'});
  testing::PatchOnce(bytes, {'N', 'o', 'o', 'n', 0}, 0, {'M'});
  testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
  TrackWorld out;
  ASSERT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
  EXPECT_STREQ(out.configs[0].name, "Hoop");
  // Takes exactly four characters, so what follows the name in its fixed-size field does not
  // matter.
  EXPECT_EQ(std::string(out.materials.entries[0].name, 4), "toad");
  EXPECT_EQ(std::string(out.lightSchemes[0].name, 4), "Moon");
}

// Generates the sample data once, then loads each of the first track's three configurations under
// each of the four run modes, followed by the second track. Configuration 1 is loaded reversed,
// the others forwards.
TEST_F(TrackWorldTest, SampleTrackLoadsInEveryRunMode) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  for (int mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE("run mode " + std::to_string(mode));
    // Set before Open, since the world's wish for graphics is checked against the mode below.
    SetWorldRunMode(mode);
    for (int config = 1; config <= 3; ++config) {
      TrackWorld world;
      ASSERT_EQ(world.Open("DQ1", "DQ", 1, 0, config, config == 1, 0), 1);
      int result = WORLD_LOAD_MORE, calls = 0;
      while (result == WORLD_LOAD_MORE && calls < 10000) {
        result = world.LoadStep();
        ++calls;
      }
      ASSERT_EQ(result, WORLD_LOAD_DONE) << (Messages().empty() ? "" : Messages().back());
      // Modes 0 and 1 want graphics, 2 and 3 do not; everything else checked here must hold in all
      // four.
      EXPECT_EQ(world.graphicsWanted, mode < 2 ? 1 : 0);
      ASSERT_EQ(world.configCount, 3);
      EXPECT_EQ(world.configIndex, config);
      EXPECT_EQ(world.reversed, config == 1 ? 1 : 0);
      EXPECT_EQ(world.lightSchemeCount, 3);
      // Each configuration's path, not just the selected one, carries one lightmap per light
      // scheme.
      for (const TrackConfiguration& c : world.configs) EXPECT_EQ(c.path.lightmapCount, world.lightSchemeCount);
      std::set<int> types;
      for (int i = 0; i < world.objectCount; ++i) types.insert(world.objects[i]->GetType());
      // The set drops repeats, so this asks for exactly these types: one missing or one extra
      // fails.
      EXPECT_EQ(types, (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}));

      const TrackPath& path = *world.currentPath;
      // Configurations 1 and 2 are closed laps and 3 is an open run.
      EXPECT_EQ(path.IsClosed(), config != 3);
      EXPECT_NE(world.drivingPath, nullptr);
      // The lap (or the run) is measured along the path.
      float length = path.IsClosed() ? path.nodes[static_cast<size_t>(path.finishNode >= 0 ? path.finishNode : 0)].distance
                                     : path.nodes.back().distance;
      // For a closed path the length is the distance stored at the finish node, or at node 0 when
      // finishNode is negative; for an open one it is the distance at the last node. Configuration
      // 1 is held to within 10 of 3713, while the others only have to fall within broad limits.
      if (config == 1) {
        EXPECT_NEAR(length, 3713.0f, 10.0f);
      } else if (config == 2) {
        EXPECT_GT(length, 1500.0f);
        EXPECT_LT(length, 3000.0f);
      } else {
        EXPECT_GT(length, 1000.0f);
      }
      EXPECT_GT(path.radius, 400 * M);

      // A car placed a little way along the road finds its node.
      PathFollower follower;
      const PathNode& node = path.nodes[10];
      FixedVector point = node.LateralPoint(1.5f);
      // Moves the point on along the road from its place 1.5 to the side of node 10. The
      // conversion to an integer comes last: a direction of 0.6 gives 1.2 * M, whereas converting
      // the direction first would give 0.
      point.x += static_cast<int32_t>(node.direction.x * 2 * M);
      point.y += static_cast<int32_t>(node.direction.y * 2 * M);
      // A point a little past a node still belongs to that node, and a follower that has not been
      // used before must find it.
      EXPECT_EQ(follower.FindPosition(point, true), 10);
    }
    // The second sample track is loaded once per run mode, with the helper's default
    // configuration.
    TrackWorld autocross;
    ASSERT_EQ(testing::LoadWorld(autocross, "DQ2", "DQ"), WORLD_LOAD_DONE);
    EXPECT_STREQ(autocross.GetConfigName(), "Autocross");
    EXPECT_TRUE(autocross.currentPath->IsClosed());
  }
}

}  // namespace
}  // namespace qov
