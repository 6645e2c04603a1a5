#include "car/car_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_file_report.h"
#include "car/car_limits.h"
#include "core/car_tables.h"
#include "core/data_file.h"
#include "graphics/car_colours.h"
#include "graphics/skin_names.h"
#include "graphics/vehicle_models.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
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

bool PointHolds(LimitCheck& check, const FloatVector& p, const char* what) {
  using namespace car_limits;
  return check.Holds(p.x, POINT_X, what) && check.Holds(p.y, POINT_Y, what) && check.Holds(p.z, POINT_Z, what);
}

// A built-in set-up within the ranges of a car of its class: its measures
// physical (else the file is refused), its tyres of a compound the class
// allows (held to them, as the player's own are). The player's own set-up
// ranges are taken from the first, and a built-in set-up is used as it
// stands.
bool SetupUsable(const Car& car, CarSetup& s, LimitCheck& check) {
  using namespace car_limits;
  check.Holds(s.brakeTorque, BRAKE_TORQUE, "set-up brake torque");
  int low, high;
  car.GetTyreCompoundRange(low, high);
  for (AxleSetup& a : s.axles) {
    check.Holds(a.rideHeight, RIDE_HEIGHT, "set-up ride height");
    check.Holds(a.springRate, SPRING_RATE, "set-up spring rate");
    check.Holds(a.bumpDamping, DAMPING, "set-up bump damping");
    check.Holds(a.reboundDamping, DAMPING, "set-up rebound damping");
    check.Holds(a.antiRoll, ANTI_ROLL, "set-up anti-roll stiffness");
    check.Holds(a.spare, SETUP_SPARE, "set-up spare value");
    for (uint16_t p : a.pressure) check.Holds(p, TYRE_PRESSURE, "set-up tyre pressure");
    a.compound = static_cast<uint8_t>(std::clamp(static_cast<int>(a.compound), low, high));
  }
  return check.Ok();
}

// Items 1-10: what the garage and the player's car data need.
bool ReadHeader(Car& car, DataFile& file, int version, LimitCheck& check) {
  car.flags = file.ReadInt();
  car.carClass = file.ReadInt();
  if (car.carClass < 0 || car.carClass >= CAR_CLASS_COUNT) return check.Fail("its class is not a car class");
  // In-car views: room for four.
  int32_t views = file.ReadInt();
  if (views < 0 || views > CAR_MAX_VIEW_POINTS) return check.Fail("more view points than four");
  for (int i = 0; i < views; ++i) {
    car.viewPoints[i] = ReadVector(file);
    if (!PointHolds(check, car.viewPoints[i], "view point")) return false;
  }
  if (views > 0) car.viewPointCount = views;
  // Every layout drives at least one axle: the drivetrain divides by the
  // number of driven wheels.
  car.driveLayout = file.ReadInt();
  if (car.driveLayout < DRIVE_REAR || car.driveLayout > DRIVE_BOTH) return check.Fail("its drive drives no axle");
  car.panelMass = file.ReadFloat();
  if (!check.Holds(car.panelMass, car_limits::PANEL_MASS, "panel mass")) return false;
  std::string engineFault;
  if (!car.engine.Read(file, &engineFault)) return check.Fail(engineFault.c_str());
  // Built-in set-ups: the first is the car's reference, so there must be one.
  int32_t setups = file.ReadInt();
  if (setups < 1) return check.Fail("it has no built-in set-up");
  if (!CountFits(file, setups, SETUP_ENTRY_MIN_BYTES)) return check.Fail("it is cut short");
  car.setups.assign(static_cast<size_t>(setups), CarSetupEntry());
  for (CarSetupEntry& e : car.setups) {
    if (!e.ReadFromStream(file, version)) return check.Fail("a built-in set-up cannot be read");
  }
  for (CarSetupEntry& e : car.setups) {
    if (!SetupUsable(car, e.setup, check)) return false;
  }
  int32_t colourSets = file.ReadInt();
  if (!CountFits(file, colourSets, COLOUR_SET_BYTES)) return check.Fail("it is cut short");
  car.colourSets.assign(static_cast<size_t>(colourSets), CarColours());
  for (CarColours& c : car.colourSets) CarColours::Read(c, file);
  car.modelGroupMask = (car.flags & CARF_GROUP_MASK) ? file.ReadInt() : -1;
  int32_t options = file.ReadInt();
  if (!CountFits(file, options, BODY_OPTION_BYTES)) return check.Fail("it is cut short");
  car.bodyOptions.assign(static_cast<size_t>(options), CarBodyOption());
  for (CarBodyOption& o : car.bodyOptions) {
    file.ReadBytes(o.name, 12);
    o.name[12] = 0;
    o.value = file.ReadInt();
  }
  if (file.Overrun()) return check.Fail("it is cut short");
  return true;
}

// Items 11-21: the places of the mass model, shifting and traction.
bool ReadPlaces(Car& car, DataFile& file, LimitCheck& check) {
  using namespace car_limits;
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
  float storedShift[3];
  for (float& t : storedShift) t = file.ReadFloat();
  float shift = SHIFT_TIMES[SHIFT_TIME_OF_CLASS[car.carClass]];
  car.shiftTime = car.upShiftCutTime = car.downShiftBlipTime = shift;
  int32_t limiter = file.ReadInt();
  car.tractionLimiter = limiter != 0;
  if (limiter) {
    car.tractionConstants[0] = file.ReadFloat();
    car.tractionConstants[1] = file.ReadFloat();
  }
  for (int i = 0; i < 3; ++i) file.ReadInt();
  PointHolds(check, car.enginePosition, "engine position");
  PointHolds(check, car.driverSeat, "driver seat");
  PointHolds(check, car.rearSeat, "rear seat");
  PointHolds(check, car.tankPosition, "fuel tank position");
  PointHolds(check, car.ballastPosition, "ballast position");
  check.Holds(car.ballastMass, BALLAST_MASS, "ballast mass");
  PointHolds(check, car.spareWheelPosition, "spare wheel position");
  for (float v : car.steeringWheel) check.Holds(v, STEERING_WHEEL_VALUE, "steering wheel value");
  check.Holds(car.frontPoint, FRONT_POINT, "front point");
  if (car.flags & CARF_TANK_CAPACITY) check.Holds(car.tankCapacity, TANK_CAPACITY, "fuel tank capacity");
  for (float t : storedShift) check.Holds(t, SHIFT_TIME, "shift time");
  check.Holds(car.tractionConstants[0], TRACTION_SLIP, "traction limiter slip");
  check.Holds(car.tractionConstants[1], TRACTION_SPEED, "traction limiter speed");
  return check.Ok();
}

// Items 22-27: engine sound, gears, driver, lights and the car's code.
bool ReadDrive(Car& car, DataFile& file, LimitCheck& check) {
  ReadNameField(file, car.engineName, 4);
  if (car.engineName[0]) {
    char path[64];
    snprintf(path, sizeof path, "data\\eng\\%s.eng", car.engineName);
    // Without its engine file the car keeps the definition's sound; either
    // way the user hears of a file that is not there or cannot be read.
    if (FileExists(path)) {
      Engine::Load(path, car.engine);
    } else {
      ReportCarFileFault("Could not open file :", path);
    }
  }
  car.gearCount = std::clamp(file.ReadInt(), 3, CAR_GEAR_POSITIONS);
  car.gearRatios[0] = file.ReadFloat();
  check.Holds(car.gearRatios[0], car_limits::REVERSE_RATIO, "reverse gear ratio");
  ReadNameField(file, car.animationSet, 8);
  for (int i = 0; i < DEFINED_LIGHT_COLOURS; ++i) ReadColour(car.lights[i].onValue, file);
  // The glows light in their lamps' colours; lit lamps are not shaded.
  car.lights[LIGHT_BRAKE_GLOW].onValue = car.lights[LIGHT_BRAKE].onValue;
  car.lights[LIGHT_LEFT_GLOW].onValue = car.lights[LIGHT_LEFT].onValue;
  car.lights[LIGHT_RIGHT_GLOW].onValue = car.lights[LIGHT_RIGHT].onValue;
  car.lights[LIGHT_REVERSE_GLOW].onValue = car.lights[LIGHT_REVERSE].onValue;
  for (CarLightGroup& g : car.lights) g.onValue.flags |= COLOUR_FIXED;
  ReadNameField(file, car.carCode, 4);
  return check.Ok();
}

// Items 29-30: a tyre's shape and its suspension's geometry within their
// ranges, a tyre with a sidewall (its stiffness divides by it), arms of a
// length where the suspension swings on them.
bool TyreUsable(const TyreSpec& t, int tyreKind, LimitCheck& check) {
  using namespace car_limits;
  check.Holds(t.width, TYRE_WIDTH, "tyre width");
  check.Holds(t.aspectRatio, TYRE_ASPECT_RATIO, "tyre aspect ratio");
  check.Holds(t.rimRadius, RIM_RADIUS, "rim radius");
  check.Holds(t.rimWidth, RIM_WIDTH, "rim width");
  check.Holds(t.travel, TRAVEL, "suspension travel");
  check.Holds(t.uprightAngle, UPRIGHT_ANGLE, "upright angle");
  check.Holds(t.kingpin, KINGPIN_ANGLE, "kingpin angle");
  check.Holds(t.baseCamber, BASE_CAMBER, "base camber");
  check.Holds(t.hubOffset, HUB_OFFSET, "hub offset");
  check.Holds(t.trackOffset, TRACK, "track");
  check.Holds(t.lowerArmLength, ARM_LENGTH, "lower arm length");
  check.Holds(t.upperArmLength, ARM_LENGTH, "upper arm length");
  check.Holds(t.hubHeight, HUB_HEIGHT, "hub height");
  if (!check.Ok()) return false;
  if (!(t.TyreRadius() <= LARGEST_TYRE_RADIUS)) return check.Fail("a tyre of more than a metre in radius");
  float s = t.Shape(tyreKind).sidewall;
  if (!(s > 0.0f) || !std::isfinite(s)) return check.Fail("a tyre without a sidewall");
  if (t.suspensionType == SUSPENSION_SWING_ARM || t.suspensionType == SUSPENSION_WISHBONE) {
    if (!(t.lowerArmLength > 0.0f)) return check.Fail("a swinging suspension without a lower arm");
  }
  if (t.suspensionType == SUSPENSION_WISHBONE) {
    if (!(t.upperArmLength > 0.0f) || !(t.hubHeight > 0.0f)) return check.Fail("a wishbone without its upright");
  }
  return true;
}

// Item 34: drag and lift grow with the square of the speed: a coefficient
// far past any car's throws the car off the world within a few steps.
bool AeroUsable(const AeroElement& a, LimitCheck& check) {
  using namespace car_limits;
  return check.Holds(a.liftArea, LIFT_AREA, "lift area") && check.Holds(a.dragArea, DRAG_AREA, "drag area") &&
         check.Holds(a.offAxisDrag, DRAG_AREA, "off-axis drag");
}

// The set-up application puts each wheel on an axle by its y (front above
// 0) and a side by its x (more than 1 cm from the centre line), a centre
// wheel in the left place: each axle needs one centre wheel (a bike's) or
// one wheel on each side, or one wheel takes another's place.
bool WheelLayoutUsable(const std::vector<Wheel>& wheels, LimitCheck& check) {
  int left[2] = {}, right[2] = {}, centre[2] = {};
  for (const Wheel& w : wheels) {
    int axle = w.definitionPosition.y > 0.0f ? 1 : 0;
    float x = w.definitionPosition.x;
    if (x > 0.01f) {
      ++right[axle];
    } else if (x < -0.01f) {
      ++left[axle];
    } else {
      ++centre[axle];
    }
  }
  for (int axle = 0; axle < 2; ++axle) {
    bool bike = centre[axle] == 1 && left[axle] == 0 && right[axle] == 0;
    bool pair = centre[axle] == 0 && left[axle] == 1 && right[axle] == 1;
    if (!bike && !pair) return check.Fail("its wheels are not two on each axle or one in the middle");
  }
  return true;
}

// Items 28-34: parts, wheels, tyres, rim and aerodynamics.
bool ReadRunningGear(Car& car, DataFile& file, int version, LimitCheck& check) {
  if (!CarDefinition::ReadPartRecords(car, file, version, &check)) return false;
  int32_t wheels = file.ReadInt();
  if (wheels < 1 || wheels > CAR_MAX_WHEELS) return check.Fail("it has no wheels or more than four");
  car.wheelCount = wheels;
  car.wheels.assign(static_cast<size_t>(wheels), Wheel());
  for (Wheel& w : car.wheels) {
    w.Init();
    w.ReadGeometry(file);
    w.restPosition = w.definitionPosition;
    if (!PointHolds(check, w.definitionPosition, "wheel position")) return false;
  }
  if (!WheelLayoutUsable(car.wheels, check)) return false;
  int kind = car.carClass == CLASS_BIKE ? TYRE_ROUND : TYRE_ROAD;
  for (TyreSpec& t : car.tyreSpecs) {
    t.Read(file);
    if (!TyreUsable(t, kind, check)) return false;
  }
  car.spokeCount = file.ReadInt();
  if (car.spokeCount < 0 || car.spokeCount > MAX_SPOKES) return check.Fail("more spokes than 32");
  // Skin textures of the rim model take the car's code.
  memcpy(ModelCarCode, car.carCode, 3);
  ModelCarCode[3] = 0;
  car.rimModel.Free();
  car.rimModel.Clear();
  if (!car.rimModel.Read(file, version, false, true)) return check.Fail("its rim model cannot be read");
  if (!car.rimOutline->Read(file, version)) return check.Fail("its rim outline cannot be read");
  for (AeroElement& a : car.aero) {
    a.liftArea = file.ReadFloat();
    a.dragArea = file.ReadFloat();
    a.offAxisDrag = file.ReadFloat();
    if (!AeroUsable(a, check)) return false;
  }
  if (file.Overrun()) return check.Fail("it is cut short");
  return true;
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
  // Skin names come from other players and name files: only a plain name
  // is taken, anything else shows the built-in picture.
  CopyStringPadded(car.helmetSkin, UsableSkinName(request.helmetSkin), sizeof car.helmetSkin);
  car.helmetSkinTime = request.helmetSkinTime;
  char path[64];
  CarDefinitionPath(index, path, sizeof path);
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) {
    ReportCarFileFault(file.FailureText(), path);
    return 0;
  }
  std::string fault;
  if (Read(car, file, version, request, &fault)) return 1;
  ReportCarFileFault(TX_3a_corruptf, path, fault.c_str());
  return 0;
}

int CarDefinition::Read(Car& car, DataFile& file, int version, const CarLoadRequest& request, std::string* fault) {
  LimitCheck check(fault);
  if (!request.headerOnly) {
    CopyStringPadded(car.plateText, request.plateText, sizeof car.plateText);
    car.driverLeft = request.playerFlags & 1;
    car.driverModel = request.driverModel;
    CopyStringPadded(car.skinName, UsableSkinName(request.skinName), sizeof car.skinName);
  }
  if (!ReadHeader(car, file, version, check)) return 0;
  if (request.headerOnly) return 1;
  if (!ReadPlaces(car, file, check)) return 0;
  if (!ReadDrive(car, file, check)) return 0;
  ChooseSetupAndColours(car, request);
  if (!ReadRunningGear(car, file, version, check)) return 0;
  if (!LoadBodyModel(car)) return check.Fail("its body model cannot be loaded");
  car.ApplySetup(0);
  car.ResetAtPosition(0.0f, 0, 0);
  return 1;
}

bool CarDefinition::ReadPartRecords(Car& car, DataFile& file, int, LimitCheck* limits) {
  LimitCheck own(nullptr);
  LimitCheck& check = limits ? *limits : own;
  car.FreePartLists();
  int32_t count = file.ReadInt();
  if (!CountFits(file, count, PART_RECORD_BYTES)) return check.Fail("it is cut short");
  car.parts.assign(static_cast<size_t>(count), CarPartRecord());
  for (CarPartRecord& p : car.parts) {
    p.position.x = file.ReadInt();
    p.position.y = file.ReadInt();
    p.position.z = file.ReadInt();
    p.strength = file.ReadFloat();
    p.kind = static_cast<uint16_t>(file.ReadShort() & 0xFFFF);
    p.flags = static_cast<uint8_t>(file.ReadByte());
    p.state = static_cast<uint8_t>(file.ReadByte());
    // Within the car: its mirror image and the links' lengths are then
    // made without overflow, and the mass model weighs a car.
    if (!PointHolds(check, MetresOf(p.position), "part point") ||
        !check.Holds(p.strength, car_limits::PART_STRENGTH, "part strength")) {
      file.SetOverrun();
      return false;
    }
  }
  int32_t linkCount = file.ReadInt();
  if (!CountFits(file, linkCount, LINK_RECORD_BYTES)) return check.Fail("it is cut short");
  car.links.assign(static_cast<size_t>(linkCount), CarLinkRecord());
  for (CarLinkRecord& link : car.links) {
    for (int16_t& index : link.parts) {
      index = static_cast<int16_t>(file.ReadShort());
      // A part of the list or one of the six anchors.
      if (index < LINK_ANCHOR_LOWEST || index >= count) {
        file.SetOverrun();
        return check.Fail("a link names a part that is not there");
      }
    }
    float m = file.ReadFloat();
    link.massPerMetre = std::isfinite(m) ? std::clamp(m, 0.5f, 40.0f) : 0.5f;
    link.flags = file.ReadInt();
  }
  if (file.Overrun()) return check.Fail("it is cut short");
  return true;
}

}  // namespace qov
