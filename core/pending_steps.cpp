// TEMPORARY STAND-INS: see pending_steps.h. Each does the least its caller
// needs and is deleted when the real function lands.
#include "core/pending_steps.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/data_file.h"
#include "core/text_codes.h"
#include "platform/files.h"

namespace qov {

// ---- Configuration -----------------------------------------------------------
int RunMode = RUN_GAME;
int StartKind = START_NORMAL;
char StartErrorText[128];

int StartWindowed;
int ScreenInfo[4];
int StoredModes[4][4];
int ScreenOptions;
int VerticalSync;
int MinFrameTime;
int GameLimitFPS;
int MinSleep;
float UserLOD;
int WidthAffectsLOD;
int EdCharSize;
int ShowNames;
char PlyName[24];
char CurrentLanguage[32];
Colour GroundColour;
Colour SkyHighColour;
Colour SkyLowColour;

void ParseStartOptions(const char* text) {
  char word[128];
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    size_t n = 0;
    while (*p && *p != ' ' && n + 1 < sizeof word) word[n++] = *p++;
    while (*p && *p != ' ') ++p;
    word[n] = 0;
    if (!n) continue;
    const char* value = strchr(word, '=');
    value = value ? value + 1 : "";
    if (strncasecmp(word, "/dedicated=", 11) == 0) {
      static const char* const modes[] = {"no", "yes", "nogfx", "invisible"};
      int mode = -1;
      for (int i = 0; i < 4; ++i) {
        if (strcasecmp(value, modes[i]) == 0) mode = i;
      }
      if (mode < 0) {
        StartKind = START_INVALID;
        snprintf(StartErrorText, sizeof StartErrorText, "Unknown dedicated option");
        return;
      }
      RunMode = mode;
    } else if (strncasecmp(word, "/host=", 6) == 0) {
      StartKind = START_HOST;
    } else if (strncasecmp(word, "/join=", 6) == 0) {
      StartKind = START_JOIN;
    }
  }
}

void LoadConfig() {
  StartWindowed = 0;
  const int screen[4] = {1, 0, 1024, 768};
  memcpy(ScreenInfo, screen, sizeof ScreenInfo);
  memset(StoredModes, 0, sizeof StoredModes);
  ScreenOptions = 6656;
  VerticalSync = 0;
  MinFrameTime = 10;
  GameLimitFPS = 1;
  MinSleep = 1;
  UserLOD = 1.0f;
  WidthAffectsLOD = 1;
  EdCharSize = 1;
  ShowNames = 0;
  PlyName[0] = 0;
  CurrentLanguage[0] = 0;
  MakeColour(GroundColour, 100, 100, 100);
  MakeColour(SkyHighColour, 150, 160, 200);
  MakeColour(SkyLowColour, 210, 210, 180);
}

void SaveConfig() {
  FILE* f = OpenFile("cfg.txt", "w");
  if (!f) return;
  fprintf(f, "Start Windowed %d\n", StartWindowed);
  fprintf(f, "Screen Info %d %d %d %d\n", ScreenInfo[0], ScreenInfo[1], ScreenInfo[2], ScreenInfo[3]);
  fprintf(f, "Screen Options %d\n", ScreenOptions);
  fprintf(f, "Min Frame Time %d\n", MinFrameTime);
  fprintf(f, "Game Limit FPS %d\n", GameLimitFPS);
  fprintf(f, "Min Sleep %d\n", MinSleep);
  fprintf(f, "Ed Char Size %d\n", EdCharSize);
  fclose(f);
}

void LogDeviceCaps() {}
void SetDefaultPlayerProfile() {}
int LoadPlayerProfile(int) { return 0; }
void SavePlayerProfile() {}

// ---- Text core ---------------------------------------------------------------
int ShowMessageHistory = 0;

// Without the message lines a shown message goes to the terminal, as a host
// console's lines do.
void ShowMessage(const char* text, const Colour*, int) {
  char line[128];
  StripColourCodes(line, text, 127);
  line[127] = 0;
  printf("%s\n", line);
  fflush(stdout);
}

void ShowMessage2(const char* a, const char* b, const Colour* colour) {
  char text[256];
  snprintf(text, sizeof text, "%s %s", a, b);
  ShowMessage(text, colour, -1);
}

void ShowMessageInt(const char* format, int n, const Colour* colour) {
  char text[256];
  snprintf(text, sizeof text, format, n);
  ShowMessage(text, colour, -1);
}

void ClearMessageLines() {}
void ResetTexts() {}
void FreeLanguageText() {}
void WriteEnglishFile() {}
int LoadLanguage(const char*) { return 1; }
void LoadInterfaceConfig() {}
int SaveInterfaceConfig() { return 1; }
const char* const LanguageNames[] = {"English", "German",   "French",   "Spanish", "Italian", "Dutch",
                                     "Portuguese", "Polish", "Czech",   "Swedish", "Finnish", "Norwegian",
                                     "Danish",  "Hungarian", "Turkish", "Russian", "Greek"};
const int LanguageCount = static_cast<int>(sizeof LanguageNames / sizeof LanguageNames[0]);

// ---- Font ------------------------------------------------------------------------
int LoadCharacterSet(const char* path) {
  DataFile file;
  int header = 0;
  int version = 0;
  if (!file.Open(nullptr, path, "KWCHAR", &header, &version, 247)) return 0;
  return version >= 246 ? 1 : 0;
}
void FreeCharacterSet() {}
void SetInterfaceCodePage() {}
void DetectKeyboardCodePage(int) {}
void SetTextClipRows(int, int) {}

// ---- Interface controls and popups --------------------------------------------
int ControlMouseX = 0;
int ControlMouseY = 0;
void ClearControls() {}
void DrawInterface() {}
int HandleControlMouse(Screen*, MouseEvent*) { return 0; }
int CancelControlDrag() { return 0; }
void OpenChatBox(Screen*, const char*) {}

// ---- Track world, trees, light texture -------------------------------------------
bool CurrentWorldIsLoading() { return false; }
void InitSharedTreeShape() {}
void CreateFlatLightTexture() {}
void ReleaseLightTexture() {}
void ForgetLightTexture() {}

// ---- Car, controllers, head tracking ---------------------------------------------
void BuildTyreSlipCurves() {}
void ResetAxisCalibration() {}
void InitControllers() {}
void CloseControllers() {}
void SaveCalibration() {}
void ReadGameControllers() {}
int TrackIrState = 2;
void CloseTrackIR() { TrackIrState = 2; }

// ---- Race session ------------------------------------------------------------------
GameSession* CurrentSession = nullptr;
int SessionState = 1;
int SessionSteppedLastFrame = 0;
void SetViewMode(int) {}
void ProcessChatLine(const char*) {}
char StoredMessages[20][64];
void LoadQuickMessages(const char*) {}

}  // namespace qov
