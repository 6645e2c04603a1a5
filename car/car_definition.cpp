#include "car/car_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "core/car_tables.h"
#include "core/data_file.h"
#include "graphics/car_colours.h"
#include "graphics/vehicle_models.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "world/rim_outline.h"

namespace qov {

namespace {

// Bytes of the records whose counts the file gives.
constexpr size_t SETUP_ENTRY_MIN_BYTES = 16 + 4;  // a name and at least a sub-version
constexpr size_t COLOUR_SET_BYTES = 48;
constexpr size_t BODY_OPTION_BYTES = 16;
constexpr size_t PART_RECORD_BYTES = 20;
constexpr size_t LINK_RECORD_BYTES = 12;
constexpr int MAX_SPOKES = 32;

// Shift time of a class (s): the saloons and buggies shift slowly, GT
// cars a little faster, the rest in a tenth.
constexpr float SHIFT_TIMES[3] = {0.1f, 0.3f, 0.2f};
constexpr int SHIFT_TIME_OF_CLASS[CAR_CLASS_COUNT] = {0, 1, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0};

// A count the rest of the data can hold; marks the file when it cannot.
bool CountFits(DataFile& file, int32_t count, size_t bytesEach) {
  if (file.Overrun() || count < 0 || static_cast<uint64_t>(count) * bytesEach > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  return true;
}

FloatVector ReadVector(DataFile& file) {
  FloatVector v;
  v.x = file.ReadFloat();
  v.y = file.ReadFloat();
  v.z = file.ReadFloat();
  return v;
}

// Items 1-10: what the garage and the player's car data need.
bool ReadHeader(Car& car, DataFile& file, int version) {
  car.flags = file.ReadInt();
  car.carClass = file.ReadInt();
  if (car.carClass < 0 || car.carClass >= CAR_CLASS_COUNT) return false;
  // In-car views: room for four.
  int32_t views = file.ReadInt();
  if (views < 0 || views > CAR_MAX_VIEW_POINTS) return false;
  for (int i = 0; i < views; ++i) car.viewPoints[i] = ReadVector(file);
  if (views > 0) car.viewPointCount = views;
  // Every layout drives at least one axle: the drivetrain divides by the
  // number of driven wheels.
  car.driveLayout = file.ReadInt();
  if (car.driveLayout < DRIVE_REAR || car.driveLayout > DRIVE_BOTH) return false;
  car.panelMass = file.ReadFloat();
  if (!car.engine.Read(file)) return false;
  // Built-in set-ups: the first is the car's reference, so there must be one.
  int32_t setups = file.ReadInt();
  if (setups < 1 || !CountFits(file, setups, SETUP_ENTRY_MIN_BYTES)) return false;
  car.setups.assign(static_cast<size_t>(setups), CarSetupEntry());
  for (CarSetupEntry& e : car.setups) {
    if (!e.ReadFromStream(file, version)) return false;
  }
  int32_t colourSets = file.ReadInt();
  if (!CountFits(file, colourSets, COLOUR_SET_BYTES)) return false;
  car.colourSets.assign(static_cast<size_t>(colourSets), CarColours());
  for (CarColours& c : car.colourSets) CarColours::Read(c, file);
  car.modelGroupMask = (car.flags & CARF_GROUP_MASK) ? file.ReadInt() : -1;
  int32_t options = file.ReadInt();
  if (!CountFits(file, options, BODY_OPTION_BYTES)) return false;
  car.bodyOptions.assign(static_cast<size_t>(options), CarBodyOption());
  for (CarBodyOption& o : car.bodyOptions) {
    file.ReadBytes(o.name, 12);
    o.name[12] = 0;
    o.value = file.ReadInt();
  }
  return !file.Overrun();
}

// Items 11-21: the places of the mass model, shifting and traction.
void ReadPlaces(Car& car, DataFile& file) {
  car.enginePosition = ReadVector(file);
  car.driverSeat = ReadVector(file);
  // A driver in the middle has no side to change to.
  if (std::fabs(car.driverSeat.x) < 0.2f) car.driverLeft = 0;
  car.rearSeat = (car.flags & CARF_REAR_SEATS) ? ReadVector(file) : FloatVector{};
  car.tankPosition = ReadVector(file);
  car.ballastPosition = ReadVector(file);
  car.ballastMass = file.ReadFloat();
  car.spareWheelPosition = ReadVector(file);
  for (float& v : car.steeringWheel) v = file.ReadFloat();
  car.frontPoint = (car.flags & CARF_FRONT_POINT) ? file.ReadFloat() : 0.0f;
  if (car.flags & CARF_TANK_CAPACITY) car.tankCapacity = file.ReadFloat();
  for (int i = 0; i < 3; ++i) file.ReadFloat();
  float shift = SHIFT_TIMES[SHIFT_TIME_OF_CLASS[car.carClass]];
  car.shiftTime = car.upShiftCutTime = car.downShiftBlipTime = shift;
  int32_t limiter = file.ReadInt();
  car.tractionLimiter = limiter != 0;
  if (limiter) {
    car.tractionConstants[0] = file.ReadFloat();
    car.tractionConstants[1] = file.ReadFloat();
  }
  for (int i = 0; i < 3; ++i) file.ReadInt();
}

// Items 22-27: engine sound, gears, driver, lights and the car's code.
void ReadDrive(Car& car, DataFile& file) {
  ReadNameField(file, car.engineName, 4);
  if (car.engineName[0]) {
    char path[64];
    snprintf(path, sizeof path, "data\\eng\\%s.eng", car.engineName);
    if (FileExists(path)) Engine::Load(path, car.engine);
  }
  car.gearCount = std::clamp(file.ReadInt(), 3, CAR_GEAR_POSITIONS);
  car.gearRatios[0] = file.ReadFloat();
  ReadNameField(file, car.animationSet, 8);
  for (int i = 0; i < DEFINED_LIGHT_COLOURS; ++i) ReadColour(car.lights[i].onValue, file);
  // The glows light in their lamps' colours; lit lamps are not shaded.
  car.lights[LIGHT_BRAKE_GLOW].onValue = car.lights[LIGHT_BRAKE].onValue;
  car.lights[LIGHT_LEFT_GLOW].onValue = car.lights[LIGHT_LEFT].onValue;
  car.lights[LIGHT_RIGHT_GLOW].onValue = car.lights[LIGHT_RIGHT].onValue;
  car.lights[LIGHT_REVERSE_GLOW].onValue = car.lights[LIGHT_REVERSE].onValue;
  for (CarLightGroup& g : car.lights) g.onValue.flags |= COLOUR_FIXED;
  ReadNameField(file, car.carCode, 4);
}

// Items 29-30 are refused when the geometry they give cannot be worked:
// a tyre without a sidewall, a tyre wider than 2 m or of more than 2 m
// radius (no car's is; the wheel's mass grows with the square of its size),
// a rim under a centimetre in radius or width (no wheel's is; the rim's
// heat is held in its volume, which a rim of next to no size rounds to
// nothing), a hub more than a metre from its pivot (the tyre's forces turn
// the pivot through that lever), arms of no length.
constexpr float LARGEST_TYRE = 2.0f;   // m
constexpr float SMALLEST_RIM = 0.01f;  // m
constexpr float LARGEST_HUB_OFFSET = 1.0f;  // m

bool TyreUsable(const TyreSpec& t, int tyreKind) {
  float s = t.Shape(tyreKind).sidewall;
  if (!(s > 0.0f) || !std::isfinite(s)) return false;
  if (!(t.width <= LARGEST_TYRE) || !(t.TyreRadius() <= LARGEST_TYRE)) return false;
  if (!(t.rimRadius >= SMALLEST_RIM) || !(t.rimWidth >= SMALLEST_RIM)) return false;
  if (!(std::fabs(t.hubOffset) <= LARGEST_HUB_OFFSET)) return false;
  if (t.suspensionType == SUSPENSION_SWING_ARM || t.suspensionType == SUSPENSION_WISHBONE) {
    if (!(t.lowerArmLength > 0.0f)) return false;
  }
  if (t.suspensionType == SUSPENSION_WISHBONE) {
    if (!(t.upperArmLength > 0.0f) || !(t.hubHeight > 0.0f)) return false;
  }
  return true;
}

// Item 34 is refused when an element's coefficients are not numbers, when
// its drag would push the car instead of holding it back, or when a
// coefficient passes 10 kg/m (air density x coefficient x area / 2 of 16 m2,
// several times any car's body or wings). The force grows with the square
// of the speed: a coefficient far past any car's throws the car off the
// world within a few steps.
constexpr float AERO_LIMIT = 10.0f;  // kg/m

bool AeroUsable(const AeroElement& a) {
  // Written so that a NaN fails every comparison.
  auto within = [](float v, float low) { return v >= low && v <= AERO_LIMIT; };
  return within(a.liftArea, -AERO_LIMIT) && within(a.dragArea, 0.0f) && within(a.offAxisDrag, 0.0f);
}

// Items 28-34: parts, wheels, tyres, rim and aerodynamics.
bool ReadRunningGear(Car& car, DataFile& file, int version) {
  if (!CarDefinition::ReadPartRecords(car, file, version)) return false;
  int32_t wheels = file.ReadInt();
  if (wheels < 1 || wheels > CAR_MAX_WHEELS) return false;
  car.wheelCount = wheels;
  car.wheels.assign(static_cast<size_t>(wheels), Wheel());
  for (Wheel& w : car.wheels) {
    w.Init();
    w.ReadGeometry(file);
    w.restPosition = w.definitionPosition;
  }
  int kind = car.carClass == CLASS_BIKE ? TYRE_ROUND : TYRE_ROAD;
  for (TyreSpec& t : car.tyreSpecs) {
    t.Read(file);
    if (!TyreUsable(t, kind)) return false;
  }
  car.spokeCount = file.ReadInt();
  if (car.spokeCount < 0 || car.spokeCount > MAX_SPOKES) return false;
  // Skin textures of the rim model take the car's code.
  memcpy(ModelCarCode, car.carCode, 3);
  ModelCarCode[3] = 0;
  car.rimModel.Free();
  car.rimModel.Clear();
  if (!car.rimModel.Read(file, version, false, true)) return false;
  if (!car.rimOutline->Read(file, version)) return false;
  for (AeroElement& a : car.aero) {
    a.liftArea = file.ReadFloat();
    a.dragArea = file.ReadFloat();
    a.offAxisDrag = file.ReadFloat();
    if (!AeroUsable(a)) return false;
  }
  return !file.Overrun();
}

// The set-up and colours the caller chose, or the first built-in ones.
void ChooseSetupAndColours(Car& car, const CarLoadRequest& request) {
  int index = request.setupIndex;
  if (index == -1 && request.setup) {
    car.setup = request.setup;
  } else {
    if (index < 0 || static_cast<size_t>(index) >= car.setups.size()) {
      index = 0;
      ShowErrorMessage("Using default settings");
    }
    car.setup = &car.setups[static_cast<size_t>(index)].setup;
  }
  car.setupIndex = car.setup == request.setup ? -1 : index;
  car.skinPictureTime = request.skinPictureTime;
  int colour = request.colourIndex;
  if (colour == -1 && request.colours) {
    car.colours = *request.colours;
  } else if (!car.colourSets.empty()) {
    if (colour < 0 || static_cast<size_t>(colour) >= car.colourSets.size()) {
      colour = 0;
      ShowErrorMessage("Using default colour config");
    }
    car.colours = car.colourSets[static_cast<size_t>(colour)];
  }
  car.colourIndex = colour;
}

// The body model of the car's family: loaded at start-up, or from its file.
bool LoadBodyModel(Car& car) {
  char family[3] = {car.carCode[0], car.carCode[1], 0};
  if (const ModelNode* loaded = FindVehicleModel(family)) return car.LoadModel(*loaded) != 0;
  char path[64];
  snprintf(path, sizeof path, "data\\veh\\%s.vob", family);
  ModelNode node;
  node.Clear();
  if (!LoadObjectModel(node, path, 1)) return false;
  int ok = car.LoadModel(node);
  node.Free();
  return ok != 0;
}

}  // namespace

void CarDefinitionPath(int carIndex, char* path, int size) {
  snprintf(path, static_cast<size_t>(size), "data\\veh\\%s.veh", CarCodes[carIndex]);
}

int CarDefinition::Load(Car& car, const CarLoadRequest& request) {
  int index = FindCarCode(request.car);
  if (index < 0) index = FindCarName(request.car);
  if (index < 0) return 0;
  CopyStringPadded(car.helmetSkin, request.helmetSkin, sizeof car.helmetSkin);
  car.helmetSkinTime = request.helmetSkinTime;
  char path[64];
  CarDefinitionPath(index, path, sizeof path);
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) return 0;
  return Read(car, file, version, request);
}

int CarDefinition::Read(Car& car, DataFile& file, int version, const CarLoadRequest& request) {
  if (!request.headerOnly) {
    CopyStringPadded(car.plateText, request.plateText, sizeof car.plateText);
    car.driverLeft = request.playerFlags & 1;
    car.driverModel = request.driverModel;
    CleanNameField(car.skinName, request.skinName ? request.skinName : "", 16);
  }
  if (!ReadHeader(car, file, version)) return 0;
  if (request.headerOnly) return 1;
  ReadPlaces(car, file);
  ReadDrive(car, file);
  ChooseSetupAndColours(car, request);
  if (!ReadRunningGear(car, file, version)) return 0;
  if (!LoadBodyModel(car)) return 0;
  car.ApplySetup(0);
  car.ResetAtPosition(0.0f, 0, 0);
  return 1;
}

bool CarDefinition::ReadPartRecords(Car& car, DataFile& file, int) {
  car.FreePartLists();
  int32_t count = file.ReadInt();
  if (!CountFits(file, count, PART_RECORD_BYTES)) return false;
  car.parts.assign(static_cast<size_t>(count), CarPartRecord());
  for (CarPartRecord& p : car.parts) {
    p.position.x = file.ReadInt();
    p.position.y = file.ReadInt();
    p.position.z = file.ReadInt();
    p.strength = file.ReadFloat();
    p.kind = static_cast<uint16_t>(file.ReadShort() & 0xFFFF);
    p.flags = static_cast<uint8_t>(file.ReadByte());
    p.state = static_cast<uint8_t>(file.ReadByte());
  }
  int32_t linkCount = file.ReadInt();
  if (!CountFits(file, linkCount, LINK_RECORD_BYTES)) return false;
  car.links.assign(static_cast<size_t>(linkCount), CarLinkRecord());
  for (CarLinkRecord& link : car.links) {
    for (int16_t& index : link.parts) {
      index = static_cast<int16_t>(file.ReadShort());
      // A part of the list or one of the six anchors.
      if (index < LINK_ANCHOR_LOWEST || index >= count) {
        file.SetOverrun();
        return false;
      }
    }
    float m = file.ReadFloat();
    link.massPerMetre = std::isfinite(m) ? std::clamp(m, 0.5f, 40.0f) : 0.5f;
    link.flags = file.ReadInt();
  }
  return !file.Overrun();
}

}  // namespace qov
