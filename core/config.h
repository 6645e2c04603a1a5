// The user's settings: cfg.txt in the program's folder, one "key value" line
// per setting in a fixed order, read once at start-up and written whenever
// the settings are saved. Every subsystem reads its settings from the
// globals below; the comment of each names its key (which always ends in one
// blank), its range and its unit.
//
// Texts are zero-filled buffers; a value holds at most one character less
// than its buffer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/colour.h"

namespace qov {

// A display mode as the display-mode keys hold it.
struct DisplayModeSetting {
  int sixteenBit = 0;  // 1 for a 16-bit colour mode
  int refresh = 0;     // Hz, 0 for the adapter's default
  int width = 0;       // pixels
  int height = 0;      // pixels
};

// The four pit strategy bytes, kept together because they travel together
// in one packet.
struct PitStrategySettings {
  uint8_t fuelStart = 0;  // "Fuel Start " 5..100, percent of the tank at the start
  uint8_t fuelPit = 0;    // "Fuel Pit " 5..100, percent of the tank after a stop
  uint8_t tyreLimit = 0;  // "Tyre Limit " 0..90, percent of wear that calls for new tyres
  uint8_t strategy = 0;   // "Strategy " 0..100
};

// The controller axes that analogue controls are read from, in key order.
enum ControllerAxis {
  AXIS_STEER,       // "STR Axis "
  AXIS_COMBINED,    // "CMB Axis ": throttle and brake on one axis
  AXIS_THROTTLE,    // "THR Axis "
  AXIS_BRAKE,       // "BRK Axis "
  AXIS_LOOK,        // "LOOK Axis "
  AXIS_LOOK_PITCH,  // "LOOK P Axis "
  AXIS_LOOK_ROLL,   // "LOOK R Axis "
  AXIS_CLUTCH,      // "CLUTCH Axis "
  AXIS_HANDBRAKE,   // "HANDBRAKE Axis "
  AXIS_SHIFT_X,     // "SHIFT X Axis "
  AXIS_SHIFT_Y,     // "SHIFT Y Axis "
  AXIS_COUNT
};

inline constexpr int CONTROL_FUNCTION_COUNT = 31;  // KAC_KBS_L .. KAC_CTRL_F12
inline constexpr int CONTROL_BUTTON_MAX = 383;     // 8 controllers x 48 buttons
inline constexpr int CONTROL_KEY_MAX = 261;

// ---- Program and display --------------------------------------------------
extern char ConfigVersion[8];         // "Version ": the version text of the last read file; written as the current one
extern int StartWindowed;             // "Start Windowed " 0..1
extern int FirstTime;                 // "First Time " 0..1
extern int ShowFps;                   // "Show FPS " 0..2
extern int CustomTextures;            // "Custom Textures " 0..1
extern int AllowDrop;                 // "Allow Drop " 0..1
extern int ScreenClear;               // "Screen Clear " 0..2
extern int MirrorMode;                // "Mirror Mode " 0..2
extern int ClocksInternal;            // "Clocks Internal " 0..2
extern int ClocksExternal;            // "Clocks External " 0..1
extern int CarColour;                 // "Car Colour " 0..255
extern DisplayModeSetting ScreenInfo;  // "Screen Info ": the configured full-screen mode (1 0 1024 768)
extern int TrackEdSpeed;              // "TrackEd Speed " 16.16 m per second, not clamped
extern int ModelEdSpeed;              // "ModelEd Speed " 16.16 m per second, not clamped
extern int EditorOptions;             // "Editor Options " bit set, not clamped
extern int ScreenOptions;             // "Screen Options " bit set, not clamped (0x1A00)
extern DisplayModeSetting StoredDisplayModes[4];  // "INFO_F9 " .. "INFO_F12 ": the modes of Shift+F9 .. Shift+F12
extern int WindowedLink;              // "Windowed Link " 0..1; set to 1 when cfg.txt came from another version
extern int Options;                   // "Options " 1..10
extern int EdCharSize;                // "Ed Char Size " 0..3

// ---- Controls -------------------------------------------------------------
extern int ControlType;               // "Control Type " 0 mouse and keyboard, 1 wheel
extern int SteerKb;                   // "Steer KB " 0..2
extern float ThrBrkRate;              // "Thr Brk Rate " 2..6, pedal travels per second on keys
extern float KbSteerRate;             // "KB Steer Rate " 0..1
extern float KbReturnRate;            // "KB Return Rate " 0..1
extern float KbFastMul;               // "KB Fast Mul " 1..3
extern float KbSlowMul;               // "KB Slow Mul " 0..1
extern float KbLimitMul;              // "KB Limit Mul " 0.4..1.2
extern int DeadZoneOff;               // "Dead Zone Off " 0..1
extern int DualAxis;                  // "Dual Axis " 0 combined pedals, 1 separate, 2 none
extern int ButtonClutch;              // "Button Clutch " 0..1
extern int ButtonHandbrake;           // "Button Handbrake " 0..1
// "STR Axis " .. "SHIFT Y Axis ": axis 0..63, -1 none, -2 / -3 the mouse's
// vertical / horizontal position. Not reset by LoadConfig: the program
// starts with steer 0, combined 1, throttle 1, brake 2, all others -1.
extern int AxisBinding[AXIS_COUNT];
extern int AxisInvert[AXIS_COUNT];    // "STR Invert " .. "SHIFT Y Invert " 0..1
// "KAC_KBS_L " .. "KAC_CTRL_F12 ": the button (0..383) and key (0..261) of
// each control function, -1 for none. Not reset by LoadConfig: the program
// starts with the default bindings (SetDefaultControlBindings).
extern int ControlButton[CONTROL_FUNCTION_COUNT];
extern int ControlKey[CONTROL_FUNCTION_COUNT];
extern float CombinedNonLinear;       // "Combined Non Linear " 0..1
extern float WheelTurn;               // "Wheel Turn " 180..900, degrees lock to lock
extern float TurnCompensation;        // "Turn Compensation " 0..1
extern float MouseNonLinear;          // "Mouse Non Linear " 0..1
extern float SteerSmooth;             // "Steer Smooth " 0..0.9
extern float SpeedSteerReductionWm;   // "Speed Steer Reduction WM " 0..1 (wheel and mouse)
extern float HalfReduceSpeedWm;       // "Half Reduce Speed m/s WM " 10..200 m/s
extern float SpeedSteerReductionKb;   // "Speed Steer Reduction KB " 0..1 (keyboard)
extern float HalfReduceSpeedKb;       // "Half Reduce Speed m/s KB " 10..200 m/s

// ---- Force feedback -------------------------------------------------------
extern int UpdatePath;                // "Update Path " 0..2
extern int FfSteps;                   // "FF Steps " 16..256
extern int FfDevice;                  // "FF Device " 0..7
extern int FfShiftDevice;             // "FF Shift Device " 0..7
extern int UseFf;                     // "Use FF " 0..1
extern float FfStrength;              // "FF Strength " 0..200 percent

// ---- Race and pit strategy ------------------------------------------------
extern PitStrategySettings PitStrategy;  // "Fuel Start " .. "Strategy "
extern int MpSpeedupOpt;              // "MP Speedup Opt " 0..1
// The user's own "MP Speedup Opt " while a host overrides it for the
// session (-1 when not overridden); the settings are saved with it.
extern int MpSpeedupOptUser;
extern int AutoGetSkins;              // "Auto Get Skins " 0..1
extern int RaceStart;                 // "Race Start " 0 fixed, 1 finish, 2 reverse, 3 random
extern int SkillLevel;                // "Skill Level " 0..4
extern int DefaultLighting;           // "Default Lighting " 0..15
extern int SetupIndex;                // "Setup Index " -1..31 (-1: a named set-up file)
extern int ColoursIndex;              // "Colours Index " -1..31 (-1: a named colours file)
extern char SelectedCar[32];          // "Selected Car ": display name of the chosen car (TOVIN GTI)
extern char MapName[32];              // "Map Name ": the chosen track world (DQ1, the first of the track table)
extern char SetupName[16];            // "Setup Name ": file-name characters only
extern char ColoursName[16];          // "Colours Name ": file-name characters only
// "Ply Name " is the driver name of the player profile (PlayerProfile in
// core/player_profile.h).

// ---- Views and camera -----------------------------------------------------
extern int InstantLook;               // "Instant Look " 0..1
extern int SteerLook;                 // "Steer Look " 0 axis, 1 steer, 2 mouse X, 3 mouse X and Y
extern float SteerLookAmount;         // "Steer Look Amount " 0..2
extern float SteerLookReduce;         // "Steer Look Reduce " 0..1
extern float VpgTilt;                 // "VPG Tilt " 0..2 degrees per g
extern float VpgRight;                // "VPG Right " 0..0.1 m per g
extern float VpgForward;              // "VPG Forward " 0..0.1 m per g
extern float VpgVertical;             // "VPG Vertical " 0..0.1 m per g
extern float CameraDelay;             // "Camera Delay " 0..2
extern float DriverFov;               // "Driver FOV " 40..120 degrees
extern float WideFov;                 // "Wide FOV " 40..120 degrees (three screens)
extern float EditorFov;               // "Editor FOV " 12..120 degrees
extern float EditorSoft;              // "Editor Soft " 0.1..2.5 s
extern float ViewHeight;              // "View Height " 0..2.5 m
extern float ViewAngle;               // "View Angle " 0..pi/4 rad
extern float ViewDistance;            // "View Distance " 0..10 m
extern int DisableAnimView;           // "Disable Anim View " 0..1
extern int DriverPosView;             // "Driver Pos View " 0..1

// ---- Graphics -------------------------------------------------------------
extern float MpDrawDist;              // "MP Draw Dist " 80..240 m
extern float DynamicLod;              // "Dynamic Lod " 0..1
extern float RubberLay;               // "Rubber Lay " 0..1
extern float RubberDark;              // "Rubber Dark ", not clamped
extern float BiasMip;                 // "Bias Mip " -4..0
extern float SunIntensity;            // "Sun Intensity ", not clamped
extern float UserLod;                 // "User LOD " 0.25..1
extern float MirrorLod;               // "Mirror LOD " 0.1..0.3
extern float SmokeLod;                // "Smoke LOD " 0.25..1
extern int RgbType;                   // "RGB Type " 0: 16-bit surfaces 565, 1: 555
extern float CarShine;                // "Car Shine " 0..1
extern int EnableDither;              // "Enable Dither " 0..1
extern int EnableMipFilter;           // "Enable Mip Filter " 0..1
extern int ShadowMode;                // "Shadow Mode " 0..2
extern int WidthAffectsLod;           // "Width Affects LOD " 0..1
extern int UseTrackLod;               // "Use Track LOD " 0..1
extern int VerticalSync;              // "Vertical Sync " 0..1
extern int HalfTexRes;                // "Half Tex Res " 0..1
extern int LowResWheels;              // "Low Res Wheels " 0..2
extern int NoTrees;                   // "No Trees " 0..2
extern int NoFlags;                   // "No Flags " 0..2
extern int NoRubber;                  // "No Rubber " 0..2

// ---- Colours (three ints each, not clamped) ---------------------------------
extern Colour SunColour;         // "Sun Colour " 255 255 255
extern Colour SkyHighColour;     // "Sky High " 150 160 200
extern Colour SkyLowColour;      // "Sky Low " 210 210 180
extern Colour GroundColour;      // "Ground " 100 100 100
extern Colour BackgroundColour;  // "Background " 30 30 30
extern Colour BackTextureColour; // "Back Texture " 100 100 100
extern Colour SplitTextColour;   // "Split Text " 200 200 200
extern Colour ClockTextColour;   // "Clock Text " 200 200 200
extern Colour ClockNeedleColour; // "Clock Needle " 200 16 16

// ---- Displays over the race -------------------------------------------------
extern int ShowNames;                 // "Show Names " 0..2
extern int InternalShow;              // "Internal Show " 0..2
extern int CheckpointText;            // "Checkpoint Text " 0..2 (2: split times and names)
extern int ShiftIndicator;            // "Shift Indicator " 0..2
extern int DigitalSpeedo;             // "Digital Speedo " 0..1
extern int VirtualPedals;             // "Virtual Pedals " 0..1
extern int SmallMap;                  // "Small Map " 0..1
extern int BlobSize;                  // "Blob Size " 2..5
extern float MsgTextSize;             // "Msg Text Size " 0.03..0.06 screen units
extern int MilesKm;                   // "Miles KM " 0..1
extern int PsiBar;                    // "PSI Bar " 0..1

// ---- Sound and music --------------------------------------------------------
extern float VolMusic;                // "Vol Music " 0..20
extern float VolCar;                  // "Vol Car " 0..20
extern float EchoBoost;               // "Echo Boost " 1..3
extern float SkidBoost;               // "Skid Boost " 1..3
extern float WindBoost;               // "Wind Boost " 1..3
extern float SoundLag;                // "Sound Lag " 0.1..0.5 s
extern int MusicChannel;              // "Music Channel ", not clamped (-1 none)
extern int MusicSetup;                // "Music Setup " 0..1
extern int MusicGame;                 // "Music Game " 0..1
extern int MusicReplay;               // "Music Replay " 0..1
extern char MusicPath[32];            // "Music Path ": put in front of every music path

// ---- Frame timing and program behaviour -------------------------------------
extern int LagPrevent;                // "Lag Prevent " 0..1
extern int MinFrameTime;              // "Min Frame Time " 10..100 ms
extern int GameLimitFps;              // "Game Limit FPS " 0..1
extern int MinSleep;                  // "Min Sleep " 1..20 ms
extern int LogMessages;               // "Log Messages " 0..1
extern int DedicatedHost;             // "Dedicated Host " 0..1
// "Physics Threads " 0..24: threads that step a race's cars side by side,
// 0 for the machine's cores less one; no result depends on it.
extern int PhysicsThreads;
extern int AiUsePlySetup;             // "AI Use Ply Setup " 0..1
extern int AiUsePlyColours;           // "AI Use Ply Colours " 0..1
extern int SprAutoSave;               // "SPR Auto Save " 0..2
extern int MprAutoSave;               // "MPR Auto Save " 0..2
extern int MprMessageBlock;           // "MPR Message Block " 0..2
// "Translation ": the language of the interface, empty for English.
extern char CurrentLanguage[32];

// ---- Multiplayer and master server ------------------------------------------
extern int Port80;                    // "Port 80 " 0..1: reach the master server on port 80
extern int AutoKick;                  // "Auto Kick " 0 no, 1 yes, 2 ban, 3 spectate
extern int AddressName;               // "Address Name " 0..1
extern char ServerIp[16];             // "Server IP " (0.0.0.0)
extern char ServerName[32];           // "Server Name "
extern char ServerPort[8];            // "Server Port " (63392)
extern char ServerPass[16];           // "Server Pass ": stored protected
extern char GameName[32];             // "Game Name "
extern char GameIp[16];               // "Game IP " (auto)
extern char GamePort[8];              // "Game Port " (63392)
extern char GamePass[16];             // "Game Pass ": stored protected
extern char GameAdmin[16];            // "Game Admin ": stored protected
extern char FindUserName[24];         // "Find User "
extern char UploadBandwidth[8];       // "Upload Bandwidth " kbit/s (128)
extern int MaxGuests;                 // "Max Conns " 2..24: connections including the host
extern int ModemTypeSetting;          // "Modem Type " 3..6
extern int PacksPerSec;               // "Packs Per Sec " 3..6
extern int CarsInRace;                // "Cars In Race " 1..24
extern int CarsPerGuest;              // "Cars Per Guest " 0..3
extern int CarsPerHost;               // "Cars Per Host " 0..3
extern int MinSkill;                  // "Min Skill " 0..4
extern int MpRules;                   // "MP Rules ": the host's allowed car set, bit i = car model i
extern int MpFlags;                   // "MP Flags " 0..65535: 1 vote, 2 select, 32 mid-race join, 64 must pit
extern int SearchFlags;               // "Search Flags " 0..65535
extern int CarsY;                     // "Cars Y ": car bit set, not clamped
extern int CarsN;                     // "Cars N ": car bit set, not clamped
extern int ConnToMaster;              // "Conn To Master " 0 no, 1 yes, 2 hidden

// ---- Drumel motion output ---------------------------------------------------
extern int DrumelMode;                // "Drumel Mode " 0..2; 3 while an outside program runs it (saved as 0)
extern int DrumelDelay;               // "Drumel Delay " 1..100 race steps
extern char DrumelIp[16];             // "Drumel IP " (0.0.0.0)
extern char DrumelPort[8];            // "Drumel Port " (0)
extern int DrumelId;                  // "Drumel ID " 0..65535

// ---- The master server's and the skin service's whereabouts ------------------
extern char MasterServerText[24];     // "Master Server ": "a.b.c.d" or "a.b.c.d:port", empty for none
extern char MasterUserName[24];       // "Master User ": the master account's user name
extern char MasterPassword[24];       // "Master Pass ": its password, stored protected
extern char SkinServerText[24];       // "Skin Server ": "a.b.c.d" or "a.b.c.d:port" (80), empty for none
extern char SkinHostName[64];         // "Skin Host ": the service's name in its requests

// ---- Values derived from the settings -------------------------------------
extern float ViewScaleFactor;         // 2 tan(fov / 2) of the driver's (or three-screen) view
extern float EditorViewFactor;        // 2 tan("Editor FOV " / 2)

// The number of keys of cfg.txt.
int ConfigKeyCount();
// The key text of index i, with its trailing blank; null outside the table.
const char* ConfigKeyText(int index);

// Sets every setting to its default, reads cfg.txt when it exists (a missing
// or unreadable file is no error) and computes the derived values.
void LoadConfig();
// Writes cfg.txt; false (and the old file left as it was) when it cannot be
// written.
bool SaveConfig();

// The window holds the most recent `length` characters read, the newest
// last. Returns the index of the longest key that the window ends with, or
// ConfigKeyCount() when none does.
int MatchConfigKey(const char* window, int length);

// Readers of one value at the current position of an open text file, shared
// with the other text configuration files. Numbers are read in the "C"
// locale; blanks and line ends before them are skipped; a value that is not
// a number leaves the variable as it was (and clamped).
void ReadIntClamped(FILE* file, int* value, int min, int max);
void ReadFloatClamped(FILE* file, float* value, float min, float max);
// Zero-fills the n-byte buffer, then copies the characters up to a NUL, CR,
// LF or the end of the file, at most n - 1 of them. The characters beyond
// that and the ending character are consumed, so the rest of a long value
// never reaches the key window.
void ReadTextValue(FILE* file, char* buffer, int n);
// The same, leaving out the characters that file names cannot hold.
void ReadNameValue(FILE* file, char* buffer, int n);

// The pit strategy settings to their defaults: 50, 50, 30, 0.
void ResetPitStrategy();
// The bindings of the control functions as the program starts with them.
void SetDefaultControlBindings();

// Writes the device capabilities (core/device_caps.h) to deb.log and
// lowers the graphics options and settings to what the device can do.
void LogDeviceCaps();
// ViewScaleFactor from "Wide FOV " on three screens, else "Driver FOV ".
void SetFieldOfViewFactor();

// Services of other subsystems that loading the settings calls. Each
// subsystem installs its own at start-up; a null entry is skipped.
struct ConfigServices {
  void (*applyVolumes)() = nullptr;     // sound: music and effects volume from "Vol Music " and "Vol Car "
  void (*resetCustomView)() = nullptr;  // screens: the custom view defaults
};
extern ConfigServices ConfigHooks;

}  // namespace qov
