/*
 * Writes a TrackWorld as one world file, or as a world file with a second file for its lighting.
 * WriteWorldFiles fixes the order of the sections and hands each record to a helper, which writes
 * counts and flags ahead of the data that depends on them. The version from the options is passed
 * down and decides which optional fields a record has. Track paths and per-mesh lighting go
 * through one reference that points at either file. Sections carry no tags, so the order of the
 * calls is the format.
 */
#include "tools/content/world_writer.h"

#include "core/data_file.h"
#include "tools/content/vehicle_models_writer.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/point_set_shape.h"
#include "world/tree_object.h"

namespace qov::content {

namespace {

// The count comes first, so an empty list is a single zero. The casts only change the type: the 32
// bits of each value stay as they are.
void WriteList(DataFile& file, const std::vector<uint32_t>& list) {
  file.WriteInt(static_cast<int32_t>(list.size()));
  for (uint32_t v : list) file.WriteInt(static_cast<int32_t>(v));
}

// withTable comes from the flags of the whole path, so within one path either every node has a
// table or none has. The three zero bytes fill the group of four that nodeFlags begins.
void WriteNode(DataFile& file, const PathNode& node, bool withTable) {
  file.WriteByte(node.nodeFlags);
  file.WriteByte(0);
  file.WriteByte(0);
  file.WriteByte(0);
  file.WriteInt(node.position.x);
  file.WriteInt(node.position.y);
  file.WriteInt(node.position.z);
  file.WriteFloat(node.direction.x);
  file.WriteFloat(node.direction.y);
  file.WriteFloat(node.direction.z);
  file.WriteFloat(node.leftLimit);
  file.WriteFloat(node.rightLimit);
  file.WriteFloat(node.outerLeft);
  file.WriteFloat(node.outerRight);
  if (withTable) file.WriteBytes(node.nodeTable, PATH_NODE_TABLE_BYTES);
  file.WriteInt(node.nodeIndex);
  for (const CountedArray& list : node.changeLists) list.Write(file);
}

// Shared by curve surfaces and by point set shapes, so a change here alters both records. Below
// STRIP_BUILDER_VALUES_VERSION a strip has no builder values and its a and b follow the collision
// value directly.
void WriteStrips(DataFile& file, const std::vector<SurfaceStrip>& strips, int version) {
  file.WriteInt(static_cast<int32_t>(strips.size()));
  for (const SurfaceStrip& s : strips) {
    file.WriteShort(s.material);
    file.WriteShort(s.collision);
    if (version >= STRIP_BUILDER_VALUES_VERSION) {
      file.WriteShort(s.builderValues[0]);
      file.WriteShort(s.builderValues[1]);
    }
    file.WriteInt(s.a);
    file.WriteInt(s.b);
  }
}

// Writes the part of an object's record that depends on its type, after the common part from
// WriteWorldObject. The static casts are unchecked, so GetType must name the object's real class.
// Conditional fields depend on flags written earlier in the same record, which lets the presence
// of those fields be told from the data before them.
void WriteTypeData(DataFile& file, const WorldObject& object, int version) {
  switch (object.GetType()) {
    case WOT_LAYOUT: {
      const LayoutObject& o = static_cast<const LayoutObject&>(object);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.pitch);
      file.WriteFloat(o.roll);
      file.WriteFloat(o.height);
      file.WriteInt(o.objectFlags);
      file.WriteShort(o.modelIndex);
      file.WriteByte(o.markerIndex);
      file.WriteByte(o.markerWidth);
      break;
    }
    case WOT_MODEL: {
      const ModelInstanceObject& o = static_cast<const ModelInstanceObject&>(object);
      file.WriteFloat(o.height);
      file.WriteInt(o.keptValue);
      file.WriteInt(o.modelIndex);
      break;
    }
    case WOT_FIGURE: {
      const FigureObject& o = static_cast<const FigureObject&>(object);
      file.WriteInt(o.figureFlags);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.height);
      break;
    }
    case WOT_AREA: {
      const AreaObject& o = static_cast<const AreaObject&>(object);
      file.WriteInt(o.areaFlags);
      file.WriteByte(o.speedLimit);
      file.WriteBytes(o.valueBytes, 3);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.keptValue);
      file.WriteFloat(o.halfLength);
      file.WriteFloat(o.halfWidth);
      // The camera fields end the record, so an area without the flag is simply shorter and
      // nothing after them has to move.
      if (o.areaFlags & AREA_HAS_CAMERA) {
        file.WriteInt(o.cameraPoint.x);
        file.WriteInt(o.cameraPoint.y);
        file.WriteInt(o.cameraPoint.z);
        file.WriteFloat(o.cameraFov);
      }
      break;
    }
    case WOT_ATTACH_POINT: {
      const AttachPointObject& o = static_cast<const AttachPointObject&>(object);
      file.WriteShort(o.flags);
      file.WriteShort(o.material);
      // This value sits between the material and the heading, so the flag changes the place of
      // everything after it in the record.
      if (o.flags & ATTACH_EXTRA_VALUE) file.WriteFloat(o.extraValue);
      file.WriteFloat(o.heading);
      // Each count has one byte, so a record can state at most 255 points and 255 panels. Both
      // counts come before the optional source pair and before either list.
      file.WriteByte(static_cast<int>(o.points.size()));
      file.WriteByte(static_cast<int>(o.panels.size()));
      file.WriteByte(o.sourceIdA);
      file.WriteByte(o.sourceIdB);
      // Only spanning attach points carry this pair of shorts; the two source id bytes above are
      // written for the others too.
      if (o.flags & ATTACH_SPANNING) {
        file.WriteShort(o.sourceA);
        file.WriteShort(o.sourceB);
      }
      for (const AttachPoint& p : o.points) {
        file.WriteInt(p.height);
        file.WriteInt(p.offset);
        file.WriteFloat(p.slope);
        file.WriteFloat(p.turn);
        file.WriteByte(p.id);
        file.WriteBytes(p.bytes, 3);
      }
      for (const AttachPanel& panel : o.panels) {
        file.WriteBytes(panel.corners, 3);
        file.WriteByte(panel.side);
      }
      break;
    }
    case WOT_CURVE_SURFACE: {
      const CurveSurfaceObject& o = static_cast<const CurveSurfaceObject&>(object);
      file.WriteInt(o.flags);
      file.WriteInt(o.sideA);
      file.WriteInt(o.profileIndexA);
      file.WriteInt(o.sideB);
      file.WriteInt(o.profileIndexB);
      file.WriteFloat(o.rowLength);
      file.WriteFloat(o.textureLength);
      file.WriteInt(static_cast<int32_t>(o.curves.size()));
      // The two zero bytes complete the group of four begun by kind and secondByte, ahead of the
      // floats.
      for (const SurfaceCurve& c : o.curves) {
        file.WriteInt(c.indexA);
        file.WriteInt(c.indexB);
        file.WriteByte(c.kind);
        file.WriteByte(c.secondByte);
        file.WriteByte(0);
        file.WriteByte(0);
        file.WriteFloat(c.heightSlopeA);
        file.WriteFloat(c.turnA);
        file.WriteFloat(c.heightSlopeB);
        file.WriteFloat(c.turnB);
      }
      WriteStrips(file, o.strips, version);
      file.WriteByte(o.checkpointIndex);
      file.WriteByte(o.checkpointDirectionMask);
      file.WriteShort(o.checkpointConfigMask);
      file.WriteInt(o.keptValue);
      file.WriteFloat(o.detailDistance);
      break;
    }
    case WOT_CAMERA: {
      const TrackCameraObject& o = static_cast<const TrackCameraObject&>(object);
      file.WriteInt(o.cameraFlags);
      file.WriteFloat(o.height);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.pitch);
      file.WriteFloat(o.zoom);
      // The plain zoom is written in either case; these three extend it only for a camera whose
      // zoom follows the distance.
      if (o.cameraFlags & CAMERA_ZOOM_BY_DISTANCE) {
        file.WriteFloat(o.farDistance);
        file.WriteFloat(o.nearZoom);
        file.WriteFloat(o.nearDistance);
      }
      break;
    }
    case WOT_TREE: {
      const TreeObject& o = static_cast<const TreeObject&>(object);
      // Each field has its own version test, so a file may have neither, one or both, depending on
      // where its version lies between the two constants.
      if (version >= TREE_LEAF_KIND_VERSION) file.WriteInt(o.leafKind);
      if (version >= TREE_LEAF_RING_VERSION) file.WriteInt(o.leafRing);
      file.WriteFloat(o.trunkLength);
      file.WriteFloat(o.trunkRadius);
      file.WriteFloat(o.lengthFactor);
      // This test runs the other way from the two above: the field exists up to and including the
      // named version and is gone afterwards. The zero holds its place so that spread lands where
      // such a file has it.
      if (version <= TREE_IGNORED_FLOAT_LAST_VERSION) file.WriteFloat(0);
      file.WriteInt(o.spread);
      file.WriteInt(o.seed);
      file.WriteInt(o.leafCount);
      file.WriteFloat(o.leafSize);
      file.WriteFloat(o.secondLeafSize);
      file.WriteFloat(o.baseHeight);
      file.WriteFloat(o.detailDistance);
      file.WriteInt(o.treeFlags);
      WriteColour(file, o.trunkColour);
      WriteColour(file, o.leafColour);
      break;
    }
    case WOT_CROWD_ROW: {
      const CrowdRowObject& o = static_cast<const CrowdRowObject&>(object);
      file.WriteInt(o.rowFlags);
      file.WriteInt(o.poseGroup);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.length);
      file.WriteFloat(o.startHeight);
      file.WriteFloat(o.endHeight);
      file.WriteFloat(o.startPose);
      file.WriteFloat(o.endPose);
      break;
    }
    case WOT_FLAG: {
      const FlagObject& o = static_cast<const FlagObject&>(object);
      file.WriteInt(o.flagFlags);
      file.WriteFloat(o.top);
      file.WriteFloat(o.clothWidth);
      file.WriteFloat(o.clothHeight);
      file.WriteShort(o.materialIndex);
      file.WriteShort(o.droppedValue);
      break;
    }
    case WOT_START_GRID: {
      const StartGridObject& o = static_cast<const StartGridObject&>(object);
      file.WriteInt(o.gridFlags);
      file.WriteByte(o.placesPerRow);
      file.WriteByte(o.rows);
      file.WriteByte(o.bendRow);
      file.WriteByte(o.keptByte);
      file.WriteFloat(o.heading);
      file.WriteFloat(o.height);
      file.WriteFloat(o.width);
      file.WriteFloat(o.rowSpacing);
      file.WriteFloat(o.stagger);
      // The curve start is written only for a bent grid; for a straight one the record ends with
      // the stagger.
      if (o.gridFlags & GRID_BENT) {
        file.WriteInt(o.curveStartX);
        file.WriteInt(o.curveStartY);
        file.WriteFloat(o.curveStartHeading);
      }
      break;
    }
    // A type without a case adds nothing, so its record is just the common part.
    default:
      break;
  }
}

// The scheme is the outer loop: with 2 schemes and 3 meshes the order is scheme 0 for all three
// meshes, then scheme 1 for all three. No index or count is written, so a record is identified
// only by its position, and the meshes must be met in the same order as in the object section.
// lightSchemeCount has to equal the size of lightSchemes, which is the count that WriteWorldFiles
// puts in the file.
void WriteLightingLists(DataFile& file, const TrackWorld& world) {
  for (int s = 0; s < world.lightSchemeCount; ++s) {
    for (int i = 0; i < world.objectCount; ++i) {
      if (!world.objects[i]->IsMesh()) continue;
      const MeshWorldObject& mesh = *static_cast<const MeshWorldObject*>(world.objects[i]);
      static const SchemeLighting empty;
      // A mesh with fewer lighting entries than there are schemes still gets a record, a default
      // one, because leaving it out would shift the records of all later meshes.
      WriteSchemeLighting(file, s < static_cast<int>(mesh.schemeLighting.size())
                                    ? mesh.schemeLighting[static_cast<size_t>(s)]
                                    : empty);
    }
  }
}

}  // namespace

void WriteColour(DataFile& file, const Colour& colour) {
  file.WriteByte(colour.red);
  file.WriteByte(colour.green);
  file.WriteByte(colour.blue);
  file.WriteByte(colour.flags);
}

// The flags go out before the nodes because PATH_NODE_TABLES changes the size of each node. The
// node and lightmap lists have their counts in front, but the start lists follow the last node
// with no count of how many lists there are.
void WriteTrackPath(DataFile& file, const TrackPath& path) {
  bool withTable = (path.pathFlags & PATH_NODE_TABLES) != 0;
  file.WriteInt(path.pathFlags);
  file.WriteBytes(path.pathBytes, 4);
  file.WriteInt(static_cast<int32_t>(path.nodes.size()));
  for (const PathNode& node : path.nodes) WriteNode(file, node, withTable);
  for (const CountedArray& list : path.startLists) list.Write(file);
  file.WriteInt(static_cast<int32_t>(path.lightmaps.size()));
  for (const PathLightmap& map : path.lightmaps) {
    file.WriteInt(map.width);
    file.WriteInt(map.height);
    for (uint32_t p : map.pixels) file.WriteInt(static_cast<int32_t>(p));
    // Each 64-bit value is split into two ints, the low half first: 0x0000000200000001 is written
    // as 1, then 2. Neither this array nor the pixels before it has a count in the file.
    for (uint64_t d : map.pixelData) {
      file.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(d)));
      file.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(d >> 32)));
    }
  }
}

// The name, texture, picture colour, tiling and region fields are each tested against their own
// version, so an older version gives a shorter record with the remaining fields in the same order.
void WriteWorldMaterial(DataFile& file, const WorldMaterial& m, int version) {
  if (version >= MATERIAL_NAME_VERSION) file.WriteBytes(m.name, 16);
  if (version >= MATERIAL_TEXTURE_VERSION) file.WriteBytes(m.textureName, 16);
  if (version >= MATERIAL_PICTURE_VERSION) WriteColour(file, m.pictureColour);
  file.WriteInt(m.patternRows);
  if (version >= MATERIAL_TILING_VERSION) file.WriteInt(m.tilingValue);
  if (version >= MATERIAL_REGION_VERSION) file.WriteBytes(m.textureBytes, 4);
  file.WriteInt(static_cast<int32_t>(m.palette.size()));
  for (const Colour& c : m.palette) WriteColour(file, c);
  // Of the pattern, only the row count above, the palette size and this column count are written.
  // The edges and the cell indices follow without lengths, so their sizes have to agree with these
  // numbers.
  file.WriteInt(m.ColumnCount());
  for (int32_t e : m.columnEdges) file.WriteInt(e);
  file.WriteBytes(m.cellIndices.data(), static_cast<int>(m.cellIndices.size()));
  file.WriteInt(m.surfaceKind);
  file.WriteInt(m.textureOrientation);
  file.WriteInt(m.flags);
  file.WriteInt(m.bumpWord);
}

// The fields up to flagBytes are common to every kind; the kind byte, written first, tells which
// body follows.
void WriteWorldModel(DataFile& file, const WorldModel& model, int version) {
  file.WriteByte(model.kind);
  file.WriteBytes(model.kindBytes, 3);
  file.WriteFloat(model.scale);
  file.WriteFloat(model.stiffness);
  file.WriteFloat(model.friction);
  file.WriteFloat(model.damping);
  file.WriteFloat(model.density);
  file.WriteBytes(model.flagBytes, 4);
  if (model.kind == WORLD_MODEL_OBJECT && model.node) {
    // The node is written as a root, and the version passed is that of the world file, so it is
    // this version that decides whether the part names are included.
    WriteModelNode(file, *model.node, version, true);
  } else if (model.kind == WORLD_MODEL_SHAPE && model.shape) {
    const PointSetShape& shape = *model.shape;
    file.WriteBytes(shape.name, 16);
    file.WriteInt(shape.segmentCount);
    file.WriteFloat(shape.detailDistance);
    file.WriteInt(static_cast<int32_t>(shape.points.size()));
    for (const PointF& p : shape.points) {
      file.WriteFloat(p.x);
      file.WriteFloat(p.y);
    }
    WriteStrips(file, shape.strips, version);
  }
}

// The layout is the same in every version and has no optional fields, so each scheme takes the
// same number of bytes.
void WriteLightScheme(DataFile& file, const LightScheme& s) {
  file.WriteBytes(s.name, 16);
  file.WriteBytes(s.skyName, 16);
  file.WriteBytes(s.thirdName, 16);
  WriteColour(file, s.sunColour);
  WriteColour(file, s.secondColour);
  WriteColour(file, s.ambientColour);
  file.WriteFloat(s.ambientLevel);
  file.WriteFloat(s.sunLevel);
  file.WriteFloat(s.lightValue);
  file.WriteFloat(s.sunHeading);
  file.WriteFloat(s.sunPitch);
  file.WriteFloat(s.keptFloats[0]);
  file.WriteFloat(s.keptFloats[1]);
  file.WriteInt(s.keptInt);
  WriteColour(file, s.lastColour);
}

void WriteWorldObject(DataFile& file, const WorldObject& object, int version) {
  int type = object.GetType();
  // The flags byte is built here rather than copied: direction bits outside the mask are dropped,
  // and the extra-bytes bit is set from the radius alone. An object with radius 0 therefore has no
  // extra bytes, while radius 5 gives the four bytes 5, 0, 0, 0 after the flags.
  int flags = object.directionMask & OBJECT_RECORD_DIRECTION_MASK;
  if (object.collisionRadius) flags |= OBJECT_RECORD_EXTRA_BYTES;
  file.WriteByte(type);
  file.WriteByte(flags);
  if (flags & OBJECT_RECORD_EXTRA_BYTES) {
    file.WriteByte(object.collisionRadius);
    file.WriteByte(0);
    file.WriteByte(0);
    file.WriteByte(0);
  }
  file.WriteShort(object.configMask);
  // A curve surface has no x and y in its record; its type data begins right after configMask.
  if (type != WOT_CURVE_SURFACE) {
    file.WriteInt(object.x);
    file.WriteInt(object.y);
  }
  WriteTypeData(file, object, version);
}

// The flags and the closing light value are always written, and the lists between them only when
// SCHEME_LIGHTING_IN_FILE is set.
void WriteSchemeLighting(DataFile& file, const SchemeLighting& lighting) {
  file.WriteInt(lighting.lightFlags);
  if (lighting.lightFlags & SCHEME_LIGHTING_IN_FILE) {
    // The number of levels is not in the file, so exactly MESH_DETAIL_LEVELS are written. A level
    // beyond the end of the vector goes out as three zero counts, and entries past the constant
    // are left out.
    for (int level = 0; level < MESH_DETAIL_LEVELS; ++level) {
      static const LevelLighting empty;
      const LevelLighting& l = level < static_cast<int>(lighting.levelLighting.size())
                                   ? lighting.levelLighting[static_cast<size_t>(level)]
                                   : empty;
      WriteList(file, l.listA);
      WriteList(file, l.listB);
      // WriteList does not fit here because valueC stands between the count and the values, and
      // only when there are values. With valueC 3, the list 7, 8 becomes 2, 3, 7, 8; an empty list
      // is just 0.
      file.WriteInt(static_cast<int32_t>(l.listC.size()));
      if (!l.listC.empty()) {
        file.WriteInt(l.valueC);
        for (uint32_t v : l.listC) file.WriteInt(static_cast<int32_t>(v));
      }
    }
  }
  file.WriteFloat(lighting.lightValue);
}

// Returns false with a message in error when a file cannot be created or closed. lghPath and
// lightingVersion matter only with separateLighting; otherwise lgh is never opened.
bool WriteWorldFiles(const TrackWorld& world, const std::string& wldPath, const std::string& lghPath,
                     const WorldFileOptions& options, std::string& error) {
  DataFile wld, lgh;
  if (!wld.Create(nullptr, wldPath.c_str(), "KWWORL", 0, options.version)) {
    error = "cannot create " + wldPath;
    return false;
  }
  if (options.separateLighting && !lgh.Create(nullptr, lghPath.c_str(), "KWLGHT", 0, options.lightingVersion)) {
    error = "cannot create " + lghPath;
    return false;
  }
  // Without a separate file this is the world file itself, so each path lands inside its
  // configuration, between the name and the shift factors, and the lighting lists end the file.
  // With one, the same calls put all paths one after another in the lighting file, followed by the
  // lists.
  DataFile& paths = options.separateLighting ? lgh : wld;
  for (int i = 0; i < 12; ++i) wld.WriteFloat(world.materialValues[i]);
  wld.WriteShort(static_cast<int>(world.configs.size()));
  // This short records which of the two arrangements the file uses, and it precedes the first
  // configuration because the paths are the first thing affected.
  wld.WriteShort(options.separateLighting ? 1 : 0);
  for (const TrackConfiguration& config : world.configs) {
    wld.WriteBytes(config.name, 16);
    WriteTrackPath(paths, config.path);
    wld.WriteShort(config.shiftFactorA);
    wld.WriteShort(config.shiftFactorB);
  }
  wld.WriteInt(world.materialHeader);
  wld.WriteInt(world.materials.Count());
  for (const WorldMaterial& m : world.materials.entries) WriteWorldMaterial(wld, m, options.version);
  wld.WriteFloat(world.lightRatioA);
  wld.WriteFloat(world.lightRatioB);
  wld.WriteInt(static_cast<int32_t>(world.models.size()));
  for (const WorldModel& model : world.models) WriteWorldModel(wld, model, options.version);
  // This int and the two light timings further down come from the options, not from the world.
  wld.WriteInt(options.skippedSchemeInt);
  wld.WriteInt(static_cast<int32_t>(world.lightSchemes.size()));
  for (const LightScheme& s : world.lightSchemes) WriteLightScheme(wld, s);
  wld.WriteInt(world.objectCount);
  for (int i = 0; i < world.objectCount; ++i) WriteWorldObject(wld, *world.objects[i], options.version);
  wld.WriteInt(world.regionPointCount);
  for (int i = 0; i < world.regionPointCount; ++i) {
    wld.WriteInt(world.regionPoints[i].x);
    wld.WriteInt(world.regionPoints[i].y);
  }
  wld.WriteInt(world.regionTriangleCount);
  for (int i = 0; i < world.regionTriangleCount; ++i) {
    const RegionTriangle& t = world.regionTriangles[i];
    for (int32_t p : t.points) wld.WriteInt(p);
    wld.WriteInt(t.regionId);
    wld.WriteFloat(t.baseHeight);
  }
  // Only the colour of each start light is written, with no count in front, so the number of
  // lights is a fixed part of the format.
  for (const StartLight& light : world.startLights) WriteColour(wld, light.onColour);
  wld.WriteInt(options.fileLightDelay);
  wld.WriteInt(options.fileLightInterval);
  wld.WriteFloat(world.crowdDensity);
  // The lists come after the objects because they are matched to the meshes by order alone.
  WriteLightingLists(paths, world);
  bool ok = wld.Close();
  // Close stands on the left of the && so that the lighting file is closed even when closing the
  // world file has failed.
  if (options.separateLighting) ok = lgh.Close() && ok;
  if (!ok) error = "cannot write " + wldPath;
  return ok;
}

}  // namespace qov::content
