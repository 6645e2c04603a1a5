// The garage: the chosen car turning slowly in the middle, its built-in
// set-ups and the player's set-up files on the right, its colour sets and
// the player's colour files on the left, view switches, and the set-up
// editor below. The car picker, its child, shows the 18 car models.
#pragma once
#include <cstdint>
#include <memory>

#include "car/car_setup.h"
#include "core/file_list.h"
#include "graphics/car_colours.h"
#include "ui/controls.h"
#include "ui/screen.h"

namespace qov {

class Car;

constexpr int GARAGE_FILE_LIMIT = 256;  // set-up files, and colour files, of one car
constexpr int GARAGE_NAME_LIMIT = 15;   // characters of a set-up or colour file name

struct GarageScreen {
  Screen screen;
  uint16_t heading = 0xC000;
  uint16_t pitch = 50062;
  char shownCar[32] = {};  // the car whose model is loaded
  int turning = 0;         // 0 still, 1 one way, 2 the other
  int setupChanged = 0;    // a personal set-up edited and not saved
  int coloursChanged = 0;
  int strategyChanged = 0;
  int mode = 0;            // 0 normal, 1 embedded in the start-up pages
  int driverIn = 0;
  int fuelIn = 0;
  int suspensionView = 0;
  int rebuildCountdown = 0;
  int colourCountdown = 0;
  int joinPending = 0;
  int setupScroll = 0;
  int colourScroll = 0;
  FileList setupFiles;   // names without "<car code>_"
  FileList colourFiles;
  CarSetup setup;        // the set-up being edited
  CarColours colours;    // the colours being edited
  std::unique_ptr<Car> car;  // the preview car, null when none could be made
  char entryTitle[64] = {};
};

// The garage while one exists, else null.
extern GarageScreen* Garage;

// Mode 0 from the race setup screen, 1 from the start-up pages.
Screen* OpenGarageScreen(Screen* parent, int mode);
// The garage exists and waits for the host's answer to its car.
bool GarageIsOpen();
void CloseGarage();
void ClearGarageOpenFlag();
// Chooses the personal colour file of that name for the current car: 0
// when no garage exists. The name is cut to 15 characters and cleaned of
// what a file name cannot hold.
int GarageSelectSkin(const char* name);
void RebuildGarageCarPreview();
// The garage's buttons: 0 OK, 1 Car, 2 stop turning, 3 turn left, 4 turn right.
void GarageAction(Screen* owner, int id);
// Its lists' actions, as their buttons call them.
void GarageNewSetup(GarageScreen* g);
void GarageNewColours(GarageScreen* g);
void GarageDeleteSetup(GarageScreen* g);
void GarageDeleteColours(GarageScreen* g);
void GarageUndoSetup(GarageScreen* g);
void GarageUndoColours(GarageScreen* g);
// A typed name for a new set-up or colour file.
void OnNewSetupName(Screen* owner, const char* name, int);
void OnNewColoursName(Screen* owner, const char* name, int);
void GarageSelectSetup(GarageScreen* g, int index);
void GarageSelectSetupFile(GarageScreen* g, const char* name);
void GarageSelectColourSet(GarageScreen* g, int index);
void GarageSelectColourFile(GarageScreen* g, const char* name);
void GarageRefreshFileLists(GarageScreen* g);
// Writes the edited set-up and colours into their personal files when
// they changed.
void GarageSaveChanges(GarageScreen* g);
// The program's end with the garage open (a closed window, a signal):
// what leaving with OK would have saved is saved.
void SaveGarageAtExit();

// The car picker over the garage.
Screen* OpenCarPicker(Screen* parent);
void ReloadCarPickerThumbnails();
// The car table rows in the picker's reading order.
extern const int CarPickerOrder[18];

// The set-up editor drawn under the preview.
struct SetupEditorTarget {
  Screen* owner = nullptr;
  ControlCallback onSetupChanged = nullptr;
  ControlCallback onBodyColour = nullptr;
  ControlCallback onWheelColour = nullptr;
  ControlCallback onCompound = nullptr;
  ControlCallback onDifferential = nullptr;
  ControlCallback onConfiguration = nullptr;
  ControlCallback onPassenger = nullptr;
  ControlCallback onSymmetry = nullptr;
  ControlCallback onSkin = nullptr;
  ControlCallback onStrategy = nullptr;
  CarSetup* setup = nullptr;
  CarColours* colours = nullptr;
  Car* car = nullptr;
  int factoryLimits = 0;
};

enum SetupEditorPageId {
  EDITOR_INFO = 0,
  EDITOR_COLOURS = 1,
  EDITOR_BRAKES = 2,
  EDITOR_SUSPENSION = 3,
  EDITOR_STEERING = 4,
  EDITOR_FINAL_DRIVE = 5,
  EDITOR_TYRES = 6,
  EDITOR_DOWNFORCE = 7,
  EDITOR_PASSENGERS = 8,
};
extern int SetupEditorPage;
extern uint8_t UsedColourSlots[2][4];
extern float DownforceTestSpeed;
void DrawSetupEditor(const SetupEditorTarget& t);
// -1 without a car.
int FindUsedColourSlots(const Car* car);
// The tabs the car shows: the Downforce tab with an adjustable wing or
// undertray, the Passengers tab with passenger seats.
bool SetupEditorHasDownforce(const Car& car);
bool SetupEditorHasPassengers(const Car& car);

}  // namespace qov
