/*
 * Checks the car class table and the tyre grip table against values written out by hand. Most
 * tests index the tables directly with known constants, while the last goes through CompoundGrip
 * and GetCarClass, which also accept indices outside the tables. The tests share no state, so they
 * can run in any order.
 */
#include "car/car_class.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qov {
namespace {

TEST(CarClassTable, RefuellingRatesByClass) {
  // Litres a second in the pit box: formula 1 cars 10, GT cars 6, the rest 2.
  struct Row {
    int carClass;
    float rate;
  } rows[] = {
      {CLASS_BIKE, 2},     {CLASS_TOURING_CAR, 2}, {CLASS_SALOON, 2},   {CLASS_BUGGY, 2},
      {CLASS_FORMULA_1, 10}, {CLASS_GT, 6},        {CLASS_HIRE_KART, 2}, {CLASS_KART_100, 2},
      {CLASS_KART_125, 2}, {CLASS_KART_250, 2},    {CLASS_FSAE_DF, 2},  {CLASS_FSAE, 2},
  };
  // Twelve rows must match CAR_CLASS_COUNT, so a class added without a rate here stops the test
  // before the loop.
  ASSERT_EQ(static_cast<int>(sizeof rows / sizeof rows[0]), CAR_CLASS_COUNT);
  for (const Row& r : rows) EXPECT_EQ(CarClassTable[r.carClass].refuellingRate, r.rate) << CarClassTable[r.carClass].name;
}

TEST(CarClassTable, KartsAndFormulaStudentHaveNoReverse) {
  struct Row {
    int carClass;
    const char* name;
    int noReverse, fixedSetup, brakeBalance, soundFlag;
  } rows[] = {
      {CLASS_BIKE, "bike", 1, 0, 1, 0},           {CLASS_TOURING_CAR, "touring car", 0, 0, 1, 0},
      {CLASS_SALOON, "saloon", 0, 0, 1, 0},       {CLASS_BUGGY, "buggy", 0, 0, 1, 0},
      {CLASS_FORMULA_1, "formula 1", 0, 0, 1, 0}, {CLASS_GT, "GT", 0, 0, 1, 0},
      {CLASS_HIRE_KART, "hire kart", 1, 1, 0, 0}, {CLASS_KART_100, "100cc kart", 1, 1, 0, 1},
      {CLASS_KART_125, "125cc kart", 1, 1, 1, 1}, {CLASS_KART_250, "250cc kart", 1, 1, 1, 1},
      {CLASS_FSAE_DF, "fsae df", 1, 0, 1, 0},     {CLASS_FSAE, "fsae", 1, 0, 1, 0},
  };
  for (const Row& r : rows) {
    const CarClass& c = CarClassTable[r.carClass];
    EXPECT_STREQ(c.name, r.name);
    EXPECT_EQ(c.noReverse, r.noReverse) << r.name;
    EXPECT_EQ(c.fixedSetup, r.fixedSetup) << r.name;
    EXPECT_EQ(c.brakeBalanceAdjustable, r.brakeBalance) << r.name;
    EXPECT_EQ(c.soundFlag, r.soundFlag) << r.name;
    // The same in every class, so it has no column in the rows.
    EXPECT_EQ(c.gearPositionsMin, 3) << r.name;
  }
}

TEST(CarClassTable, EngineLimitsOfFormulaOne) {
  const CarClass& f1 = CarClassTable[CLASS_FORMULA_1];
  EXPECT_EQ(f1.capacityMin, 2000.0f);
  EXPECT_EQ(f1.capacityMax, 3000.0f);
  EXPECT_EQ(f1.cylindersMax, 12);
  EXPECT_EQ(f1.driveLayout, 1);
  EXPECT_EQ(CarClassTable[CLASS_GT].driveLayout, CLASS_KEEPS_DRIVE_LAYOUT);
  EXPECT_EQ(CarClassTable[CLASS_KART_250].cylindersMax, 2);
}

TEST(TyreCompoundTable, NoSurfaceObjectGivesLowGripForEveryCompound) {
  for (int c = 0; c < TYRE_COMPOUND_COUNT; ++c) {
    // Exact equality needs the float literal: 0.1 as a double differs from 0.1f.
    EXPECT_EQ(TyreCompoundTable[c][SURFACE_KIND_NONE], 0.1f) << TyreCompoundNames[c];
  }
}

TEST(TyreCompoundTable, SlicksOnTarmacKnobblyOnGravel) {
  EXPECT_EQ(TyreCompoundTable[0][0], 1.4f);
  EXPECT_EQ(TyreCompoundTable[7][2], 0.95f);
  // The order of the two compounds swaps between surfaces 0 and 2; comparing them pins this
  // without fixing the values of the other two cells.
  EXPECT_GT(TyreCompoundTable[0][0], TyreCompoundTable[7][0]);
  EXPECT_LT(TyreCompoundTable[0][2], TyreCompoundTable[7][2]);
  EXPECT_STREQ(TyreCompoundNames[4], "ROAD_SUPER");
  EXPECT_STREQ(TyreCompoundNames[7], "KNOBBLY");
}

TEST(TyreCompoundTable, IndicesFromFilesAreBounded) {
  struct Row {
    int compound, surface;
    float grip;
  } rows[] = {
      {5, 1, 1.0f},      // in range
      {5, 17, 0.1f},     // unknown surface: no surface object
      {5, -1, 0.1f},
      {-3, 0, 1.4f},     // compound below the table: the first
      {99, 2, 0.95f},    // above: the last
  };
  // The two indices are bounded differently: a compound goes to the nearest end, so 99 on surface
  // 2 reads row 7 and gives 0.95, but an unknown surface gives the 0.1 of SURFACE_KIND_NONE, not a
  // neighbouring column.
  for (const Row& r : rows) EXPECT_EQ(CompoundGrip(r.compound, r.surface), r.grip) << r.compound << " " << r.surface;
  // Classes go to the nearest end too: 12 is one past the last index, 11.
  EXPECT_STREQ(GetCarClass(-1).name, "bike");
  EXPECT_STREQ(GetCarClass(12).name, "fsae");
}

}  // namespace
}  // namespace qov
