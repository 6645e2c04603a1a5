#include "car/car_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <string>

#include "car/car.h"
#include "car/car_class.h"
#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "tools/content/car_writer.h"
#include "tools/content/sample_cars.h"
#include "tools/content/vehicle_models.h"
#include "platform/files.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

using testing::Bytes;

// A whole definition body laid out by hand from the format's table: a
// saloon (class 2) on the VZ body, rear drive, one built-in set-up.
Bytes HandDefinition(int viewCount = 2) {
  Bytes b;
  b.I32(0x80000 | 0x100);  // 1 flags: tank capacity given, a seat beside the driver
  b.I32(2);                // 2 class
  b.I32(viewCount);        // 3 view points
  for (int i = 0; i < viewCount; ++i) b.F32(0.3f).F32(-0.2f + 0.1f * i).F32(1.1f);
  b.I32(1);                // 4 drive layout: rear
  b.F32(7.0f);             // 5 panel mass
  // 6 engine block: flags (shape factors, sound bytes), one optional count.
  b.I32(0x0C).U8(1).U8(0).U8(0).U8(0);
  b.F32(1800.0f).U8(4).U8(0).U16(0).F32(0.0f).F32(0.8f).F32(1.0f).F32(0.6f).F32(0.7f).F32(1.0f);
  b.F32(0.9f);
  for (int c = 0; c < 4; ++c) b.I32(1).F32(0.002f).F32(0.5f).F32(0).F32(0);
  for (int i = 0; i < 12; ++i) b.U16(100 + i);
  b.F32(0.5f).F32(0.02f).F32(0.1f).F32(0.1f).F32(0.3f).F32(0.5f).F32(0.5f).F32(0.5f);
  b.F32(150).F32(0.00005f).F32(0.02f).F32(1.5f);
  // 7 one built-in set-up: a name, then a set-up body of sub-version 2.
  b.I32(1).Text("HAND", 16);
  b.U8(2).Zeros(3).U8(0).Zeros(3).F32(1000.0f);
  b.U8(0).U8(0).U8(0).U8(0).U8(30).U8(20).U8(60).U8(0).U8(0).U8(1).U8(0).U8(50);
  b.U16(0).U16(30000);
  for (int g : {50000, 30000, 20000, 15000, 12000, 12000}) b.U16(g);
  b.U8(0).U8(0).U8(0).U8(0);
  for (int axle = 0; axle < 2; ++axle) {
    b.F32(0.26f).F32(30000).F32(2000).F32(3500).F32(12000).I32(0);
    b.U8(9).U8(0).U8(5).U8(0).U8(45).U8(45).U8(0).U8(0).U8(0).U8(1).U8(25).U8(25).U16(220).U16(220);
  }
  // 8 one colour set.
  b.I32(1).Text("PLAIN", 16);
  for (int i = 0; i < 8; ++i) b.U8(100).U8(20).U8(20).U8(0);
  // 10 body options.
  b.I32(1).Text("OPEN ROOF", 12).I32(0);
  // 11-16 places.
  b.F32(0).F32(1.1f).F32(0.45f);             // engine
  b.F32(0.35f).F32(-0.2f).F32(0.23f);        // driver seat
  b.F32(0).F32(-1.0f).F32(0.3f);             // tank
  b.F32(0.2f).F32(0.5f).F32(0.1f).F32(0.0f);  // ballast and its mass
  b.F32(0).F32(-1.6f).F32(0.25f).F32(0).F32(6.28f).F32(0).F32(0.78f);
  b.F32(45.0f);                              // 18 tank capacity
  b.F32(0.5f).F32(0.5f).F32(0.5f);           // 19 shift times
  b.I32(0);                                  // 20 traction limiter off
  b.I32(0).I32(0).I32(0);                    // 21
  b.Text("NONE", 4);                         // 22 engine name: no such file
  b.I32(7).F32(-3.3f);                       // 23-24 gears, reverse ratio
  b.Text("seated", 8);                       // 25
  for (int i = 0; i < 8; ++i) b.U8(200 + i).U8(10).U8(10).U8(0);  // 26 light colours
  b.Text("VZA", 4);                          // 27 car code
  // 28 part records, then links.
  b.I32(2);
  b.I32(40000).I32(100000).I32(16384).F32(0).U16(0).U8(0).U8(0);
  b.I32(40000).I32(-100000).I32(16384).F32(0).U16(0).U8(0).U8(0);
  b.I32(1).U16(0).U16(1).F32(20.0f).I32(1);
  // 29 wheels.
  b.I32(4);
  for (float y : {-1.2f, 1.2f}) {
    for (float x : {-0.7f, 0.7f}) b.F32(x).F32(y).F32(0.3f);
  }
  // 30 tyres, rear then front: 185/55 on 15-inch rims, sliders.
  for (int axle = 0; axle < 2; ++axle) {
    b.F32(0.185f).F32(0.55f).F32(0.1905f).F32(0.165f).I32(1).F32(0.37f).F32(0).F32(0).F32(0).F32(0);
    b.F32(0.04f).F32(1.44f).F32(0).F32(0.38f).F32(0.30f).F32(0.12f);
  }
  b.I32(0);  // 31 spokes
  // 32 rim model: an empty root node.
  b.Text("rim", 16).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).Zeros(8).Zeros(12);
  b.U16(0).U16(0).I32(0).I32(0).I32(0).Zeros(32 * 8);
  // 33 rim outline: no points, colours or edges.
  b.I32(0).U16(0).U16(0).I32(0);
  // 34 aerodynamics: elements 0..3.
  b.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0.05f).F32(0.4f).F32(0.9f);
  return b;
}

class CarDefinitionTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    BuildSineTables();
    InitTextColours();
    ResetMessageLines();
    ASSERT_TRUE(MakeDirectories("data/veh"));
    ASSERT_TRUE(MakeDirectories("data/eng"));
    ASSERT_TRUE(MakeDirectories("data/pic"));
    std::string error;
    ASSERT_TRUE(content::WriteVehicleModels("data", error)) << error;
  }
  void TearDown() override {
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
  void WriteBody(const Bytes& body, int version = 250) {
    testing::WriteFileBytes("data/veh/VZA.veh", testing::HeaderBytes("KWVEHI", version, body.data));
  }
  static CarLoadRequest Request(int setupIndex = 0) {
    CarLoadRequest r;
    r.car = "VZA";
    r.setupIndex = setupIndex;
    r.colourIndex = 0;
    return r;
  }
  static std::string LastLine() {
    return MessageLines.count ? MessageLines.lines[MessageLines.count - 1].text : "";
  }
};

TEST_F(CarDefinitionTest, ReadsAHandWrittenDefinition) {
  WriteBody(HandDefinition());
  Car car;
  ASSERT_EQ(CarDefinition::Load(car, Request()), 1);
  EXPECT_EQ(car.carClass, 2);
  EXPECT_EQ(car.viewPointCount, 2);
  EXPECT_FLOAT_EQ(car.viewPoints[1].y, -0.1f);
  EXPECT_EQ(car.driveLayout, DRIVE_REAR);
  EXPECT_EQ(car.panelMass, 7.0f);
  EXPECT_EQ(car.engine.cylinders, 4);
  EXPECT_EQ(car.engine.soundSeeds[11], 111);
  ASSERT_EQ(car.setups.size(), 1u);
  EXPECT_STREQ(car.setups[0].name, "HAND");
  EXPECT_EQ(car.setup, &car.setups[0].setup);
  EXPECT_EQ(car.setup->brakeBalance, 60);
  EXPECT_STREQ(car.colours.name, "PLAIN");
  ASSERT_EQ(car.bodyOptions.size(), 1u);
  EXPECT_STREQ(car.bodyOptions[0].name, "OPEN ROOF");
  EXPECT_EQ(car.openRoof, 1);
  EXPECT_FLOAT_EQ(car.enginePosition.y, 1.1f);
  EXPECT_FLOAT_EQ(car.tankCapacity, 45.0f);
  // Saloons shift in 0.3 s whatever the file says.
  EXPECT_FLOAT_EQ(car.shiftTime, 0.3f);
  EXPECT_FLOAT_EQ(car.upShiftCutTime, 0.3f);
  EXPECT_STREQ(car.engineName, "NONE");
  EXPECT_EQ(car.gearCount, 7);
  EXPECT_FLOAT_EQ(car.gearRatios[0], -3.3f);
  EXPECT_FLOAT_EQ(car.gearRatios[2], 0.5f + 7.0f * 50000 / 65535);
  EXPECT_STREQ(car.animationSet, "seated");
  EXPECT_EQ(car.lights[LIGHT_REVERSE].onValue.red, 207);
  EXPECT_EQ(car.lights[LIGHT_REVERSE_GLOW].onValue.red, 207);
  EXPECT_TRUE(car.lights[LIGHT_HEAD].onValue.flags & COLOUR_FIXED);
  EXPECT_STREQ(car.carCode, "VZA");
  ASSERT_EQ(car.parts.size(), 2u);
  ASSERT_EQ(car.links.size(), 1u);
  EXPECT_FLOAT_EQ(car.links[0].massPerMetre, 20.0f);
  // A link that can break marks both its parts.
  EXPECT_EQ(car.parts[1].flags & 1, 1);
  EXPECT_FLOAT_EQ(car.parts[0].strength, std::sqrt(20.0f) * 0.01f);
  ASSERT_EQ(car.wheelCount, 4);
  EXPECT_EQ(car.wheels[3].side, 1.0f);
  EXPECT_EQ(car.wheels[3].axle, 1);
  EXPECT_FLOAT_EQ(car.tyreSpecs[1].width, 0.185f);
  EXPECT_FLOAT_EQ(car.tyreSpecs[1].trackOffset, 1.44f);
  EXPECT_FLOAT_EQ(car.aero[3].dragArea, 0.4f);
  EXPECT_FLOAT_EQ(car.wheelbase, 2.4f);
  EXPECT_GT(car.ContactCount(), 0);
}

TEST_F(CarDefinitionTest, HeaderOnlyStopsAfterTheBodyOptions) {
  Bytes body = HandDefinition();
  WriteBody(body);
  DataFile file;
  int version = 0;
  ASSERT_TRUE(file.Open(nullptr, "data/veh/VZA.veh", "KWVEHI", nullptr, &version, 250));
  Car car;
  CarLoadRequest r = Request();
  r.headerOnly = true;
  ASSERT_EQ(CarDefinition::Read(car, file, version, r), 1);
  EXPECT_EQ(car.setups.size(), 1u);
  EXPECT_EQ(car.colourSets.size(), 1u);
  // Items 11 onward: the engine position is the next thing to read.
  EXPECT_FLOAT_EQ(file.ReadFloat(), 0.0f);
  EXPECT_FLOAT_EQ(file.ReadFloat(), 1.1f);
  EXPECT_FLOAT_EQ(car.enginePosition.y, 1.5f);  // as constructed
  EXPECT_EQ(car.wheelCount, 0);
}

TEST_F(CarDefinitionTest, FallsBackToTheFirstSetUpAndColours) {
  WriteBody(HandDefinition());
  Car car;
  CarLoadRequest r = Request(1);  // one past the built-in set-ups
  r.colourIndex = 3;
  ASSERT_EQ(CarDefinition::Load(car, r), 1);
  EXPECT_EQ(car.setupIndex, 0);
  EXPECT_EQ(car.setup, &car.setups[0].setup);
  EXPECT_EQ(car.colourIndex, 0);
  bool settings = false, colours = false;
  for (int i = 0; i < MessageLines.count; ++i) {
    settings |= strcmp(MessageLines.lines[i].text, "Using default settings") == 0;
    colours |= strcmp(MessageLines.lines[i].text, "Using default colour config") == 0;
  }
  EXPECT_TRUE(settings);
  EXPECT_TRUE(colours);
}

TEST_F(CarDefinitionTest, APlayersOwnSetUpIsValidatedAndLimited) {
  WriteBody(HandDefinition());
  CarSetup own;
  own.steerLock = 44;  // more than the built-in 30
  own.axles[1].compound = 1;  // a slick on a saloon (5..7)
  own.axles[0].rideHeight = 0.5f;
  Car car;
  CarLoadRequest r = Request(-1);
  r.setup = &own;
  ASSERT_EQ(CarDefinition::Load(car, r), 1);
  EXPECT_EQ(car.setupIndex, -1);
  EXPECT_EQ(car.setup, &own);
  EXPECT_EQ(own.steerLock, 30);
  EXPECT_EQ(own.axles[1].compound, 5);
  // Within the travel left to the bump stop (0.37 - 0.26 = 0.11, at most 0.08).
  EXPECT_FLOAT_EQ(own.axles[0].rideHeight, 0.26f + 0.08f);
}

TEST_F(CarDefinitionTest, ADriverInTheMiddleHasNoSide) {
  struct Case {
    float seatX;
    int left;
  };
  for (Case c : {Case{0.1f, 0}, Case{0.35f, 1}}) {
    Bytes body = HandDefinition();
    // The driver seat's x follows the engine position in items 11-12.
    size_t at = 0;
    for (size_t i = 0; i + 4 <= body.size(); ++i) {
      float v;
      memcpy(&v, &body.data[i], 4);
      if (v == 0.35f) at = i;
    }
    ASSERT_NE(at, 0u);
    memcpy(&body.data[at], &c.seatX, 4);
    WriteBody(body);
    Car car;
    CarLoadRequest r = Request();
    r.playerFlags = 1;
    ASSERT_EQ(CarDefinition::Load(car, r), 1);
    EXPECT_EQ(car.driverLeft, c.left) << c.seatX;
  }
}

// Corrupt versions of a sample car, each refused.
TEST_F(CarDefinitionTest, RefusesDefinitionsItCannotBuild) {
  struct Case {
    const char* what;
    std::function<void(content::CarDefinitionData&)> change;
  };
  const Case cases[] = {
      {"class 12", [](content::CarDefinitionData& c) { c.carClass = 12; }},
      {"more than four view points", [](content::CarDefinitionData& c) { c.viewPoints.resize(5); }},
      {"drive layout 0", [](content::CarDefinitionData& c) { c.driveLayout = 0; }},
      {"no built-in set-ups", [](content::CarDefinitionData& c) { c.setups.clear(); }},
      {"a link to a part that is not there",
       [](content::CarDefinitionData& c) { c.links[0].parts[1] = static_cast<int16_t>(c.parts.size()); }},
      {"a link to an anchor code below -6", [](content::CarDefinitionData& c) { c.links[0].parts[0] = -7; }},
      {"five wheels", [](content::CarDefinitionData& c) { c.wheels.push_back({0, 0, 0.3f}); }},
      {"no wheels", [](content::CarDefinitionData& c) { c.wheels.clear(); }},
      {"a tyre without a sidewall", [](content::CarDefinitionData& c) { c.tyres[1].aspectRatio = 0; }},
      // The rim's heat is held in its volume: none leaves its temperature
      // 0 J / 0 J/K.
      {"a rim of no width", [](content::CarDefinitionData& c) { c.tyres[1].rimWidth = 0; }},
      {"a rim of no radius", [](content::CarDefinitionData& c) { c.tyres[0].rimRadius = 0; }},
      {"a rim of 7.5e-42 m radius", [](content::CarDefinitionData& c) { c.tyres[1].rimRadius = 7.49414e-42f; }},
      {"a rim 9 mm wide", [](content::CarDefinitionData& c) { c.tyres[0].rimWidth = 0.009f; }},
      // A wheel's mass grows with the square of its size.
      {"a tyre 1.7e19 m wide", [](content::CarDefinitionData& c) { c.tyres[1].width = 1.70344e19f; }},
      {"a tyre 2.1 m wide", [](content::CarDefinitionData& c) { c.tyres[0].width = 2.1f; }},
      {"a tyre of 2.1 m radius on a 2 m rim", [](content::CarDefinitionData& c) { c.tyres[1].rimRadius = 2.0f; }},
      // The tyre's forces act on the pivot through the hub's offset.
      {"a hub 110 m from its pivot", [](content::CarDefinitionData& c) { c.tyres[0].hubOffset = -110.072f; }},
      {"a hub just over a metre from its pivot", [](content::CarDefinitionData& c) { c.tyres[1].hubOffset = 1.01f; }},
      {"a rim width that is not a number",
       [](content::CarDefinitionData& c) { c.tyres[1].rimWidth = std::numeric_limits<float>::quiet_NaN(); }},
      {"a wishbone without a lower arm",
       [](content::CarDefinitionData& c) {
         c.tyres[0].suspensionType = 4;
         c.tyres[0].lowerArmLength = 0;
       }},
      {"a wishbone without an upright",
       [](content::CarDefinitionData& c) {
         c.tyres[0].suspensionType = 4;
         c.tyres[0].hubHeight = 0;
       }},
      {"an unknown body family", [](content::CarDefinitionData& c) { c.carCode = "XXA"; }},
      // Drag and lift grow with the square of the speed: a coefficient past
      // any car's throws the car off the world within a step.
      {"a body off-axis drag of 1.14e27 kg/m", [](content::CarDefinitionData& c) { c.aero[3].offAxisDrag = 1.1432735e27f; }},
      {"a body drag just past 10 kg/m", [](content::CarDefinitionData& c) { c.aero[3].dragArea = 10.001f; }},
      {"a rear wing lift below -10 kg/m", [](content::CarDefinitionData& c) { c.aero[0].liftArea = -10.5f; }},
      {"air that pushes the car: a negative drag", [](content::CarDefinitionData& c) { c.aero[3].dragArea = -0.36f; }},
      {"a negative off-axis drag", [](content::CarDefinitionData& c) { c.aero[1].offAxisDrag = -0.01f; }},
      {"a lift that is not a number",
       [](content::CarDefinitionData& c) { c.aero[2].liftArea = std::numeric_limits<float>::quiet_NaN(); }},
      {"an infinite drag",
       [](content::CarDefinitionData& c) { c.aero[0].dragArea = std::numeric_limits<float>::infinity(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    content::CarDefinitionData data = content::SampleCarDefinition(0);
    c.change(data);
    ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
    Car car;
    EXPECT_EQ(CarDefinition::Load(car, Request()), 0);
  }
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  Car car;
  EXPECT_EQ(CarDefinition::Load(car, Request()), 1);
}

// A value no car has, one of each group of the file, refused with the
// reader's message: the file and what was wrong with it.
TEST_F(CarDefinitionTest, RefusesMeasuresNoCarHasAndSaysWhich) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(content::CarDefinitionData&)> change;
    const char* fault;  // begins the bracketed part of the message
  };
  const Case cases[] = {
      // The engine block.
      {"a torque factor that is not a number", [&](auto& c) { c.engine.torqueFactor = nan; }, "engine torque factor"},
      {"a width factor that is not a number", [&](auto& c) { c.engine.widthFactor = nan; }, "engine width factor"},
      {"a rev limit factor that is not a number", [&](auto& c) { c.engine.revLimitFactor = nan; },
       "engine rev limit factor"},
      {"a peak speed factor that is not a number", [&](auto& c) { c.engine.peakSpeedFactor = nan; },
       "engine peak speed factor"},
      {"an inertia factor that is not a number", [&](auto& c) { c.engine.inertiaFactor = nan; },
       "engine inertia factor"},
      {"a thousand-litre engine", [](auto& c) { c.engine.capacity = 1e6f; }, "engine capacity"},
      {"a sound level of 1e8", [](auto& c) { c.engine.soundBase = 1e8f; }, "engine sound level"},
      // The body and the mass model's places.
      {"a panel of a tonne per square metre", [](auto& c) { c.panelMass = 1000.0f; }, "panel mass"},
      {"a view point that is not a number", [&](auto& c) { c.viewPoints[0].z = nan; }, "view point"},
      {"an engine placed at NaN", [&](auto& c) { c.enginePosition.y = nan; }, "engine position"},
      {"a driver seat 100 m aside", [](auto& c) { c.driverSeat.x = 100.0f; }, "driver seat"},
      {"a ballast of NaN kg", [&](auto& c) { c.ballastMass = nan; }, "ballast mass"},
      {"a steering wheel value that is not a number", [&](auto& c) { c.steeringWheel[2] = nan; },
       "steering wheel value"},
      {"a tank capacity that is not a number", [&](auto& c) { c.tankCapacity = nan; }, "fuel tank capacity"},
      {"a tank of no capacity", [](auto& c) { c.tankCapacity = 0.0f; }, "fuel tank capacity"},
      {"a stored shift time that is not a number", [&](auto& c) { c.shiftTimes[1] = nan; }, "shift time"},
      {"a traction limiter constant that is not a number",
       [&](auto& c) {
         c.tractionLimiter = 1;
         c.tractionConstants[0] = nan;
       },
       "traction limiter slip"},
      {"a reverse ratio that is not a number", [&](auto& c) { c.reverseRatio = nan; }, "reverse gear ratio"},
      // The frame: one point moved 2 km out made a car of 2538 t.
      {"a frame part point 2 km out", [](auto& c) { c.parts[0].position.x = 2000 * 65536; }, "part point"},
      {"a part point of -2147483648 (its mirror image overflows)",
       [](auto& c) { c.parts[1].position.x = std::numeric_limits<int32_t>::min(); }, "part point"},
      {"a part strength that is not a number", [&](auto& c) { c.parts[0].strength = nan; }, "part strength"},
      // Wheels and tyres.
      {"a wheel placed at NaN", [&](auto& c) { c.wheels[2].z = nan; }, "wheel position"},
      {"a rim of 0.7 m radius (its heat is infinite at load)", [](auto& c) { c.tyres[1].rimRadius = 0.7f; },
       "rim radius"},
      {"a suspension travel that is not a number", [&](auto& c) { c.tyres[0].travel = nan; },
       "suspension travel"},
      {"a kingpin angle of 10 rad", [](auto& c) { c.tyres[1].kingpin = 10.0f; }, "kingpin angle"},
      {"a track that is not a number", [&](auto& c) { c.tyres[1].trackOffset = nan; }, "track"},
      {"a base camber that is not a number", [&](auto& c) { c.tyres[0].baseCamber = nan; }, "base camber"},
      // The wheel at y = 0 is the rear axle's third and takes the left
      // wheel's place; the front axle is left with one wheel.
      {"a wheel at y = 0", [](auto& c) { c.wheels[0].y = 0.0f; }, "its wheels are not two on each axle"},
      {"a wheel on the centre line beside another", [](auto& c) { c.wheels[1].x = 0.0f; },
       "its wheels are not two on each axle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMessageLines();
    content::CarDefinitionData data = content::SampleCarDefinition(0);
    c.change(data);
    ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
    Car car;
    EXPECT_EQ(CarDefinition::Load(car, Request()), 0);
    EXPECT_EQ(LastLine().rfind(std::string("Corrupted file : data\\veh\\VZA.veh (") + c.fault, 0), 0u) << LastLine();
  }
}

// The set-ups a car file brings are used as they stand and are the
// reference of the player's own ranges: each is held to its class's.
TEST_F(CarDefinitionTest, BuiltInSetUpsAreHeldToTheirClasssRanges) {
  struct Case {
    const char* what;
    std::function<void(CarSetup&)> change;
    const char* fault;
  };
  const Case cases[] = {
      {"a ride height of 3e38 m", [](CarSetup& s) { s.axles[0].rideHeight = 3e38f; }, "set-up ride height"},
      {"a tyre pressure of 65408 kPa", [](CarSetup& s) { s.axles[1].pressure[1] = 65408; }, "set-up tyre pressure"},
      {"a brake torque of 1e30 N m", [](CarSetup& s) { s.brakeTorque = 1e30f; }, "set-up brake torque"},
      {"a spring of 1e12 N/m", [](CarSetup& s) { s.axles[1].springRate = 1e12f; }, "set-up spring rate"},
      {"a damper of 1e9 N s/m", [](CarSetup& s) { s.axles[0].reboundDamping = 1e9f; }, "set-up rebound damping"},
  };
  for (const Case& c : cases) {
    for (size_t which : {size_t{0}, size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + (which ? " in the second set-up" : " in the first set-up"));
      ResetMessageLines();
      content::CarDefinitionData data = content::SampleCarDefinition(0);
      c.change(data.setups[which].setup);
      ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
      Car car;
      EXPECT_EQ(CarDefinition::Load(car, Request()), 0);
      EXPECT_NE(LastLine().find(c.fault), std::string::npos) << LastLine();
      // The garage's header-only read refuses it too.
      DataFile file;
      int version = 0;
      ASSERT_TRUE(file.Open(nullptr, "data/veh/VZA.veh", "KWVEHI", nullptr, &version, 250));
      Car header;
      CarLoadRequest r = Request();
      r.headerOnly = true;
      EXPECT_EQ(CarDefinition::Read(header, file, version, r), 0);
    }
  }
}

// A saloon runs road tyres, compounds 5 to 7: a built-in set-up of slicks
// is held to them, as the player's own is.
TEST_F(CarDefinitionTest, BuiltInSetUpsTakeTheirClasssTyres) {
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  ASSERT_EQ(data.carClass, CLASS_SALOON);
  data.setups[1].setup.axles[0].compound = 0;
  data.setups[1].setup.axles[1].compound = 7;
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  Car car;
  ASSERT_EQ(CarDefinition::Load(car, Request(1)), 1);
  EXPECT_EQ(car.setup->axles[0].compound, 5);
  EXPECT_EQ(car.setup->axles[1].compound, 7);
}

// The layouts the set-up can place: two wheels on each axle, or a bike's
// one on the centre line of each.
TEST_F(CarDefinitionTest, ABikeHasOneWheelOnEachAxle) {
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  data.carClass = CLASS_BIKE;
  data.wheels = {{0.0f, 0.7f, 0.3f}, {0.0f, -0.7f, 0.3f}};
  for (content::NamedSetup& n : data.setups) {
    for (AxleSetup& a : n.setup.axles) a.compound = 4;
  }
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  Car car;
  ASSERT_EQ(CarDefinition::Load(car, Request()), 1) << LastLine();
  EXPECT_EQ(car.tyreSpecs[0].left, &car.wheels[1]);
  EXPECT_EQ(car.tyreSpecs[1].left, &car.wheels[0]);
  EXPECT_EQ(car.tyreSpecs[1].right, nullptr);
}

// The first input kept from fuzzing: a sample car whose first frame point
// lies at -2147483648 in 16.16 (the mirror image negated it past the
// integers).
TEST_F(CarDefinitionTest, TheFuzzersPartPointIsRefusedWithTheReadersMessage) {
  std::ifstream in(QOV_SOURCE_DIR "/tests/fuzz/regressions/car_definition_fuzz/part-point-int-min.veh",
                   std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  testing::WriteFileBytes("data/veh/VZA.veh", bytes);
  Car car;
  EXPECT_EQ(CarDefinition::Load(car, Request()), 0);
  EXPECT_EQ(LastLine(), "Corrupted file : data\\veh\\VZA.veh (part point -32768 is outside -2.5..2.5)");
}

// Every file the car reads says what is wrong with it; the car is still
// built with its definition's sound when only the engine file fails.
TEST_F(CarDefinitionTest, EngineFilesThatCannotBeReadAreNamed) {
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  const content::EngineBlock engineFile = data.engine;
  data.engine.soundBase = 2.5f;  // the definition's own sound, kept when the file fails
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  const std::string path = "data/eng/" + data.engineName + ".eng";
  const std::string shown = "data\\eng\\" + data.engineName + ".eng";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
    std::string line;
  };
  std::vector<uint8_t> whole;
  {
    ASSERT_TRUE(content::WriteEngineFile(path, engineFile));
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> later = whole;
  later[7] = 251;
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  const Case cases[] = {
      {"no engine file", {}, "Could not open file : " + shown},
      {"a later version", later, "File was created by a later version : " + shown},
      {"a file cut short", cut, "Corrupted file : " + shown + " (the engine block is cut short)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMessageLines();
    RemoveFile(path.c_str());
    if (!c.bytes.empty()) testing::WriteFileBytes(path, c.bytes);
    Car car;
    ASSERT_EQ(CarDefinition::Load(car, Request()), 1);
    EXPECT_EQ(car.engine.soundBase, 2.5f);
    bool said = false;
    for (int i = 0; i < MessageLines.count; ++i) said |= c.line == MessageLines.lines[i].text;
    EXPECT_TRUE(said) << LastLine();
  }
  // A definition that cannot be opened says so too.
  RemoveFile("data/veh/VZA.veh");
  Car none;
  EXPECT_EQ(CarDefinition::Load(none, Request()), 0);
  EXPECT_EQ(LastLine(), "Could not open file : data\\veh\\VZA.veh");
}

TEST_F(CarDefinitionTest, RefusesShortAndLaterFiles) {
  Bytes body = HandDefinition();
  WriteBody(body, 251);
  Car later;
  EXPECT_EQ(CarDefinition::Load(later, Request()), 0);
  for (size_t cut : {body.size() - 1, body.size() / 2, size_t{9}}) {
    Bytes part = body;
    part.data.resize(cut);
    WriteBody(part);
    Car car;
    EXPECT_EQ(CarDefinition::Load(car, Request()), 0) << cut;
  }
  Car unknown;
  CarLoadRequest r = Request();
  r.car = "NOT A CAR";
  EXPECT_EQ(CarDefinition::Load(unknown, r), 0);
}

TEST_F(CarDefinitionTest, AnEngineFileGivesItsSound) {
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  content::EngineBlock sound = data.engine;
  sound.soundBase = 3.5f;
  sound.capacity = 5000;  // not taken: only the sound part is
  ASSERT_TRUE(content::WriteEngineFile("data/eng/" + data.engineName + ".eng", sound));
  Car car;
  ASSERT_EQ(CarDefinition::Load(car, Request()), 1);
  EXPECT_EQ(car.engine.soundBase, 3.5f);
  EXPECT_EQ(car.engine.capacity, data.engine.capacity);
  EXPECT_STREQ(car.engineName, data.engineName.c_str());
}

TEST_F(CarDefinitionTest, NamesThatGoIntoPathsAreCleaned) {
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  data.engineName = "..\\e";
  data.animationSet = "a/b:c*\x01";
  ASSERT_TRUE(content::WriteCarDefinition("data/veh/VZA.veh", data));
  Car car;
  CarLoadRequest r = Request();
  r.skinName = "..\\..\\x|y";
  r.helmetSkin = "a b";
  ASSERT_EQ(CarDefinition::Load(car, r), 1);
  EXPECT_STREQ(car.engineName, "..e");
  EXPECT_STREQ(car.animationSet, "abc");
  // Skin and helmet names come from other players: one that is not a plain
  // name is not cleaned into another but gives the default picture.
  EXPECT_STREQ(car.skinName, "DEFAULT");
  EXPECT_STREQ(car.helmetSkin, "DEFAULT");
  Car plain;
  r.skinName = "Blue_2-b";
  r.helmetSkin = "H1";
  ASSERT_EQ(CarDefinition::Load(plain, r), 1);
  EXPECT_STREQ(plain.skinName, "Blue_2-b");
  EXPECT_STREQ(plain.helmetSkin, "H1");
}

}  // namespace
}  // namespace qov
