/*
 * Puts car definitions and engine blocks into binary form, field after field, through an open
 * DataFile. The fields carry no tags, so the order of the calls is the format: moving, adding or
 * dropping one shifts everything after it for a reader. WriteCarDefinitionBody embeds the engine
 * block and the rim outline through the same functions that are offered on their own. Lists of
 * variable length go out behind their size, fixed arrays go out bare, and some fields depend on
 * flag bits that are written before them.
 */
#include "tools/content/car_writer.h"

#include "car/car_definition.h"
#include "car/engine.h"
#include "core/data_file.h"
#include "tools/content/vehicle_models_writer.h"

namespace qov::content {

namespace {

void WriteVector(DataFile& file, const FloatVector& v) {
  file.WriteFloat(v.x);
  file.WriteFloat(v.y);
  file.WriteFloat(v.z);
}

void WriteColour(DataFile& file, const Colour& c) {
  file.WriteByte(c.red);
  file.WriteByte(c.green);
  file.WriteByte(c.blue);
  file.WriteByte(c.flags);
}

void WriteTyre(DataFile& file, const TyreRecord& t) {
  file.WriteFloat(t.width);
  file.WriteFloat(t.aspectRatio);
  file.WriteFloat(t.rimRadius);
  file.WriteFloat(t.rimWidth);
  file.WriteInt(t.suspensionType);
  // Eleven floats follow the four floats and the integer above: 16 values of 4 bytes make the
  // 64-byte record. The list order is the file order, so the unused fields must keep their places.
  for (float v : {t.travel, t.uprightAngle, t.unused28, t.kingpin, t.baseCamber, t.hubOffset, t.trackOffset,
                  t.unused48, t.lowerArmLength, t.upperArmLength, t.hubHeight}) {
    file.WriteFloat(v);
  }
}

}  // namespace

void WriteEngineBlock(DataFile& file, const EngineBlock& e) {
  file.WriteInt(e.flags);
  if (e.flags & ENGINE_SOUND_BYTES) {
    // The count takes one byte and three zero bytes fill it up to four, so the floats that follow
    // stay on a four-byte step.
    file.WriteByte(e.optionalSoundCount);
    file.WriteByte(0);
    file.WriteByte(0);
    file.WriteByte(0);
  }
  file.WriteFloat(e.capacity);
  file.WriteByte(e.cylinders);
  file.WriteByte(e.layout);
  // Together with the two bytes before it, this zero makes up four bytes again.
  file.WriteShort(0);
  file.WriteFloat(e.maxBoost);
  file.WriteFloat(e.torqueFactor);
  if (e.flags & ENGINE_SHAPE_FACTORS) {
    file.WriteFloat(e.widthFactor);
    file.WriteFloat(e.revLimitFactor);
  }
  file.WriteFloat(e.peakSpeedFactor);
  file.WriteFloat(e.inertiaFactor);
  file.WriteFloat(e.soundBase);
  // Each of the four curves has its own count, so an empty curve still writes a zero and the next
  // one can be found.
  for (const auto& curve : e.curves) {
    file.WriteInt(static_cast<int32_t>(curve.size()));
    for (const SoundPoint& p : curve) {
      file.WriteFloat(p.time);
      file.WriteFloat(p.value);
      file.WriteFloat(p.startSlope);
      file.WriteFloat(p.endSlope);
    }
  }
  for (uint16_t seed : e.seeds) file.WriteShort(seed);
  for (float v : e.soundValues) file.WriteFloat(v);
  file.WriteFloat(e.soundValue);
  for (float v : e.soundMix) file.WriteFloat(v);
  // These four floats go out once whatever the count: 3 writes the same 16 bytes as 1. Without the
  // flag the count itself was not written, so the values stay out too.
  if ((e.flags & ENGINE_SOUND_BYTES) && e.optionalSoundCount > 0) {
    for (float v : e.optionalSound) file.WriteFloat(v);
  }
}

void WriteRimOutline(DataFile& file, const RimOutlineData& o) {
  file.WriteInt(static_cast<int32_t>(o.points.size()));
  for (const PointF& p : o.points) {
    file.WriteFloat(p.x);
    file.WriteFloat(p.y);
  }
  // The number of entries is not written, only rows and columns, so the table must agree with
  // itself: 2 rows of 3 columns go with 6 entries.
  file.WriteShort(o.colours.rows);
  file.WriteShort(o.colours.columns);
  for (const ModelColourEntry& e : o.colours.entries) {
    WriteColour(file, e.colour);
    file.WriteBytes(e.name, sizeof e.name);
    file.WriteShort(e.mapping);
  }
  file.WriteInt(static_cast<int32_t>(o.edges.size()));
  for (const RimEdge& e : o.edges) {
    file.WriteShort(e.points[0]);
    file.WriteShort(e.points[1]);
    file.WriteShort(e.materials[0]);
    file.WriteShort(e.materials[1]);
  }
}

void WriteCarDefinitionBody(DataFile& file, const CarDefinitionData& c) {
  // The header.
  file.WriteInt(c.flags);
  file.WriteInt(c.carClass);
  file.WriteInt(static_cast<int32_t>(c.viewPoints.size()));
  for (const FloatVector& v : c.viewPoints) WriteVector(file, v);
  file.WriteInt(c.driveLayout);
  file.WriteFloat(c.panelMass);
  WriteEngineBlock(file, c.engine);
  file.WriteInt(static_cast<int32_t>(c.setups.size()));
  for (const NamedSetup& s : c.setups) {
    file.WriteString(s.name.c_str(), CAR_SETUP_NAME_SIZE);
    s.setup.Write(file);
  }
  file.WriteInt(static_cast<int32_t>(c.colourSets.size()));
  for (const CarColours& colours : c.colourSets) CarColours::Write(colours, file);
  // The flag bit alone decides. A groupMask set without 0x40000 is dropped, and the bit without a
  // chosen mask writes the default -1. The other optional fields below work the same way.
  if (c.flags & 0x40000) file.WriteInt(c.groupMask);
  file.WriteInt(static_cast<int32_t>(c.bodyOptions.size()));
  for (const BodyOptionData& o : c.bodyOptions) {
    file.WriteString(o.name.c_str(), 12);
    file.WriteInt(o.value);
  }
  // Places, shifting, traction.
  WriteVector(file, c.enginePosition);
  WriteVector(file, c.driverSeat);
  if (c.flags & 0x400) WriteVector(file, c.rearSeat);
  WriteVector(file, c.tankPosition);
  WriteVector(file, c.ballastPosition);
  file.WriteFloat(c.ballastMass);
  WriteVector(file, c.spareWheelPosition);
  for (float v : c.steeringWheel) file.WriteFloat(v);
  if (c.flags & 0x4000) file.WriteFloat(c.frontPoint);
  if (c.flags & 0x80000) file.WriteFloat(c.tankCapacity);
  for (float t : c.shiftTimes) file.WriteFloat(t);
  file.WriteInt(c.tractionLimiter);
  // Any non-zero limiter brings both constants; after zero the three zero integers follow at once.
  if (c.tractionLimiter) {
    file.WriteFloat(c.tractionConstants[0]);
    file.WriteFloat(c.tractionConstants[1]);
  }
  for (int i = 0; i < 3; ++i) file.WriteInt(0);
  // Engine name, gears, driver, lights, code.
  file.WriteString(c.engineName.c_str(), 4);
  file.WriteInt(c.gearCount);
  file.WriteFloat(c.reverseRatio);
  file.WriteString(c.animationSet.c_str(), 8);
  for (const Colour& colour : c.lightColours) WriteColour(file, colour);
  file.WriteString(c.carCode.c_str(), 4);
  // Parts and links.
  file.WriteInt(static_cast<int32_t>(c.parts.size()));
  // A part takes 20 bytes: three integers, a float, a short and two single bytes.
  for (const CarPartRecord& p : c.parts) {
    file.WriteInt(p.position.x);
    file.WriteInt(p.position.y);
    file.WriteInt(p.position.z);
    file.WriteFloat(p.strength);
    file.WriteShort(p.kind);
    file.WriteByte(p.flags);
    file.WriteByte(p.state);
  }
  file.WriteInt(static_cast<int32_t>(c.links.size()));
  for (const CarLinkRecord& l : c.links) {
    file.WriteShort(l.parts[0]);
    file.WriteShort(l.parts[1]);
    file.WriteFloat(l.massPerMetre);
    file.WriteInt(l.flags);
  }
  // Wheels, tyres, rim, aerodynamics.
  file.WriteInt(static_cast<int32_t>(c.wheels.size()));
  for (const FloatVector& w : c.wheels) WriteVector(file, w);
  // No count here, unlike the wheels: the array holds exactly two tyres, rear then front.
  for (const TyreRecord& t : c.tyres) WriteTyre(file, t);
  file.WriteInt(c.spokeCount);
  WriteModelNode(file, c.rimModel, CAR_DEFINITION_VERSION, true);
  WriteRimOutline(file, c.rimOutline);
  for (const AeroData& a : c.aero) {
    file.WriteFloat(a.liftArea);
    file.WriteFloat(a.dragArea);
    file.WriteFloat(a.offAxisDrag);
  }
}

// The body writer returns nothing, so once Create has succeeded the result is whatever Close
// reports.
bool WriteCarDefinition(const std::string& path, const CarDefinitionData& car) {
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), CAR_DEFINITION_MAGIC, 0, CAR_DEFINITION_VERSION)) return false;
  WriteCarDefinitionBody(file, car);
  return file.Close();
}

// The block is the one a car definition embeds, here under its own magic and version.
bool WriteEngineFile(const std::string& path, const EngineBlock& engine) {
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), "KWENGI", 0, ENGINE_FILE_VERSION)) return false;
  WriteEngineBlock(file, engine);
  return file.Close();
}

}  // namespace qov::content
