/*
 * Lets a driver change pit stop orders and live car settings on two panels, and draws both. The
 * key functions move a selection or change a value in the car, the text functions format one item,
 * and the draw functions size a box and write the available items into it. Both panels share
 * AdjustPanelSelection, so each entry point first returns an item its panel cannot show to 0.
 * Values change only in a network game, though the selection moves in any game. Pit changes go to
 * the wanted setup or the player's strategy, live ones to the cockpit values.
 */
#include "session/adjust_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "car/car.h"
#include "car/car_class.h"
#include "car/tyre_tables.h"
#include "core/colour.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/maths.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/render_states.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/font_draw.h"
#include "ui/interface_draw.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

// An item number in whichever panel is in use; the same number means something different in each.
int AdjustPanelSelection = 0;
// Gives the panels' horizontal places; vertically the box always ends at 0.95.
AdjustPanelPlace AdjustPanel;

namespace {

// A change of the strategy bytes or the live settings travels after this
// many race steps, so that a held key sends one packet.
constexpr int SEND_COUNTDOWN_STEPS = 100;
// Pressures are held in kPa: 220 shows as about 31.9 psi, or as 2.20 bar.
constexpr float PSI_PER_KPA = 0.14498821f;
constexpr float LINE = 0.05f;
constexpr float CHAR_W = 0.02f, CHAR_H = 0.04f;

constexpr uint32_t HEADING_BLUE = 0xFFA0A0F0u;
constexpr uint32_t RACE_TEXTS = HEADING_BLUE;  // the qualifying and the race length
constexpr uint32_t MULTIPLAYER_ONLY = 0xFFF04040u;

enum PitItem {
  ITEM_FUEL = 0,
  ITEM_TYRE_LIMIT = 1,
  ITEM_SYMMETRY = 2,
  // Per axle, front from 3 and rear from 9: compound, camber and pressure
  // left (or both), camber and pressure right, the wing.
  AXLE_COMPOUND = 0,
  AXLE_CAMBER_LEFT = 1,
  AXLE_PRESSURE_LEFT = 2,
  AXLE_CAMBER_RIGHT = 3,
  AXLE_PRESSURE_RIGHT = 4,
  AXLE_WING = 5,
};
// Six items an axle: front 3 to 8, rear 9 to 14.
constexpr int FRONT_FIRST = 3, REAR_FIRST = 9;

// The axle record (0 rear, 1 front) and the item within its group.
bool AxleItem(int item, int* axle, int* within) {
  // Item 8 gives axle 1 and place 5, the front wing; item 10 gives axle 0 and place 1, the rear
  // left camber. On false the outputs stay unset.
  if (item >= FRONT_FIRST && item < REAR_FIRST) {
    *axle = 1, *within = item - FRONT_FIRST;
    return true;
  }
  if (item >= REAR_FIRST && item < PIT_ITEMS) {
    *axle = 0, *within = item - REAR_FIRST;
    return true;
  }
  return false;
}

bool Symmetric(const CarSetup& s) { return (s.optionFlags & SETUP_SYMMETRIC) != 0; }

// The aero records use the same index as the axles, 1 front and 0 rear.
bool HasWing(const Car& car, int axle) { return car.aero[axle ? 1 : 0].liftArea != 0.0f; }

// Without a fitted setup the wanted one stands in, so the differences shown in the pit texts are
// zero.
const CarSetup& Current(const Car& car) { return car.setup ? *car.setup : car.wantedSetup; }

const RacePlayer* PlayerOf(const Car& car) { return FindPlayerOfCar(car); }

// Byte 45 is upright; the allowed 0 to 90 covers -4.5 to +4.5 degrees.
float CamberDegrees(int byte) { return static_cast<float>(byte - 45) * 0.1f; }

// Writes the wanted value and its difference from the fitted one: 220 against 200 gives 2.20 and
// 0.20 in bar, or about 31.9 and 2.9 in psi.
void PressureText(char* out, size_t size, int value, int current) {
  if (PsiBar) {
    snprintf(out, size, TX_3g_l_pr_bar, value * 0.01f, (value - current) * 0.01f);
  } else {
    snprintf(out, size, TX_3g_l_pr_psi, value * PSI_PER_KPA, (value - current) * PSI_PER_KPA);
  }
}

// The suspension type chooses the wording alone; both formats take the same two numbers.
void CamberText(char* out, size_t size, int suspensionType, int value, int current) {
  const bool adjust = suspensionType == 3 || suspensionType == 4;
  snprintf(out, size, adjust ? TX_3g_l_cr_adj : TX_3g_l_cr_abs, CamberDegrees(value),
           CamberDegrees(value) - CamberDegrees(current));
}

// Moves the selection to the previous or next available item, wrapping.
template <typename Available>
void MoveSelection(int direction, int count, Available available) {
  // Expects a direction of 1 or -1. Adding count keeps the remainder positive: up from item 0 of 3
  // gives (0 - 1 + 3) % 3 = 2. The last of the count steps lands on the starting item, so the loop
  // ends there when nothing else is available.
  int at = std::clamp(AdjustPanelSelection, 0, count - 1);
  for (int k = 0; k < count; ++k) {
    at = (at + direction + count) % count;
    if (available(at)) break;
  }
  AdjustPanelSelection = at;
}

// Any other key, Enter included, gives 0, so a step multiplied by it changes nothing.
int StepDirection(int key) {
  if (key == KEY_NAV_RIGHT) return 1;
  if (key == KEY_NAV_LEFT) return -1;
  return 0;
}

// The sum is made as an int, so 0 less 1 stops at low instead of wrapping round to 255.
void ClampByte(uint8_t& b, int change, int low, int high) {
  b = static_cast<uint8_t>(std::clamp(static_cast<int>(b) + change, low, high));
}

// A column of lines drawn from the panel's top; answers the y of the next.
struct PanelWriter {
  float y;
  int page = InterfaceCodePage();
  // The default x is read at each call, so it follows the panel's current place.
  void Left(const char* text, uint32_t colour, float x = AdjustPanel.textX) {
    DrawTextWithCursor(text, x, y, CHAR_W, CHAR_H, colour, CURSOR_NONE, page);
  }
  void Next(float by = LINE) { y += by; }
};

// Draws the background box of `lines` lines; answers the top.
float PanelBox(int lines) {
  // The bottom is fixed and the box grows upwards: 10 lines give a top of 0.95 - 0.5 - 0.04 =
  // 0.41. The 0.04 leaves a margin of 0.02 above and below the text.
  const float top = 0.95f - static_cast<float>(lines) * LINE - 0.04f;
  static const Colour black = {0, 0, 0, 0};
  // This mode stays on for the text that follows; the draw functions set it back at their end.
  GfxSetBlendMode(1, 1, 1, 0);
  DrawButtonBox(&black, 0, AdjustPanel.left, top, 0.95f, 0.95f, 0, 0);
  // Sends the box out before any text is drawn over it.
  FlushQuadBatch();
  return top;
}

// A right-column text, shrunk to fit its share of the panel.
void RightText(const char* text, float y, uint32_t colour, int page) {
  const float room = 0.3f * (AdjustPanel.rightX - AdjustPanel.textX - 0.02f);
  float w = CHAR_W;
  const float width = TextWidth(text, w, page);
  // Narrows the characters in proportion: text twice as wide as its room gets half the character
  // width. The height stays the same.
  if (width > room && width > 0) w *= room / width;
  const TextGroup group;
  DrawTextRight(text, AdjustPanel.rightX, y, w, CHAR_H, colour, CURSOR_NONE, page);
}

// "[multiplayer only]" on a panel's heading line, ending where the right
// column's share of the panel begins.
void MultiplayerOnly(float y, int page) {
  const TextGroup group;
  const float end = AdjustPanel.rightX - 0.3f * (AdjustPanel.rightX - AdjustPanel.textX);
  DrawTextRight(TX_3g_mlt_only, end, y, CHAR_W, CHAR_H, MULTIPLAYER_ONLY, CURSOR_NONE, page);
}

uint32_t ItemColour(bool selected, bool changed) {
  // Being selected wins over being changed, so a changed item shows its red only after the
  // selection has moved on.
  const Colour& c = selected  ? NamedColours[COLOUR_PASTEL_YELLOW]
                    : changed ? NamedColours[COLOUR_PASTEL_RED]
                              : NamedColours[COLOUR_LIGHT_GREY];
  return PackColourXRGB(c.red, c.green, c.blue);
}

}  // namespace

// The three general items always apply. The right-hand values appear only with asymmetric wheels,
// and a wing only where the car has one; other item numbers are refused.
bool IsPitItemAvailable(const Car& car, int item) {
  int axle, within;
  if (item >= 0 && item < FRONT_FIRST) return true;
  if (!AxleItem(item, &axle, &within)) return false;
  if (within == AXLE_CAMBER_RIGHT || within == AXLE_PRESSURE_RIGHT) return !Symmetric(car.wantedSetup);
  if (within == AXLE_WING) return HasWing(car, axle);
  return true;
}

// Item 0 is the brake balance, 1 the front anti-roll bar and 2 the rear one.
bool IsLiveItemAvailable(const Car& car, int item) {
  switch (item) {
    case 0: return GetCarClass(car.carClass).brakeBalanceAdjustable != 0;
    case 1: return (car.flags & CARF_NO_FRONT_ANTI_ROLL) == 0;
    case 2: return (car.flags & CARF_NO_REAR_ANTI_ROLL) == 0;
    default: return false;
  }
}

bool PitItemText(const Car& car, int item, char* out, size_t size) {
  const CarSetup& want = car.wantedSetup;
  const CarSetup& now = Current(car);
  const RacePlayer* player = PlayerOf(car);
  // A car without a player shows the locally kept strategy instead.
  const int fuelPit = player ? player->info.fuelPit : PitStrategy.fuelPit;
  const int tyreLimit = player ? player->info.tyreLimit : PitStrategy.tyreLimit;
  if (item == ITEM_FUEL) {
    // The panel formats take floating-point values, so whole numbers are converted before they are
    // passed.
    snprintf(out, size, TX_3g_fuel_pit, static_cast<float>(fuelPit));
    return true;
  }
  if (item == ITEM_TYRE_LIMIT) {
    // Zero is not a limit of nothing but has a wording of its own.
    if (tyreLimit == 0) {
      snprintf(out, size, "%s", TX_3g_tyre_all);
    } else {
      snprintf(out, size, TX_3g_tyre_lim, static_cast<float>(tyreLimit));
    }
    return true;
  }
  if (item == ITEM_SYMMETRY) {
    snprintf(out, size, TX_3g_wheels_x, Symmetric(want) ? TX_3g_symmetri : TX_3g_asymmetr);
    return true;
  }
  int axle, within;
  // On false nothing has been written to out.
  if (!AxleItem(item, &axle, &within)) return false;
  const AxleSetup& a = want.axles[axle];
  const AxleSetup& c = now.axles[axle];
  const int suspension = car.tyreSpecs[axle].suspensionType;
  switch (within) {
    case AXLE_COMPOUND:
      snprintf(out, size, TX_3g_l_tt_x_x, TyreCompoundNames[CompoundIndex(a.compound)],
               TyreCompoundNames[CompoundIndex(c.compound)]);
      return true;
    case AXLE_CAMBER_LEFT: CamberText(out, size, suspension, a.camber[0], c.camber[0]); return true;
    case AXLE_CAMBER_RIGHT: CamberText(out, size, suspension, a.camber[1], c.camber[1]); return true;
    case AXLE_PRESSURE_LEFT: PressureText(out, size, a.pressure[0], c.pressure[0]); return true;
    case AXLE_PRESSURE_RIGHT: PressureText(out, size, a.pressure[1], c.pressure[1]); return true;
    case AXLE_WING: {
      // Shows the wanted angle and the change: 8 wanted with 5 fitted gives 8 and 3.
      const int wanted = axle ? want.frontWing : want.rearWing, current = axle ? now.frontWing : now.rearWing;
      snprintf(out, size, TX_3g_l_wg_ang, static_cast<float>(wanted), static_cast<float>(wanted - current));
      return true;
    }
    default: return false;
  }
}

bool LiveItemText(const Car& car, int item, char* out, size_t size) {
  switch (item) {
    // The balance is a whole number, shown as it is.
    case 0: snprintf(out, size, TX_3g_b_bal_fr, static_cast<float>(car.cockpitBalance)); return true;
    // The item order is the reverse of the array's: item 1 is the front bar at index 1, item 2 the
    // rear at index 0. A stored 25000 shows as 25.
    case 1: snprintf(out, size, TX_3g_arol_val, car.cockpitAntiRoll[1] / 1000.0f); return true;
    case 2: snprintf(out, size, TX_3g_arol_val, car.cockpitAntiRoll[0] / 1000.0f); return true;
    default: return false;
  }
}

void PitInstructionsKey(Car& car, int key) {
  auto available = [&](int i) { return IsPitItemAvailable(car, i); };
  // The selection may come from the other panel, or point at a right-hand item that went away when
  // symmetry was switched on.
  if (!available(AdjustPanelSelection)) AdjustPanelSelection = 0;
  if (key == KEY_NAV_UP || key == KEY_NAV_DOWN) {
    MoveSelection(key == KEY_NAV_UP ? -1 : 1, PIT_ITEMS, available);
    return;
  }
  // 13 is Enter. It toggles symmetry just as left and right do; elsewhere its step is 0.
  if (key != KEY_NAV_RIGHT && key != KEY_NAV_LEFT && key != 13) return;
  if (!NetworkGame) return;
  const int d = StepDirection(key);
  const int item = AdjustPanelSelection;
  RacePlayer* player = FindPlayerOfCar(car);
  if (item == ITEM_FUEL || item == ITEM_TYRE_LIMIT) {
    if (!player) return;
    if (item == ITEM_FUEL) {
      // Fuel moves in fives from 5 to 100 and the tyre limit in tens from 0 to 90, where 0 is the
      // special case in PitItemText.
      ClampByte(player->info.fuelPit, 5 * d, 5, 100);
    } else {
      ClampByte(player->info.tyreLimit, 10 * d, 0, 90);
    }
    // The driver's own orders are his settings too: a later join (or
    // race) takes them again.
    if (player->info.kind == PLAYER_LOCAL) {
      PitStrategy.fuelPit = player->info.fuelPit;
      PitStrategy.tyreLimit = player->info.tyreLimit;
    }
    // Each press starts the count again. The setup items below do not touch this countdown.
    car.optionCountdown = SEND_COUNTDOWN_STEPS;
    return;
  }
  CarSetup& want = car.wantedSetup;
  if (item == ITEM_SYMMETRY) {
    // Either arrow flips the flag; there is no on or off direction. The axle copy runs after both
    // turns of the switch.
    want.optionFlags ^= SETUP_SYMMETRIC;
    want.CopyAxleDefaults();
    return;
  }
  int axle, within;
  if (!AxleItem(item, &axle, &within)) return;
  AxleSetup& a = want.axles[axle];
  switch (within) {
    case AXLE_COMPOUND: {
      int low, high;
      car.GetTyreCompoundRange(low, high);
      // The car's own range applies, held within 0 to 7.
      a.compound = static_cast<uint8_t>(std::clamp(a.compound + d, std::max(low, 0), std::min(high, 7)));
      break;
    }
    case AXLE_CAMBER_LEFT:
    case AXLE_CAMBER_RIGHT: ClampByte(a.camber[within == AXLE_CAMBER_LEFT ? 0 : 1], d, 0, 90); break;
    case AXLE_PRESSURE_LEFT:
    case AXLE_PRESSURE_RIGHT: {
      int low, high;
      car.GetAxleValueRange(axle, low, high);
      uint16_t& p = a.pressure[within == AXLE_PRESSURE_LEFT ? 0 : 1];
      // A step is 5 kPa, or 0.05 bar, on a bar display and 7 kPa, about 1 psi, on a psi display,
      // so one press moves the shown figure by a round amount.
      p = static_cast<uint16_t>(std::clamp(static_cast<int>(p) + d * (PsiBar ? 5 : 7), std::max(low, 0), std::max(high, 0)));
      break;
    }
    case AXLE_WING:
      // The front wing stops at 15 and the rear at 30.
      if (axle) {
        ClampByte(want.frontWing, d, 0, 15);
      } else {
        ClampByte(want.rearWing, d, 0, 30);
      }
      break;
    default: break;
  }
  // With symmetric wheels the right side follows the left.
  if (Symmetric(want)) want.CopyAxleDefaults();
}

void LiveSettingsKey(Car& car, int key) {
  auto available = [&](int i) { return IsLiveItemAvailable(car, i); };
  // Item 0 is the fallback even on a car whose brake balance cannot be adjusted, which is why
  // availability is tested again before a value changes.
  if (AdjustPanelSelection >= LIVE_ITEMS || !available(AdjustPanelSelection)) AdjustPanelSelection = 0;
  if (key == KEY_NAV_UP || key == KEY_NAV_DOWN) {
    MoveSelection(key == KEY_NAV_UP ? -1 : 1, LIVE_ITEMS, available);
    return;
  }
  const int d = StepDirection(key);
  if (d == 0 || !NetworkGame || !available(AdjustPanelSelection)) return;
  if (AdjustPanelSelection == 0) {
    car.cockpitBalance = static_cast<uint8_t>(std::clamp(car.cockpitBalance + d, 5, 95));
  } else {
    float r1, r2, r3, r4, r5;
    // Only the fifth result is used, as the upper limit of the bar.
    car.GetSliderRanges(r1, r2, r3, r4, r5);
    float& bar = car.cockpitAntiRoll[AdjustPanelSelection == 1 ? 1 : 0];
    // One press is 1000 stored units, which LiveItemText shows as a change of 1.
    bar = std::clamp(bar + 1000.0f * static_cast<float>(d), 0.0f, std::max(r5, 0.0f));
  }
  // Started again by each press, as for the pit strategy.
  car.cockpitCountdown = SEND_COUNTDOWN_STEPS;
}

// Fills lines from the front and answers how many were used, at most four: fuel per lap, fuel in
// the tank, qualifying time and race length.
int PitInstructionFigures(const Car& car, PanelLine lines[PIT_FIGURE_LINES]) {
  int n = 0;
  // Claims the next line, sets its colour and hands out its buffer, so it must be called only when
  // a text is certain to be written.
  auto add = [&](uint32_t colour) -> char* {
    lines[n].colour = colour;
    return lines[n++].text;
  };
  // Guards both divisions. With 12 used over 4 laps and a tank of 60 the figure is 12 / 4 / 60 *
  // 100 = 5 percent a lap.
  if (car.fuelLaps > 0 && car.tankCapacity > 0) {
    snprintf(add(0xFFFFFFFFu), sizeof lines[0].text, TX_3g_fl_pc_pl,
             car.fuelUsedOverLaps / static_cast<float>(car.fuelLaps) / car.tankCapacity * 100.0f);
  }
  if (car.tankCapacity > 0) snprintf(add(0xFFFFFFFFu), sizeof lines[0].text, TX_3g_fl_pc_it, car.fuel / car.tankCapacity * 100.0f);
  // What the stop is planned for: the qualifying while it runs, and the
  // race's length.
  if (const Race* race = CurrentRace) {
    if (RaceKind == RACE_KIND_QUALIFYING) FormatQualifyingTime(add(RACE_TEXTS), sizeof lines[0].text, race->qualifyingMinutes);
    FormatRaceLength(add(RACE_TEXTS), sizeof lines[0].text, race->laps);
  }
  return n;
}

void DrawPitInstructions(const Car& car) {
  int available = 0;
  for (int i = 0; i < PIT_ITEMS; ++i) available += IsPitItemAvailable(car, i) ? 1 : 0;
  if (!IsPitItemAvailable(car, AdjustPanelSelection)) AdjustPanelSelection = 0;
  // The 4 covers the panel heading, the two axle headings and the two gaps of 0.025, which
  // together make one line.
  const float top = PanelBox(4 + available);
  PanelWriter out{top + 0.02f};
  // The fuel figures and what the stop is for in the right column.
  PanelLine figures[PIT_FIGURE_LINES];
  const int lines = PitInstructionFigures(car, figures);
  // These lines keep their own y from the top, so they do not move the left column.
  for (int i = 0; i < lines; ++i) RightText(figures[i].text, top + 0.02f + LINE * static_cast<float>(i), figures[i].colour, out.page);
  const uint32_t white = 0xFFFFFFFFu;
  // When the host demands a stop, the heading tells whether this car has made one instead of
  // naming the panel.
  if (NetworkGame && (HostFlags & HOST_PIT_STOP_REQUIRED)) {
    char text[64];
    const bool done = car.pitStopCount > 0;
    snprintf(text, sizeof text, done ? "%s ^2%s" : "%s ^1%s", TX_3g_pitstopr, done ? TX_3a_capitlok : TX_3a_smallyes);
    out.Left(text, white);
  } else {
    out.Left(TX_3g_pit_inst, white);
    if (!NetworkGame) MultiplayerOnly(out.y, out.page);
  }
  out.Next();
  const RacePlayer* player = PlayerOf(car);
  // Until the countdown reaches zero, the fuel and tyre limit items show as changed.
  const bool unsent = car.optionCountdown != 0 && player;
  char text[64];
  for (int item = 0; item < FRONT_FIRST; ++item) {
    PitItemText(car, item, text, sizeof text);
    out.Left(text, ItemColour(AdjustPanelSelection == item, item <= ITEM_TYRE_LIMIT && unsent));
    out.Next();
  }
  const bool asymmetric = !Symmetric(car.wantedSetup);
  // Runs from 1 to 0 because the front axle is drawn first.
  for (int axle = 1; axle >= 0; --axle) {
    out.Next(0.025f);
    out.Left(axle ? TX_3g_frnt_txt : TX_3g_rear_txt, HEADING_BLUE);
    out.Next();
    const int first = axle ? FRONT_FIRST : REAR_FIRST;
    for (int item = first; item < first + 6; ++item) {
      if (!IsPitItemAvailable(car, item)) continue;
      PitItemText(car, item, text, sizeof text);
      const int within = item - first;
      const uint32_t colour = ItemColour(AdjustPanelSelection == item, false);
      const bool left = within == AXLE_CAMBER_LEFT || within == AXLE_PRESSURE_LEFT;
      const bool right = within == AXLE_CAMBER_RIGHT || within == AXLE_PRESSURE_RIGHT;
      // With asymmetric wheels the side is named first and the value moves 0.1 to the right;
      // compound and wing belong to the whole axle and stay unlabelled.
      if (asymmetric && (left || right)) {
        out.Left(left ? TX_3g_capsleft : TX_3g_capsrigh, colour);
        out.Left(text, colour, AdjustPanel.textX + 0.1f);
      } else {
        out.Left(text, colour);
      }
      out.Next();
    }
  }
  // The collected text has to go out before the blend mode is set back, as it belongs under the
  // panel's mode.
  FlushTextBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

void DrawLiveSettings(const Car& car) {
  int available = 0;
  for (int i = 0; i < LIVE_ITEMS; ++i) available += IsLiveItemAvailable(car, i) ? 1 : 0;
  if (AdjustPanelSelection >= LIVE_ITEMS || !IsLiveItemAvailable(car, AdjustPanelSelection)) AdjustPanelSelection = 0;
  // The same four extra lines as on the pit panel; both axle headings are drawn even when a bar
  // cannot be adjusted.
  const float top = PanelBox(4 + available);
  PanelWriter out{top + 0.02f};
  const uint32_t white = 0xFFFFFFFFu;
  out.Left(TX_3g_live_set, white);
  if (!NetworkGame) MultiplayerOnly(out.y, out.page);
  out.Next();
  const CarSetup& now = Current(car);
  char text[64];
  if (IsLiveItemAvailable(car, 0)) {
    LiveItemText(car, 0, text, sizeof text);
    // Here changed means different from the fitted setup, whether or not the countdown is still
    // running.
    out.Left(text, ItemColour(AdjustPanelSelection == 0, car.cockpitBalance != now.brakeBalance));
    out.Next();
  }
  for (int item = 1; item <= 2; ++item) {
    const int axle = item == 1 ? 1 : 0;
    out.Next(0.025f);
    out.Left(axle ? TX_3g_frnt_txt : TX_3g_rear_txt, HEADING_BLUE);
    out.Next();
    // Tested after the heading, so the space taken matches the box size above.
    if (!IsLiveItemAvailable(car, item)) continue;
    LiveItemText(car, item, text, sizeof text);
    out.Left(text, ItemColour(AdjustPanelSelection == item, car.cockpitAntiRoll[axle] != now.axles[axle].antiRoll));
    out.Next();
  }
  FlushTextBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

}  // namespace qov
