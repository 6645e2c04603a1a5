#include "sound/car_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/samples.h"
#include "tests/sound/car_sound_fixture.h"

namespace qov {
namespace {

class CarVoicesTest : public testing::CarSoundTest {
 protected:
  // Horn 1 as a constant value, so that what is heard is its volume.
  void ConstantHorn() { SetSample(SAMPLE_HORN_1, std::vector<int16_t>(1000, 1000)); }
};

TEST_F(CarVoicesTest, DistanceSideAndTheFarCameraSetTheVolume) {
  ConstantHorn();
  car.controls[CTL_HORN] = 1;
  struct Row {
    float x, y;    // car from the listener, m (x to the listener's right)
    int viewMode;
    float left, right;  // heard, per unit of horn value and horn level 2
  };
  // V = 1 within R0 (3 m, 16 m for the far camera), R0 / r beyond; the
  // side gains are ((1 -+ pan) x 0.3 + 0.4) x V.
  const Row rows[] = {
      {0, 2, 0, 0.7f, 0.7f},           // ahead, near: no pan
      {0, 6, 0, 0.35f, 0.35f},         // twice R0 away: half
      {6, 0, 0, 0.2f, 0.5f},           // to the right: pan 1
      {-12, 0, 0, 0.25f, 0.1f},        // far left, a quarter
      {0, 32, 2, 0.35f, 0.35f},        // the far camera's R0 is 16 m
      {0, 10, 2, 0.7f, 0.7f},
      {0, 0.05f, 0, 0.7f, 0.7f},       // on the listener: no direction
  };
  for (const Row& row : rows) {
    CarSoundListener.viewMode = row.viewMode;
    car.position = FixedOf({row.x, row.y, 0});
    for (int i = 0; i < 3; ++i) Mix(100);  // let the ramps settle
    EXPECT_NEAR(LastLeft(), 1000 * 2 * row.left, 0.5f) << row.x << " " << row.y;
    EXPECT_NEAR(LastRight(), 1000 * 2 * row.right, 0.5f) << row.x << " " << row.y;
  }
  // Silent cars and the listener's own car.
  Mix(100, 0, 0, 1);
  Mix(100, 0, 0, 1);
  EXPECT_NEAR(LastLeft(), 0, 0.01f);
  Mix(100, 1, 1, 0);
  Mix(100, 1, 1, 0);
  EXPECT_NEAR(LastLeft(), 1000 * 1 * 0.7f, 0.5f);  // horn level 1 inside
}

TEST_F(CarVoicesTest, AnApproachingCarIsHeardHigher) {
  // The pitch shows in the rate of the engine noise voice: one table pass
  // per crank turn.
  car.engine.curves[1].sampleLength = 100;
  car.engine.speed = 300;
  car.engine.soundMix[0] = 1;
  car.position = FixedOf({0, 50, 0});
  // At rest, 300 rad/s is 47.7465 turns a second, 0.00108269 a frame of
  // 44100 Hz: 0.1082687 samples of the 100-sample table. Closing at u m/s
  // (held to +-200) raises that by 330 / (330 - u).
  struct Row {
    float closing;  // m/s
    float steps;    // table samples per output frame
  };
  const Row rows[] = {{0, 0.1082687f},      // pitch 1
                      {20, 0.1152537f},     // 330 / 310
                      {-20, 0.1020819f},    // 330 / 350
                      {300, 0.2748359f},    // held at 200: 330 / 130
                      {-500, 0.0674126f}};  // held at -200: 330 / 530
  for (const Row& row : rows) {
    car.velocity = {0, -row.closing, 0};
    Mix(10);
    EXPECT_NEAR(car.sound->noise[0].rate, row.steps, row.steps * 1e-5f) << row.closing;
  }
}

TEST_F(CarVoicesTest, ARoadWheelCrossesFromRollingToSquealAsItSlips) {
  for (int g = 0; g < SKID_GROUPS; ++g) SetSample(g, std::vector<int16_t>(100, 100));
  Wheel& w = AddWheel(-1);
  // Load Q = 1000 x 9.81 / 4: level = Q / 4, heard at level x 6 / (1000 x
  // 9.81) = 0.375; rolling 0.2 m x 100 rad/s x 0.005 = 0.1.
  w.load = 1000 * 9.81f / 4;
  w.spinSpeed = 100;
  w.referenceSlip = 1;
  struct Row {
    int surface;
    float load;  // share of Q
    float q;
    float groups[SKID_GROUPS];  // heard level / 0.375
  };
  const Row rows[] = {
      {0, 1, 0.2f, {0, 0, 0, 0, 0, 0, 0, 0.1f}},
      {0, 1, 0.5f, {0, 0, 0.5f, 0, 0, 0, 0, 0.05f}},
      {0, 1, 0.75f, {0, 0, 1, 0, 0, 0, 0, 0}},
      {0, 1, 1.0f, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}},
      {0, 1, 1.3f, {0, 1, 0, 0, 0, 0, 0, 0}},
      {0, 1, 1.5f, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0}},
      {0, 1, 2.0f, {1, 0, 0, 0, 0, 0, 0, 0}},
      {99, 1, 2.0f, {1, 0, 0, 0, 0, 0, 0, 0}},  // an unknown surface counts as the last, a road
      {-4, 1, 0.2f, {0, 0, 0, 0, 0, 0, 0, 0.1f}},
  };
  for (const Row& row : rows) {
    w.surfaceType = row.surface;
    w.combinedSlip = row.q;
    for (int i = 0; i < 2; ++i) Mix(50);
    for (int g = 0; g < SKID_GROUPS; ++g) {
      EXPECT_NEAR(car.sound->skids[g][0].level, 0.375f * row.groups[g], 1e-4f) << row.q << " group " << g;
    }
  }
  // A lightly loaded wheel: rolling, then the light skid above 0.8. At a
  // quarter of Q the level is sqrt(1/4) x Q/4 x 1/4: 0.375 / 8.
  w.surfaceType = 1;
  w.load = 1000 * 9.81f / 16;
  w.combinedSlip = 1.0f;
  Mix(50);
  Mix(50);
  EXPECT_NEAR(car.sound->skids[3][0].level, 0.375f / 8 * 0.5f, 1e-4f);
  EXPECT_NEAR(car.sound->skids[7][0].level, 0.375f / 8 * 0.5f * 0.1f, 1e-4f);
  // Grass: (slip - reference / 2) x load.
  w.surfaceType = 3;
  w.load = 1000;
  w.combinedSlip = 1.5f;
  Mix(50);
  Mix(50);
  EXPECT_NEAR(car.sound->skids[4][0].level, 1000 * 6 / 9810.0f, 1e-4f);
}

TEST_F(CarVoicesTest, FromInsideEachSideSkidsOnItsOwnVoice) {
  for (int g = 0; g < SKID_GROUPS; ++g) SetSample(g, std::vector<int16_t>(100, 100));
  AddWheel(-1);
  AddWheel(1);
  Wheel& left = car.wheels[0];
  Wheel& right = car.wheels[1];
  for (Wheel* w : {&left, &right}) {
    w->load = 1000 * 9.81f / 4;
    w->surfaceType = 0;
    w->referenceSlip = 1;
  }
  left.combinedSlip = 2.0f;  // only the left wheel squeals
  for (int i = 0; i < 3; ++i) Mix(50, 1, 1, 0);
  // Left side pan -0.5: gains (1.5 x 0.3 + 0.4) = 0.85 and (0.5 x 0.3 +
  // 0.4) = 0.55 of the level 0.375.
  EXPECT_NEAR(car.sound->skids[0][0].left, 0.375f * 0.85f, 1e-4f);
  EXPECT_NEAR(car.sound->skids[0][0].right, 0.375f * 0.55f, 1e-4f);
  EXPECT_NEAR(car.sound->skids[0][1].level, 0, 1e-6f);
  // Reduced physics: the tyres go quiet.
  car.reducedPhysics = 1;
  Mix(50, 1, 1, 0);
  EXPECT_EQ(car.sound->skids[0][0].level, 0);
}

TEST_F(CarVoicesTest, TheHornKeepsItsNumberAndRestartsOnlyAfterSilence) {
  for (int h = 0; h < HORN_COUNT; ++h) SetSample(SAMPLE_HORN_1 + h, std::vector<int16_t>(1000, 100 * (h + 1)));
  car.controls[CTL_HORN] = 3;
  Mix(100);
  EXPECT_EQ(car.horn, 2);
  EXPECT_GT(car.sound->horns[2].level, 0);
  EXPECT_EQ(car.sound->horns[0].level, 0);
  EXPECT_EQ(car.sound->horns[2].samplePosition, 100);
  Mix(100);
  EXPECT_EQ(car.sound->horns[2].samplePosition, 200);  // held: goes on
  car.controls[CTL_HORN] = 0;
  Mix(100);
  EXPECT_EQ(car.horn, 2);  // released: still the chosen horn, fading out
  EXPECT_EQ(car.sound->horns[2].level, 0);
  Mix(100);
  car.controls[CTL_HORN] = 3;
  Mix(100);
  EXPECT_EQ(car.sound->horns[2].samplePosition, 100);  // silent before: from the start
  // Numbers beyond the five horns (from a packet) take the last.
  car.controls[CTL_HORN] = 9;
  Mix(100);
  EXPECT_EQ(car.horn, 4);
}

TEST_F(CarVoicesTest, ScrapesOfTheBodyAndRimsByKindAndSide) {
  SetSample(SAMPLE_SCRAPE_HARD, std::vector<int16_t>(100, 100));
  SetSample(SAMPLE_SCRAPE_SOFT, std::vector<int16_t>(100, 100));
  car.contacts.resize(3);
  car.contacts[0].contactState = 1;  // hard, right
  car.contacts[0].bodyPoint = {0.5f, 1, 0};
  car.contacts[0].force = {3000, 0, 4000};
  car.contacts[1].contactState = 2;  // soft, left
  car.contacts[1].bodyPoint = {-0.5f, 1, 0};
  car.contacts[1].force = {0, 0, 981};
  car.contacts[2].contactState = 0;  // not touching
  car.contacts[2].force = {0, 0, 100000};
  for (int i = 0; i < 2; ++i) Mix(50);
  // Level = force x 2 / (1000 x 9.81).
  EXPECT_NEAR(car.sound->scrapeHard[0].level, 5000 * 2 / 9810.0f, 1e-4f);
  EXPECT_NEAR(car.sound->scrapeSoft[0].level, 981 * 2 / 9810.0f, 1e-4f);
  // A force beyond the car's weight counts as its weight.
  car.contacts[0].force = {0, 0, 50000};
  for (int i = 0; i < 2; ++i) Mix(50);
  EXPECT_NEAR(car.sound->scrapeHard[0].level, 2.0f, 1e-4f);
}

TEST_F(CarVoicesTest, WindIsHeardOnTheVoiceOfTheView) {
  SetSample(SAMPLE_WIND, std::vector<int16_t>(100, 100));
  SetSample(SAMPLE_WIND_EXTERNAL, std::vector<int16_t>(100, 100));
  car.airSpeed = 50;  // w = 2500 x 0.0004 = 1
  for (int i = 0; i < 2; ++i) Mix(50, 1, 1);
  EXPECT_NEAR(car.sound->wind.left, 0.7f, 1e-5f);
  EXPECT_NEAR(car.sound->wind.level, 4.0f, 1e-5f);
  EXPECT_EQ(car.sound->windExternal.left, 0);
  for (int i = 0; i < 2; ++i) Mix(50, 1, 0);
  EXPECT_EQ(car.sound->wind.left, 0);
  EXPECT_NEAR(car.sound->windExternal.left, 0.7f, 1e-5f);
}

}  // namespace
}  // namespace qov
