// The set-up editor under the garage's preview: a row of page tabs and the
// items of one page, each a labelled value with its minus and plus buttons
// and a bar. It edits the garage's copy of the set-up and colours; the
// garage's callbacks decide whether a change may stand.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "car/tyre_tables.h"
#include "core/config.h"
#include "screens/garage.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

// Draws the set-up editor afresh on each call of DrawSetupEditor: a row of tabs, then the page
// that SetupEditorPage names. The page functions lay out their rows through FloatRow, ByteRow,
// ShortRow and Arrows, which print a value into a shared text buffer and hand the controls a
// pointer straight into the caller's set-up. Edits are therefore made in place, and the callbacks
// of the SetupEditorTarget hear of them. Tabs write SetupEditorPage through SetPage, so the page
// changes with the next draw. DrawSetupEditor has to reset the text counter before a page runs,
// and UsedColourSlots holds nothing useful until FindUsedColourSlots has filled it for the current
// car.
int SetupEditorPage = EDITOR_INFO;
// Row 0 is for the body, row 1 for the wheels. An entry is a colour slot 0..3; the used ones are
// packed at the front and 255 marks the rest as empty.
uint8_t UsedColourSlots[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
// The speed for which the downforce page works out lift and drag. It belongs to no set-up, so it
// stays as it is when another car or page is chosen.
float DownforceTestSpeed = 40.0f;

namespace {

// Rows go down the screen as y grows: the first one spans 0.51 to 0.57, the next starts at 0.57.
constexpr float ROW = 0.06f;
constexpr float TOP = 0.51f;
// LEFT and RIGHT are where the two columns of a page begin.
constexpr float LEFT = -0.65f;
constexpr float RIGHT = 0.2f;

// Text buffers of the rows, filled every frame; a frame holds far fewer
// rows than this.
char Texts[48][64];
// Counts the buffers handed out since the start of the draw.
int TextCount = 0;

// Hands out the buffers in a ring: the 49th call in one draw returns the first buffer again and
// would overwrite the text of the first row.
char* NextText() { return Texts[TextCount++ % 48]; }

Colour* Label() { return &InterfaceColours.textSelected; }
Colour* Chosen(bool yes) { return yes ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected; }

void Heading(const char* text, float x, float y) {
  AddControl(nullptr, x, y, x + 0.425f, y + ROW, 0, text, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey,
             nullptr);
}

void Text(const char* text, float x1, float x2, float y) {
  AddControl(nullptr, x1, y, x2, y + ROW, 0, text, 0, 0, ControlStyle::Label, Label(), nullptr);
}

// The label takes x1 to x2 - 0.325; minus, bar and plus the last 0.3.
void FloatRow(const SetupEditorTarget& t, const char* format, float x1, float x2, float y, float* value, float step,
              float low, float high, float shownScale) {
  char* text = NextText();
  // The scale applies to the printed number alone; value, step, low and high stay in the stored
  // unit. A spring rate of 45000 with scale 0.001 prints as 45, and its step of 1000 moves the
  // print by 1.
  snprintf(text, 64, format, static_cast<double>(*value * shownScale));
  Text(text, x1, x2 - 0.325f, y);
  // With x1 = -0.65 and x2 = 0.1 the label ends at -0.225, minus takes -0.2 to -0.17, the bar runs
  // to 0.07 and plus fills the rest.
  const float b = x2 - 0.3f;
  // Each button is given the limit on its own side, low for minus and high for plus, while the bar
  // between them takes both.
  AddControl(t.owner, b, y + 0.005f, b + 0.03f, y + 0.055f, value, 0, step, low, ControlStyle::FloatDown,
             &InterfaceColours.bigText, t.onSetupChanged);
  AddControl(t.owner, b + 0.03f, y + 0.005f, x2 - 0.03f, y + 0.055f, value, low, high, nullptr, ControlStyle::FloatBar,
             &InterfaceColours.bigText, t.onSetupChanged);
  AddControl(t.owner, x2 - 0.03f, y + 0.005f, x2, y + 0.055f, value, 0, step, high, ControlStyle::FloatUp,
             &InterfaceColours.bigText, t.onSetupChanged);
}

// byteMin and byteMax bound what is stored; shownMin and shownMax are the same two ends as the
// player reads them. The buttons work on the stored byte, so they need just the byte limits, while
// the slider gets both pairs.
void ByteBar(const SetupEditorTarget& t, float x1, float x2, float y, uint8_t* value, float shownMin, float shownMax,
             int byteMin, int byteMax, ControlCallback callback) {
  AddControl(t.owner, x1, y + 0.005f, x1 + 0.03f, y + 0.055f, value, 0, 0, byteMin, ControlStyle::ByteDown,
             &InterfaceColours.bigText, callback);
  AddByteSlider(t.owner, x1 + 0.03f, y + 0.005f, x2 - 0.03f, y + 0.055f, value, shownMin, shownMax, nullptr, byteMin,
                byteMax, &InterfaceColours.bigText, callback);
  AddControl(t.owner, x2 - 0.03f, y + 0.005f, x2, y + 0.055f, value, 0, 0, byteMax, ControlStyle::ByteUp,
             &InterfaceColours.bigText, callback);
}

// Maps the byte linearly from byteMin..byteMax to shownMin..shownMax. Toe is stored as 0..18 for
// -0.9..0.9, so 12 gives -0.9 + 12 * 1.8 / 18 = 0.3, and the middle value 9 gives 0.
float ShownOfByte(int v, float shownMin, float shownMax, int byteMin, int byteMax) {
  const float shown =
      shownMin + static_cast<float>(v - byteMin) * (shownMax - shownMin) / static_cast<float>(byteMax - byteMin);
  // The middle of a range around zero comes out a rounding error below it,
  // which would read "-0.0".
  return std::fabs(shown) < 1e-4f * (shownMax - shownMin) ? 0.0f : shown;
}

// One byte, or two side by side.
void ByteRow(const SetupEditorTarget& t, const char* format, float x1, float x2, float y, uint8_t* value,
             uint8_t* second, float shownMin, float shownMax, int byteMin, int byteMax, ControlCallback callback,
             bool twoValues) {
  char* text = NextText();
  const double a = ShownOfByte(*value, shownMin, shownMax, byteMin, byteMax);
  // Without a second byte the first stands in for it. Both numbers go to snprintf either way, and
  // a format with one placeholder ignores the extra argument.
  const double b = second ? ShownOfByte(*second, shownMin, shownMax, byteMin, byteMax) : a;
  snprintf(text, 64, format, a, b);
  Text(text, x1, x2 - 0.325f, y);
  // With twoValues false a second byte is still printed in the label, but a single full-width bar
  // edits the first byte alone.
  if (second && twoValues) {
    ByteBar(t, x2 - 0.3f, x2 - 0.15f, y, value, shownMin, shownMax, byteMin, byteMax, callback);
    ByteBar(t, x2 - 0.15f, x2, y, second, shownMin, shownMax, byteMin, byteMax, callback);
  } else {
    ByteBar(t, x2 - 0.3f, x2, y, value, shownMin, shownMax, byteMin, byteMax, callback);
  }
}

// The meaning of low and high depends on `scaled`. Unscaled, they are the limits of the stored
// number itself; scaled, the stored number runs over the 16-bit range and low and high are what
// its ends stand for.
void ShortBar(const SetupEditorTarget& t, float x1, float x2, float y, uint16_t* value, float low, float high,
              int scaled) {
  // The buttons compare with the stored number, so a scaled value needs the raw limits here, not
  // low and high: a gear ratio of 0.5..7.5 would otherwise be cut to 0 and 7.
  const int lowLimit = scaled ? 0 : static_cast<int>(low);
  const int highLimit = scaled ? 65534 : static_cast<int>(high);
  AddControl(t.owner, x1, y + 0.005f, x1 + 0.03f, y + 0.055f, value, 0, scaled, lowLimit, ControlStyle::ShortDown,
             &InterfaceColours.bigText, t.onSetupChanged);
  AddShortSlider(t.owner, x1 + 0.03f, y + 0.005f, x2 - 0.03f, y + 0.055f, value, low, high, nullptr, scaled,
                 &InterfaceColours.bigText, t.onSetupChanged);
  AddControl(t.owner, x2 - 0.03f, y + 0.005f, x2, y + 0.055f, value, 0, scaled, highLimit, ControlStyle::ShortUp,
             &InterfaceColours.bigText, t.onSetupChanged);
}

}  // namespace

// A scaled 16-bit value over 0..65534 as shown between its limits.
float ShownOfScaledShort(int v, float low, float high) { return low + static_cast<float>(v) * (high - low) / 65535.0f; }

namespace {

// The 16-bit counterpart of ByteRow, with the same rules for the second value and twoValues.
void ShortRow(const SetupEditorTarget& t, const char* format, float x1, float x2, float y, uint16_t* value,
              uint16_t* second, float low, float high, int scaled, bool twoValues) {
  char* text = NextText();
  // A scaled value is converted before printing: 32767 between 0.5 and 7.5 shows as about 4.0. An
  // unscaled one is printed as stored.
  auto shown = [&](uint16_t v) {
    return static_cast<double>(scaled ? ShownOfScaledShort(v, low, high) : static_cast<float>(v));
  };
  snprintf(text, 64, format, shown(*value), shown(second ? *second : *value));
  Text(text, x1, x2 - 0.325f, y);
  if (second && twoValues) {
    ShortBar(t, x2 - 0.3f, x2 - 0.15f, y, value, low, high, scaled);
    ShortBar(t, x2 - 0.15f, x2, y, second, low, high, scaled);
  } else {
    ShortBar(t, x2 - 0.3f, x2, y, value, low, high, scaled);
  }
}

// Draws a name between two arrow buttons. The left button carries idDown and the right one idDown
// + 1, so a caller with several pairs must pass ids two apart; the callback can then tell both the
// pair and the direction from the id.
void Arrows(const SetupEditorTarget& t, float xLeft, float xName1, float xName2, float xRight, float y, int idDown,
            const char* name, ControlCallback callback) {
  static const char LEFT_MARK[] = "\x8b";
  static const char RIGHT_MARK[] = "\x9b";
  AddControl(t.owner, xLeft, y, xName1, y + ROW, idDown, LEFT_MARK, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, callback);
  AddControl(nullptr, xName1, y, xName2, y + ROW, 0, name, 0, 0, ControlStyle::Label, Label(), nullptr);
  AddControl(t.owner, xName2, y, xRight, y + ROW, idDown + 1, RIGHT_MARK, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, callback);
}

bool Symmetric(const CarSetup& s) { return (s.optionFlags & SETUP_SYMMETRIC) != 0; }
int Axle(int axle) { return axle; }  // 0 rear, 1 front

void InfoPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  float y = TOP;
  static const char* const* LAYOUTS[4] = {&TX_3a_drv_none, &TX_3a_drv_rear, &TX_3a_drv_fron, &TX_3a_drv_four};
  // An index outside the four texts falls back to the first one, so an unexpected layout cannot
  // read past the table.
  const int layout = EffectiveDriveLayout(car);
  Text(*LAYOUTS[layout >= 0 && layout <= 3 ? layout : 0], LEFT, 0.1f, y);
  char* lines[3] = {NextText(), NextText(), NextText()};
  car.engine.FormatInfo(lines[0], lines[1], lines[2]);
  // The three engine lines are shown in the order 0, 2, 1, not in the order FormatInfo fills them.
  Text(lines[0], LEFT, 0.1f, y += ROW);
  Text(lines[2], LEFT, 0.1f, y += ROW);
  Text(lines[1], LEFT, 0.1f, y += ROW);
  // The empty mass stands in as long as the car has no positive total mass yet.
  const float mass = car.mass > 0 ? car.mass : car.emptyMass;
  char* text = NextText();
  snprintf(text, 64, TX_3a_ttlmaskl, static_cast<double>(mass), static_cast<double>(mass * 2.20462f));
  Text(text, LEFT, 0.1f, y += ROW);
  // Guards the division: with no mass at all the power-to-weight line shows 0.
  const float p = mass > 0 ? car.engine.maxPower / mass : 0;
  text = NextText();
  // The second figure turns watts per kilogram into horsepower per long ton, a factor of about
  // 1.363: 150 W/kg prints as roughly 204.
  snprintf(text, 64, TX_3a_pwrwtmti, static_cast<double>(p), static_cast<double>(p * 0.0013413f / 0.0009842067f));
  Text(text, LEFT, 0.1f, y += ROW);
  // The rear's share of the weight: how far the centre of mass lies behind
  // the front axle, in parts of the wheelbase.
  const float rear = car.wheelbase > 0 ? (car.axleY[1] - car.centreOfMass.y) * 100.0f / car.wheelbase : 0.0f;
  text = NextText();
  // The front gets what is left of 100, so the two shares add up. With the front axle at 1.3, the
  // centre of mass at 0.1 and a wheelbase of 2.5, the rear has 1.2 * 100 / 2.5 = 48 and the front
  // 52.
  snprintf(text, 64, TX_3a_wdistrfr, static_cast<double>(100.0f - rear), static_cast<double>(rear));
  Text(text, LEFT, 0.1f, y += ROW);
  float right = TOP;
  // With a single body there is nothing to choose: the selector is left out and the rows below
  // move up by one.
  if (car.bodyOptions.size() > 1) {
    Text(TX_3g_configur, RIGHT, 0.625f, right);
    // An index beyond this car's list shows the name of the first body. The set-up itself is left
    // unchanged here.
    const size_t option = t.setup->bodyOption < car.bodyOptions.size() ? t.setup->bodyOption : 0;
    Arrows(t, 0.65f, 0.7f, 0.9f, 0.95f, right, 0, car.bodyOptions[option].name, t.onConfiguration);
    right += ROW;
  }
  text = NextText();
  snprintf(text, 64, TX_3g_cpct_x_l, static_cast<double>(car.tankCapacity));
  Text(text, RIGHT, 0.95f, right);
  Heading(TX_3g_stra_txt, RIGHT, right += ROW);
  // The strategy rows edit the shared PitStrategy, not the set-up, and so report to onStrategy
  // instead of onSetupChanged.
  ByteRow(t, TX_3g_fuel_sta, RIGHT, 0.95f, right += ROW, &PitStrategy.fuelStart, nullptr, 5, 100, 5, 100,
          t.onStrategy, false);
  ByteRow(t, TX_3g_fuel_pit, RIGHT, 0.95f, right += ROW, &PitStrategy.fuelPit, nullptr, 5, 100, 5, 100, t.onStrategy,
          false);
  // A limit of 0 picks a different text for the row, not just a different number.
  ByteRow(t, PitStrategy.tyreLimit == 0 ? TX_3g_tyre_all : TX_3g_tyre_lim, RIGHT, 0.95f, right += ROW,
          &PitStrategy.tyreLimit, nullptr, 0, 90, 0, 90, t.onStrategy, false);
}

void ColoursPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  // The slots depend on the car's models, so they are found again before each use; otherwise the
  // editors of a previous car would be drawn.
  FindUsedColourSlots(&car);
  Heading(TX_3a_bodycolt, LEFT, TOP);
  Heading(TX_3a_whlscolt, RIGHT, TOP);
  for (int group = 0; group < 2; ++group) {
    const float x = group == 0 ? LEFT : RIGHT;
    for (int i = 0; i < 4; ++i) {
      const int slot = UsedColourSlots[group][i];
      if (slot == 255) continue;
      // Bit 0 of i picks the column and bit 1 the line, which makes a 2 by 2 block. As the slots
      // are packed, the editors fill it without gaps.
      const float px = x + ((i & 1) ? 0.4f : 0.0f), py = (i & 2) ? 0.71f : 0.57f;
      // The body's colours are entries 0..3 and the wheels' 4..7: slot 2 of the wheels edits entry
      // 6.
      AddColourEditor(t.owner, 0, px, py, px + 0.35f, py + 0.12f, &t.colours->colours[group * 4 + slot], 10, 160,
                      group == 0 ? t.onBodyColour : t.onWheelColour);
    }
  }
  Text(TX_3a_texnamet, -0.65f, -0.45f, 0.85f);
  AddControl(t.owner, -0.4f, 0.85f, -0.25f, 0.91f, 0, car.carCode, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.textString, t.onSkin);
  char* name = NextText();
  // The precision bounds the read as well as the output, so a name filling 16 characters needs no
  // terminating zero.
  snprintf(name, 64, "%.16s", t.colours->name);
  AddControlRaw(t.owner, -0.25f, 0.85f, 0.1f, 0.91f, 0, name, 0, 0, ControlStyle::PressButton,
                &InterfaceColours.textString, t.onSkin);
}

void BrakesPage(const SetupEditorTarget& t) {
  float low = 0, high = 0;
  t.car->GetDerivedLimits(low, high);
  FloatRow(t, TX_3a_maxperwt, LEFT, 0.1f, TOP, &t.setup->brakeTorque, 1.0f, low, high, 1.0f);
  // The balance row appears just for car classes that allow it to be changed.
  if (GetCarClass(t.car->carClass).brakeBalanceAdjustable) {
    ByteRow(t, TX_3g_b_bal_fr, LEFT, 0.1f, TOP + ROW, &t.setup->brakeBalance, nullptr, 5, 95, 5, 95, t.onSetupChanged,
            false);
  }
}

// Any nonzero w.axle counts as the front, here and in the helpers below, so that `axle` compares
// as 0 or 1.
bool AxleExists(const Car& car, int axle) {
  for (const Wheel& w : car.wheels) {
    if ((w.axle ? 1 : 0) == axle) return true;
  }
  return false;
}

// The suspension type of the axle's first wheel.
int AxleSuspensionType(const Car& car, int axle) {
  for (const Wheel& w : car.wheels) {
    if ((w.axle ? 1 : 0) == axle) return w.suspensionType;
  }
  return SUSPENSION_RIGID;
}

// The camber of the axle's wheel on that side (-1 left, 1 right) as it
// stands now, in degrees, leaning out of the car positive.
float LiveCamber(const Car& car, int axle, int side) {
  for (const Wheel& w : car.wheels) {
    // The side is reduced to its sign, and a side of 0 counts as right. The first wheel that
    // matches decides; with none the camber reads 0.
    if ((w.axle ? 1 : 0) != axle || (w.side < 0 ? -1 : 1) != side) continue;
    // An upright wheel shows +0.00, not -0.00.
    return ShownWithoutMinusZero(WheelCamberDegrees(w), 2);
  }
  return 0.0f;
}

// Looks at the whole car, not at one axle: a single wheel that is not rigid makes both axles count
// as adjustable.
bool SuspensionAdjustable(const Car& car) {
  for (const Wheel& w : car.wheels) {
    if (w.suspensionType != SUSPENSION_RIGID) return true;
  }
  return false;
}

// Takes the travel of the axle's first wheel as that of the axle, and 0 when the axle has no
// wheel.
float AxleTravel(const Car& car, int axle) {
  for (const Wheel& w : car.wheels) {
    if ((w.axle ? 1 : 0) == axle) return w.maxTravel;
  }
  return 0;
}

void SuspensionPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  float s10 = 0, s = 0, d10 = 0, d = 0, r = 0;
  // The car supplies the limits for both axles: s10 and s bound the springs, d10 and d the
  // dampers, and r is the top of the anti-roll bars, which start at 0.
  car.GetSliderRanges(s10, s, d10, d, r);
  for (int axle = 0; axle < 2; ++axle) {
    const float x1 = axle == 0 ? LEFT : RIGHT, x2 = x1 + 0.75f;
    AxleSetup& a = t.setup->axles[axle];
    float y = TOP;
    Heading(axle == 0 ? TX_3g_rear_txt : TX_3g_frnt_txt, x1, y);
    if (SuspensionAdjustable(car)) {
      char* text = NextText();
      snprintf(text, 64, TX_3a_brkmotrg, static_cast<double>(AxleTravel(car, axle)));
      Text(text, x1 + 0.45f, x2, y);
    }
    float low = 0, high = 0;
    car.GetAxleOffsetRange(axle, low, high);
    FloatRow(t, TX_3g_ridehred, x1, x2, y += ROW, &a.rideHeight, 0.001f, low, high, 1.0f);
    // A car with rigid suspension throughout has ride height as its one suspension setting.
    if (!SuspensionAdjustable(car)) continue;
    FloatRow(t, TX_3g_stif_val, x1, x2, y += ROW, &a.springRate, 1000.0f, s10, s, 0.001f);
    // With this flag one damping row is shown, and it edits the rebound value; the stored bump
    // damping gets no row of its own.
    if (car.flags & CARF_BUMP_FROM_REBOUND) {
      FloatRow(t, TX_3g_damp_val, x1, x2, y += ROW, &a.reboundDamping, 100.0f, d10, d, 0.001f);
    } else {
      FloatRow(t, TX_3g_bump_val, x1, x2, y += ROW, &a.bumpDamping, 100.0f, d10, d, 0.001f);
      FloatRow(t, TX_3g_rebd_val, x1, x2, y += ROW, &a.reboundDamping, 100.0f, d10, d, 0.001f);
    }
    // The flag that rules out an anti-roll bar differs between rear and front, so it is picked by
    // axle.
    const int noBar = axle == 0 ? CARF_NO_REAR_ANTI_ROLL : CARF_NO_FRONT_ANTI_ROLL;
    if (!(car.flags & noBar)) FloatRow(t, TX_3g_arol_val, x1, x2, y += ROW, &a.antiRoll, 1000.0f, 0, r, 0.001f);
  }
}

void SteeringPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  float y = TOP;
  Heading(TX_3g_frnt_txt, LEFT, y);
  // With factoryLimits set, the steering lock may go up to 45. Otherwise the upper end is the
  // largest lock among the car's own set-ups: with locks of 35 and 40 the range is 9..40.
  int lock = 45;
  if (!t.factoryLimits) {
    lock = 9;
    for (const CarSetupEntry& e : car.setups) lock = e.setup.steerLock > lock ? e.setup.steerLock : lock;
  }
  ByteRow(t, TX_3a_maxlkval, LEFT, 0.1f, y += ROW, &t.setup->steerLock, nullptr, 9, static_cast<float>(lock), 9, lock,
          t.onSetupChanged, false);
  ByteRow(t, TX_3g_prllsval, LEFT, 0.1f, y += ROW, &t.setup->parallelSteer, nullptr, 0, 100, 0, 100,
          t.onSetupChanged, false);
  // The front comes first, so the break for a fully rigid car drops just the rear's heading and
  // toe row.
  for (int axle = 1; axle >= 0; --axle) {
    if (!AxleExists(car, axle)) continue;
    if (axle == 0) {
      if (!SuspensionAdjustable(car)) break;
      Heading(TX_3g_rear_txt, LEFT, y += ROW);
    }
    AxleSetup& a = t.setup->axles[axle];
    if (axle == 1) {
      int type = -1;
      for (const Wheel& w : car.wheels) {
        if (w.axle) type = w.suspensionType;
      }
      // The kind of front suspension decides the caster range. The byte holds tenths: 10..60 shows
      // as 1.0..6.0 for wishbones, 40..240 as 4.0..24.0 for a rigid axle. Other kinds get no
      // caster row.
      if (type == SUSPENSION_WISHBONE) {
        ByteRow(t, TX_3g_castrval, LEFT, 0.1f, y += ROW, &a.caster, nullptr, 1.0f, 6.0f, 10, 60, t.onSetupChanged,
                false);
      } else if (type == SUSPENSION_RIGID) {
        ByteRow(t, TX_3g_castrval, LEFT, 0.1f, y += ROW, &a.caster, nullptr, 4.0f, 24.0f, 40, 240, t.onSetupChanged,
                false);
      }
    }
    ByteRow(t, TX_3g_toeinval, LEFT, 0.1f, y += ROW, &a.toe, nullptr, -0.9f, 0.9f, 0, 18, t.onSetupChanged, false);
  }
}

void FinalDrivePage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  static const char* const* DIFFS[4] = {&TX_3g_dif_open, &TX_3g_dif_lock, &TX_3g_dif_visc, &TX_3g_dif_clsd};
  float y = TOP;
  const int layout = EffectiveDriveLayout(car);
  for (int axle = 1; axle >= 0; --axle) {
    // The drive layout is a bit set, 1 for the rear and 2 for the front; an axle that is not
    // driven has no differential to set.
    const int bit = axle == 1 ? 2 : 1;
    if (!(layout & bit) || !AxleExists(car, axle)) continue;
    AxleSetup& a = t.setup->axles[axle];
    Heading(axle == 1 ? TX_3g_frnt_txt : TX_3g_rear_txt, LEFT, y);
    // The ids are 0 and 1 for the rear and 2 and 3 for the front; the centre differential below
    // uses 4 and 5. The mask keeps the index inside the four names.
    Arrows(t, -0.2f, -0.15f, 0.05f, 0.1f, y, 2 * axle, *DIFFS[a.diffType & 3], t.onDifferential);
    if (a.diffType == DIFF_VISCOUS) {
      ByteRow(t, TX_3g_fvistorq, LEFT, 0.1f, y += ROW, &a.viscousStep, nullptr, 1, 20, 1, 20, t.onSetupChanged, false);
    } else if (a.diffType == DIFF_CLUTCH_PACK) {
      // When coast follows drive, one lock value is offered; otherwise drive and coast lock each
      // get half of the bar.
      if (car.flags & CARF_COAST_AS_DRIVE) {
        ByteRow(t, TX_3g_lock_one, LEFT, 0.1f, y += ROW, &a.driveLock, nullptr, 10, 80, 10, 80, t.onSetupChanged,
                false);
      } else {
        ByteRow(t, TX_3g_lock_o_o, LEFT, 0.1f, y += ROW, &a.driveLock, &a.coastLock, 10, 80, 10, 80,
                t.onSetupChanged, true);
      }
    }
    y += ROW;
  }
  if (layout == DRIVE_BOTH) {
    Heading(TX_3g_cent_txt, LEFT, y);
    Arrows(t, -0.2f, -0.15f, 0.05f, 0.1f, y, 4, t.setup->centreDiffType ? TX_3g_dif_visc : TX_3g_dif_open,
           t.onDifferential);
    if (t.setup->centreDiffType) {
      ByteRow(t, TX_3g_fvistorq, LEFT, 0.1f, y += ROW, &t.setup->centreViscous, nullptr, 1, 20, 1, 20,
              t.onSetupChanged, false);
    }
    ByteRow(t, TX_3g_ftrqsplt, LEFT, 0.1f, y += ROW, &t.setup->torqueSplit, nullptr, 5, 95, 5, 95, t.onSetupChanged,
            false);
  }
  static const char* const* GEARS[6] = {&TX_3a_grrat1st, &TX_3a_grrat2nd, &TX_3a_grrat3rd,
                                        &TX_3a_grrat4th, &TX_3a_grrat5th, &TX_3a_grrat6th};
  // gearCount includes two entries besides the forward gears: a count of 7 gives five rows. The
  // loop also stops at six, the number of texts.
  const int forward = car.gearCount - 2;
  float gy = TOP;
  for (int k = 0; k < forward && k < 6; ++k, gy += ROW) {
    ShortRow(t, *GEARS[k], 0.3f, 0.95f, gy, &t.setup->gears[k], nullptr, 0.5f, 7.5f, 1, false);
  }
  // gy has moved past the last gear, so the final drive sits half a row below it however many
  // gears there are: at 0.84 with five.
  ShortRow(t, TX_3a_fnldvval, 0.3f, 0.95f, gy + 0.03f, &t.setup->finalDrive, nullptr, 0.5f, 7.5f, 1, false);
}

void TyresPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  static const char* const COMPOUNDS[8] = {"SLICK_R1",   "SLICK_R2",    "SLICK_R3", "SLICK_R4",
                                           "ROAD_SUPER", "ROAD_NORMAL", "HYBRID",   "KNOBBLY"};
  static const int OPTIMUM[8] = {70, 80, 90, 100, 60, 50, 50, 40};
  float y = TOP;
  // A symmetric set-up gets one bar per row, an asymmetric one a bar each for left and right.
  const bool two = !Symmetric(*t.setup);
  for (int axle = 1; axle >= 0; --axle) {
    AxleSetup& a = t.setup->axles[axle];
    Heading(axle == 1 ? TX_3g_frnt_txt : TX_3g_rear_txt, LEFT, y);
    const int c = a.compound & 7;
    Arrows(t, -0.2f, -0.15f, 0.05f, 0.1f, y, 2 * axle, COMPOUNDS[c], t.onCompound);
    char* text = NextText();
    snprintf(text, 64, TX_3g_optt_x_d, static_cast<double>(OPTIMUM[c]));
    Text(text, RIGHT, 0.625f, y);
    int low = 0, high = 0;
    car.GetAxleValueRange(axle, low, high);
    ShortRow(t, TX_3g_press_lr, LEFT, 0.1f, y += ROW, &a.pressure[0], &a.pressure[1], static_cast<float>(low),
             static_cast<float>(high), 0, two);
    text = NextText();
    if (PsiBar == 0) {
      // Pressures are stored in kilopascals and converted for display alone: 200 prints as about
      // 29.0 psi or 2.00 bar. Changing PsiBar leaves the set-up untouched.
      snprintf(text, 64, TX_3g_conv_psi, a.pressure[0] * 0.14498821, a.pressure[1] * 0.14498821);
    } else {
      snprintf(text, 64, TX_3g_conv_bar, a.pressure[0] * 0.01, a.pressure[1] * 0.01);
    }
    Text(text, RIGHT, 0.625f, y);
    if (!AxleExists(car, axle) || (axle == 0 && !SuspensionAdjustable(car))) {
      // Steps past the pressure row although no camber row follows, as the next axle's heading
      // would otherwise land on top of it.
      y += ROW;
      continue;
    }
    // Arms adjust the camber from the suspension's own angle (a built-in
    // set-up keeps the factory's); the other kinds set it outright.
    const int type = AxleSuspensionType(car, axle);
    const bool arms = type == SUSPENSION_SWING_ARM || type == SUSPENSION_WISHBONE;
    // Moves on before the test below: y is now either the place of the camber row or, when that is
    // skipped, of the next axle's heading.
    y += ROW;
    if (arms && t.factoryLimits && SetupIndex == 0) continue;
    // The camber byte counts tenths around 45: 45 is 0.0, 60 is +1.5 and 0 is -4.5.
    ByteRow(t, arms ? TX_3g_camb_adj : TX_3g_camb_abs, LEFT, 0.1f, y, &a.camber[0], &a.camber[1], -4.5f, 4.5f, 0, 90,
            t.onSetupChanged, two);
    text = NextText();
    snprintf(text, 64, TX_3g_livecamb, static_cast<double>(LiveCamber(car, axle, -1)),
             static_cast<double>(LiveCamber(car, axle, 1)));
    Text(text, RIGHT, 0.625f, y);
    y += ROW;
  }
  // The id is the new state: 1 asks for a symmetric set-up, 0 for an asymmetric one.
  AddControl(t.owner, 0.65f, 0.51f, 0.8f, 0.57f, 1, TX_3g_symmetri, 0, 0, ControlStyle::PressButton,
             Chosen(Symmetric(*t.setup)), t.onSymmetry);
  AddControl(t.owner, 0.8f, 0.51f, 0.95f, 0.57f, 0, TX_3g_asymmetr, 0, 0, ControlStyle::PressButton,
             Chosen(!Symmetric(*t.setup)), t.onSymmetry);
  AddControl(t.owner, 0.65f, 0.57f, 0.8f, 0.63f, &PsiBar, &TX_3a_brak_psi, 0, nullptr, ControlStyle::ChoiceButton,
             Chosen(PsiBar == 0), StoreChoice);
  AddControl(t.owner, 0.8f, 0.57f, 0.95f, 0.63f, &PsiBar, &TX_3a_brak_bar, 1, nullptr, ControlStyle::ChoiceButton,
             Chosen(PsiBar == 1), StoreChoice);
}

void DownforcePage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  float y = TOP;
  // Element 1 is the front wing and element 0 the rear wing, the reverse of the order of the rows.
  // Without a front wing y stays put and the rear wing takes the first row.
  if (car.aero[1].flags & 1) {
    ByteRow(t, TX_3g_fwingang, LEFT, 0.1f, y, &t.setup->frontWing, nullptr, 0, 15, 0, 15, t.onSetupChanged, false);
    y += ROW;
  }
  if (car.aero[0].flags & 1) {
    ByteRow(t, TX_3g_rwingang, LEFT, 0.1f, y, &t.setup->rearWing, nullptr, 0, 30, 0, 30, t.onSetupChanged, false);
  }
  const float v = DownforceTestSpeed;
  char* text = NextText();
  snprintf(text, 64, TX_3g_tst_x_ms, static_cast<double>(v));
  Text(text, RIGHT, 0.5f, TOP);
  // The bar has no callback because the test speed changes the figures on this page and nothing in
  // the set-up.
  AddControl(t.owner, 0.55f, TOP + 0.005f, 0.95f, TOP + 0.055f, &DownforceTestSpeed, 0.0f, 100.0f, nullptr,
             ControlStyle::FloatBar, &InterfaceColours.bigText, nullptr);
  static const char* const* NAMES[4] = {&TX_3g_rearwing, &TX_3g_frntwing, &TX_3g_undrtray, &TX_3g_bodyaero};
  float ry = TOP + ROW;
  float lift = 0, drag = 0;
  for (int i = 0; i < 4 && i < AERO_ELEMENTS; ++i) {
    const AeroElement& e = car.aero[i];
    // The totals are added up before the flag is tested, so an element without a row of its own
    // still counts in them.
    lift += e.lift;
    drag += e.onAxisDrag;
    if (!(e.flags & 1)) continue;
    Text(*NAMES[i], RIGHT, 0.45f, ry);
    char* l = NextText();
    // The forces grow with the square of the speed: a lift coefficient of 0.5 at a speed of 40
    // gives 1600 * 0.5 = 800.
    snprintf(l, 64, TX_3g_lift_x_n, static_cast<double>(v * v * e.lift));
    Text(l, 0.65f, 0.8f, ry);
    char* d = NextText();
    snprintf(d, 64, TX_3g_drag_x_n, static_cast<double>(v * v * e.onAxisDrag));
    Text(d, 0.8f, 0.95f, ry);
    ry += ROW;
  }
  AddControl(nullptr, RIGHT, ry, 0.45f, ry + ROW, 0, TX_3g_totlaero, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  char* l = NextText();
  snprintf(l, 64, TX_3g_lift_x_n, static_cast<double>(v * v * lift));
  AddControl(nullptr, 0.65f, ry, 0.8f, ry + ROW, 0, l, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey, nullptr);
  char* d = NextText();
  snprintf(d, 64, TX_3g_drag_x_n, static_cast<double>(v * v * drag));
  AddControl(nullptr, 0.8f, ry, 0.95f, ry + ROW, 0, d, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey, nullptr);
}

void PassengersPage(const SetupEditorTarget& t) {
  Car& car = *t.car;
  static const char* const* SEATS[4] = {&TX_3a_pssfront, &TX_3a_pssrleft, &TX_3a_pssrmidd, &TX_3a_pssrrght};
  const bool front = (car.flags & CARF_DRIVER_SEAT_MOVES) != 0;
  const bool rear = (car.flags & CARF_REAR_SEATS) != 0;
  // The middle place needs rear seats whose x lies at least 0.35 from zero, on either side.
  const bool middle = rear && std::fabs(car.rearSeat.x) >= 0.35f;
  const bool offered[4] = {front, rear, middle, rear};
  float y = TOP;
  for (int s = 0; s < 4; ++s) {
    if (!offered[s]) continue;
    // Each seat has two bits, from the front seat in the lowest pair up to the rear right in the
    // highest. A byte of 0x24 has 1 in the rear left, 2 in the rear middle and 0 in the other two.
    const int value = (t.setup->passengers >> (2 * s)) & 3;
    Text(*SEATS[s], LEFT, -0.225f, y);
    // The id packs the seat and the choice as 4 * seat + choice, so choice 2 for the rear middle
    // is 10; a callback gets them back by dividing by 4.
    AddControl(t.owner, -0.2f, y, -0.1f, y + ROW, 4 * s, TX_3a_smalnone, 0, 0, ControlStyle::PressButton,
               Chosen(value == 0), t.onPassenger);
    AddControl(t.owner, -0.1f, y, 0.0f, y + ROW, 4 * s + 1, TX_3a_smallman, 0, 0, ControlStyle::PressButton,
               Chosen(value == 1), t.onPassenger);
    AddControl(t.owner, 0.0f, y, 0.1f, y + ROW, 4 * s + 2, TX_3a_smallwmn, 0, 0, ControlStyle::PressButton,
               Chosen(value == 2), t.onPassenger);
    y += ROW;
  }
}

// The page number is the id that DrawSetupEditor gave the tab.
void SetPage(Screen*, ControlWord, ControlWord page) { SetupEditorPage = page.Int(); }

}  // namespace

// Tests the first three aero elements alone: the fourth, the body, does not bring up the downforce
// page, though that page lists it.
bool SetupEditorHasDownforce(const Car& car) {
  for (int i = 0; i < 3 && i < AERO_ELEMENTS; ++i) {
    if (car.aero[i].flags & 1) return true;
  }
  return false;
}

bool SetupEditorHasPassengers(const Car& car) { return (car.flags & (CARF_DRIVER_SEAT_MOVES | CARF_REAR_SEATS)) != 0; }

// Collects the colour slots that the body and rim models use, from colour names starting with M1
// to M4 in either case. Names of M3, glass, m1, M3 give slots 2 and 0, in order of first use and
// without the repeat. Without a car it clears the table and returns -1.
int FindUsedColourSlots(const Car* car) {
  memset(UsedColourSlots, 255, sizeof UsedColourSlots);
  if (!car) return -1;
  const ModelNode* models[2] = {&car->model, &car->rimModel};
  for (int row = 0; row < 2; ++row) {
    const ModelColourTable& table = models[row]->colours;
    int n = 0;
    // The test on rows comes before Entry(0, c) is asked for, so a table without rows is not read.
    for (int c = 0; c < table.columns && table.rows > 0 && n < 4; ++c) {
      const char* name = table.Entry(0, c)->name;
      // The first letter is tested first: an empty name fails there, before its second character
      // is looked at.
      if ((name[0] != 'M' && name[0] != 'm') || name[1] < '1' || name[1] > '4') continue;
      const uint8_t slot = static_cast<uint8_t>(name[1] - '1');
      bool seen = false;
      for (int k = 0; k < n; ++k) seen = seen || UsedColourSlots[row][k] == slot;
      if (!seen) UsedColourSlots[row][n++] = slot;
    }
  }
  return 0;
}

void DrawSetupEditor(const SetupEditorTarget& t) {
  if (!t.car || !t.setup || !t.colours) return;
  // Starts the ring of text buffers again for this draw, so that a page has all 48 to use.
  TextCount = 0;
  Car& car = *t.car;
  const bool downforce = SetupEditorHasDownforce(car);
  const bool passengers = SetupEditorHasPassengers(car);
  // A page chosen for one car may not exist for the next. This has to happen before the tabs and
  // the switch, which would otherwise draw a page that has no tab.
  if (!downforce && SetupEditorPage == EDITOR_DOWNFORCE) SetupEditorPage = EDITOR_INFO;
  if (!passengers && SetupEditorPage == EDITOR_PASSENGERS) SetupEditorPage = EDITOR_INFO;
  // The order must match the EDITOR_ constants, as the index is stored in SetupEditorPage and
  // picks the page in the switch.
  static const char* const* TABS[9] = {&TX_3a_grginfop, &TX_3a_grgcolou, &TX_3a_grgbrake,
                                       &TX_3a_grgsuspe, &TX_3a_grgsteer, &TX_3a_grgfinal,
                                       &TX_3a_grgtyres, &TX_3a_grgdownf, &TX_3a_grgpasse};
  int visible = 7 + (downforce ? 1 : 0) + (passengers ? 1 : 0);
  // The visible tabs share the same total width, from -0.65 to 0.95 with gaps of 0.03: seven get
  // about 0.233 each, nine about 0.181.
  const float width = 1.63f / static_cast<float>(visible);
  float x = -0.68f;
  for (int page = 0; page < 9; ++page) {
    // A skipped tab does not advance x, so the ones after it close up.
    if ((page == EDITOR_DOWNFORCE && !downforce) || (page == EDITOR_PASSENGERS && !passengers)) continue;
    AddControl(t.owner, x + 0.03f, 0.42f, x + width, 0.48f, page, *TABS[page], 0, 0, ControlStyle::PressButton,
               Chosen(page == SetupEditorPage), SetPage);
    x += width;
  }
  switch (SetupEditorPage) {
    case EDITOR_COLOURS: ColoursPage(t); break;
    case EDITOR_BRAKES: BrakesPage(t); break;
    case EDITOR_SUSPENSION: SuspensionPage(t); break;
    case EDITOR_STEERING: SteeringPage(t); break;
    case EDITOR_FINAL_DRIVE: FinalDrivePage(t); break;
    case EDITOR_TYRES: TyresPage(t); break;
    case EDITOR_DOWNFORCE: DownforcePage(t); break;
    case EDITOR_PASSENGERS: PassengersPage(t); break;
    default: InfoPage(t); break;
  }
  (void)Axle;
}

}  // namespace qov
