// The set-up application: the car's set-up record and definition become
// the values the simulation uses, each after the values it is derived from.
#include <strings.h>

#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "car/tyre_tables.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREE = PI / 180.0f;
constexpr float TENTH_DEGREE = PI / 1800.0f;
// Steering column per kg m2 of its inertia: (2 pi 8 Hz)^2 and 2 x 0.7 x
// 2 pi 8 Hz.
constexpr float COLUMN_STIFFNESS = 2526.6f;
constexpr float COLUMN_DAMPING = 70.37f;


int SideIndex(const Wheel& w) { return w.side > 0.0f ? 1 : 0; }

// Held to limits that a car's own values decide: a car of odd values can
// give a lower limit above the upper one, which then wins.
float Within(float v, float low, float high) { return v > high ? high : v < low ? low : v; }

// Gear ratios: each gear at most as long as the one below it.
void ApplyGearRatios(Car& car, CarSetup& s) {
  for (int i = 1; i < 6; ++i) s.gears[i] = std::min(s.gears[i], s.gears[i - 1]);
  for (int i = 0; i < 6; ++i) car.gearRatios[2 + i] = RatioOfCode(s.gears[i]);
  car.gearRatios[1] = 0.0f;
}

// The body option in use; an index past the car's options names none.
void ApplyBodyOption(Car& car, const CarSetup& s) {
  car.openRoof = s.bodyOption < car.bodyOptions.size() &&
                 strcasecmp(car.bodyOptions[s.bodyOption].name, "OPEN ROOF") == 0;
}

// Fixed set-ups of the karts, and the limits on a player's own.
void LimitSetup(Car& car, CarSetup& s) {
  const CarClass& row = GetCarClass(car.carClass);
  AxleSetup& rear = s.axles[0];
  if (row.fixedSetup) {
    rear.diffType = DIFF_LOCKED;
    rear.toe = 9;
    rear.camber[0] = rear.camber[1] = 45;
    car.fixedGeometry = 1;
  } else {
    car.fixedGeometry = 0;
  }
  if (car.setupIndex != -1) return;
  s.Validate();
  int lock = 0;
  for (const CarSetupEntry& e : car.setups) lock = std::max(lock, static_cast<int>(e.setup.steerLock));
  if (!car.setups.empty()) s.steerLock = static_cast<uint8_t>(std::min(static_cast<int>(s.steerLock), lock));
  int low, high;
  car.GetTyreCompoundRange(low, high);
  for (int axle = 0; axle < 2; ++axle) {
    AxleSetup& a = s.axles[axle];
    a.compound = static_cast<uint8_t>(std::clamp(static_cast<int>(a.compound), low, high));
    float lo, hi;
    car.GetAxleOffsetRange(axle, lo, hi);
    a.rideHeight = Within(a.rideHeight, lo, hi);
    a.spare = 0;
    int plo, phi;
    car.GetAxleValueRange(axle, plo, phi);
    for (uint16_t& p : a.pressure) p = static_cast<uint16_t>(std::clamp(static_cast<int>(p), plo, phi));
  }
}

// Suspension mounts from the definition's part points.
void ApplyMounts(Car& car) {
  for (TyreSpec& t : car.tyreSpecs) t.upperPivot = t.lowerPivot = t.strutTop = {};
  for (const CarPartRecord& p : car.parts) {
    TyreSpec& t = car.tyreSpecs[p.position.y >= 0 ? 1 : 0];
    if (p.kind == 2) t.upperPivot = p.position;
    if (p.kind == 1) t.lowerPivot = p.position;
    if (p.kind == 3) t.strutTop = p.position;
  }
}

// Compounds and caster.
void ApplyAxleSettings(Car& car, CarSetup& s) {
  const CarSetup& reference = car.ReferenceSetup();
  for (int axle = 0; axle < 2; ++axle) {
    TyreSpec& t = car.tyreSpecs[axle];
    AxleSetup& a = s.axles[axle];
    t.left = t.right = nullptr;
    t.compound = a.compound;
    int type = t.suspensionType;
    if (type == SUSPENSION_RIGID || type == SUSPENSION_WISHBONE) {
      if (axle == 0) {
        a.caster = reference.axles[0].caster;
      } else {
        if (a.caster == 0) a.caster = reference.axles[1].caster;
        a.caster = type == SUSPENSION_WISHBONE ? std::clamp<uint8_t>(a.caster, 10, 60)
                                               : std::clamp<uint8_t>(a.caster, 40, 240);
      }
      t.casterAngle = a.caster * TENTH_DEGREE;
    } else {
      a.caster = 0;
      t.casterAngle = t.uprightAngle;
    }
  }
}

// Parts held by links that can break, and the car's anchors.
void ApplyLinks(Car& car) {
  car.flags &= ~(CARF_BREAKABLE_LINKS | CARF_LINKS_TO_ANCHORS | CARF_LINKS_TO_FRAME);
  for (CarPartRecord& p : car.parts) {
    p.flags &= static_cast<uint8_t>(~1);
    p.strength = 0;
    p.state = 0;
  }
  for (CarLinkRecord& link : car.links) {
    link.scaledStrength = std::sqrt(link.massPerMetre) * 0.01f;
    for (int16_t index : link.parts) {
      if (index == -6 || index == -4 || index == -3) car.flags |= 0x1200;
      if (index == -5 || index == -2 || index == -1) car.flags |= 0xA00;
      // The definition reader refused indices outside the part list.
      if (index < 0 || static_cast<size_t>(index) >= car.parts.size()) continue;
      CarPartRecord& p = car.parts[static_cast<size_t>(index)];
      p.strength = std::max(p.strength, link.scaledStrength);
      if (link.flags & 1) {
        p.flags |= 1;
        car.flags |= CARF_BREAKABLE_LINKS;
      }
    }
  }
}

// Wheels on their axles and the drive.
void ApplyWheelsAndDrive(Car& car, CarSetup& s) {
  const CarClass& row = GetCarClass(car.carClass);
  for (Wheel& w : car.wheels) {
    w.restPosition = w.definitionPosition;
    w.axle = w.restPosition.y > 0.0f ? 1 : 0;
    float x = w.restPosition.x;
    w.side = x > 0.01f ? 1.0f : x < -0.01f ? -1.0f : 0.0f;
    TyreSpec& t = car.tyreSpecs[w.axle];
    (w.side > 0.0f ? t.right : t.left) = &w;
    w.setPressure = s.axles[w.axle].pressure[SideIndex(w)] * 1000.0f;
  }
  // The class's layout first: the drive shares follow from it.
  car.driveLayout = EffectiveDriveLayout(car);
  for (int axle = 0; axle < 2; ++axle) {
    TyreSpec& t = car.tyreSpecs[axle];
    AxleSetup& a = s.axles[axle];
    t.pairFlag = t.left && t.right;
    if (car.flags & CARF_NO_DIFFERENTIAL) a.diffType = DIFF_OPEN;
    if (car.flags & CARF_COAST_AS_DRIVE) a.coastLock = a.driveLock;
    bool driven = (car.driveLayout >> axle) & 1;
    t.solidAxle = driven && a.diffType == DIFF_LOCKED;
  }
  if (car.driveLayout == DRIVE_BOTH && !(car.tyreSpecs[0].pairFlag && car.tyreSpecs[1].pairFlag)) {
    car.driveLayout = DRIVE_REAR;
  }
  if (car.driveLayout == DRIVE_BOTH) {
    car.driveShare[0] = 2.0f * (1.0f - car.torqueSplit);
    car.driveShare[1] = 2.0f * car.torqueSplit;
  } else {
    car.driveShare[0] = car.driveShare[1] = 1.0f;
  }
  if (car.carClass == CLASS_BIKE || car.fixedGeometry) {
    car.efficiency = 0.9f;
  } else {
    car.efficiency = car.driveLayout == DRIVE_BOTH ? 0.8f : 0.85f;
  }
  car.gearCount = std::clamp(car.gearCount, static_cast<int32_t>(row.gearPositionsMin),
                             static_cast<int32_t>(row.gearPositionsMax));
}

// Each wheel's mass, suspension and geometry.
void ApplyWheel(Car& car, Wheel& w, const CarSetup& s) {
  const TyreSpec& t = car.SpecOf(w);
  const AxleSetup& a = s.axles[w.axle];
  w.preload = w.wheelTorque = 0;
  float r = t.radius, width = t.width, q = t.rimRadius;
  w.mass = 12.0f * 2.0f * PI * (r * r + r * width + q * width);
  w.inertia = r * r * w.mass * 0.5f;
  w.restHeight = a.rideHeight;
  w.springRate = w.bumpDamping = w.reboundDamping = 0;
  w.toe = (a.toe - 9) * 0.1f * DEGREE;
  w.maxTravel = std::max(0.0f, t.travel - a.rideHeight);
  w.driven = (car.driveLayout >> w.axle) & 1;
  if (w.driven) ++car.drivenWheelCount;
  if (w.axle == 1) car.columnInertia += r * r * 2.0f * w.mass * 0.25f;
  float mirror = w.side < 0.0f ? -1.0f : 1.0f;
  w.lowerPivot = MetresOf(t.lowerPivot);
  w.upperPivot = MetresOf(t.upperPivot);
  w.strutTop = MetresOf(t.strutTop);
  w.lowerPivot.x *= mirror;
  w.upperPivot.x *= mirror;
  w.strutTop.x *= mirror;
  w.suspensionType = t.suspensionType;
  switch (w.suspensionType) {
    case SUSPENSION_RIGID:
    case SUSPENSION_SLIDER:
    case SUSPENSION_SLIDER_5:
      car.ApplyWheelCamber(w);
      w.suspensionAxis = {0, 0, 1};
      break;
    case SUSPENSION_STRUT_SLIDER: {
      car.ApplyWheelCamber(w);
      // The wheel slides along the strut, from its lower mount to its top.
      FloatVector d = w.strutTop - w.lowerPivot;
      float l = Length(d);
      if (l > 0.0f) w.steeringAxis = d * (1.0f / l);
      w.suspensionAxis = w.steeringAxis;
      break;
    }
    case SUSPENSION_SWING_ARM:
    case SUSPENSION_WISHBONE: {
      float camber = (a.camber[SideIndex(w)] - 45) * 0.1f * DEGREE;
      float angle = (PI / 2.0f + camber + t.baseCamber) * w.side;
      w.armCos = std::cos(angle);
      w.armSin = std::sin(angle);
      const FloatVector& other = w.suspensionType == SUSPENSION_SWING_ARM ? w.strutTop : w.upperPivot;
      w.instantReference = {other.x - w.lowerPivot.x, 0.0f, other.z - w.lowerPivot.z};
      w.restArmAngle = std::atan((a.rideHeight - t.hubHeight - w.lowerPivot.z) / t.lowerArmLength);
      if (w.suspensionType == SUSPENSION_SWING_ARM) {
        w.lateralPosition = (t.hubOffset + t.lowerArmLength) * w.side + w.lowerPivot.x;
      } else {
        w.lateralPosition = t.hubOffset * w.side +
                            ((t.lowerArmLength + t.upperArmLength) * w.side + w.lowerPivot.x + w.upperPivot.x) * 0.5f;
      }
      break;
    }
    default:
      break;
  }
  w.UpdateGeometry(t);
}

// The aerodynamic elements: the wings at their set angles, the underbody
// and the body, and the car's totals of them.
void ApplyAero(Car& car, const CarSetup& s) {
  for (AeroElement& e : car.aero) {
    e.flags = 0;
    e.lift = e.liftArea;
    e.onAxisDrag = e.dragArea;
    e.position = {};
    e.force = e.verticalPart = {};
  }
  for (ModelNode& part : car.model.subNodes) {
    int kind = part.type;
    if (kind == 6 || kind == 7) {
      AeroElement& e = car.aero[kind == 6 ? 0 : 1];
      part.position.x = 0;
      e.position = MetresOf(part.position);
      if (e.liftArea != 0.0f) {
        e.flags |= AERO_ACTIVE;
        float t = (kind == 6 ? s.rearWing : s.frontWing) * PI / 90.0f;
        e.lift = e.liftArea * (std::sin(t) * 1.03923f + 0.1f);
        e.onAxisDrag = e.dragArea * ((1.0f - std::cos(t)) * 1.8f + 0.1f);
      }
      if (car.flags & CARF_WING_FORCE_TO_WHEELS) e.flags |= kind == 6 ? AERO_TO_REAR_WHEELS : AERO_TO_FRONT_WHEELS;
    } else if (kind == 8 || kind == 9) {
      AeroElement& e = car.aero[kind == 8 ? 2 : 3];
      e.position = MetresOf(part.position);
      if (kind == 8) e.position = {0.0f, car.wheelbase * 0.4f + car.axleY[0], e.position.z};
      e.flags |= AERO_ACTIVE;
      e.lift = e.liftArea;
      e.onAxisDrag = e.dragArea;
    }
  }
  AeroElement& body = car.aero[3];
  if (car.openRoof && (car.flags & CARF_OPEN_ROOF_DRAG)) body.onAxisDrag += 0.05f;
  if (!(body.flags & AERO_ACTIVE)) {
    body.flags |= AERO_ACTIVE;
    body.position = {car.centreOfMass.x, 0.0f, car.centreOfMass.z};
  }
  car.ClearAeroTotals();
  for (const AeroElement& e : car.aero) {
    if (!(e.flags & AERO_ACTIVE)) continue;
    car.dragTotal += e.onAxisDrag;
    car.liftTotal += e.lift;
    car.dragAreaTotal += e.dragArea;
    car.liftAreaTotal += e.liftArea;
  }
}

// The body's contact values and the struts' strengths.
void ApplyBody(Car& car) {
  car.UpdateBodyScales();
  for (Wheel& w : car.wheels) {
    float share = car.wheelbase > 0.0f ? std::fabs(w.restPosition.y - car.bodyCentre.y) / car.wheelbase : 0.0f;
    w.strutStrength = (1.0f - share) * car.mass * 35.316f;
  }
  float r2 = 0;
  for (const ContactPoint& c : car.contacts) r2 = std::max(r2, LengthSquared(c.bodyPoint));
  car.radius = std::sqrt(r2);
  car.stiffness = car.bodyMass * 300.0f;
  car.damping = car.bodyMass * 15.0f;
  car.halfWidth = std::max(std::fabs(car.contactBox[BOX_MAX_X]), std::fabs(car.contactBox[BOX_MIN_X]));
  car.sizeValue = std::max(std::max(std::fabs(car.contactBox[BOX_MAX_Y]), std::fabs(car.contactBox[BOX_MIN_Y])),
                           car.halfWidth);
}

// Brakes, springs and dampers within the class's ranges.
void ApplyBrakesAndSprings(Car& car, CarSetup& s) {
  float low, high;
  car.GetDerivedLimits(low, high);
  s.brakeTorque = Within(s.brakeTorque, low, high);
  if (!GetCarClass(car.carClass).brakeBalanceAdjustable) s.brakeBalance = 0;
  car.ApplyBrakeBalance();
  float r1, r2, r3, r4, r5;
  car.GetSliderRanges(r1, r2, r3, r4, r5);
  for (int axle = 0; axle < 2; ++axle) {
    AxleSetup& a = s.axles[axle];
    a.springRate = Within(a.springRate, r1, r2);
    a.reboundDamping = Within(a.reboundDamping, r3, r4);
    a.bumpDamping = (car.flags & CARF_BUMP_FROM_REBOUND) ? a.reboundDamping * 0.5f : Within(a.bumpDamping, r3, r4);
    bool noBar = car.flags & (axle == 0 ? CARF_NO_REAR_ANTI_ROLL : CARF_NO_FRONT_ANTI_ROLL);
    a.antiRoll = noBar ? 0.0f : Within(a.antiRoll, 0.0f, r5);
  }
  car.ApplyRideHeights();
}

}  // namespace

void Car::ApplySetup(int quick) {
  if (!setup) return;
  CarSetup& s = *setup;
  ApplyGearRatios(*this, s);
  ApplyBodyOption(*this, s);
  LimitSetup(*this, s);
  ApplyMounts(*this);
  finalDrive = RatioOfCode(s.finalDrive);
  torqueSplit = s.torqueSplit * 0.01f;
  ApplyAxleSettings(*this, s);
  // Driving helps come back with the player's options.
  upShiftCut = downShiftBlip = autoGears = autoClutch = 0;
  // A car so flagged runs rear tyres of its front tyres' size.
  if (flags & CARF_REAR_TYRES_AS_FRONT) {
    tyreSpecs[0].width = tyreSpecs[1].width;
    tyreSpecs[0].aspectRatio = tyreSpecs[1].aspectRatio;
    tyreSpecs[0].rimRadius = tyreSpecs[1].rimRadius;
    tyreSpecs[0].rimWidth = tyreSpecs[1].rimWidth;
  }
  RefreshModelColours();
  // A quick application keeps the links and the mass model as they are.
  if (!quick) ApplyLinks(*this);
  engine.ApplyClassLimits(carClass);
  ApplyWheelsAndDrive(*this, s);
  drivenWheelCount = 0;
  columnInertia = 0;
  for (Wheel& w : wheels) ApplyWheel(*this, w, s);
  // The column follows the driver's hands like a spring of 8 Hz for the
  // front wheels' inertia, damped to 0.7 of critical.
  columnStiffness = columnInertia * COLUMN_STIFFNESS;
  columnDamping = columnInertia * COLUMN_DAMPING;
  // Tyre volumes and the air in them.
  for (TyreSpec& t : tyreSpecs) t.DeriveVolumes(drivenElsewhere != 0);
  for (Wheel& w : wheels) {
    w.airMass = (ATMOSPHERE_PA + w.setPressure) / ATMOSPHERE_PA * SpecOf(w).airVolume * AIR_DENSITY;
  }
  if (!quick) {
    BuildMassModel(1);
    BuildMassModel(2);
    UpdateMassProperties();
  }
  // The wheelbase from the axles as the wheels now stand.
  for (const Wheel& w : wheels) axleY[w.axle] = w.restPosition.y;
  wheelbase = axleY[1] - axleY[0] + frontPoint;
  damageLength = wheelbase;
  ApplyAero(*this, s);
  ApplyBody(*this);
  ApplyBrakesAndSprings(*this, s);
  // The engine's reaction torque turns the body about the crank axis.
  float sign = (flags & CARF_ENGINE_TORQUE_PLUS) ? 1.0f : -1.0f;
  engineAxis = (flags & CARF_ENGINE_ACROSS) ? FloatVector{sign, 0, 0} : FloatVector{0, sign, 0};
  // The top speed where the engine's power meets the drag (200 m/s at
  // most), from which the slow speed of the race rules follows; the
  // cockpit's adjustments start from the set-up.
  speedCap = std::min(200.0f, std::pow(engine.maxPower * efficiency / dragTotal, 0.333333f));
  if (!(speedCap > 0.0f)) speedCap = 200.0f;
  optionCountdown = cockpitCountdown = 0;
  cockpitBalance = s.brakeBalance;
  cockpitAntiRoll[0] = s.axles[0].antiRoll;
  cockpitAntiRoll[1] = s.axles[1].antiRoll;
  // Nothing to change at the next pit stop until the driver asks for it.
  wantedSetup = s;
}

void Car::ApplyBrakeBalance() {
  if (!setup) return;
  float x = setup->brakeBalance * 0.01f;
  tyreSpecs[1].brakeTorque = x * setup->brakeTorque * 2.0f;
  tyreSpecs[0].brakeTorque = (1.0f - x) * setup->brakeTorque * 2.0f;
  for (Wheel& w : wheels) w.brakeTorque = SpecOf(w).brakeTorque;
}

void Car::ApplyWheelCamber(Wheel& w) {
  const TyreSpec& t = SpecOf(w);
  float r = t.radius, a = t.hubOffset, k = t.casterAngle, p = t.kingpin, d = w.side;
  // The set-up's camber tilts the wheel about its pivot.
  int camberByte = setup ? setup->axles[w.axle].camber[SideIndex(w)] : 45;
  float c = (camberByte - 45) * TENTH_DEGREE;
  float g = std::cos(c) * a;
  float x = (std::sin(c) * r + t.trackOffset * 0.5f - g) * d;
  w.definitionPosition.x = w.restPosition.x = x;
  w.lateralPosition = x + g * d;
  float cs = c * d;
  w.camberAxis = {std::cos(cs), 0.0f, -std::sin(cs)};
  w.centreOffset = {std::cos(cs) * a * d - std::sin(cs) * r, w.axle == 1 ? frontPoint : 0.0f,
                    -std::cos(cs) * r - std::sin(cs) * a * d};
  // Kingpin inclination and caster.
  float q = -p * d;
  w.steeringAxis = {std::sin(q), -std::sin(k) * std::cos(q), std::cos(k) * std::cos(q)};
}

void Car::ApplyRideHeights() {
  if (!setup) return;
  for (Wheel& w : wheels) {
    if (w.suspensionType == SUSPENSION_RIGID) continue;
    const AxleSetup& a = setup->axles[w.axle];
    bool broken = w.damage[PART_STRUT] == DAMAGE_BROKEN;
    w.springRate = broken ? 0.0f : a.springRate;
    w.bumpDamping = broken ? 0.0f : a.bumpDamping;
    w.reboundDamping = broken ? 0.0f : a.reboundDamping;
  }
}

}  // namespace qov
