// The garage screen: the preview car, the set-up and colour lists with
// their new, delete and undo buttons, the view switches and the way out.
#include "screens/garage.h"

#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_definition.h"
#include "car/car_draw.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/text_fields.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "screens/file_selector.h"
#include "screens/options_screen.h"
#include "screens/screen_links.h"
#include "session/force_diagram.h"
#include "session/player_info.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// The open garage, set in OpenGarageScreen and cleared in CloseGarageScreen. Functions that are
// given no garage work through it, so they have to allow for null.
GarageScreen* Garage = nullptr;

namespace {

// Valid only for the screen at the start of a GarageScreen, which is what the garage's own
// controls and boxes pass as owner.
GarageScreen* Of(Screen* s) { return reinterpret_cast<GarageScreen*>(s); }
Colour* Chosen(bool yes) { return yes ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected; }

// The car table row of the chosen car, -1 when it names none.
int SelectedCarRow() { return SelectedCar[0] ? FindCarName(SelectedCar) : -1; }

// Builds the path of a personal file: for car code ABC, name "race" and extension "set" it is
// data\settings\ABC_race.set. At most 15 characters of the name are used. Without a known car it
// returns false and leaves `out` unwritten, so the result has to be checked first.
bool FilePath(char* out, int size, const char* name, const char* extension) {
  const int row = SelectedCarRow();
  if (row < 0) return false;
  snprintf(out, static_cast<size_t>(size), "data\\settings\\%s_%.15s.%s", CarCodes[row], name, extension);
  return true;
}

int DriverAnimation(const GarageScreen* g) { return g->driverIn ? PlayerProfile.driverModel : -1; }

// With the world away, the car's loading and stepping touch no track.
struct WithoutWorld {
  TrackWorld* kept = CurrentWorld;
  // `kept` is initialised before this body clears the world, and the destructor puts it back on
  // every way out of the scope. The object needs a name: an unnamed temporary would restore the
  // world at once.
  WithoutWorld() { CurrentWorld = nullptr; }
  ~WithoutWorld() { CurrentWorld = kept; }
};

void FindSlots(GarageScreen* g) { FindUsedColourSlots(g->car.get()); }

}  // namespace

// Lists the personal files of the chosen car, newest first, with the car code taken off the names.
// Both lists stay empty when the car is unknown.
void GarageRefreshFileLists(GarageScreen* g) {
  g->setupFiles.Clear();
  g->colourFiles.Clear();
  const int row = SelectedCarRow();
  if (row < 0) return;
  char pattern[64];
  // The prefix includes the underscore: code ABC gives 4, and "ABC_race" becomes "race". The short
  // form is what SetupName and ColoursName are compared with, and FilePath adds the code again.
  const size_t prefix = strlen(CarCodes[row]) + 1;
  snprintf(pattern, sizeof pattern, "data\\settings\\%s_*.set", CarCodes[row]);
  g->setupFiles.Build(pattern, FILELIST_NEWEST_FIRST, 64, nullptr, false);
  snprintf(pattern, sizeof pattern, "data\\settings\\%s_*.col", CarCodes[row]);
  g->colourFiles.Build(pattern, FILELIST_NEWEST_FIRST, 64, nullptr, false);
  for (FileList* list : {&g->setupFiles, &g->colourFiles}) {
    for (FileListEntry& e : list->entries) {
      // Source and target overlap, hence memmove; the extra byte is the terminator.
      if (strlen(e.name) >= prefix) memmove(e.name, e.name + prefix, strlen(e.name + prefix) + 1);
    }
  }
}

namespace {

// Builds the preview car of the chosen car; the preview stays null when
// its definition cannot be loaded.
void GarageLoadCar(GarageScreen* g, const char* name) {
  // The old car goes before the new one is loaded, so a failed load leaves no car at all. Code
  // that runs after this function must test g->car again.
  g->car.reset();
  g->setupScroll = g->colourScroll = 0;
  // Noted before the load can fail; otherwise UpdateGarageScreen would see a different car and try
  // the same load on every frame.
  snprintf(g->shownCar, sizeof g->shownCar, "%s", name);
  if (SelectedCarRow() < 0) return;
  auto car = std::make_unique<Car>();
  CarLoadRequest request;
  request.car = name;
  request.driverModel = DriverAnimation(g);
  request.setupIndex = SetupIndex;
  request.setup = &g->setup;
  request.colourIndex = ColoursIndex;
  request.colours = &g->colours;
  request.skinName = ColoursIndex == -1 ? g->colours.name : "";
  // The ninth byte stays zero and ends a plate that fills all eight.
  char plate[9] = {};
  memcpy(plate, PlayerProfile.name.plate, 8);
  request.plateText = plate;
  request.helmetSkin = PlayerProfile.helmetSkin;
  request.playerFlags = PlayerProfile.driverPosition ? 1u : 0u;
  int loaded = 0;
  {
    // The inner block brings the world back as soon as the load is done, before the file lists and
    // colour slots are handled.
    WithoutWorld away;
    loaded = CarDefinition::Load(*car, request);
  }
  if (!loaded) return;
  g->car = std::move(car);
  // The choice and the working copies are read back from the car, so the lists and the editor show
  // what was really loaded. This overwrites g->setup and g->colours, which is why
  // GarageRebuildPreview saves them first.
  SetupIndex = g->car->setupIndex;
  if (g->car->setup) g->setup = *g->car->setup;
  g->colours = g->car->colours;
  GarageRefreshFileLists(g);
  FindSlots(g);
}

// The whole car made again from the choices: its model, colours and set-up.
void GarageRebuildPreview(GarageScreen* g) {
  if (!g->car) return;
  // Unsaved edits live only in these working copies, and GarageLoadCar writes over them, so they
  // are set aside and put back for personal choices.
  const CarSetup setup = g->setup;
  const CarColours colours = g->colours;
  GarageLoadCar(g, SelectedCar);
  if (!g->car) return;
  if (SetupIndex == -1) {
    g->setup = setup;
    // The new car has to point at the garage's copy again, or later edits in the editor would not
    // reach it.
    g->car->setup = &g->setup;
    g->car->ApplySetup(0);
  }
  if (ColoursIndex == -1) g->colours = colours;
}

// Makes the car follow SetupIndex and SetupName. For a personal set-up (-1) the car points
// straight at g->setup, so an edit there needs no more than ApplySetup. For a built-in one the car
// points at its own entry and g->setup is a copy, from which PersonalSetup can tell nothing but
// which it can restore.
void GarageApplySetupChoice(GarageScreen* g) {
  bool noFinalDrive = false;
  LoadPlayerSetup(g->setup, &noFinalDrive);
  if (!g->car) return;
  Car& car = *g->car;
  if (SetupIndex == -1) {
    // A file of an older car definition without a final drive takes the
    // car's own drive values and is saved again at once.
    if (noFinalDrive && !car.setups.empty()) {
      const CarSetup& first = car.setups[0].setup;
      g->setup.finalDrive = first.finalDrive;
      g->setup.gears[0] = first.gears[0];
      g->setup.gears[1] = first.gears[1];
    }
    car.setupIndex = -1;
    car.setup = &g->setup;
    car.ApplySetup(0);
    if (noFinalDrive) {
      char path[96];
      if (FilePath(path, sizeof path, SetupName, "set") && g->setup.Save(path)) ShowInfoMessage(TX_3a_saveupdt);
      g->setupChanged = 0;
    }
    return;
  }
  const int count = static_cast<int>(car.setups.size());
  // The index may come from another car or an old setting: with five set-ups 9 becomes 4, a
  // negative one becomes 0.
  if (SetupIndex < 0 || count == 0) SetupIndex = 0;
  if (SetupIndex >= count && count > 0) SetupIndex = count - 1;
  car.setupIndex = SetupIndex;
  if (count > 0) {
    car.setup = &car.setups[static_cast<size_t>(SetupIndex)].setup;
    car.ApplySetup(0);
    g->setup = *car.setup;
  }
}

// Brings the preview in line with ColoursIndex and ColoursName. An index past the car's sets is
// pulled back as for set-ups, and the whole car is then rebuilt, since colours and skin go into
// its load request.
void GarageApplyColourChoice(GarageScreen* g) {
  LoadPlayerColours(g->colours);
  if (!g->car) return;
  Car& car = *g->car;
  if (ColoursIndex != -1) {
    const int count = static_cast<int>(car.colourSets.size());
    if (ColoursIndex < 0 || count == 0) ColoursIndex = 0;
    if (ColoursIndex >= count && count > 0) ColoursIndex = count - 1;
    if (count > 0) g->colours = car.colourSets[static_cast<size_t>(ColoursIndex)];
  }
  GarageRebuildPreview(g);
}

// Writes the edits of a personal set-up to its file; built-in ones have no file. The path comes
// from SetupName, so this must run before SetupIndex or SetupName changes, or the edits would land
// in the wrong file or be dropped.
void SaveSetupIfChanged(GarageScreen* g) {
  if (SetupIndex != -1 || !g->setupChanged) return;
  char path[96];
  if (FilePath(path, sizeof path, SetupName, "set") && g->setup.Save(path)) ShowInfoMessage(TX_3a_savedset);
  g->setupChanged = 0;
}

// The same rule holds for ColoursIndex and ColoursName: save first, then change the choice.
void SaveColoursIfChanged(GarageScreen* g) {
  if (ColoursIndex != -1 || !g->coloursChanged) return;
  char path[96];
  if (FilePath(path, sizeof path, ColoursName, "col") && CarColours::Save(g->colours, path, nullptr)) {
    ShowInfoMessage(TX_3a_savedcol);
  }
  g->coloursChanged = 0;
}

// Remembers the colour choice in the profile's record of the car, where there is one; -1 stands
// for a personal file. OpenGarageScreen and a change of car read it back.
void SetProfileRecord(int index, const char* name) {
  if (PlayerCarColours* r = FindPlayerCarRecord()) {
    r->coloursIndex = index;
    CopyStringPadded(r->coloursName, name, sizeof r->coloursName);
  }
}

}  // namespace

void GarageSaveChanges(GarageScreen* g) {
  SaveSetupIfChanged(g);
  SaveColoursIfChanged(g);
}

void SaveGarageAtExit() {
  if (Garage) GarageSaveChanges(Garage);
}

void GarageSelectSetup(GarageScreen* g, int index) {
  SaveSetupIfChanged(g);
  SetupIndex = index;
  // A built-in set-up goes by its index alone, so the name is emptied.
  SetupName[0] = 0;
  GarageApplySetupChoice(g);
}

void GarageSelectSetupFile(GarageScreen* g, const char* name) {
  // Refused before anything is saved or changed, so the present choice stays as it is.
  if (strlen(name) > GARAGE_NAME_LIMIT) return ShowMessageBox(&g->screen, TX_3a_namelong);
  SaveSetupIfChanged(g);
  SetupIndex = -1;
  CopyStringPadded(SetupName, name, sizeof SetupName);
  GarageApplySetupChoice(g);
}

void GarageSelectColourSet(GarageScreen* g, int index) {
  SaveColoursIfChanged(g);
  ColoursIndex = index;
  ColoursName[0] = 0;
  SetProfileRecord(index, "");
  GarageApplyColourChoice(g);
}

void GarageSelectColourFile(GarageScreen* g, const char* name) {
  if (strlen(name) > GARAGE_NAME_LIMIT) return ShowMessageBox(&g->screen, TX_3a_namelong);
  GarageSelectSkin(name);
}

// Chooses a personal colour file by name in the open garage. Returns 0 when there is no garage and
// 1 otherwise.
int GarageSelectSkin(const char* name) {
  GarageScreen* g = Garage;
  if (!g) return 0;
  // A name from the chat line or a list may be longer than the 16-byte
  // fields, or hold what a file name cannot.
  char clean[GARAGE_NAME_LIMIT + 1];
  // The copy also protects the name from the rebuild below: it may point into g->colourFiles,
  // which GarageLoadCar lists anew.
  CopyStringPadded(clean, name ? name : "", sizeof clean);
  StripFileNameChars(clean);
  SaveColoursIfChanged(g);
  ColoursIndex = -1;
  CopyStringPadded(ColoursName, clean, sizeof ColoursName);
  SetProfileRecord(-1, clean);
  GarageApplyColourChoice(g);
  return 1;
}

void GarageNewSetup(GarageScreen* g) {
  if (g->setupFiles.Count() >= GARAGE_FILE_LIMIT) return ShowMessageBox(&g->screen, TX_3a_max_sets);
  // This only asks for the name. The file is made in OnNewSetupName, which the box calls with the
  // typed text.
  OpenTextEntryBox(&g->screen, OnNewSetupName, TX_3a_namenset, GARAGE_NAME_LIMIT + 1, 0, "", 0, 1);
}

void GarageNewColours(GarageScreen* g) {
  if (g->colourFiles.Count() >= GARAGE_FILE_LIMIT) return ShowMessageBox(&g->screen, TX_3a_max_cols);
  OpenTextEntryBox(&g->screen, OnNewColoursName, TX_3a_namencol, GARAGE_NAME_LIMIT + 1, 0, "", 0, 1);
}

namespace {

// A typed name as a file name: at most 15 characters, nothing a file
// name cannot hold.
void CleanName(const char* typed, char out[GARAGE_NAME_LIMIT + 1]) {
  CopyStringPadded(out, typed ? typed : "", GARAGE_NAME_LIMIT + 1);
  StripFileNameChars(out);
}

}  // namespace

// Saves the shown set-up under a new name and chooses it. An empty name, an unknown car or a
// failed write ends it with the old choice still in force.
void OnNewSetupName(Screen* owner, const char* typed, int) {
  GarageScreen* g = Of(owner);
  char name[GARAGE_NAME_LIMIT + 1];
  CleanName(typed, name);
  if (!name[0]) return ShowMessageBox(owner, TX_3a_setnonam);
  // Edits to the set-up shown so far go to its own file first, so both the old and the new file
  // hold them.
  SaveSetupIfChanged(g);
  char path[96];
  if (!FilePath(path, sizeof path, name, "set")) return ShowMessageBox(owner, TX_3a_carninvl);
  // The new file starts as what was shown, built-in or personal.
  if (!g->setup.Save(path)) return;
  SetupIndex = -1;
  CopyStringPadded(SetupName, name, sizeof SetupName);
  g->setupScroll = 0;
  // A new set-up is there to be edited, so the editor leaves the colours page, and also the
  // information page when the car has no choice of body to offer there.
  const bool oneConfiguration = g->car && g->car->bodyOptions.size() <= 1;
  if (SetupEditorPage == EDITOR_COLOURS || (SetupEditorPage == EDITOR_INFO && oneConfiguration)) {
    SetupEditorPage = EDITOR_BRAKES;
  }
  GarageApplySetupChoice(g);
  GarageRefreshFileLists(g);
}

// Works as OnNewSetupName does, but also notes the name in the profile and turns the editor to the
// colours page.
void OnNewColoursName(Screen* owner, const char* typed, int) {
  GarageScreen* g = Of(owner);
  char name[GARAGE_NAME_LIMIT + 1];
  CleanName(typed, name);
  if (!name[0]) return ShowMessageBox(owner, TX_3a_colnonam);
  SaveColoursIfChanged(g);
  char path[96];
  if (!FilePath(path, sizeof path, name, "col")) return ShowMessageBox(owner, TX_3a_carninvl);
  if (!CarColours::Save(g->colours, path, owner)) return;
  ColoursIndex = -1;
  CopyStringPadded(ColoursName, name, sizeof ColoursName);
  SetProfileRecord(-1, name);
  g->colourScroll = 0;
  SetupEditorPage = EDITOR_COLOURS;
  GarageApplyColourChoice(g);
  // The rebuild lists the files only when it loads a car; this call covers a garage without one.
  GarageRefreshFileLists(g);
}

namespace {

// Runs once the yes-or-no box is confirmed. If the file cannot be removed, the choice and its
// edits stay; otherwise the first built-in set-up takes over.
void SetupDeleted(Screen* owner, int, int) {
  GarageScreen* g = Of(owner);
  char path[96];
  if (!FilePath(path, sizeof path, SetupName, "set") || !RemoveFile(path)) {
    return ShowMessageBox(owner, TX_3a_setnodel);
  }
  g->setupScroll = 0;
  // Left set, the mark would count as an edit of the next personal set-up chosen.
  g->setupChanged = 0;
  SetupIndex = 0;
  SetupName[0] = 0;
  GarageApplySetupChoice(g);
  GarageRefreshFileLists(g);
}

void ColoursDeleted(Screen* owner, int, int) {
  GarageScreen* g = Of(owner);
  char path[96];
  if (!FilePath(path, sizeof path, ColoursName, "col") || !RemoveFile(path)) {
    return ShowMessageBox(owner, TX_3a_colnodel);
  }
  g->colourScroll = 0;
  g->coloursChanged = 0;
  ColoursIndex = 0;
  ColoursName[0] = 0;
  // The record must not go on naming the deleted file, since the garage reads its colours from
  // there.
  SetProfileRecord(0, "");
  GarageApplyColourChoice(g);
  GarageRefreshFileLists(g);
}

}  // namespace

void GarageDeleteSetup(GarageScreen* g) {
  // Built-in set-ups have no file to delete.
  if (SetupIndex != -1) return;
  OpenYesNoBox(&g->screen, SetupDeleted, TX_3a_deletset, SetupName, 0, 0, 1);
}

void GarageDeleteColours(GarageScreen* g) {
  if (ColoursIndex != -1) return;
  OpenYesNoBox(&g->screen, ColoursDeleted, TX_3a_deletcol, ColoursName, 0, 0, 1);
}

// Drops the edits by loading the chosen set-up again. The mark goes first, so the garage no longer
// counts them as unsaved.
void GarageUndoSetup(GarageScreen* g) {
  g->setupChanged = 0;
  GarageApplySetupChoice(g);
}

void GarageUndoColours(GarageScreen* g) {
  g->coloursChanged = 0;
  GarageApplyColourChoice(g);
}

void RebuildGarageCarPreview() {
  if (Garage) GarageRebuildPreview(Garage);
}

// True only while the garage waits after Leave in a race with a local player, not whenever it is
// on screen. CloseGarage and ClearGarageOpenFlag therefore do nothing to a garage still in use.
bool GarageIsOpen() { return Garage && Garage->joinPending; }

void CloseGarage() {
  if (GarageIsOpen()) Screen::Close(&Garage->screen);
}

void ClearGarageOpenFlag() {
  // Gives the waiting garage back to the user: its controls are drawn and its input is handled
  // again.
  if (GarageIsOpen()) Garage->joinPending = 0;
}

namespace {

// Saves the edits and leaves. Without a local player in a race the screen closes at once. With
// one, the car's data is sent and the garage stays, waiting, until CloseGarage is called or the
// race or its local player is gone. While a guest is joining it only shows a message and remains
// usable.
void Leave(GarageScreen* g) {
  GarageSaveChanges(g);
  Race* race = CurrentRace;
  if (race && race->HasLocalPlayer()) {
    if (GuestJoining) return ShowInfoMessage(TX_3g_waitplyc);
    RacePlayer* local = race->FindLocalPlayer();
    if (g->strategyChanged && local) {
      // Eight bytes: the type, the player, two zeros, then the four pit strategy values. It goes
      // out only after a change, and the mark is cleared so that it is not repeated.
      const uint8_t packet[8] = {MPT_PLAYER_INFO, local->info.playerId, 0, 0, PitStrategy.fuelStart,
                                 PitStrategy.fuelPit, PitStrategy.tyreLimit, PitStrategy.strategy};
      QueueGamePacket(packet, sizeof packet);
      g->strategyChanged = 0;
    }
    g->joinPending = 1;
    if (local) SendCarData(*local, -1);
    return;
  }
  Screen::Close(&g->screen);
}

}  // namespace

// Handles the ids of the action buttons: 0 leaves, 1 opens the car picker, 2 stops the turning, 3
// and 4 turn one way or the other. OpenGarageScreen also calls it with 1 when no car could be
// loaded.
void GarageAction(Screen* owner, int id) {
  GarageScreen* g = Of(owner);
  switch (id) {
    case 0: Leave(g); break;
    case 1:
      g->suspensionView = 0;
      OrthoZoom = 0;
      Screen::SetChild(owner, OpenCarPicker(owner));
      break;
    case 2:
    case 3:
    case 4:
      // With Ctrl and Shift held the same buttons jump to a fixed heading. Headings are 16 bits
      // and wrap, so 0xE000 lies as far from 0 as 0x2000, on the other side.
      if (CtrlHeld && ShiftHeld) {
        static const uint16_t HEADINGS[3] = {0, 0x2000, 0xE000};
        g->turning = 0;
        g->heading = HEADINGS[id - 2];
      } else {
        g->turning = id - 2;
      }
      break;
    default: break;
  }
}

namespace {

void ActionButton(Screen* owner, ControlWord, ControlWord id) { GarageAction(owner, id.Int()); }

// Resets the car's state and puts it back at the origin with 0.5 m in the third coordinate. The
// world stays away until the function returns, so all three calls run without a track.
void Drop(GarageScreen* g) {
  if (!g->car) return;
  WithoutWorld away;
  g->car->ResetRaceState(0);
  g->car->SetPosition(0, 0, FixedOfMetres(0.5f));
  g->car->ResetAtPosition(0, 0, 1);
}

void DropButton(Screen* owner, ControlWord, ControlWord) { Drop(Of(owner)); }

void ViewSwitch(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  switch (id.Int()) {
    case 0:
    case 1:
      // The driver is part of the load request, so a change loads the whole car again; pressing
      // the side already chosen costs nothing. Fuel needs no rebuild, as DrawPreview reads its
      // switch each time.
      if (g->driverIn != id.Int()) {
        g->driverIn = id.Int();
        GarageRebuildPreview(g);
      }
      break;
    case 2:
    case 3: g->fuelIn = id.Int() - 2; break;
    default: break;
  }
}

void DiagramSwitch(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  switch (id.Int()) {
    case 0:
    case 1: GarageForceView = id.Int(); break;
    case 2:
    case 3:
      g->suspensionView = id.Int() - 2;
      // The zoom belongs to the suspension view and returns to 0 with it, as it does when the car
      // picker opens or the garage closes.
      OrthoZoom = g->suspensionView ? 0x60000 : 0;
      break;
    default: break;
  }
}

// The ids are those AddListButtons gives out: a base of 10 for set-ups or 20 for colours, plus 0
// for new, 1 for delete and 2 for undo.
void ListButton(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  switch (id.Int()) {
    case 10: GarageNewSetup(g); break;
    case 11: GarageDeleteSetup(g); break;
    case 12: GarageUndoSetup(g); break;
    case 20: GarageNewColours(g); break;
    case 21: GarageDeleteColours(g); break;
    case 22: GarageUndoColours(g); break;
    default: break;
  }
}

// The index counts the car's built-in set-ups; SetupFileRow's counts the personal files, as
// AddSetupColumn hands them out.
void SetupRow(Screen* owner, ControlWord, ControlWord index) { GarageSelectSetup(Of(owner), index.Int()); }
void SetupFileRow(Screen* owner, ControlWord, ControlWord index) {
  GarageScreen* g = Of(owner);
  const int i = index.Int();
  if (i >= 0 && i < g->setupFiles.Count()) GarageSelectSetupFile(g, g->setupFiles.entries[static_cast<size_t>(i)].name);
}
void ColourSetRow(Screen* owner, ControlWord, ControlWord index) { GarageSelectColourSet(Of(owner), index.Int()); }
void ColourFileRow(Screen* owner, ControlWord, ControlWord index) {
  GarageScreen* g = Of(owner);
  const int i = index.Int();
  if (i >= 0 && i < g->colourFiles.Count()) {
    GarageSelectColourFile(g, g->colourFiles.entries[static_cast<size_t>(i)].name);
  }
}

// New, then Delete while a personal file is chosen, then Undo while it
// has unsaved edits, in a row 0.2 wide from x.
void AddListButtons(GarageScreen* g, float x, float y, bool personal, bool changed, const char* aloneText, int base) {
  // One to three buttons share the 0.2: with a personal file and unsaved edits n is 3 and each is
  // about 0.067 wide. A button standing alone has room for the longer `aloneText`.
  const int n = 1 + (personal ? 1 : 0) + (personal && changed ? 1 : 0);
  const float w = 0.2f / static_cast<float>(n);
  Screen* o = &g->screen;
  AddControl(o, x, y, x + w, y + 0.06f, base, n == 1 ? aloneText : TX_3a_new_butt, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, ListButton);
  if (personal) {
    AddControl(o, x + w, y, x + 2 * w, y + 0.06f, base + 1, TX_3a_del_butt, 0, 0, ControlStyle::PressButton,
               &InterfaceColours.bigText, ListButton);
  }
  if (personal && changed) {
    AddControl(o, x + 2 * w, y, x + 3 * w, y + 0.06f, base + 2, TX_3a_undo_btn, 0, 0, ControlStyle::PressButton,
               &InterfaceColours.bigText, ListButton);
  }
}

// Stacks the column from the top: heading, built-in colour sets three to a row, personal files,
// then the list buttons.
void AddColourColumn(GarageScreen* g) {
  Screen* o = &g->screen;
  Car& car = *g->car;
  const int files = g->colourFiles.Count();
  // Seven files start the column half a row higher and eight or more a full row.
  const float c = files >= 8 ? -0.78f : files >= 7 ? -0.75f : -0.72f;
  AddControl(nullptr, -0.95f, c, -0.75f, c + 0.06f, 0, TX_3a_cols_hdr, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  float y = c + 0.06f;
  int counter = 12;
  const int sets = static_cast<int>(car.colourSets.size());
  for (int i = 0; i < sets; ++i) {
    const float x = -0.95f + 0.0667f * static_cast<float>(i % 3);
    // Check box and swatch carry the same index and callback, so a click on either chooses the
    // set.
    AddControl(o, x, y, x + 0.02f, y + 0.06f, i, 0, 0, 0, ControlStyle::CheckBox, Chosen(i == ColoursIndex),
               ColourSetRow);
    AddControl(o, x + 0.02f, y, x + 0.0667f, y + 0.06f, i, 0, 0, 0, ControlStyle::ColourSwatch,
               &car.colourSets[static_cast<size_t>(i)].colours[0], ColourSetRow);
    // A row ends after every third set or at the last one. Each row beyond the first takes one
    // line from the files: seven sets fill three rows, the counter falls from 12 to 10, and nine
    // files stay visible.
    if (i % 3 == 2 || i == sets - 1) {
      y += 0.06f;
      if (i >= 3) --counter;
    }
  }
  const int visible = counter - 1;
  const bool scroll = files > visible;
  // With 15 files and nine visible the position stops at 6; when all fit it returns to 0.
  if (g->colourScroll > files - visible) g->colourScroll = files > visible ? files - visible : 0;
  for (int i = g->colourScroll; i < files && i < g->colourScroll + visible; ++i, y += 0.06f) {
    const char* name = g->colourFiles.entries[static_cast<size_t>(i)].name;
    const bool chosen = ColoursIndex == -1 && strcasecmp(name, ColoursName) == 0;
    AddControlRaw(o, -0.95f, y, scroll ? -0.78f : -0.75f, y + 0.06f, i, name, 0, 0, ControlStyle::PressButton,
                  Chosen(chosen), ColourFileRow);
  }
  if (scroll) AddScrollBar(o, -0.95f, -0.78f, c + 0.06f, -0.75f, y, &g->colourScroll, visible, files);
  // Only mode 0 offers new, delete and undo; in other modes the lists still serve for choosing.
  if (g->mode == 0) AddListButtons(g, -0.95f, y, ColoursIndex == -1, g->coloursChanged, TX_3a_new_colb, 20);
}

// Shows built-in set-ups and personal files as one list of up to 16 rows, built-in ones first.
// With four built-in and 20 files, the scroll position stops at 8 and row 5 is file 1.
void AddSetupColumn(GarageScreen* g) {
  Screen* o = &g->screen;
  Car& car = *g->car;
  AddControl(nullptr, 0.75f, -0.96f, 0.95f, -0.9f, 0, TX_3a_sets_hdr, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  const int builtIn = static_cast<int>(car.setups.size());
  const int files = g->setupFiles.Count();
  const int total = builtIn + files;
  const bool scroll = total > 16;
  if (g->setupScroll > total - 16) g->setupScroll = total > 16 ? total - 16 : 0;
  float y = -0.9f;
  // Static, so the texts outlast this call. At most 16 rows in sequence are shown, so row % 64
  // gives each its own slot.
  static char names[64][CAR_SETUP_NAME_SIZE + 1];
  for (int row = g->setupScroll; row < total && row < g->setupScroll + 16; ++row, y += 0.06f) {
    const float x2 = scroll ? 0.92f : 0.95f;
    if (row < builtIn) {
      char* name = names[row % 64];
      // The name field has a fixed size and may be full, so a terminator is added after the copy.
      memcpy(name, car.setups[static_cast<size_t>(row)].name, CAR_SETUP_NAME_SIZE);
      name[CAR_SETUP_NAME_SIZE] = 0;
      AddControlRaw(o, 0.75f, y, x2, y + 0.06f, row, name, 0, 0, ControlStyle::PressButton, Chosen(row == SetupIndex),
                    SetupRow);
    } else {
      const int i = row - builtIn;
      const char* name = g->setupFiles.entries[static_cast<size_t>(i)].name;
      const bool chosen = SetupIndex == -1 && strcasecmp(name, SetupName) == 0;
      AddControlRaw(o, 0.75f, y, x2, y + 0.06f, i, name, 0, 0, ControlStyle::PressButton, Chosen(chosen), SetupFileRow);
    }
  }
  if (scroll) AddScrollBar(o, 0.75f, 0.92f, -0.9f, 0.95f, y, &g->setupScroll, 16, total);
  if (g->mode == 0) AddListButtons(g, 0.75f, y, SetupIndex == -1, g->setupChanged, TX_3a_new_setb, 10);
}

// The second button gets id + 1, and `chosen` 0 or 1 lights the first or the second. Rows sharing
// a callback need ids two apart, as ViewSwitch and DiagramSwitch tell them apart by id alone.
void AddSwitchRow(Screen* o, float y1, float y2, const char* heading, const char* a, const char* b, int chosen, int id,
                  ControlCallback callback) {
  AddControl(nullptr, -0.95f, y1, -0.85f, y2, 0, heading, 0, 0, ControlStyle::Label, &InterfaceColours.textSelected,
             nullptr);
  AddControl(o, -0.85f, y1, -0.8f, y2, id, a, 0, 0, ControlStyle::PressButton, Chosen(chosen == 0), callback);
  AddControl(o, -0.8f, y1, -0.75f, y2, id + 1, b, 0, 0, ControlStyle::PressButton, Chosen(chosen == 1), callback);
}

void AddViewSwitches(GarageScreen* g) {
  Screen* o = &g->screen;
  AddSwitchRow(o, 0.12f, 0.18f, TX_3a_drvr_hdr, TX_3a_out_butt, TX_3a_in_buttn, g->driverIn, 0, ViewSwitch);
  AddSwitchRow(o, 0.18f, 0.24f, TX_3g_fuel_hdr, TX_3a_out_butt, TX_3a_in_buttn, g->fuelIn, 2, ViewSwitch);
  AddSwitchRow(o, 0.27f, 0.33f, TX_3a_frce_hdr, TX_3a_off_butt, TX_3a_on_buttn, GarageForceView, 0, DiagramSwitch);
  AddSwitchRow(o, 0.33f, 0.39f, TX_3g_susp_hdr, TX_3a_off_butt, TX_3a_on_buttn, g->suspensionView, 2, DiagramSwitch);
  static const char LEFT[] = "\x8b";
  static const char RIGHT[] = "\x9b";
  // At rest there are two arrows; while the car turns, a single stop button takes their place.
  if (g->turning == 0) {
    AddControl(o, -0.95f, 0.42f, -0.9f, 0.48f, 3, LEFT, 0, 0, ControlStyle::PressButton, &InterfaceColours.bigText,
               ActionButton);
    AddControl(o, -0.9f, 0.42f, -0.85f, 0.48f, 4, RIGHT, 0, 0, ControlStyle::PressButton, &InterfaceColours.bigText,
               ActionButton);
  } else {
    AddControl(o, -0.95f, 0.42f, -0.85f, 0.48f, 2, TX_3a_stop_btn, 0, 0, ControlStyle::PressButton,
               &InterfaceColours.bigText, ActionButton);
  }
  AddControl(o, -0.85f, 0.42f, -0.75f, 0.48f, 0, TX_3a_drop_btn, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, DropButton);
}

// ---- The set-up editor's callbacks ------------------------------------------

bool PersonalSetup(GarageScreen* g) {
  // Guards the edits. On a built-in set-up it asks the user to make a personal one, or to select
  // one if there are any, and returns false. The editor works directly on g->setup, so the refused
  // edit is undone from the car's own entry.
  if (SetupIndex == -1) return true;
  ShowMessageBox(&g->screen, g->setupFiles.Count() == 0 ? TX_3a_newbtset : TX_3a_selplset);
  if (g->car && g->car->setup) g->setup = *g->car->setup;
  return false;
}

bool PersonalColours(GarageScreen* g) {
  if (ColoursIndex == -1) return true;
  ShowMessageBox(&g->screen, g->colourFiles.Count() == 0 ? TX_3a_newbtcol : TX_3a_selplcol);
  // The car still holds the colours it was built with, so they replace the refused edit.
  if (g->car) g->colours = g->car->colours;
  return false;
}

// Follows each accepted set-up edit. The values are validated before ApplySetup, because the car
// of a personal set-up reads g->setup itself.
void Changed(GarageScreen* g) {
  g->setupChanged = 1;
  g->setup.Validate();
  if (g->car) g->car->ApplySetup(0);
}

void OnSetupChanged(Screen* owner, ControlWord, ControlWord) {
  GarageScreen* g = Of(owner);
  if (PersonalSetup(g)) Changed(g);
}

void OnBodyColour(Screen* owner, ControlWord, ControlWord) {
  GarageScreen* g = Of(owner);
  if (!PersonalColours(g)) return;
  g->coloursChanged = 1;
  // Rebuilding loads the whole car, so it waits for the eighth update. A running countdown is not
  // restarted, so a colour being dragged still shows up at intervals.
  if (!g->rebuildCountdown && !g->colourCountdown) g->rebuildCountdown = 8;
}

void OnWheelColour(Screen* owner, ControlWord, ControlWord) {
  GarageScreen* g = Of(owner);
  if (!PersonalColours(g)) return;
  g->coloursChanged = 1;
  // Wheel colours use the other countdown, which refreshes the colours of the present model
  // without loading the car.
  if (!g->rebuildCountdown && !g->colourCountdown) g->colourCountdown = 8;
}

void OnCompound(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  if (!PersonalSetup(g) || !g->car) return;
  int low = 0, high = 7;
  g->car->GetTyreCompoundRange(low, high);
  // Ids 0 and 1 change the first axle, 2 and 3 the second; an odd id steps up, an even one down.
  // The result is held within the range the car allows.
  AxleSetup& a = g->setup.axles[id.Int() < 2 ? 0 : 1];
  int c = a.compound;
  c += (id.Int() & 1) ? 1 : -1;
  if (c < low) c = low;
  if (c > high) c = high;
  a.compound = static_cast<uint8_t>(c);
  Changed(g);
}

void OnDifferential(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  if (!PersonalSetup(g)) return;
  const int v = id.Int();
  if (v >= 4) {
    g->setup.centreDiffType = g->setup.centreDiffType ? 0 : 1;
  } else {
    AxleSetup& a = g->setup.axles[v < 2 ? 0 : 1];
    // Adding 3 modulo 4 steps back by one without going negative: type 0 with an even id becomes
    // 3.
    a.diffType = static_cast<uint8_t>((a.diffType + ((v & 1) ? 1 : 3)) % 4);
  }
  Changed(g);
}

void OnConfiguration(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  if (!PersonalSetup(g) || !g->car) return;
  const int n = static_cast<int>(g->car->bodyOptions.size());
  // Without body options the modulo below would divide by zero. Stepping back adds n - 1: with
  // three options, option 0 goes to 2.
  if (n <= 0) return;
  g->setup.bodyOption = static_cast<uint8_t>((g->setup.bodyOption + (id.Int() ? 1 : n - 1)) % n);
  Changed(g);
  GarageRebuildPreview(g);
}

void OnPassenger(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  if (!PersonalSetup(g)) return;
  // The id packs the value in bits 0 and 1 and the seat in bits 2 and 3, and `passengers` keeps
  // two bits a seat. Id 6 is seat 1 with value 2: bits 2 and 3 are cleared and 0x08 is set.
  const int seat = (id.Int() >> 2) & 3, value = id.Int() & 3;
  g->setup.passengers = static_cast<uint8_t>((g->setup.passengers & ~(3 << (2 * seat))) | (value << (2 * seat)));
  if (g->car) g->car->ReleaseDriverAnimation();
  Changed(g);
}

void OnSymmetry(Screen* owner, ControlWord, ControlWord id) {
  GarageScreen* g = Of(owner);
  if (!PersonalSetup(g)) return;
  const uint8_t before = g->setup.optionFlags;
  if (id.Int() == 0) {
    g->setup.optionFlags &= static_cast<uint8_t>(~SETUP_SYMMETRIC);
  } else {
    g->setup.optionFlags |= SETUP_SYMMETRIC;
    g->setup.CopyAxleDefaults();
  }
  // Pressing the choice already in force leaves the flags as they were, so the set-up is not
  // marked as edited.
  if (g->setup.optionFlags != before) Changed(g);
}

void SkinChosen(Screen* owner, const char* name, int) {
  GarageScreen* g = Of(owner);
  const int row = SelectedCarRow();
  // The list shows "<car code>_<skin>"; the colour set keeps the skin.
  const char* skin = name;
  if (row >= 0) {
    const size_t n = strlen(CarCodes[row]);
    // The code is taken off only when an underscore follows it, whatever the case: "abc_blue"
    // gives "blue" for car ABC.
    if (strncasecmp(name, CarCodes[row], n) == 0 && name[n] == '_') skin = name + n + 1;
  }
  memset(g->colours.name, 0, sizeof g->colours.name);
  // The field was cleared and its last byte is never written, so the name stays terminated.
  memcpy(g->colours.name, skin, strnlen(skin, sizeof g->colours.name - 1));
  g->coloursChanged = 1;
  // The rebuild is left to the next update that draws the garage, after the selector has gone.
  g->rebuildCountdown = 1;
}

void OnSkin(Screen* owner, ControlWord, ControlWord) {
  GarageScreen* g = Of(owner);
  const int row = SelectedCarRow();
  if (row < 0) return ShowMessageBox(owner, TX_3a_carninvl);
  if (!PersonalColours(g)) return;
  char pattern[64];
  snprintf(pattern, sizeof pattern, "data\\skins\\%s_*.jpg", CarCodes[row]);
  // The limit of 20 applies to the listed name, car code included, so at most 19 characters pass.
  // A null second pattern gives a single list.
  OpenFileSelector(owner, SkinChosen, pattern, TX_3a_sel_skin, 20, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
}

void OnStrategy(Screen* owner, ControlWord, ControlWord) { Of(owner)->strategyChanged = 1; }

// Gives the editor pointers to the garage's working copies and the callbacks that accept or undo
// each edit.
void AddEditor(GarageScreen* g) {
  SetupEditorTarget t;
  t.owner = &g->screen;
  t.onSetupChanged = OnSetupChanged;
  t.onBodyColour = OnBodyColour;
  t.onWheelColour = OnWheelColour;
  t.onCompound = OnCompound;
  t.onDifferential = OnDifferential;
  t.onConfiguration = OnConfiguration;
  t.onPassenger = OnPassenger;
  t.onSymmetry = OnSymmetry;
  t.onSkin = OnSkin;
  t.onStrategy = OnStrategy;
  t.setup = &g->setup;
  t.colours = &g->colours;
  t.car = g->car.get();
  DrawSetupEditor(t);
}

void DrawPreview(GarageScreen* g) {
  Car& car = *g->car;
  // The starting fuel is a percentage: 50 with a tank of 60 gives 30.
  car.fuel = g->fuelIn ? PitStrategy.fuelStart * car.tankCapacity * 0.01f : 0.0f;
  // Both settings are global, so they are changed for this one drawing and put back afterwards.
  const int keptWheels = LowResWheels;
  const float keptLod = LodDistanceFactor;
  LowResWheels = 0;
  // On three screens the car is drawn at 21 in place of 7, and the factor of a third makes up for
  // that in the choice of detail.
  LodDistanceFactor = GfxTripleScreen ? 0.333f : 1.0f;
  DrawCarPreview(car, g->heading, 0x2000, 0, 0, 0.3f, GfxTripleScreen ? 21.0f : 7.0f, 1.0f);
  LodDistanceFactor = keptLod;
  LowResWheels = keptWheels;
  if (g->suspensionView) {
    DrawCarForceDiagram(car, 1, -0.2f, -0.96f, 0.9f, 0.66f);
    DrawCarForceDiagram(car, 0, -0.2f, -0.28f, 0.9f, 0.66f);
  }
}

Screen* CloseGarageScreen(GarageScreen* g) {
  EndChildScreen(&g->screen);
  // Cleared before the car and the garage are freed, so that functions working through it find no
  // garage.
  Garage = nullptr;
  g->car.reset();
  OrthoZoom = 0;
  GarageForceView = 0;
  // Undoes the PushBackgroundMode of OpenGarageScreen; the two have to stay paired.
  PopBackgroundMode();
  if (g->mode == 0) SaveOptionsSettings();
  delete g;
  return nullptr;
}

Screen* UpdateGarageScreen(Screen* screen) {
  GarageScreen* g = Of(screen);
  if (!screen->alive) return CloseGarageScreen(g);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  if (!g->suspensionView) SetScreenTitle(SelectedCar[0] ? SelectedCar : TX_3a_car_caps, 8, 1.0f, 1);
  if (g->mode == 0) {
    AddControl(screen, 0.75f, 0.2f, 0.95f, 0.35f, 1, TX_3a_car_caps, 0, 0, ControlStyle::Button,
               &InterfaceColours.bigText, ActionButton);
    AddOkButton(screen, 0, ActionButton);
  }
  // A newly picked car is noticed here, by comparing names without regard to case. The set-up goes
  // back to the first built-in one and the colours come from the car's record, or the first set
  // without one.
  if (strcasecmp(SelectedCar, g->shownCar) != 0) {
    SetupIndex = 0;
    SetupName[0] = 0;
    if (const PlayerCarColours* r = FindPlayerCarRecord()) {
      ColoursIndex = r->coloursIndex;
      CopyStringPadded(ColoursName, r->coloursName, sizeof ColoursName);
    } else {
      ColoursIndex = 0;
      ColoursName[0] = 0;
    }
    if (LoadPlayerColours(g->colours) && FindPlayerCarRecord()) SetProfileRecord(0, "");
    GarageLoadCar(g, SelectedCar);
  }
  // A waiting garage draws nothing more and closes itself when the race or its local player has
  // gone.
  if (g->joinPending) {
    if (!CurrentRace || !CurrentRace->HasLocalPlayer()) Screen::Close(screen);
    return screen;
  }
  if (!g->car) return screen;
  if (g->rebuildCountdown && --g->rebuildCountdown == 0) GarageRebuildPreview(g);
  // The rebuild just above can fail and leave no car, hence the renewed test here and below.
  if (g->colourCountdown && --g->colourCountdown == 0 && g->car) {
    g->car->colours = g->colours;
    g->car->RefreshModelColours();
  }
  if (!g->car) return screen;
  if (!g->suspensionView) AddColourColumn(g);
  AddViewSwitches(g);
  if (g->mode == 0) AddEditor(g);
  AddSetupColumn(g);
  // Four units a millisecond make a full turn of 65536 in about 16.4 seconds; the cast lets the
  // heading wrap.
  if (g->turning == 1) g->heading = static_cast<uint16_t>(g->heading + 4 * FrameGameMs);
  if (g->turning == 2) g->heading = static_cast<uint16_t>(g->heading - 4 * FrameGameMs);
  DrawPreview(g);
  return screen;
}

int GarageScreenEvent(Screen* screen, int type, void* data) {
  GarageScreen* g = Of(screen);
  if (g->joinPending) return 0;
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return 0;
  }
  if (type != SCREEN_EVENT_KEY || g->mode != 0) return 0;
  // Enter, Esc, Q and X all go through Leave, which saves, so Esc does not discard edits.
  switch (*static_cast<int*>(data)) {
    case 13:
    case 27:
    case 'Q':
    case 'X': Leave(g); break;
    case ' ': Drop(g); break;
    default: Screen::DefaultEvent(screen, type, data); break;
  }
  return 0;
}

}  // namespace

Screen* OpenGarageScreen(Screen* parent, int mode) {
  auto* g = new GarageScreen();
  Screen::Init(&g->screen, parent, UpdateGarageScreen, GarageScreenEvent, "garage", 0);
  g->mode = mode;
  // Set before the loading below, and read by functions such as GarageSelectSkin.
  Garage = g;
  PushBackgroundMode(1);
  GarageRefreshFileLists(g);
  LoadPlayerSetup(g->setup);
  // The record of the chosen car takes precedence over the current colour choice.
  if (const PlayerCarColours* r = FindPlayerCarRecord()) {
    ColoursIndex = r->coloursIndex;
    CopyStringPadded(ColoursName, r->coloursName, sizeof ColoursName);
    if (LoadPlayerColours(g->colours)) SetProfileRecord(0, "");
  } else {
    LoadPlayerColours(g->colours);
  }
  GarageLoadCar(g, SelectedCar);
  // For a personal set-up this points the car at g->setup and fills in a missing final drive,
  // which the plain load above does not do.
  if (g->car && SetupIndex == -1) GarageApplySetupChoice(g);
  SetFocusScreen(&g->screen);
  // Without a car the garage starts from default values, and in mode 0 the car picker opens at
  // once.
  if (!g->car) {
    SetupIndex = 0;
    g->setup = CarSetup();
    g->colours = CarColours();
    if (mode == 0) GarageAction(&g->screen, 1);
  }
  return &g->screen;
}

}  // namespace qov
