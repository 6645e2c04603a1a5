// The settings globals and the key table of cfg.txt.
#include "core/config_table.h"
#include "core/player_profile.h"
#include "core/version.h"

namespace qov {

// Holds the storage of the settings and the table that ties each key text of cfg.txt to its
// variable, value kind, default and range. The small builders in the unnamed namespace each return
// one table row, so a row in ConfigKeys names just what differs for its kind. Apart from the
// control bindings, the plain variables start at zero, and their real defaults stand in the table,
// to be put in place by LoadConfig. The bindings are instead filled by SetDefaultControlBindings
// during static initialisation. ConfigKeyCount and ConfigKeyText give other code bounds-checked
// access to the key texts by table index.
char ConfigVersion[8];
int StartWindowed, FirstTime, ShowFps, CustomTextures, AllowDrop, ScreenClear, MirrorMode, ClocksInternal,
    ClocksExternal, CarColour;
DisplayModeSetting ScreenInfo;
// The speeds are 16.16 fixed point, so the table's default of 131072 is 131072 / 65536 = 2 m per
// second for the track editor, and 65536 is 1 m per second for the model editor. The two option
// words are bit sets: 33 sets bits 0 and 5, and 6656 (0x1A00) sets bits 9, 11 and 12.
int TrackEdSpeed, ModelEdSpeed, EditorOptions, ScreenOptions;
// Element 0 belongs to "INFO_F9 " and element 3 to "INFO_F12 ". The table gives all four a default
// of zeros, so width and height are 0 until a mode is stored.
DisplayModeSetting StoredDisplayModes[4];
int WindowedLink, Options, EdCharSize;

int ControlType, SteerKb;
// ThrBrkRate counts pedal travels per second: at its default of 4 a key takes a quarter of a
// second for the full travel, and the range 2..6 allows from half a second down to a sixth.
float ThrBrkRate, KbSteerRate, KbReturnRate, KbFastMul, KbSlowMul, KbLimitMul;
int DeadZoneOff, DualAxis, ButtonClutch, ButtonHandbrake;
// Zero is a real axis number here, so the zero fill of static storage would bind every control to
// axis 0. SetDefaultControlBindings therefore has to run before the array is used; the initialiser
// of BindingsAtStart calls it at program start.
int AxisBinding[AXIS_COUNT];
int AxisInvert[AXIS_COUNT];
// As with the axes, 0 is a valid button and -1 means none. The index is the function number that
// the Control rows of the table carry, so this array, ControlKey and those rows must keep the same
// numbering.
int ControlButton[CONTROL_FUNCTION_COUNT];
int ControlKey[CONTROL_FUNCTION_COUNT];
float CombinedNonLinear, WheelTurn, TurnCompensation, MouseNonLinear, SteerSmooth, SpeedSteerReductionWm,
    HalfReduceSpeedWm, SpeedSteerReductionKb, HalfReduceSpeedKb;

int UpdatePath, FfSteps, FfDevice, FfShiftDevice, UseFf;
float FfStrength;

// The table points at the four bytes one by one, each through a Byte row, so the struct can still
// be handed on as a whole.
PitStrategySettings PitStrategy;
int MpSpeedupOpt;
// Must start at -1, not at the zero of its neighbours: 0 is a valid user choice, and a zero here
// would read as an override in force, with 0 as the value to save.
int MpSpeedupOptUser = -1;
int AutoGetSkins, RaceStart, SkillLevel, DefaultLighting, SetupIndex, ColoursIndex;
// The array sizes are also the limits used for reading, since Text takes them from the type. A
// size of 16 leaves 15 characters and the closing zero; changing a size here needs no change in
// the table.
char SelectedCar[32], MapName[32], SetupName[16], ColoursName[16];

int InstantLook, SteerLook;
float SteerLookAmount, SteerLookReduce, VpgTilt, VpgRight, VpgForward, VpgVertical, CameraDelay, DriverFov, WideFov,
    EditorFov, EditorSoft, ViewHeight, ViewAngle, ViewDistance;
int DisableAnimView, DriverPosView;

float MpDrawDist, DynamicLod, RubberLay, RubberDark, BiasMip, SunIntensity, UserLod, MirrorLod, SmokeLod;
int RgbType;
float CarShine;
int EnableDither, EnableMipFilter, ShadowMode, WidthAffectsLod, UseTrackLod, VerticalSync, HalfTexRes, LowResWheels,
    NoTrees, NoFlags, NoRubber;

Colour SunColour, SkyHighColour, SkyLowColour, GroundColour, BackgroundColour, BackTextureColour,
    SplitTextColour, ClockTextColour, ClockNeedleColour;

int ShowNames, InternalShow, CheckpointText, ShiftIndicator, DigitalSpeedo, VirtualPedals, SmallMap, BlobSize;
float MsgTextSize;
int MilesKm, PsiBar;

float VolMusic, VolCar, EchoBoost, SkidBoost, WindBoost, SoundLag;
int MusicChannel, MusicSetup, MusicGame, MusicReplay;
char MusicPath[32];

int LagPrevent, MinFrameTime, GameLimitFps, MinSleep, LogMessages, DedicatedHost, AiUsePlySetup, AiUsePlyColours,
    SprAutoSave, MprAutoSave, MprMessageBlock, PhysicsThreads;
char CurrentLanguage[32];

int Port80, AutoKick, AddressName;
char ServerIp[16], ServerName[32], ServerPort[8], ServerPass[16], GameName[32], GameIp[16], GamePort[8], GamePass[16],
    GameAdmin[16], FindUserName[24], UploadBandwidth[8];
// MpRules has one bit per car model; its default of 262143 is 2^18 - 1, which sets bits 0..17 and
// so allows models 0..17. The default 35 of MpFlags is 1 + 2 + 32: vote, select and mid-race join
// on, must pit (64) off.
int MaxGuests, ModemTypeSetting, PacksPerSec, CarsInRace, CarsPerGuest, CarsPerHost, MinSkill, MpRules, MpFlags,
    SearchFlags, CarsY, CarsN, ConnToMaster;

int DrumelMode, DrumelDelay;
char DrumelIp[16], DrumelPort[8];
int DrumelId;

char MasterServerText[24], MasterUserName[24], MasterPassword[24], SkinServerText[24], SkinHostName[64];

// Derived values that have no key of their own. With the default fields of view, 90 degrees for
// the driver gives 2 tan(45) = 2, and 60 degrees for the editor gives 2 tan(30), about 1.155. Both
// are zero until they are first computed.
float ViewScaleFactor, EditorViewFactor;

// Both entries start null, which counts as "not installed", so settings can be loaded before the
// sound or screen code has set its function.
ConfigServices ConfigHooks;

// Overwrites every button, key, axis and invert flag, so a call after the settings are read
// discards the user's own bindings. It touches only the four arrays, which need no initialisation
// beyond the zero fill, and can therefore run during static initialisation.
void SetDefaultControlBindings() {
  // Keys: J and K steer, the mouse buttons drive, S and X shift, C clutch,
  // Q handbrake, W E R look, B horn, G flash, space reset, L pit limiter,
  // 5 and 6 zoom. Controller buttons from accelerate on, in order.
  static const int keys[CONTROL_FUNCTION_COUNT] = {74, 75, -1, -1, 1,  2,  83, 88, 67, 81, 87, 69, 82, 66, 71, 32,
                                                   76, 53, 54, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The position in keys is the function number of the table's Control rows. Function 13,
  // "KAC_HORN ", gets key 66 (B) and button 13 - 4 = 9.
  for (int f = 0; f < CONTROL_FUNCTION_COUNT; f++) {
    // The first four functions are the keyboard steering ones and get no button. From function 4,
    // accelerate, buttons count up from 0, so the last function, 30, gets button 26.
    ControlButton[f] = f < 4 ? -1 : f - 4;
    ControlKey[f] = keys[f];
  }
  // Clears all axes first, so that the four set below are the only ones bound and any axis added
  // to the enum starts as -1, none.
  for (int a = 0; a < AXIS_COUNT; a++) {
    AxisBinding[a] = -1;
    AxisInvert[a] = 0;
  }
  // These numbers appear a second time as the start values of the Axis rows in ConfigKeys; change
  // both together.
  AxisBinding[AXIS_STEER] = 0;
  AxisBinding[AXIS_COMBINED] = 1;
  // Sharing axis 1 with the combined binding is intended: DualAxis chooses between combined and
  // separate pedals, and its default of 0 uses the combined one.
  AxisBinding[AXIS_THROTTLE] = 1;
  AxisBinding[AXIS_BRAKE] = 2;
}

namespace {

// The bindings are the program's starting values, not LoadConfig's.
[[maybe_unused]] const bool BindingsAtStart = (SetDefaultControlBindings(), true);

// Pi / 4, or 45 degrees in radians, the upper limit of "View Angle ".
constexpr float PI_4 = 0.785398f;

// Limits and default are widened to double so that whole numbers and fractions share the same
// fields of a row; a double holds every 32-bit int exactly. The default is not checked against the
// range here.
ConfigKeyEntry Int(const char* key, int* v, int def, int min, int max) {
  return {key, CFG_INT, v, 0, double(min), double(max), double(def), {}, nullptr, false};
}
// The zeros in the place of min and max are no range. The kind CFG_INT_FREE is what tells the row
// from a clamped one; treated as CFG_INT, its value would be forced to 0.
ConfigKeyEntry IntFree(const char* key, int* v, int def) {
  return {key, CFG_INT_FREE, v, 0, 0, 0, double(def), {}, nullptr, false};
}
// Needs a kind of its own because the variable is one byte wide. The row keeps pointers of several
// types in one field, so only the kind tells the width; an int stored through this pointer would
// also overwrite the neighbouring bytes of PitStrategySettings.
ConfigKeyEntry Byte(const char* key, uint8_t* v, int def, int min, int max) {
  return {key, CFG_BYTE, v, 0, double(min), double(max), double(def), {}, nullptr, false};
}
// The decimals are the digits after the point, 2 unless the row asks otherwise. Settings with a
// fine scale ask for 3: the 0.045 of "Msg Text Size " cannot be expressed with two.
ConfigKeyEntry Float(const char* key, float* v, float def, float min, float max, int decimals = 2) {
  return {key, CFG_FLOAT, v, decimals, min, max, def, {}, nullptr, false};
}
// As with IntFree, the two zeros are not limits; the 2 before them is the number of decimals.
ConfigKeyEntry FloatFree(const char* key, float* v, float def) {
  return {key, CFG_FLOAT_FREE, v, 2, 0, 0, def, {}, nullptr, false};
}
// The default goes into the row's group of four ints, the same one that Mode fills completely; a
// colour has three parts, so the fourth stays 0.
ConfigKeyEntry ColourKey(const char* key, Colour* v, int r, int g, int b) {
  return {key, CFG_COLOUR, v, 0, 0, 0, 0, {r, g, b, 0}, nullptr, false};
}
// The four ints follow the member order of DisplayModeSetting. "Screen Info " passes 1, 0, 1024,
// 768: 16-bit colour, the adapter's default refresh rate, 1024 x 768 pixels.
ConfigKeyEntry Mode(const char* key, DisplayModeSetting* v, int bits16, int refresh, int width, int height) {
  return {key, CFG_MODE, v, 0, 0, 0, 0, {bits16, refresh, width, height}, nullptr, false};
}
// The lower limit of -3 lets through the special values: -1 for none, -2 and -3 for the mouse
// positions. The closing true, shared by Axis, Invert and Control, marks the rows whose variables
// get their starting values from SetDefaultControlBindings.
ConfigKeyEntry Axis(const char* key, int* v, int start) {
  return {key, CFG_INT, v, 0, -3, 63, double(start), {}, nullptr, true};
}
ConfigKeyEntry Invert(const char* key, int* v) { return {key, CFG_INT, v, 0, 0, 1, 0, {}, nullptr, true}; }
// One row stands for two variables, a button and a key, so it holds no pointer. The function
// number takes the field that holds the decimals or the buffer size in other rows, and indexes
// both ControlButton and ControlKey.
ConfigKeyEntry Control(const char* key, int function) {
  return {key, CFG_CONTROL, nullptr, function, 0, 0, 0, {}, nullptr, true};
}
// Taking the buffer by reference lets the compiler supply N, so the size in the row cannot differ
// from the real one, and a plain char pointer is refused. Only the address of the default text is
// kept, so it must last as long as the table, as a string literal does.
template <int N>
ConfigKeyEntry Text(const char* key, char (&v)[N], const char* def = "", ConfigValueKind kind = CFG_TEXT) {
  return {key, kind, v, N, 0, 0, 0, {}, def, false};
}

}  // namespace

// A row's position is the index that ConfigKeyText takes. Each key needs its trailing blank and
// must be unique. A key may end another one: "Options " also ends "Editor Options " and "Screen
// Options ", which is why matching must prefer the longest. The builder has to suit the variable's
// type, and the number given to Control must be below CONTROL_FUNCTION_COUNT. Building the rows
// takes addresses of the settings without reading their values, so it does not depend on their
// being filled.
const ConfigKeyEntry ConfigKeys[] = {
    Text("Version ", ConfigVersion, VERSION_TEXT, CFG_VERSION),
    Int("Start Windowed ", &StartWindowed, 0, 0, 1),
    Int("First Time ", &FirstTime, 1, 0, 1),
    Int("Show FPS ", &ShowFps, 1, 0, 2),
    Int("Custom Textures ", &CustomTextures, 0, 0, 1),
    Int("Allow Drop ", &AllowDrop, 1, 0, 1),
    Int("Screen Clear ", &ScreenClear, 1, 0, 2),
    Int("Mirror Mode ", &MirrorMode, 1, 0, 2),
    Int("Clocks Internal ", &ClocksInternal, 1, 0, 2),
    Int("Clocks External ", &ClocksExternal, 0, 0, 1),
    Int("Car Colour ", &CarColour, 0, 0, 255),
    Int("Control Type ", &ControlType, 0, 0, 1),
    Int("Steer KB ", &SteerKb, 0, 0, 2),
    Float("Thr Brk Rate ", &ThrBrkRate, 4, 2, 6),
    Float("KB Steer Rate ", &KbSteerRate, 0.4f, 0, 1),
    Float("KB Return Rate ", &KbReturnRate, 0.2f, 0, 1),
    Float("KB Fast Mul ", &KbFastMul, 2, 1, 3),
    Float("KB Slow Mul ", &KbSlowMul, 0.5f, 0, 1),
    Float("KB Limit Mul ", &KbLimitMul, 0.8f, 0.4f, 1.2f),
    Int("Update Path ", &UpdatePath, 2, 0, 2),
    Int("FF Steps ", &FfSteps, 128, 16, 256),
    Int("Dead Zone Off ", &DeadZoneOff, 0, 0, 1),
    Int("Dual Axis ", &DualAxis, 0, 0, 2),
    Int("Button Clutch ", &ButtonClutch, 1, 0, 1),
    Int("Button Handbrake ", &ButtonHandbrake, 1, 0, 1),
    Int("FF Device ", &FfDevice, 0, 0, 7),
    Int("FF Shift Device ", &FfShiftDevice, 0, 0, 7),
    Int("Use FF ", &UseFf, 1, 0, 1),
    Axis("STR Axis ", &AxisBinding[AXIS_STEER], 0),
    Axis("CMB Axis ", &AxisBinding[AXIS_COMBINED], 1),
    Axis("THR Axis ", &AxisBinding[AXIS_THROTTLE], 1),
    Axis("BRK Axis ", &AxisBinding[AXIS_BRAKE], 2),
    Axis("LOOK Axis ", &AxisBinding[AXIS_LOOK], -1),
    Axis("LOOK P Axis ", &AxisBinding[AXIS_LOOK_PITCH], -1),
    Axis("LOOK R Axis ", &AxisBinding[AXIS_LOOK_ROLL], -1),
    Axis("CLUTCH Axis ", &AxisBinding[AXIS_CLUTCH], -1),
    Axis("HANDBRAKE Axis ", &AxisBinding[AXIS_HANDBRAKE], -1),
    Axis("SHIFT X Axis ", &AxisBinding[AXIS_SHIFT_X], -1),
    Axis("SHIFT Y Axis ", &AxisBinding[AXIS_SHIFT_Y], -1),
    Invert("STR Invert ", &AxisInvert[AXIS_STEER]),
    Invert("CMB Invert ", &AxisInvert[AXIS_COMBINED]),
    Invert("THR Invert ", &AxisInvert[AXIS_THROTTLE]),
    Invert("BRK Invert ", &AxisInvert[AXIS_BRAKE]),
    Invert("LOOK Invert ", &AxisInvert[AXIS_LOOK]),
    Invert("LOOK P Invert ", &AxisInvert[AXIS_LOOK_PITCH]),
    Invert("LOOK R Invert ", &AxisInvert[AXIS_LOOK_ROLL]),
    Invert("CLUTCH Invert ", &AxisInvert[AXIS_CLUTCH]),
    Invert("HANDBRAKE Invert ", &AxisInvert[AXIS_HANDBRAKE]),
    Invert("SHIFT X Invert ", &AxisInvert[AXIS_SHIFT_X]),
    Invert("SHIFT Y Invert ", &AxisInvert[AXIS_SHIFT_Y]),
    Float("FF Strength ", &FfStrength, 80, 0, 200),
    Byte("Fuel Start ", &PitStrategy.fuelStart, 50, 5, 100),
    Byte("Fuel Pit ", &PitStrategy.fuelPit, 50, 5, 100),
    Byte("Tyre Limit ", &PitStrategy.tyreLimit, 30, 0, 90),
    Byte("Strategy ", &PitStrategy.strategy, 0, 0, 100),
    Int("MP Speedup Opt ", &MpSpeedupOpt, 1, 0, 1),
    Int("Auto Get Skins ", &AutoGetSkins, 1, 0, 1),
    Int("Instant Look ", &InstantLook, 0, 0, 1),
    Int("Steer Look ", &SteerLook, 0, 0, 3),
    Float("Steer Look Amount ", &SteerLookAmount, 1, 0, 2),
    Float("Steer Look Reduce ", &SteerLookReduce, 0, 0, 1),
    Float("VPG Tilt ", &VpgTilt, 1, 0, 2),
    Float("VPG Right ", &VpgRight, 0, 0, 0.1f, 3),
    Float("VPG Forward ", &VpgForward, 0.03f, 0, 0.1f, 3),
    Float("VPG Vertical ", &VpgVertical, 0.03f, 0, 0.1f, 3),
    Float("Camera Delay ", &CameraDelay, 1, 0, 2),
    Float("MP Draw Dist ", &MpDrawDist, 160, 80, 240),
    Float("Dynamic Lod ", &DynamicLod, 0.5f, 0, 1),
    Float("Rubber Lay ", &RubberLay, 0.6f, 0, 1),
    FloatFree("Rubber Dark ", &RubberDark, 0.8f),
    Float("Bias Mip ", &BiasMip, -2, -4, 0),
    FloatFree("Sun Intensity ", &SunIntensity, 1),
    Float("User LOD ", &UserLod, 1, 0.25f, 1, 1),
    Float("Mirror LOD ", &MirrorLod, 0.2f, 0.1f, 0.3f, 1),
    Float("Smoke LOD ", &SmokeLod, 1, 0.25f, 1, 1),
    Mode("Screen Info ", &ScreenInfo, 1, 0, 1024, 768),
    IntFree("TrackEd Speed ", &TrackEdSpeed, 131072),
    IntFree("ModelEd Speed ", &ModelEdSpeed, 65536),
    IntFree("Editor Options ", &EditorOptions, 33),
    IntFree("Screen Options ", &ScreenOptions, 6656),
    ColourKey("Sun Colour ", &SunColour, 255, 255, 255),
    ColourKey("Sky High ", &SkyHighColour, 150, 160, 200),
    ColourKey("Sky Low ", &SkyLowColour, 210, 210, 180),
    ColourKey("Ground ", &GroundColour, 100, 100, 100),
    ColourKey("Background ", &BackgroundColour, 30, 30, 30),
    ColourKey("Back Texture ", &BackTextureColour, 100, 100, 100),
    ColourKey("Split Text ", &SplitTextColour, 200, 200, 200),
    ColourKey("Clock Text ", &ClockTextColour, 200, 200, 200),
    ColourKey("Clock Needle ", &ClockNeedleColour, 200, 16, 16),
    Int("RGB Type ", &RgbType, 0, 0, 1),
    Float("Driver FOV ", &DriverFov, 90, 40, 120),
    Float("Wide FOV ", &WideFov, 120, 40, 120),
    Float("Editor FOV ", &EditorFov, 60, 12, 120),
    Float("Editor Soft ", &EditorSoft, 0.3f, 0.1f, 2.5f),
    Float("View Height ", &ViewHeight, 0.3f, 0, 2.5f),
    Float("View Angle ", &ViewAngle, 0.26f, 0, PI_4),
    Float("View Distance ", &ViewDistance, 5, 0, 10),
    Text("Selected Car ", SelectedCar, "TOVIN GTI", CFG_TEXT_KEEP),
    Text("Map Name ", MapName, "DQ1", CFG_TEXT_KEEP),
    Text("Ply Name ", PlayerProfile.name.name, "", CFG_NAME),
    Text("Setup Name ", SetupName, "", CFG_NAME),
    Text("Colours Name ", ColoursName, "", CFG_NAME),
    Int("Port 80 ", &Port80, 0, 0, 1),
    Int("Auto Kick ", &AutoKick, 3, 0, 3),
    Int("Address Name ", &AddressName, 1, 0, 1),
    Text("Server IP ", ServerIp, "0.0.0.0"),
    Text("Server Name ", ServerName),
    Text("Server Port ", ServerPort, "63392"),
    Text("Server Pass ", ServerPass, "", CFG_SECRET),
    Text("Game Name ", GameName),
    Text("Game IP ", GameIp, "auto"),
    Text("Game Port ", GamePort, "63392"),
    Text("Game Pass ", GamePass, "", CFG_SECRET),
    Text("Game Admin ", GameAdmin, "", CFG_SECRET),
    Text("Translation ", CurrentLanguage, "", CFG_LANGUAGE),
    Text("Find User ", FindUserName),
    Text("Upload Bandwidth ", UploadBandwidth, "128"),
    Text("Music Path ", MusicPath),
    Int("Setup Index ", &SetupIndex, 0, -1, 31),
    Int("Colours Index ", &ColoursIndex, 0, -1, 31),
    Int("Default Lighting ", &DefaultLighting, 0, 0, 15),
    Float("Combined Non Linear ", &CombinedNonLinear, 0, 0, 1),
    Float("Wheel Turn ", &WheelTurn, 270, 180, 900),
    Float("Turn Compensation ", &TurnCompensation, 1, 0, 1),
    Float("Mouse Non Linear ", &MouseNonLinear, 0.8f, 0, 1),
    Float("Steer Smooth ", &SteerSmooth, 0, 0, 0.9f),
    Float("Speed Steer Reduction WM ", &SpeedSteerReductionWm, 0, 0, 1),
    Float("Half Reduce Speed m/s WM ", &HalfReduceSpeedWm, 50, 10, 200),
    Float("Speed Steer Reduction KB ", &SpeedSteerReductionKb, 1, 0, 1),
    Float("Half Reduce Speed m/s KB ", &HalfReduceSpeedKb, 50, 10, 200),
    Control("KAC_KBS_L ", 0),
    Control("KAC_KBS_R ", 1),
    Control("KAC_KBS_FAST ", 2),
    Control("KAC_KBS_SLOW ", 3),
    Control("KAC_ACCEL ", 4),
    Control("KAC_BRAKE ", 5),
    Control("KAC_CH_UP ", 6),
    Control("KAC_CH_DOWN ", 7),
    Control("KAC_CLUTCH ", 8),
    Control("KAC_HANDBRAKE ", 9),
    Control("KAC_LEFT ", 10),
    Control("KAC_RIGHT ", 11),
    Control("KAC_REAR ", 12),
    Control("KAC_HORN ", 13),
    Control("KAC_FLASH ", 14),
    Control("KAC_RESET ", 15),
    Control("KAC_PITSPEED ", 16),
    Control("KAC_ZOOM_IN ", 17),
    Control("KAC_ZOOM_OUT ", 18),
    Control("KAC_REVERSE ", 19),
    Control("KAC_G1 ", 20),
    Control("KAC_G2 ", 21),
    Control("KAC_G3 ", 22),
    Control("KAC_G4 ", 23),
    Control("KAC_G5 ", 24),
    Control("KAC_G6 ", 25),
    Control("KAC_G7 ", 26),
    Control("KAC_CTRL_F9 ", 27),
    Control("KAC_CTRL_F10 ", 28),
    Control("KAC_CTRL_F11 ", 29),
    Control("KAC_CTRL_F12 ", 30),
    Mode("INFO_F9 ", &StoredDisplayModes[0], 0, 0, 0, 0),
    Mode("INFO_F10 ", &StoredDisplayModes[1], 0, 0, 0, 0),
    Mode("INFO_F11 ", &StoredDisplayModes[2], 0, 0, 0, 0),
    Mode("INFO_F12 ", &StoredDisplayModes[3], 0, 0, 0, 0),
    Int("Disable Anim View ", &DisableAnimView, 1, 0, 1),
    Int("Driver Pos View ", &DriverPosView, 0, 0, 1),
    Int("Show Names ", &ShowNames, 0, 0, 2),
    Int("Internal Show ", &InternalShow, 0, 0, 2),
    Int("Checkpoint Text ", &CheckpointText, 1, 0, 2),
    Int("Shift Indicator ", &ShiftIndicator, 2, 0, 2),
    Int("Digital Speedo ", &DigitalSpeedo, 0, 0, 1),
    Int("Virtual Pedals ", &VirtualPedals, 0, 0, 1),
    Int("Small Map ", &SmallMap, 1, 0, 1),
    Int("Race Start ", &RaceStart, 1, 0, 3),
    Int("Skill Level ", &SkillLevel, 0, 0, 4),
    Int("Blob Size ", &BlobSize, 3, 2, 5),
    Int("Windowed Link ", &WindowedLink, 1, 0, 1),
    Int("Low Res Wheels ", &LowResWheels, 1, 0, 2),
    Int("No Trees ", &NoTrees, 1, 0, 2),
    Int("No Flags ", &NoFlags, 1, 0, 2),
    Int("No Rubber ", &NoRubber, 1, 0, 2),
    Float("Vol Music ", &VolMusic, 10, 0, 20),
    Float("Vol Car ", &VolCar, 10, 0, 20),
    Float("Echo Boost ", &EchoBoost, 2, 1, 3),
    Float("Skid Boost ", &SkidBoost, 2, 1, 3),
    Float("Wind Boost ", &WindBoost, 2, 1, 3),
    Float("Sound Lag ", &SoundLag, 0.2f, 0.1f, 0.5f),
    Float("Msg Text Size ", &MsgTextSize, 0.045f, 0.03f, 0.06f, 3),
    Float("Car Shine ", &CarShine, 1, 0, 1),
    IntFree("Music Channel ", &MusicChannel, 3),
    Int("Enable Dither ", &EnableDither, 1, 0, 1),
    Int("Enable Mip Filter ", &EnableMipFilter, 0, 0, 1),
    Int("Shadow Mode ", &ShadowMode, 2, 0, 2),
    Int("Width Affects LOD ", &WidthAffectsLod, 1, 0, 1),
    Int("Use Track LOD ", &UseTrackLod, 1, 0, 1),
    Int("Vertical Sync ", &VerticalSync, 0, 0, 1),
    Int("Lag Prevent ", &LagPrevent, 1, 0, 1),
    Int("Min Frame Time ", &MinFrameTime, 10, 10, 100),
    Int("Game Limit FPS ", &GameLimitFps, 1, 0, 1),
    Int("Min Sleep ", &MinSleep, 1, 1, 20),
    Int("Half Tex Res ", &HalfTexRes, 0, 0, 1),
    Int("Log Messages ", &LogMessages, 0, 0, 1),
    Int("Dedicated Host ", &DedicatedHost, 0, 0, 1),
    Int("Physics Threads ", &PhysicsThreads, 0, 0, 24),
    Int("AI Use Ply Setup ", &AiUsePlySetup, 0, 0, 1),
    Int("AI Use Ply Colours ", &AiUsePlyColours, 0, 0, 1),
    Int("Music Setup ", &MusicSetup, 1, 0, 1),
    Int("Music Game ", &MusicGame, 0, 0, 1),
    Int("Music Replay ", &MusicReplay, 0, 0, 1),
    Int("SPR Auto Save ", &SprAutoSave, 1, 0, 2),
    Int("MPR Auto Save ", &MprAutoSave, 1, 0, 2),
    Int("MPR Message Block ", &MprMessageBlock, 0, 0, 2),
    Int("Miles KM ", &MilesKm, 0, 0, 1),
    Int("PSI Bar ", &PsiBar, 0, 0, 1),
    Int("Options ", &Options, 1, 1, 10),
    Int("Ed Char Size ", &EdCharSize, 1, 0, 3),
    Int("Max Conns ", &MaxGuests, 4, 2, 24),
    // Its default lies outside its range until the multiplayer screens set
    // it; like every value it is clamped, so it starts at 3.
    Int("Modem Type ", &ModemTypeSetting, 0, 3, 6),
    Int("Packs Per Sec ", &PacksPerSec, 4, 3, 6),
    Int("Cars In Race ", &CarsInRace, 4, 1, 24),
    Int("Cars Per Guest ", &CarsPerGuest, 1, 0, 3),
    Int("Cars Per Host ", &CarsPerHost, 1, 0, 3),
    Int("Min Skill ", &MinSkill, 0, 0, 4),
    IntFree("MP Rules ", &MpRules, 262143),
    Int("MP Flags ", &MpFlags, 35, 0, 65535),
    Int("Search Flags ", &SearchFlags, 0, 0, 65535),
    IntFree("Cars Y ", &CarsY, 0),
    IntFree("Cars N ", &CarsN, 0),
    Int("Conn To Master ", &ConnToMaster, 1, 0, 2),
    // 3 is the outside program's mode: read as it stands, saved as 0.
    Int("Drumel Mode ", &DrumelMode, 0, 0, 3),
    Int("Drumel Delay ", &DrumelDelay, 1, 1, 100),
    Text("Drumel IP ", DrumelIp, "0.0.0.0"),
    Text("Drumel Port ", DrumelPort, "0"),
    Int("Drumel ID ", &DrumelId, 0, 0, 65535),
    // Where the master server and the skin service are ("a.b.c.d" or
    // "a.b.c.d:port"; empty: none), and the master account.
    Text("Master Server ", MasterServerText),
    Text("Master User ", MasterUserName),
    Text("Master Pass ", MasterPassword, "", CFG_SECRET),
    Text("Skin Server ", SkinServerText),
    Text("Skin Host ", SkinHostName, "skins.invalid"),
};

// Worked out from the array itself, so adding or removing a row needs no other change to the
// count.
const int CONFIG_KEY_COUNT = static_cast<int>(sizeof ConfigKeys / sizeof ConfigKeys[0]);

// The count is also the "no key" result of MatchConfigKey, one past the last valid index.
int ConfigKeyCount() { return CONFIG_KEY_COUNT; }

// Since the upper bound is excluded, a "no key" result passed straight in gives null instead of a
// read past the table.
const char* ConfigKeyText(int index) { return index >= 0 && index < CONFIG_KEY_COUNT ? ConfigKeys[index].key : nullptr; }

}  // namespace qov
