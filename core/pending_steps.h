// TEMPORARY STAND-INS. Start-up, the main loop and the window procedure call
// steps of the configuration, the text core, the font, the object models and
// later parts of subsystems 2 to 6 that are being built elsewhere. Until each
// one exists, the call goes to a stand-in here, with the signature the real
// function will have. Each block is deleted as soon as the real code is in.
#pragma once
#include <cstdint>

#include "graphics/gfx_services.h"

namespace qov {

struct Screen;
struct MouseEvent;

// ---- Configuration: cfg.txt, start options, player profile -------------
enum { RUN_GAME = 0, RUN_DEDICATED = 1, RUN_NOGFX = 2, RUN_INVISIBLE = 3 };
enum { START_INVALID = 0, START_NORMAL = 1, START_HOST = 2, START_JOIN = 3, START_KILL = 4 };
extern int RunMode;
extern int StartKind;
extern char StartErrorText[128];
// Stand-in: knows only /dedicated=, /host= and /windowed=; any other
// keyword is accepted and ignored.
void ParseStartOptions(const char* text);

// The settings the core reads, with their defaults.
extern int StartWindowed;      // "Start Windowed " 0..1
extern int ScreenInfo[4];      // "Screen Info ": 16-bit flag, refresh, width, height
extern int StoredModes[4][4];  // "INFO_F9 " .. "INFO_F12 "
extern int ScreenOptions;      // "Screen Options " bit set
extern int VerticalSync;       // "Vertical Sync "
extern int MinFrameTime;       // "Min Frame Time " 10..100 ms
extern int GameLimitFPS;       // "Game Limit FPS " 0..1
extern int MinSleep;           // "Min Sleep " 1..20 ms
extern float UserLOD;          // "User LOD " 0.25..1
extern int WidthAffectsLOD;    // "Width Affects LOD " 0..1
extern int EdCharSize;         // "Ed Char Size " 0..3
extern int ShowNames;          // "Show Names " 0..2
extern char PlyName[24];       // "Ply Name "
extern char CurrentLanguage[32];  // "Translation ", empty for English
extern Colour GroundColour;    // "Ground "
extern Colour SkyHighColour;   // "Sky High "
extern Colour SkyLowColour;    // "Sky Low "
// Stand-in: sets the defaults above and reads nothing.
void LoadConfig();
// Stand-in: writes the settings above as "key value" lines.
void SaveConfig();
void LogDeviceCaps();

void SetDefaultPlayerProfile();
int LoadPlayerProfile(int defaultsWhenMissing);
void SavePlayerProfile();

// ---- Text core: message lines, texts, interface colours ------------------
void ShowMessage(const char* text, const Colour* colour, int user);
void ShowMessage2(const char* a, const char* b, const Colour* colour);
void ShowMessageInt(const char* format, int n, const Colour* colour);
void ClearMessageLines();
extern int ShowMessageHistory;
void ResetTexts();
void FreeLanguageText();
void WriteEnglishFile();
int LoadLanguage(const char* name);
void LoadInterfaceConfig();
int SaveInterfaceConfig();
// The languages a translation can be in, by file name.
extern const char* const LanguageNames[];
extern const int LanguageCount;

// ---- Font ------------------------------------------------------------------
// Stand-in: checks the file's header only.
int LoadCharacterSet(const char* path);
void FreeCharacterSet();
void SetInterfaceCodePage();
void DetectKeyboardCodePage(int announce);
// The rows of the display that text may be drawn on.
void SetTextClipRows(int top, int bottom);

// ---- Interface controls and popups ---------------------------------------
void ClearControls();
void DrawInterface();
int HandleControlMouse(Screen* screen, MouseEvent* event);
int CancelControlDrag();
// The interface's copy of the mouse position.
extern int ControlMouseX;
extern int ControlMouseY;
void OpenChatBox(Screen* parent, const char* initialText);

// ---- Track world, trees, light texture ---------------------------------------
// True while the current track world is loading.
bool CurrentWorldIsLoading();
void InitSharedTreeShape();
void CreateFlatLightTexture();
void ReleaseLightTexture();
void ForgetLightTexture();

// ---- Car, controllers, head tracking ---------------------------------------
void BuildTyreSlipCurves();
void ResetAxisCalibration();
void InitControllers();
void CloseControllers();
void SaveCalibration();
void ReadGameControllers();
extern int TrackIrState;  // 2 not started, 0 running, 1 not installed
void CloseTrackIR();

// ---- Race session -------------------------------------------------------------
struct GameSession;
extern GameSession* CurrentSession;
extern int SessionState;              // 1 no race, 2 race, 3 replay playback
extern int SessionSteppedLastFrame;   // set by the session frame when it stepped its race
void SetViewMode(int mode);
void ProcessChatLine(const char* line);
extern char StoredMessages[20][64];
void LoadQuickMessages(const char* path);

}  // namespace qov
