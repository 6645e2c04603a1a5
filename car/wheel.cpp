/*
 * Puts a wheel into its starting states and converts its tyre heat between the sixteen-segment and
 * single-segment forms. Tyre state is held as energy rather than temperature, so ResetTemperatures
 * needs the air mass and the record's radius, volumes and areas to be set beforehand. Reset leaves
 * damage and tread segments alone; ClearWear and ResetTemperatures restore those.
 */
#include "car/wheel.h"

#include <algorithm>

#include "car/tyre_spec.h"
#include "car/tyre_tables.h"
#include "core/data_file.h"
#include "core/safe_round.h"

namespace qov {

namespace {
// Tread, surface layer and sidewall thickness per metre of tyre radius.
constexpr float NEW_TREAD = 0.03f;
constexpr float SURFACE_LAYER = 0.001f;
constexpr float SIDEWALL = 0.015f;
// Heat held in segment 0 of a car driven elsewhere, which runs with one
// segment of 16 times the area.
constexpr float SEGMENT_SCALE = 16.0f;
}  // namespace

// The definition position is cleared before ClearWear, which copies it into restPosition.
void Wheel::Init() {
  renderSlot = nullptr;
  definitionPosition = {};
  Reset();
  ClearWear();
}

void Wheel::Reset() {
  referenceSlip = peakSlip = 1.0f;
  pressure = ATMOSPHERE_PA;
  skidSegment = -1;
  skidPoint = {};
  skidPointSet = 0;
  smokeCounter = 0;
  hitTimer = 0;
  for (float& l : zoneLoad) l = 0;
  for (uint8_t& b : temperatureDisplay) b = 0;
  // 0 reads as worn through, so NeedsTyres(100) is true until ResetTemperatures or StepThermal
  // rewrites these bytes.
  for (uint8_t& b : wearDisplay) b = 0;
  dirtDisplay = 0;
  steerAngle = rotationAngle = 0;
  spinSpeed = angleStep = 0;
  travel = travelSpeed = 0;
  preload = wheelTorque = 0;
  frictionLimit = 0;
  force = forward = previousCentre = contactPosition = treadDeflection = dragAnchor = {};
  combinedSlip = slipUsed = load = contactWidth = gripGate = curveValue = 0;
  tyreDeflection = camberSine = longitudinalDeflection = lateralDeflection = frictionCoefficient = 0;
  hadContact = groundContact = hubContact = hubContactActive = 0;
  ground = WheelContact();
  hub = WheelContact();
  hubAnchor = {};
  prevHubDepth = 0;
}

void Wheel::ResetTemperatures(const TyreSpec& tyre, bool drivenElsewhere) {
  float ideal = TyreIdealTemperatureTable[CompoundIndex(tyre.compound)].idealCelsius;
  // An ideal of 100 degrees starts at 353.15 K and displays as 60 * 63 / 180 = 21; an ideal of 40
  // starts exactly at ambient.
  float t = std::max(AMBIENT_KELVIN, ideal - 20.0f + 273.15f);
  auto display = static_cast<uint8_t>(std::clamp(SafeRound((t - AMBIENT_KELVIN) * 63.0f / 180.0f), 0, 63));
  for (uint8_t& b : temperatureDisplay) b = display;
  for (uint8_t& b : wearDisplay) b = 7;
  dirtDisplay = 0;
  rimHeat = t * tyre.rimVolume * RIM_HEAT;
  airHeat = t * airMass * AIR_HEAT;
  int n = drivenElsewhere ? 1 : TREAD_SEGMENTS;
  float r = tyre.radius;
  for (int i = 0; i < n; ++i) {
    TreadSegment& s = segments[i];
    for (TreadZone& z : s.zones) {
      z.thickness = NEW_TREAD * r;
      // StepThermal divides by this same product, so its first step reads back t.
      z.treadEnergy = t * tyre.zoneArea * z.thickness * RUBBER_HEAT;
      z.surfaceEnergy = t * tyre.zoneArea * SURFACE_LAYER * r * RUBBER_HEAT;
    }
    for (float& e : s.sidewallEnergy) e = t * SIDEWALL * r * tyre.sidewallArea * RUBBER_HEAT;
    s.dirt = 0;
  }
}

// Energy grows with area, so scaling it keeps the temperature; thickness and dirt do not depend on
// area and stay as they are.
void Wheel::PackHeld() {
  TreadSegment& s = segments[0];
  for (TreadZone& z : s.zones) {
    z.treadEnergy *= SEGMENT_SCALE;
    z.surfaceEnergy *= SEGMENT_SCALE;
  }
  for (float& e : s.sidewallEnergy) e *= SEGMENT_SCALE;
}

void Wheel::UnpackHeld() {
  TreadSegment& s = segments[0];
  for (TreadZone& z : s.zones) {
    z.treadEnergy /= SEGMENT_SCALE;
    z.surfaceEnergy /= SEGMENT_SCALE;
  }
  for (float& e : s.sidewallEnergy) e /= SEGMENT_SCALE;
  // Segment 0 is already scaled down here; the copy also overwrites the other segments' thickness
  // and dirt.
  for (int i = 1; i < TREAD_SEGMENTS; ++i) segments[i] = s;
}

bool Wheel::NeedsTyres(float limit) const {
  // A limit of 40 gives 4.2, rounded to 4, so a zone showing 4 or less counts as worn.
  int n = SafeRound((100.0f - limit) * 0.07f);
  for (uint8_t w : wearDisplay) {
    if (n >= w) return true;
  }
  return flat != 0;
}

void Wheel::ClearWear() {
  strutBend = upperArmDamage = lowerArmDamage = 0;
  for (uint8_t& d : damage) d = DAMAGE_NONE;
  flat = 0;
  restPosition = definitionPosition;
}

// restPosition keeps its old value until ClearWear copies the new one.
void Wheel::ReadGeometry(DataFile& file) {
  definitionPosition.x = file.ReadFloat();
  definitionPosition.y = file.ReadFloat();
  definitionPosition.z = file.ReadFloat();
}

void Wheel::BreakSuspension() {
  damage[PART_STRUT] = DAMAGE_BROKEN;
  // ClearWear resets the damage byte but not these rates, which must be set again.
  springRate = bumpDamping = reboundDamping = 0;
}

}  // namespace qov
