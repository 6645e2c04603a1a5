// The garage on the sample cars: new, delete and undo of set-ups and
// colours, the 255/256 file limit and the 15/16 character name limit, the
// car picker's order, a set-up file without a final drive (bytes written
// here from the file's layout) completed and saved again, and the editor's
// refusal to change a built-in set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/car_setup.h"
#include "graphics/car_colours.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/display.h"
#include "core/player_profile.h"
#include "core/text_fields.h"
#include "screens/garage.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/parent_screen.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/controls.h"
#include "ui/text_table.h"

namespace qov {
namespace {

class GarageTest : public testing::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    DisplayWidth = 800;
    DisplayHeight = 600;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator("data/settings", e)) {
      if (f.path().filename().string().rfind("VZA_", 0) == 0) std::filesystem::remove(f.path(), e);
    }
    snprintf(SelectedCar, sizeof SelectedCar, "%s", "TOVIN GTI");
    SetupIndex = 0;
    SetupName[0] = 0;
    ColoursIndex = 0;
    ColoursName[0] = 0;
    CopyStringPadded(PlayerProfile.name.name, "Tester", sizeof PlayerProfile.name.name);
    for (PlayerCarColours& c : PlayerProfile.carColours) c = PlayerCarColours{0, {}};
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  void TearDown() override {
    ResetPopups();
    for (int n = 0; n < 4 && parent.child; ++n) {
      parent.child->alive = 0;
      Step();
    }
    DisplayWidth = DisplayHeight = 0;
    FrontEndTest::TearDown();
  }
  void Step() {
    ClearControls();
    Screen::Frame(&parent);
  }
  GarageScreen* Open() {
    Screen::SetChild(&parent, OpenGarageScreen(&parent, 0));
    Step();
    return Garage;
  }
  void Yes() {
    Step();
    ASSERT_TRUE(Press(TX_3a_smallyes));
  }
  static void MakeFiles(const char* extension, int count) {
    for (int i = 0; i < count; ++i) {
      std::ofstream(std::string("data/settings/VZA_f") + std::to_string(i) + "." + extension) << "x";
    }
  }
  // The plus button of the float row over that value.
  static const InterfaceControl* PlusOf(const float* value) {
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.style == ControlStyle::FloatUp && c.value.Ptr<float>() == value) return &c;
    }
    return nullptr;
  }
  // The editor drawn alone, without a garage frame moving the car on.
  static void DrawEditorAlone(GarageScreen* g) {
    SetupEditorTarget t;
    t.owner = &g->screen;
    t.setup = &g->setup;
    t.colours = &g->colours;
    t.car = g->car.get();
    ClearControls();
    DrawSetupEditor(t);
  }
  Screen parent{};
};

TEST_F(GarageTest, ANewSetupIsAFileThatCanBeEditedUndoneAndDeleted) {
  GarageScreen* g = Open();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->car, nullptr);
  ASSERT_TRUE(Press(TX_3a_new_setb));
  TypeIntoEntryBox("Wet");
  EXPECT_TRUE(std::filesystem::exists("data/settings/VZA_Wet.set"));
  EXPECT_EQ(SetupIndex, -1);
  EXPECT_STREQ(SetupName, "Wet");
  Step();
  // An edit as the brake torque's plus button makes it, then undo.
  const float saved = g->setup.brakeTorque;
  SetupEditorPage = EDITOR_BRAKES;
  Step();
  const InterfaceControl* plus = PlusOf(&g->setup.brakeTorque);
  ASSERT_NE(plus, nullptr);
  g->setup.brakeTorque = saved + 1;
  plus->callback(plus->owner, 0, 0);
  EXPECT_EQ(g->setupChanged, 1);
  Step();
  ASSERT_TRUE(Press(TX_3a_undo_btn));
  EXPECT_FLOAT_EQ(g->setup.brakeTorque, saved);
  EXPECT_EQ(g->setupChanged, 0);
  Step();
  ASSERT_TRUE(Press(TX_3a_del_butt));
  Yes();
  EXPECT_FALSE(std::filesystem::exists("data/settings/VZA_Wet.set"));
  EXPECT_EQ(SetupIndex, 0);
  EXPECT_STREQ(SetupName, "");
}

// A window closed over the garage keeps the set-up edited in it.
TEST_F(GarageTest, AnEditedSetupIsSavedWhenTheProgramEndsInTheGarage) {
  GarageScreen* g = Open();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Press(TX_3a_new_setb));
  TypeIntoEntryBox("Dry");
  Step();
  const float edited = g->setup.brakeTorque + 1;
  SetupEditorPage = EDITOR_BRAKES;
  Step();
  const InterfaceControl* plus = PlusOf(&g->setup.brakeTorque);
  ASSERT_NE(plus, nullptr);
  g->setup.brakeTorque = edited;
  plus->callback(plus->owner, 0, 0);
  SaveGarageAtExit();
  CarSetup read;
  ASSERT_TRUE(read.Load("data/settings/VZA_Dry.set"));
  EXPECT_FLOAT_EQ(read.brakeTorque, edited);
  EXPECT_EQ(g->setupChanged, 0);
}

TEST_F(GarageTest, NewColoursGoToTheColoursPageAndTheProfileRecord) {
  GarageScreen* g = Open();
  ASSERT_NE(g->car, nullptr);
  SetupEditorPage = EDITOR_BRAKES;
  ASSERT_TRUE(Press(TX_3a_new_colb));
  TypeIntoEntryBox("Red");
  EXPECT_TRUE(std::filesystem::exists("data/settings/VZA_Red.col"));
  EXPECT_EQ(ColoursIndex, -1);
  EXPECT_EQ(SetupEditorPage, EDITOR_COLOURS);
  EXPECT_STREQ(PlayerProfile.carColours[0].coloursName, "Red");
  EXPECT_EQ(PlayerProfile.carColours[0].coloursIndex, -1);
  Step();
  ASSERT_TRUE(Press(TX_3a_del_butt));
  Yes();
  EXPECT_FALSE(std::filesystem::exists("data/settings/VZA_Red.col"));
  EXPECT_EQ(PlayerProfile.carColours[0].coloursIndex, 0);
}

TEST_F(GarageTest, TheTwoHundredAndFiftySixthFileIsRefused) {
  struct Case {
    const char* extension;
    const char** newText;
    const char** refusal;
  };
  const Case cases[] = {{"set", &TX_3a_new_setb, &TX_3a_max_sets}, {"col", &TX_3a_new_colb, &TX_3a_max_cols}};
  for (const Case& c : cases) {
    MakeFiles(c.extension, 255);
    GarageScreen* g = Open();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(c.extension[0] == 's' ? g->setupFiles.Count() : g->colourFiles.Count(), 255);
    if (c.extension[0] == 's') {
      GarageNewSetup(g);
    } else {
      GarageNewColours(g);
    }
    EXPECT_TRUE(TextEntryBoxPopup.screen.alive) << c.extension << ": 255 files allow one more";
    ResetPopups();
    g->screen.child = nullptr;
    MakeFiles(c.extension, 256);
    GarageRefreshFileLists(g);
    if (c.extension[0] == 's') {
      GarageNewSetup(g);
    } else {
      GarageNewColours(g);
    }
    EXPECT_TRUE(MessageBoxPopup.screen.alive);
    EXPECT_STREQ(MessageBoxPopup.text, *c.refusal) << c.extension;
    ResetPopups();
    g->screen.child = nullptr;
    parent.child->alive = 0;
    Step();
    std::error_code e;
    for (int i = 0; i < 256; ++i) {
      std::filesystem::remove(std::string("data/settings/VZA_f") + std::to_string(i) + "." + c.extension, e);
    }
  }
}

TEST_F(GarageTest, NamesOfSixteenCharactersAreTooLongAndTheSkinNameIsBounded) {
  GarageScreen* g = Open();
  ASSERT_NE(g, nullptr);
  GarageSelectSetupFile(g, "abcdefghijklmnop");  // 16
  EXPECT_STREQ(MessageBoxPopup.text, TX_3a_namelong);
  EXPECT_NE(SetupIndex, -1);
  ResetPopups();
  g->screen.child = nullptr;
  GarageSelectColourFile(g, "abcdefghijklmnop");
  EXPECT_STREQ(MessageBoxPopup.text, TX_3a_namelong);
  ResetPopups();
  g->screen.child = nullptr;
  ASSERT_TRUE(CarSetup().Save("data\\settings\\VZA_abcdefghijklmno.set"));
  ASSERT_TRUE(CarColours::Save(CarColours(), "data\\settings\\VZA_abcdefghijkl.col", nullptr));
  GarageSelectSetupFile(g, "abcdefghijklmno");  // 15
  EXPECT_EQ(SetupIndex, -1);
  EXPECT_STREQ(SetupName, "abcdefghijklmno");
  ResetPopups();
  g->screen.child = nullptr;
  // Nineteen characters from the chat line, with what a path cannot hold:
  // the fields take 15 characters at most, the separators dropped.
  EXPECT_EQ(GarageSelectSkin("ab\\cd/ef:ghijklmnopq"), 1);
  EXPECT_STREQ(ColoursName, "abcdefghijkl");
  EXPECT_EQ(ColoursIndex, -1);
  EXPECT_STREQ(PlayerProfile.carColours[0].coloursName, "abcdefghijkl");
  std::filesystem::remove("data/settings/VZA_abcdefghijklmno.set");
  std::filesystem::remove("data/settings/VZA_abcdefghijkl.col");
}

TEST_F(GarageTest, ThePickerShowsTheCarsInItsOrderAndAnUnknownCarOpensIt) {
  snprintf(SelectedCar, sizeof SelectedCar, "%s", "NO SUCH CAR");
  SetupIndex = 3;
  GarageScreen* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->car, nullptr);
  EXPECT_EQ(SetupIndex, 0);
  ASSERT_NE(g->screen.child, nullptr) << "the picker opened at once";
  Step();
  std::vector<std::string> shown;
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (c.owner == g->screen.child && c.style == ControlStyle::PressButton && c.text.Text()) {
      shown.push_back(c.text.Text());
    }
  }
  const std::vector<std::string> expected = {"HOBRIN 800",    "TOVIN GTI",     "QUARN GT",       "QUARN GT TURBO",
                                             "PELLIX GT",     "DURVO TURBO",   "ZK2",            "ZK9",
                                             "JE",            "GORLAN",        "SOLVEK",         "TOVIN GTR",
                                             "HOBRIN GTR",    "FORMULA QUARN", "FORMULA TREVAN", "DURVO GTR",
                                             "QUARN GTR",     "GORLAN GTR"};
  EXPECT_EQ(shown, expected);
  ASSERT_TRUE(Press("TOVIN GTI"));
  Step();
  Step();
  EXPECT_STREQ(SelectedCar, "TOVIN GTI");
  EXPECT_NE(g->car, nullptr);
}

// KWSETT, 0, 250, sub-version 2 and three zeros, then the 120-byte body:
// here every field at a value inside its range, the final drive's short
// at byte 22 being -1 as files of older car definitions hold it.
std::vector<uint8_t> SetupFileWithoutFinalDrive() {
  std::vector<uint8_t> f = {'K', 'W', 'S', 'E', 'T', 'T', 0, 250, 2, 0, 0, 0};
  std::vector<uint8_t> body(120, 0);
  const float brake = 1500.0f;
  memcpy(&body[4], &brake, 4);
  body[12] = 30;   // lock
  body[14] = 60;   // brake balance
  body[17] = 1;    // centre viscous
  body[19] = 50;   // torque split
  body[22] = 0xFF;
  body[23] = 0xFF;  // final drive -1
  for (int k = 0; k < 6; ++k) {
    body[24 + 2 * k] = 0x00;
    body[25 + 2 * k] = static_cast<uint8_t>(0x40 - 6 * k);
  }
  for (int axle : {40, 80}) {
    const float spring = 40000.0f, damp = 3000.0f;
    memcpy(&body[axle + 4], &spring, 4);
    memcpy(&body[axle + 8], &damp, 4);
    memcpy(&body[axle + 12], &damp, 4);
    body[axle + 24] = 9;
    body[axle + 28] = 45;
    body[axle + 29] = 45;
    body[axle + 33] = 1;
    body[axle + 34] = 25;
    body[axle + 35] = 25;
    body[axle + 36] = 200;  // 200 kPa, little-endian
    body[axle + 38] = 200;
  }
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST_F(GarageTest, ASetupFileWithoutAFinalDriveIsCompletedAndSavedAgain) {
  const std::vector<uint8_t> bytes = SetupFileWithoutFinalDrive();
  {
    std::ofstream out("data/settings/VZA_Old.set", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  SetupIndex = -1;
  snprintf(SetupName, sizeof SetupName, "%s", "Old");
  ResetMessageLines();
  GarageScreen* g = Open();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->car, nullptr);
  const CarSetup& first = g->car->setups.at(0).setup;
  EXPECT_EQ(g->setup.finalDrive, first.finalDrive);
  EXPECT_EQ(g->setup.gears[2], 0x3400) << "gears past the two default drive values stay the file's";
  EXPECT_EQ(LastMessage(), TX_3a_saveupdt);
  CarSetup reread;
  bool noFinalDrive = true;
  ASSERT_EQ(reread.Load("data\\settings\\VZA_Old.set", &noFinalDrive), 1);
  EXPECT_FALSE(noFinalDrive);
  EXPECT_EQ(reread.finalDrive, first.finalDrive);
  EXPECT_FLOAT_EQ(reread.brakeTorque, 1500.0f);
  EXPECT_EQ(reread.brakeBalance, 60);
}

TEST_F(GarageTest, TheEditorRefusesToChangeABuiltInSetup) {
  GarageScreen* g = Open();
  ASSERT_NE(g->car, nullptr);
  ASSERT_EQ(SetupIndex, 0);
  SetupEditorPage = EDITOR_BRAKES;
  Step();
  const float before = g->setup.brakeTorque;
  const InterfaceControl* plus = PlusOf(&g->setup.brakeTorque);
  ASSERT_NE(plus, nullptr);
  g->setup.brakeTorque += 1.0f;
  plus->callback(plus->owner, 0, 0);
  EXPECT_STREQ(MessageBoxPopup.text, TX_3a_newbtset);
  EXPECT_FLOAT_EQ(g->setup.brakeTorque, before);
  EXPECT_EQ(g->setupChanged, 0);
}

// The tyres page: its pressure unit buttons choose what the pressures are
// shown in, each camber row shows the wheels' camber as they stand, and an
// axle on arms adjusts its camber ("Camber Adjust").
TEST_F(GarageTest, TheTyresPageChoosesThePressureUnitAndShowsTheLiveCamber) {
  GarageScreen* g = Open();
  ASSERT_NE(g->car, nullptr);
  const int savedUnit = PsiBar;
  PsiBar = 0;
  SetupEditorPage = EDITOR_TYRES;
  // The label whose text starts so, or "".
  auto label = [](const char* start) -> std::string {
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.style == ControlStyle::Label && c.text.Text() && strncmp(c.text.Text(), start, strlen(start)) == 0) {
        return c.text.Text();
      }
    }
    return "";
  };
  g->setup.axles[1].pressure[0] = g->setup.axles[1].pressure[1] = 180;
  Step();
  // 180 kPa: 26.1 psi, 1.80 bar.
  EXPECT_EQ(label("psi (L / R)"), "psi (L / R) 26.1 psi / 26.1 psi");
  ASSERT_TRUE(PressAt(0.875f, 0.6f, 1)) << "[bar]";
  EXPECT_EQ(PsiBar, 1);
  Step();
  EXPECT_EQ(label("bar (L / R)"), "bar (L / R) 1.80 bar / 1.80 bar");
  ASSERT_TRUE(PressAt(0.725f, 0.6f, 0)) << "[psi]";
  EXPECT_EQ(PsiBar, 0);

  // The front wheels leaning 2 degrees out on the left and 1.5 in on the
  // right (a left wheel leans out with its top to the left).
  Wheel* left = nullptr;
  Wheel* right = nullptr;
  for (Wheel& w : g->car->wheels) {
    if (w.axle == 0) continue;
    (w.side < 0 ? left : right) = &w;
  }
  ASSERT_TRUE(left && right);
  const float degree = 3.14159265f / 180.0f;
  left->camberSine = std::sin(2.0f * degree);
  right->camberSine = std::sin(1.5f * degree);
  DrawEditorAlone(g);
  EXPECT_EQ(label("live (L / R)"), "live (L / R) +2.00\260 / -1.50\260");

  EXPECT_EQ(label("Camber Adjust"), "");
  for (Wheel& w : g->car->wheels) w.suspensionType = SUSPENSION_WISHBONE;
  DrawEditorAlone(g);
  EXPECT_NE(label("Camber Adjust (L / R)"), "");
  PsiBar = savedUnit;
}

// The info page's weight distribution: the rear's share is how far the
// centre of mass lies behind the front axle over the wheelbase.
TEST_F(GarageTest, TheInfoPageShowsTheWeightDistribution) {
  GarageScreen* g = Open();
  ASSERT_NE(g->car, nullptr);
  g->car->axleY[1] = 1.2f;
  g->car->centreOfMass.y = 0.2f;
  g->car->wheelbase = 2.5f;
  SetupEditorPage = EDITOR_INFO;
  DrawEditorAlone(g);
  // 1.0 m of 2.5 behind the front axle: 40% on the rear.
  EXPECT_TRUE(Shows("Weight dist : 60.0 F  40.0 R"));
}

// A toe byte in the middle of its range is no toe at all: "+0.0", not a
// rounding error's "-0.0"; one step either side is a tenth of a degree.
TEST_F(GarageTest, TheSteeringPageShowsTheToeInTenthsOfADegree) {
  GarageScreen* g = Open();
  ASSERT_NE(g->car, nullptr);
  SetupEditorPage = EDITOR_STEERING;
  struct Case {
    uint8_t toe;
    const char* text;
  };
  for (const Case c : {Case{9, "Toe In +0.0\260"}, Case{10, "Toe In +0.1\260"}, Case{8, "Toe In -0.1\260"}}) {
    SCOPED_TRACE(c.text);
    g->setup.axles[1].toe = c.toe;
    DrawEditorAlone(g);
    EXPECT_TRUE(Shows(c.text));
  }
}

}  // namespace
}  // namespace qov
