/*
 * Brings the program up in one fixed sequence, runs the main loop and then shuts down. WinMain
 * reads the settings and the command line early, because they settle the run mode and windowed
 * state on which later stages depend: Direct3D set-up, human models and helmet are skipped from
 * RUN_NOGFX upwards, and sound starts only in RUN_GAME. CheckDefaultSkins, MakeDataFolders and
 * LoadVehicleModels show their own error box, so WinMain just returns when they answer false. Once
 * GfxInit has succeeded, the failure branches call ShutdownGraphics before their message.
 * SetStartArguments has to run before WinMain for the separate argument words to be used.
 */
#include "core/startup.h"

#include <ctime>
#include <cstdio>

#include "ai/ai_services.h"
#include "core/car_tables.h"
#include "core/config_language.h"
#include "core/crc_tea.h"
#include "core/data_file.h"
#include "core/debug_log.h"
#include "core/display_mode.h"
#include "core/fixed.h"
#include "core/main_loop.h"
#include "core/main_window.h"
#include "core/pending_steps.h"
#include "core/screen.h"
#include "core/version.h"
#include "graphics/gfx_services.h"
#include "graphics/model_node.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "platform/window.h"
#include "screens/screen_services.h"
#include "sound/sound_services.h"
#include "world/tree_object.h"

namespace qov {

const char* const INSTANCE_LOCK_FILE = "data\\qov.lock";

namespace {

// While the count is 1 or less, WinMain parses the single command line string instead of these
// words.
int startArgc = 0;
const char* const* startArgv = nullptr;

// The timer's resolution in whole milliseconds, at least 1.
int TimerResolutionMs() {
  timespec res;
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return 1;
  // Rounds the nanosecond part up to a whole millisecond: 1 ns gives (1 + 999999) / 1000000 = 1,
  // and 4000000 ns gives exactly 4.
  long ms = res.tv_sec * 1000 + (res.tv_nsec + 999999) / 1000000;
  return ms < 1 ? 1 : static_cast<int>(ms);
}

// Tests write access by really creating the file and removing it again. Mode "wb" empties a file
// that already exists and the removal then deletes it, so pass only a throwaway name, never one
// that holds data.
bool CanCreateFile(const char* path) {
  FILE* f = OpenFile(path, "wb");
  if (!f) return false;
  fclose(f);
  RemoveFile(path);
  return true;
}

bool CheckDefaultSkins() {
  char path[64];
  // The pass with i = -1 stands for the helmet, which has no entry in CarCodes; the car models
  // follow from 0. The first missing file ends the check, so one error box appears at most.
  for (int i = -1; i < CAR_MODEL_COUNT; ++i) {
    snprintf(path, sizeof path, "data\\skins\\%s_%s.jpg", i < 0 ? HELMET_CODE : CarCodes[i], "DEFAULT");
    if (!FileExists(path)) {
      char text[128];
      snprintf(text, sizeof text, "%s %s", "Could not open file :", path);
      ErrorBox(text);
      return false;
    }
  }
  return true;
}

// The folders the program writes into; the others come with the program.
bool MakeDataFolders() {
  static const char* const folders[] = {"drv", "spr", "knw", "mpr", "raf", "smx", "settings", "layout", "skins_x", "dds"};
  for (const char* name : folders) {
    char probe[64];
    snprintf(probe, sizeof probe, "data\\%s\\file.fl", name);
    // A probe file that can be created proves that the folder exists and is writable, so
    // MakeDirectory is tried only after the probe fails.
    if (CanCreateFile(probe)) continue;
    char folder[64];
    snprintf(folder, sizeof folder, "data\\%s", name);
    if (!MakeDirectory(folder)) {
      // GfxInit may already have run by the time the folders are made, so graphics are closed
      // before the message box opens.
      ShutdownGraphics();
      ErrorBox("Could not create a data folder - is QOV correctly installed on a hard drive?");
      return false;
    }
  }
  return true;
}

// Language and help files left in the program folder by an installer go
// where the language code reads them: both into data\language.
void MoveLanguageFiles() {
  for (const KnownLanguage& language : KnownLanguages) {
    char name[64];
    snprintf(name, sizeof name, "%s.txt", language.name);
    MoveIntoDataFolder(name, "language");
    snprintf(name, sizeof name, "help_%s.txt", language.name);
    MoveIntoDataFolder(name, "language");
  }
}

bool LoadVehicleModels() {
  for (int i = 0; i < CAR_FAMILY_COUNT; ++i) {
    char path[64];
    snprintf(path, sizeof path, "data\\veh\\%s.vob", CarFamilyCodes[i]);
    ModelNode* node = new ModelNode();
    node->Clear();
    // The node enters the table before its model is loaded, so the table already holds it when the
    // failure branch calls FreeVehicleModels.
    VehicleModels[i] = node;
    if (!LoadObjectModel(*node, path, 1)) {
      // The caller only returns after a failure, so everything that start-up has built by now is
      // released here: vehicle models, graphics, human models and the character set.
      FreeVehicleModels();
      ShutdownGraphics();
      HumanModelSystem::Free();
      FreeCharacterSet();
      char text[128];
      snprintf(text, sizeof text, "%s %s", "Could not open file :", path);
      ErrorBox(text);
      return false;
    }
  }
  return true;
}

// Converts to fixed point by multiplying by FIXED_ONE; the cast drops any remaining fraction
// towards zero, so 0.5 becomes half of FIXED_ONE.
FixedVector Metres(double x, double y, double z) {
  return {static_cast<int32_t>(x * FIXED_ONE), static_cast<int32_t>(y * FIXED_ONE), static_cast<int32_t>(z * FIXED_ONE)};
}

void SetUpDefaultCamera() {
  FixedCamera::Init(&DefaultCamera, Metres(10, 10, 3), Metres(10, 10, 5), 1.0f, 10.0f, Metres(0.5, -1, 2));
  DefaultCamera.colours[0] = GroundColour;
  DefaultCamera.colours[1] = SkyHighColour;
  DefaultCamera.colours[2] = SkyLowColour;
  CurrentCamera = &DefaultCamera;
}

}  // namespace

// Keeps the pointer and does not copy the words, so argv must stay valid until WinMain has parsed
// it.
void SetStartArguments(int argc, const char* const* argv) {
  startArgc = argc;
  startArgv = argv;
}

void SaveAllSettings() {
  SaveConfig();
  SaveCardConfig();
  SaveInterfaceConfig();
  SavePlayerProfile();
}

int WinMain(void* instance, void*, const char* commandLine, int showCommand) {
  InstallQuitSignals();
  // A second copy is noticed but not stopped: the result is kept until the entry screen is open,
  // and then only a warning is shown.
  bool anotherInstance = AnotherInstanceRunning(INSTANCE_LOCK_FILE);
  if (DisplayAvailable()) StartVideo();
  GetDesktopSize(&DesktopWidth, &DesktopHeight);

  ClearDebugLog();
  WriteDebugLogf("%s : %s", PRODUCT_ABBREVIATION, VERSION_TEXT);

  // The monotonic clock needs no period set; its resolution is logged as the
  // multimedia timer's was.
  WriteDebugLogf("timer resolution %d ms", TimerResolutionMs());
  FillClockAdjustTable();
  // Defaults go in before the configuration files and the command line are read, so that values
  // set by those are not overwritten afterwards.
  SetDefaultPlayerProfile();

  WriteDebugLog("read config");
  ConfigHooks.applyVolumes = ApplySoundVolumes;
  LoadConfig();
  LoadCardConfig();
  LoadInterfaceConfig();
  ResetTexts();

  WriteDebugLog("get command line");
  if (commandLine && *commandLine) {
    // The separate words are preferred when there are any beyond the program name, because they
    // keep the boundaries between arguments that a single string loses. An empty command line
    // skips both parsers.
    if (startArgc > 1) {
      ParseStartArguments(startArgc, startArgv);
    } else {
      ParseStartOptions(commandLine);
    }
  }
  if (StartKind == START_INVALID) {
    ErrorBox(StartErrorText);
    return 0;
  }
  // Has to follow the parsing, which can change the run mode. The forced value also makes the
  // windowed size limit further down apply to these modes.
  if (RunMode >= RUN_NOGFX) StartWindowed = 1;

  // Checked before graphics are started, so this failure can return without anything to close.
  if (!CanCreateFile("data\\file.fl")) {
    ErrorBox("Could not write to data folder - is QOV correctly installed on a hard drive?");
    return 0;
  }
  if (!CheckDefaultSkins()) return 0;

  if (RunMode < RUN_NOGFX) {
    WriteDebugLog("preinit d3d");
    int result = GfxInit(&CardConfig, VerticalSync);
    if (result == -2) {
      ErrorBox("QOV : Could not detect any suitable screen modes");
      return 0;
    }
    if (result != 0) {
      ErrorBox("QOV : Could not pre-initialise D3D - DirectX 8.1 or later is required");
      return 0;
    }
    // A windowed start falls back to full screen when windowed mode is refused. This is asked
    // after GfxInit has succeeded and before the display mode is chosen, which depends on the
    // answer.
    if (StartWindowed && RefuseWindowedMode()) StartWindowed = 0;
  }
  if (!MakeDataFolders()) return 0;
  // Comes before the English file is written and the language is loaded, so both steps find the
  // moved files in their final folder.
  MoveLanguageFiles();
  // An empty name means that no player has been chosen, and the defaults set earlier stay in
  // force.
  if (PlayerProfile.name.name[0]) LoadPlayerProfile(true);

  ChooseDisplayMode(*GetCurrentAdapter());
  if (StartWindowed) LimitWindowedSize();

  InstallMessageHandlers();
  // A host console window is shown only where there is a display; without
  // one its lines go to the terminal alone.
  bool makeWindow = RunMode < RUN_NOGFX || (RunMode == RUN_NOGFX && StartVideo());
  if (makeWindow && !CreateMainWindow(instance, showCommand, RunMode == RUN_NOGFX)) {
    ShutdownGraphics();
    ErrorBox("Could not create window");
    return 0;
  }

  Crc32MakeTable();
  InitTextColours();
  SetMessageSoundPlayer(PlaySound);
  if (RunMode >= RUN_NOGFX) InitHostConsole();

  WriteDebugLog("load bans");
  LoadBans();
  InitialiseSkinDownloadLocks();

  WriteDebugLog("load font");
  if (!LoadCharacterSet("data\\abc\\abc.abc")) {
    ShutdownGraphics();
    ErrorBox("Could not load font");
    return 0;
  }
  BuildArrowTables();
  // Waits until the character set is loaded and the arrow tables are built, although the console
  // itself was initialised earlier.
  if (RunMode == RUN_NOGFX) PaintHostConsole();

  if (RunMode < RUN_NOGFX) {
    if (!InitialiseGraphics()) {
      ShutdownGraphics();
      FreeCharacterSet();
      ErrorBox("Could not initialise graphics");
      return 0;
    }
    LogDeviceCaps();
    if (!CreateStandardTextures()) {
      ShutdownGraphics();
      FreeCharacterSet();
      ErrorBox("Could not set up textures");
      return 0;
    }
  }

  WriteDebugLog("create english file");
  WriteEnglishFileIfMissing();
  // With no language chosen nothing is loaded here, and the texts stay as ResetTexts left them.
  if (CurrentLanguage[0]) {
    WriteDebugLog("load language");
    LoadLanguage(CurrentLanguage);
  }
  SetInterfaceCodePage();
  DetectKeyboardCodePage(0);

  WriteDebugLog("initialisations");
  BuildTyreSlipCurves();
  TreeObject::InitSharedShape();
  ClearSmoke();
  LoadAiNames("data\\misc\\drv.nam");
  LoadQuickMessages("data\\misc\\fkeys.msg");

  if (RunMode < RUN_NOGFX) {
    WriteDebugLog("human system");
    if (!HumanModelSystem::Load()) {
      ShutdownGraphics();
      FreeCharacterSet();
      ErrorBox("Could not load humans");
      return 0;
    }
  }

  SetTextClipRows(0, DisplayHeight);
  // The saved value stands unless it is out of range.
  if (EdCharSize < 0 || EdCharSize > 3) EdCharSize = 1;
  // Only the full game starts sound; the same test guards SyncMusicPosition further down.
  if (RunMode == RUN_GAME) {
    WriteDebugLog("init sound");
    InitSound();
    LoadSounds();
  }

  WriteDebugLog("tables");
  BuildSineTables();
  InitIdentityTransform();

  if (RunMode < RUN_NOGFX) {
    WriteDebugLog("helmet");
    LoadHelmetModel();
  }
  ClearBackgroundStack();

  WriteDebugLog("init controllers");
  ResetAxisCalibration();
  InitControllers();

  SetUpDefaultCamera();

  WriteDebugLog("default light map");
  CreateFlatLightTexture();

  WriteDebugLog("load objects");
  // The helper has already released its resources and shown the error, so nothing is left to do
  // but return.
  if (!LoadVehicleModels()) return 0;

  if (RunMode < RUN_NOGFX) {
    GfxSetFogEnable(0);
    GfxSetFogRange(-1, 2.0f, 4096.0f);
  }

  WriteDebugLog("start intro");
  TopScreen = OpenEntryScreen();
  if (RunMode == RUN_GAME) SyncMusicPosition();
  // Both warnings wait until the entry screen has been opened. The start warning comes first, then
  // the one about another running copy.
  if (StartWarningText[0]) ShowMessage(StartWarningText, &NamedColours[COLOUR_PASTEL_RED], -1);
  if (anotherInstance) ShowMessage(TX_3a_wrninsta, &NamedColours[COLOUR_PASTEL_RED], -1);
  if (ScreenOptions & CursorClipBit()) ClipCursorToWindow();

  WriteDebugLog("end of initialisation");
  RunMainLoop();
  Shutdown();
  return 0;
}

}  // namespace qov
