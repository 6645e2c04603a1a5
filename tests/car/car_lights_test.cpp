/*
 * Checks a sample car's lamps: the model's colour entries found for each lamp group, the switching
 * from brake, gear and controls, and the timing of the indicators. The tests set the car's fields
 * directly and call UpdateLights, which counts 10 ms a call. They mostly read the groups' on
 * flags; the colour shown is checked apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "car/car.h"
#include "tests/car/car_fixture.h"

namespace qov {
namespace {

class CarLightsTest : public testing::SampleCarTest {
 protected:
  // One digit a group in the order of the list: "011001" is head, tail and reverse lit. It reads
  // the on flags, so a group without a lamp in the model can still show 1.
  static std::string On(const Car& car) {
    std::string s;
    for (int g : {LIGHT_BRAKE, LIGHT_HEAD, LIGHT_TAIL, LIGHT_LEFT, LIGHT_RIGHT, LIGHT_REVERSE}) {
      s += car.lights[g].on ? '1' : '0';
    }
    return s;
  }
  static void Steps(Car& car, int n) {
    for (int i = 0; i < n; ++i) car.UpdateLights();
  }
};

TEST_F(CarLightsTest, LampsAreFoundByName) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  // The body has one lamp entry of each kind but fog lamps.
  EXPECT_TRUE(car->lights[LIGHT_HEAD].parts[0]);
  EXPECT_TRUE(car->lights[LIGHT_BRAKE].parts[0]);
  EXPECT_FALSE(car->lights[LIGHT_BRAKE].parts[1]);
  EXPECT_TRUE(car->lights[LIGHT_LEFT].parts[0]);  // l_rind
  EXPECT_TRUE(car->lights[LIGHT_LEFT].parts[1]);  // l_find
  EXPECT_EQ(car->lights[LIGHT_RIGHT].side, 2);
  EXPECT_EQ(car->lights[LIGHT_BRAKE_GLOW].kind, 2);
  EXPECT_FALSE(car->lights[LIGHT_REAR_FOG].parts[0]);
  // Off is the lamp's own colour, on the definition's, unshaded.
  ModelColourEntry* head = car->lights[LIGHT_HEAD].parts[0];
  EXPECT_EQ(head->colour.red, 200);
  car->SetLight(LIGHT_HEAD, 1);
  EXPECT_EQ(head->colour.red, 255);
  EXPECT_TRUE(head->colour.flags & COLOUR_FIXED);
  car->SetLight(LIGHT_HEAD, 0);
  // Switching off has to undo both changes, the red back from 255 to 200 and the fixed flag
  // cleared.
  EXPECT_EQ(head->colour.red, 200);
  EXPECT_FALSE(head->colour.flags & COLOUR_FIXED);
}

TEST_F(CarLightsTest, SwitchingFromTheControls) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  Car& c = *car;
  struct Step {
    const char* what;
    int control;  // -1 none
    uint16_t value;
    float brake;
    int gear;
    const char* on;  // brake, head, tail, left, right, reverse
  };
  // The rows run on one car and build on each other. The lights control is a toggle, so the
  // headlights lit in the fourth row stay lit through the gear changes until the last row presses
  // it again. Gear 0 is reverse and 1 neutral.
  const Step steps[] = {
      {"at rest", -1, 0, 0.0f, 1, "000000"},
      {"brake", -1, 0, 0.1f, 1, "100000"},
      {"brake released", -1, 0, 0.04f, 1, "000000"},
      {"lights", CTL_LIGHTS, 1, 0.0f, 1, "011000"},
      {"reverse", -1, 0, 0.0f, 0, "011001"},
      {"first", -1, 0, 0.0f, 2, "011000"},
      {"lights again", CTL_LIGHTS, 1, 0.0f, 2, "000000"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.control >= 0) c.controls[s.control] = s.value;
    c.brake = s.brake;
    c.gear = s.gear;
    c.UpdateLights();
    EXPECT_EQ(On(c), s.on);
    // UpdateLights uses up the press; a 1 left standing would toggle the lights again at the next
    // step.
    EXPECT_EQ(c.controls[CTL_LIGHTS], 0);
  }
  // Below the threshold the brake itself is let go.
  EXPECT_EQ(c.brake, 0.0f);
}

TEST_F(CarLightsTest, IndicatorsBlinkOnceASecond) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  Car& c = *car;
  // The control takes 2 for left, 3 for right, 4 for both and 1 to cancel.
  c.controls[CTL_INDICATORS] = 2;
  c.UpdateLights();
  EXPECT_EQ(On(c), "000100");
  // The call above already counted 10 ms, so 48 more make 490 and the next one reaches 500, where
  // the dark half begins.
  Steps(c, 48);
  EXPECT_EQ(On(c), "000100");  // 490 ms
  Steps(c, 1);
  EXPECT_EQ(On(c), "000000");  // 500 ms
  Steps(c, 50);
  EXPECT_EQ(On(c), "000100");  // a second
  // 550 ms into the new cycle is in the dark half, so the right lamp lit below shows a restart and
  // not a lucky phase.
  Steps(c, 55);
  EXPECT_EQ(On(c), "000000");
  // Right while left blinks: lit at once, the cycle starts again.
  c.controls[CTL_INDICATORS] = 3;
  c.UpdateLights();
  EXPECT_EQ(On(c), "000010");
  EXPECT_EQ(c.blinkTimer, 10);
  // Hazards: both sides in step.
  c.controls[CTL_INDICATORS] = 4;
  c.UpdateLights();
  EXPECT_EQ(On(c), "000110");
  Steps(c, 49);
  EXPECT_EQ(On(c), "000000");
  Steps(c, 50);
  EXPECT_EQ(On(c), "000110");
  c.controls[CTL_INDICATORS] = 1;
  c.UpdateLights();
  EXPECT_EQ(On(c), "000000");
  EXPECT_EQ(c.indicatorBits, 0);
  Steps(c, 120);
  EXPECT_EQ(On(c), "000000");
}

TEST_F(CarLightsTest, TheFlashLeavesTheHeadlightsDark) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  Car& c = *car;
  c.controls[CTL_LIGHTS] = 1;
  c.UpdateLights();
  c.controls[CTL_FLASH] = 1;
  c.UpdateLights();
  EXPECT_EQ(On(c), "011000");
  c.controls[CTL_FLASH] = 0;
  c.UpdateLights();
  // Letting go of the flash puts the headlights out while lightsOn stays 1, and later steps do not
  // light them again from it.
  EXPECT_EQ(On(c), "001000");
  Steps(c, 5);
  EXPECT_EQ(On(c), "001000");
  EXPECT_EQ(c.lightsOn, 1);
}

TEST_F(CarLightsTest, ACarWithoutAReversingLampHasNone) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  for (ModelColourEntry& e : car->model.colours.entries) {
    // Only the first five characters change, so the rest of the name stays. The lamp entries were
    // already looked up at loading, hence the new search below.
    if (strncmp(e.name, "l_rev", 5) == 0) memcpy(e.name, "x_rev", 5);
  }
  car->FindLightParts(1);
  for (int g : {LIGHT_REVERSE, LIGHT_REVERSE_GLOW}) {
    for (ModelColourEntry* p : car->lights[g].parts) EXPECT_FALSE(p);
  }
  car->gear = 0;
  car->UpdateLights();
  EXPECT_EQ(car->lights[LIGHT_REVERSE].on, 1);
  car->LightsOff();
  EXPECT_EQ(car->lights[LIGHT_REVERSE].on, 0);
}

}  // namespace
}  // namespace qov
