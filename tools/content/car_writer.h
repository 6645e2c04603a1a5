// Writers of the car formats for the sample data and the tests' fixtures:
// car definitions (data\veh\<code>.veh), engine files (data\eng\<name>.eng)
// and engine blocks, and rim outlines. Each record is written field by
// field in the order the readers take it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "car/car_records.h"
#include "car/car_setup.h"
#include "graphics/car_colours.h"
#include "graphics/model_node.h"
#include "graphics/point_list.h"
#include "world/float_vector.h"
#include "world/rim_outline.h"

namespace qov {
class DataFile;
}

namespace qov::content {

struct SoundPoint {
  float time, value, startSlope, endSlope;  // s, value, per second
};

struct EngineBlock {
  int32_t flags = 0x0C;  // shape factors and sound bytes present
  int optionalSoundCount = 1;
  float capacity = 2000;  // cm3
  int cylinders = 4;
  int layout = 0;         // 0 inline, 1 flat, 2 V
  float maxBoost = 0;
  float torqueFactor = 1, widthFactor = 1, revLimitFactor = 1;
  float peakSpeedFactor = 0.67f, inertiaFactor = 1;
  float soundBase = 1;
  std::vector<SoundPoint> curves[4];
  uint16_t seeds[12] = {};
  float soundValues[4] = {0.5f, 0.02f, 0.1f, 0.1f};
  float soundValue = 0.3f;
  float soundMix[3] = {0.5f, 0.5f, 0.5f};
  float optionalSound[4] = {150, 0.00005f, 0.02f, 1.5f};
};

// The 64-byte tyre record.
struct TyreRecord {
  float width, aspectRatio, rimRadius, rimWidth;  // m, ratio, m, m
  int32_t suspensionType;
  float travel, uprightAngle, unused28, kingpin, baseCamber, hubOffset, trackOffset, unused48;
  float lowerArmLength, upperArmLength, hubHeight;
};

struct RimOutlineData {
  std::vector<PointF> points;
  ModelColourTable colours;
  std::vector<RimEdge> edges;
};

struct BodyOptionData {
  std::string name;
  int32_t value = 0;
};

struct NamedSetup {
  std::string name;
  CarSetup setup;
};

struct AeroData {
  float liftArea = 0, dragArea = 0, offAxisDrag = 0;
};

// Every item of a car definition body, in file order.
struct CarDefinitionData {
  int32_t flags = 0;
  int32_t carClass = 0;
  std::vector<FloatVector> viewPoints;
  int32_t driveLayout = 1;
  float panelMass = 0;  // kg/m2
  EngineBlock engine;
  std::vector<NamedSetup> setups;
  std::vector<CarColours> colourSets;
  int32_t groupMask = -1;  // written with flag 0x40000
  std::vector<BodyOptionData> bodyOptions;
  FloatVector enginePosition, driverSeat, rearSeat, tankPosition, ballastPosition;
  float ballastMass = 0;
  FloatVector spareWheelPosition;
  float steeringWheel[4] = {0, 6.2831853f, 0, 0.78539816f};
  float frontPoint = 0;    // written with flag 0x4000
  float tankCapacity = 0;  // litres, written with flag 0x80000
  float shiftTimes[3] = {0.1f, 0.1f, 0.1f};
  int32_t tractionLimiter = 0;
  float tractionConstants[2] = {0.05f, 10.0f};
  std::string engineName;   // 4 characters
  int32_t gearCount = 7;
  float reverseRatio = -3.5f;
  std::string animationSet;  // 8 characters
  Colour lightColours[8];
  std::string carCode;       // 4 characters
  std::vector<CarPartRecord> parts;
  std::vector<CarLinkRecord> links;
  std::vector<FloatVector> wheels;
  TyreRecord tyres[2] = {};  // rear, front
  int32_t spokeCount = 0;
  ModelNode rimModel;
  RimOutlineData rimOutline;
  AeroData aero[4];
};

void WriteEngineBlock(DataFile& file, const EngineBlock& engine);
void WriteRimOutline(DataFile& file, const RimOutlineData& outline);
void WriteCarDefinitionBody(DataFile& file, const CarDefinitionData& car);
// Whole files; false when the file cannot be written.
bool WriteCarDefinition(const std::string& path, const CarDefinitionData& car);
bool WriteEngineFile(const std::string& path, const EngineBlock& engine);

}  // namespace qov::content
