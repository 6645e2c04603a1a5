/*
 * Builds the rows of host settings, rules and allowed cars, and applies the clicks on them. The
 * row functions run again for each drawn frame, place their rows by CurrentRowLayout, which the
 * caller must set first, and return the y for whatever follows. Arrow clicks pass through one
 * callback to StepHostCount, which keeps each value in its range; the next frame then shows the
 * new value. The texts lie in static buffers shared by all callers, so one frame can hold only one
 * set of settings rows.
 */
#include "screens/host_rows.h"

#include <cstdio>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/start_options.h"
#include "net/host_settings.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"

namespace qov {

// The car model in each grid cell, read row by row: the first row holds models 8, 0 and 1. Each
// model from 0 to 17 must appear exactly once, or a car could not be switched.
const int HostCarGridOrder[18] = {8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 12, 13, 11, 14, 15, 16, 17};

namespace {

// The sum must equal the 18 entries of HostCarGridOrder, since the grid loop walks that table
// without a check of its own.
constexpr int CAR_GRID_ROWS[5] = {3, 4, 4, 4, 3};
constexpr int MAX_CARS_IN_RACE = 20;
const char LEFT_ARROW[] = "\x8b";
const char RIGHT_ARROW[] = "\x9b";
constexpr float LINE = 0.055f;

const char* const CONNECTION_NAMES[CONNECTION_TYPES] = {"56k modem", "512 / 128 cable", "1m / 256 cable",
                                                         "custom"};
// There is no entry for CONNECTION_CUSTOM, so test for that type before indexing.
const char* const PRESET_UPLOAD[CONNECTION_CUSTOM] = {"33.6", "128", "256"};

// Texts the controls of one frame point to.
char countTexts[HOST_COUNT_ROWS][32];
char uploadText[48];
char checkTexts[4][48];

Colour* Unselected() { return &InterfaceColours.textUnselected; }

// The callers keep high at or above low; otherwise the result could fall below low.
int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

void Label(const char* text, float y, float height, Colour* colour) {
  const RowLayout& r = CurrentRowLayout;
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + height, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

// The code holds the count times two, plus 1 for up. Code 7 is count 3 upwards, code 6 the same
// count downwards.
void CountArrow(Screen*, ControlWord, ControlWord code) { StepHostCount(code.Int() >> 1, (code.Int() & 1) != 0); }

// A label, the value between a left and a right arrow.
void CountRow(Screen* screen, const char* label, float y, int count, const char* value) {
  const RowLayout& r = CurrentRowLayout;
  const float h = r.height, arrow = 0.08f;
  Label(label, y, h, Unselected());
  AddControlRaw(screen, r.valueX1, y, r.valueX1 + arrow, y + h, count * 2, LEFT_ARROW, 0, 0,
                ControlStyle::PressButton, Unselected(), CountArrow);
  AddControl(nullptr, r.valueX1 + arrow, y, r.valueX2 - arrow, y + h, 0, value, 0, 0, ControlStyle::Button,
             Unselected(), nullptr);
  AddControlRaw(screen, r.valueX2 - arrow, y, r.valueX2, y + h, count * 2 + 1, RIGHT_ARROW, 0, 0,
                ControlStyle::PressButton, Unselected(), CountArrow);
}

// Each count has its own buffer, so a later row doesn't overwrite the text of an earlier one in
// the same frame.
void Number(int count, int value) { snprintf(countTexts[count], sizeof countTexts[count], "%d", value); }

void FlagsChanged(Screen*, ControlWord, ControlWord) { HostFlagsChanged(); }

// Flips the bit of one model: model 3 toggles the value 8 in MpRules and leaves the other cars
// alone.
void ToggleCar(Screen*, ControlWord, ControlWord model) {
  MpRules ^= 1 << model.Int();
  // Outside a game the check comes at Go: "At least one car model must be
  // allowed".
  if (MultiplayerGameOn) HostCarsChanged();
}

}  // namespace

// The choice depends on MasterLinkStatus at the time of the call; the options screen calls this
// before it closes the link.
void ShowMasterFailure(Screen* screen) {
  if (MasterLinkStatus.load() != MLS_NONE) {
    ConnectToMaster(screen);
  } else {
    ShowHostMasterStatus(screen);
  }
}

// CarsPerHost keeps its value while it isn't counted, so the host's choice is still there when it
// applies again.
int HostCarsCounted() { return DedicatedHost || RunMode != RUN_GAME ? 0 : CarsPerHost; }

// Moves one setting by a single step; at the end of its range a further click leaves the value as
// it is.
void StepHostCount(int count, bool up) {
  const int step = up ? 1 : -1;
  switch (count) {
    case HOST_COUNT_CONNECTION: SetConnectionType(Clamp(ConnectionType() + step, 0, CONNECTION_TYPES - 1)); break;
    case HOST_COUNT_MAX_GUESTS:
      // The upper limit is held at 2 or more so the range can't turn round. With a RacePlayerLimit
      // of 16 the value runs from 2 to 16.
      MaxGuests = Clamp(MaxGuests + step, 2, RacePlayerLimit > 2 ? RacePlayerLimit : 2);
      WriteHostStatusFile();
      break;
    case HOST_COUNT_CARS_IN_RACE: {
      // The smaller of the two limits wins: a RacePlayerLimit of 32 still allows 20 cars, one of
      // 12 allows 12.
      const int limit = RacePlayerLimit < MAX_CARS_IN_RACE ? RacePlayerLimit : MAX_CARS_IN_RACE;
      CarsInRace = Clamp(CarsInRace + step, 1, limit > 1 ? limit : 1);
      break;
    }
    case HOST_COUNT_CARS_PER_GUEST: CarsPerGuest = Clamp(CarsPerGuest + step, 0, 3); break;
    case HOST_COUNT_CARS_PER_HOST: CarsPerHost = Clamp(CarsPerHost + step, 0, 3); break;
    case HOST_COUNT_PACKETS: {
      const int before = PacksPerSec;
      PacksPerSec = Clamp(PacksPerSec + step, 3, 6);
      // Reported only on a real change, so clicking on at 3 or 6 sends no needless notice.
      if (PacksPerSec != before) HostPacketsPerSecondChanged();
      break;
    }
    default: break;
  }
}

// Each y += takes effect before its row is added, so the rows lie at y, one and two heights on.
// The options screen skips exactly these three heights while the link is open, so a new row here
// needs a change there.
float AddHostNameRows(Screen* screen, float y, float rowHeight) {
  AddTextEntryRow(screen, "Game name :", y, GameName, sizeof GameName, nullptr);
  AddTextValueRow(screen, "Game password :", y += rowHeight, GamePass, sizeof GamePass, nullptr);
  AddTextValueRow(screen, "Admin password :", y += rowHeight, GameAdmin, sizeof GameAdmin, nullptr);
  return y + rowHeight;
}

// bandwidthOk is set to 1 when the upload suffices but never cleared, so the caller must pass it
// in as 0. inGame changes only the colours of the check lines, not what can be edited.
float AddHostSettingsRows(Screen* screen, float y, int& bandwidthOk, bool inGame) {
  const float ROW = CurrentRowLayout.height;
  const int type = ConnectionType();
  CountRow(screen, "Internet connection :", y, HOST_COUNT_CONNECTION, CONNECTION_NAMES[type]);
  y += ROW;
  // Both branches fill one row, so the rows below don't move when the type changes.
  if (type == CONNECTION_CUSTOM) {
    AddTextEntryRow(screen, "Maximum upload (kbits / sec) :", y, UploadBandwidth, sizeof UploadBandwidth, nullptr);
  } else {
    snprintf(uploadText, sizeof uploadText, "%s kbits/sec upload", PRESET_UPLOAD[type]);
    const RowLayout& r = CurrentRowLayout;
    AddControl(nullptr, r.valueX1, y, r.valueX2, y + ROW, 0, uploadText, 0, 0, ControlStyle::Button, Unselected(),
               nullptr);
  }
  y += ROW;
  // The row shows one less than the stored value: a MaxGuests of 8 appears as 7. The limits in
  // StepHostCount apply to the stored value.
  Number(HOST_COUNT_MAX_GUESTS, MaxGuests - 1);
  CountRow(screen, "Max guests :", y, HOST_COUNT_MAX_GUESTS, countTexts[HOST_COUNT_MAX_GUESTS]);
  Number(HOST_COUNT_CARS_IN_RACE, CarsInRace);
  CountRow(screen, "Max (real + AI) in race :", y += ROW, HOST_COUNT_CARS_IN_RACE,
           countTexts[HOST_COUNT_CARS_IN_RACE]);
  Number(HOST_COUNT_CARS_PER_GUEST, CarsPerGuest);
  CountRow(screen, "Max (real + AI) per guest pc :", y += ROW, HOST_COUNT_CARS_PER_GUEST,
           countTexts[HOST_COUNT_CARS_PER_GUEST]);
  y += ROW;
  const int hostCars = HostCarsCounted();
  // The same test as in HostCarsCounted; keep the two alike, or the row and the upload sum would
  // disagree.
  if (DedicatedHost || RunMode != RUN_GAME) {
    Label("Dedicated : no host cars", y, ROW, Unselected());
  } else {
    Number(HOST_COUNT_CARS_PER_HOST, CarsPerHost);
    CountRow(screen, "Max (real + AI) on host pc :", y, HOST_COUNT_CARS_PER_HOST,
             countTexts[HOST_COUNT_CARS_PER_HOST]);
  }
  Number(HOST_COUNT_PACKETS, PacksPerSec);
  CountRow(screen, "Smoothness (packets per sec) :", y += ROW, HOST_COUNT_PACKETS, countTexts[HOST_COUNT_PACKETS]);
  y += ROW;

  const HostUpload u =
      ComputeHostUpload(type, UploadBandwidth, PacksPerSec, MaxGuests, CarsInRace, CarsPerGuest, hostCars);
  Colour* colour = inGame ? &InterfaceColours.textUnavailable : &InterfaceColours.bigText;
  // With an upload out of range the figures are left out and bandwidthOk stays as it came. This
  // path takes one line, the other five, so the returned y differs.
  if (u.check == HostUpload::TOO_LOW || u.check == HostUpload::TOO_HIGH) {
    Label(u.check == HostUpload::TOO_LOW ? "Upload at least 16 kbits" : "Upload maximum 2048 kbits", y, LINE,
          &NamedColours[COLOUR_MUTED_RED]);
    return y + LINE;
  }
  // The figures are in bytes and divided by 1024 for display: 16384 shows as 16.0 KB/sec.
  snprintf(checkTexts[0], sizeof checkTexts[0], "Available upload %.1f KB/sec", u.available / 1024.0);
  snprintf(checkTexts[1], sizeof checkTexts[1], "Upload per car %.0f bytes/sec", u.perCar);
  snprintf(checkTexts[2], sizeof checkTexts[2], "Number of cars to upload %.0f", static_cast<double>(u.cars));
  snprintf(checkTexts[3], sizeof checkTexts[3], "Required upload %.1f KB/sec", u.required / 1024.0);
  for (const char* text : checkTexts) {
    Label(text, y, LINE, colour);
    y += LINE;
  }
  if (u.check == HostUpload::EXCEEDED) {
    Label("Available upload exceeded", y, LINE, &NamedColours[COLOUR_MUTED_RED]);
  } else {
    Label("OK", y, LINE, inGame ? colour : &InterfaceColours.buttonGreen);
    bandwidthOk = 1;
  }
  return y + LINE;
}

// The four switches are separate bits of MpFlags. In a game each change calls HostFlagsChanged;
// otherwise the callback is null and only the bit changes.
float AddHostRulesRows(Screen* screen, float y, float rowHeight, bool inGame) {
  ControlCallback changed = inGame ? FlagsChanged : nullptr;
  AddToggleRow(screen, "Allow vote kick / ban :", y, &MpFlags, 1, NoYesNames, changed, nullptr);
  AddToggleRow(screen, "Guest select tracks :", y += rowHeight, &MpFlags, 2, NoYesNames, changed, nullptr);
  AddToggleRow(screen, "Allow mid-race join :", y += rowHeight, &MpFlags, 32, NoYesNames, changed, nullptr);
  AddToggleRow(screen, "Pit stop required :", y += rowHeight, &MpFlags, 64, NoYesNames, changed, nullptr);
  y += rowHeight;
  const RowLayout& r = CurrentRowLayout;
  // A quarter of the whole row, label and value together. In a row 0.8 wide the cells lie 0.2
  // apart, and a row of three starts 0.1 further in.
  const float width = (r.valueX2 - r.labelX1) / 4.0f;
  int next = 0;
  for (int row = 0; row < 5; ++row, y += rowHeight) {
    // Rows of three are centred under the rows of four.
    const float x0 = r.labelX1 + (CAR_GRID_ROWS[row] == 3 ? width / 2 : 0.0f);
    // next runs on across the rows, while i starts again in each to give the column.
    for (int i = 0; i < CAR_GRID_ROWS[row]; ++i, ++next) {
      const int model = HostCarGridOrder[next];
      const bool allowed = (MpRules >> model) & 1;
      const float x = x0 + width * static_cast<float>(i);
      // The model travels as the control's code, which ToggleCar uses as the bit number. The small
      // amounts taken off leave gaps between the cells.
      AddControl(screen, x, y, x + width - 0.01f, y + rowHeight - 0.005f, model, CarCodes[model], 0, 0,
                 ControlStyle::Button, allowed ? &InterfaceColours.textSelected : &InterfaceColours.textUnavailable,
                 ToggleCar);
    }
  }
  return y;
}

}  // namespace qov
