// The in-car panels of a sample car: which pit items show for symmetric
// and asymmetric wheels, the texts of the ordered values against the set-up
// in use, and the keys that move over the items.
#include "session/adjust_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "net/net_services.h"
#include "platform/events.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"

namespace qov::testing {
namespace {

class AdjustPanelsTest : public SessionTest {
 protected:
  Car* Drive() {
    AddPlayer("VZA", PLAYER_LOCAL);
    if (!Create()) return nullptr;
    return session->viewedCar;
  }
  static std::string Text(const Car& car, int item) {
    char out[96] = {};
    if (!PitItemText(car, item, out, sizeof out)) return "(none)";
    return out;
  }
};

TEST_F(AdjustPanelsTest, PitItemsOfSymmetricAndAsymmetricWheels) {
  Car* car = Drive();
  ASSERT_NE(car, nullptr);
  car->wantedSetup.optionFlags |= SETUP_SYMMETRIC;
  // The right-side camber and pressure (6, 7, 12, 13) only for asymmetric
  // wheels; nothing beyond item 14.
  for (int item : {0, 1, 2, 3, 4, 5, 9, 10, 11}) EXPECT_TRUE(IsPitItemAvailable(*car, item)) << item;
  for (int item : {6, 7, 12, 13, 15, -1}) EXPECT_FALSE(IsPitItemAvailable(*car, item)) << item;
  car->wantedSetup.optionFlags &= static_cast<uint8_t>(~SETUP_SYMMETRIC);
  for (int item : {6, 7, 12, 13}) EXPECT_TRUE(IsPitItemAvailable(*car, item)) << item;
  EXPECT_EQ(Text(*car, 2), "WHEELS are asymmetric");
  EXPECT_EQ(Text(*car, 15), "(none)");
}

// The right column: the fuel in the tank (and per lap once a lap is
// timed), the qualifying while it runs and the race's length, those two in
// the headings' blue.
TEST_F(AdjustPanelsTest, ThePitInstructionsTellTheFuelAndWhatTheStopIsFor) {
  Car* car = Drive();
  ASSERT_NE(car, nullptr);
  car->tankCapacity = 40.0f;
  car->fuel = 20.0f;
  car->fuelLaps = 2;
  car->fuelUsedOverLaps = 3.2f;  // 1.6 litres a lap: 4% of the tank
  CurrentRace->laps = 3;
  CurrentRace->qualifyingMinutes = 10;
  struct Row {
    int kind;
    std::vector<std::string> texts;
  } rows[] = {
      {RACE_KIND_RACE, {"4.0% per lap", "50.0% in tank", "race 3 laps"}},
      {RACE_KIND_QUALIFYING, {"4.0% per lap", "50.0% in tank", "qual 10 mins", "race 3 laps"}},
  };
  for (const Row& r : rows) {
    RaceKind = r.kind;
    PanelLine lines[PIT_FIGURE_LINES];
    const int n = PitInstructionFigures(*car, lines);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.emplace_back(lines[i].text);
    EXPECT_EQ(texts, r.texts);
    EXPECT_EQ(lines[n - 1].colour, 0xFFA0A0F0u);
  }
  RaceKind = RACE_KIND_RACE;
}

// In a network game the driver's fuel and tyre orders change his player's
// bytes and his settings, which a later join takes again.
TEST_F(AdjustPanelsTest, TheDriversPitOrdersAreKeptInHisSettings) {
  Car* car = Drive();
  ASSERT_NE(car, nullptr);
  RacePlayer* player = CurrentRace->FindLocalPlayer();
  ASSERT_NE(player, nullptr);
  player->info.fuelPit = PitStrategy.fuelPit = 50;
  player->info.tyreLimit = PitStrategy.tyreLimit = 30;
  NetworkGame = 1;
  AdjustPanelSelection = 0;
  PitInstructionsKey(*car, KEY_NAV_RIGHT);
  PitInstructionsKey(*car, KEY_NAV_RIGHT);
  AdjustPanelSelection = 1;
  PitInstructionsKey(*car, KEY_NAV_LEFT);
  NetworkGame = 0;
  EXPECT_EQ(player->info.fuelPit, 60);
  EXPECT_EQ(player->info.tyreLimit, 20);
  EXPECT_EQ(PitStrategy.fuelPit, 60);
  EXPECT_EQ(PitStrategy.tyreLimit, 20);
  ResetPitStrategy();
}

TEST_F(AdjustPanelsTest, ValueTextsShowTheOrderAndItsDifference) {
  Car* car = Drive();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(car->setup, nullptr);
  CarSetup& now = *car->setup;
  CarSetup& want = car->wantedSetup;
  want = now;
  // Front camber: 55 is 1.0 degree, 40 is -0.5.
  now.axles[1].camber[0] = 40;
  want.axles[1].camber[0] = 55;
  // Front pressure in hundredths of a bar.
  now.axles[1].pressure[0] = 190;
  want.axles[1].pressure[0] = 210;
  PsiBar = 1;
  const bool adjust = car->tyreSpecs[1].suspensionType == 3 || car->tyreSpecs[1].suspensionType == 4;
  EXPECT_EQ(Text(*car, 4), std::string(adjust ? "CAMBER ADJUST" : "CAMBER") + " 1.0\260 [+1.5\260]");
  EXPECT_EQ(Text(*car, 5), "PRESSURE 2.10 bar [+0.20 bar]");
  // In psi: 210 x 0.14498821 = 30.4, 20 x 0.14498821 = 2.9.
  PsiBar = 0;
  EXPECT_EQ(Text(*car, 5), "PRESSURE 30.4 psi [+2.9 psi]");
}

TEST_F(AdjustPanelsTest, UpAndDownSkipTheItemsNotShownAndWrap) {
  Car* car = Drive();
  ASSERT_NE(car, nullptr);
  car->wantedSetup.optionFlags |= SETUP_SYMMETRIC;
  const bool frontWing = IsPitItemAvailable(*car, 8), rearWing = IsPitItemAvailable(*car, 14);
  AdjustPanelSelection = 5;
  PitInstructionsKey(*car, KEY_NAV_DOWN);
  EXPECT_EQ(AdjustPanelSelection, frontWing ? 8 : 9) << "6 and 7 are for asymmetric wheels";
  AdjustPanelSelection = 11;
  PitInstructionsKey(*car, KEY_NAV_DOWN);
  EXPECT_EQ(AdjustPanelSelection, rearWing ? 14 : 0);
  AdjustPanelSelection = 0;
  PitInstructionsKey(*car, KEY_NAV_UP);
  EXPECT_EQ(AdjustPanelSelection, rearWing ? 14 : 11);
  // Outside a multiplayer game the keys only move: nothing changes.
  const CarSetup before = car->wantedSetup;
  AdjustPanelSelection = 4;
  PitInstructionsKey(*car, KEY_NAV_RIGHT);
  EXPECT_EQ(car->wantedSetup.axles[1].camber[0], before.axles[1].camber[0]);
}

}  // namespace
}  // namespace qov::testing
