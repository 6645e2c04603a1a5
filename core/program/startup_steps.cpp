#include "core/program/startup_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "controls/controllers.h"
#include "core/car_tables.h"
#include "core/config_language.h"
#include "core/crc_tea.h"
#include "core/data_file.h"
#include "core/debug_log.h"
#include "core/fixed.h"
#include "core/player_profile.h"
#include "core/program/display_mode.h"
#include "core/program/main_loop.h"
#include "core/program/main_window.h"
#include "core/program/startup.h"
#include "core/program/startup_undo.h"
#include "core/version.h"
#include "graphics/gfx_services.h"
#include "graphics/light_texture.h"
#include "graphics/model_node.h"
#include "graphics/tyre_marks.h"
#include "graphics/vehicle_models.h"
#include "karvo/karvo.h"
#include "net/master_link.h"
#include "net/skin_download.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "platform/window.h"
#include "screens/screen_services.h"
#include "sound/sound_services.h"
#include "ui/font.h"
#include "ui/screen.h"
#include "ui/stored_messages.h"
#include "ui/ui.h"
#include "world/human_model_system.h"
#include "world/tree_object.h"

namespace qov {

int UserStartWindowed = -1;

std::string ProgramFolderPath() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

namespace {

// Copies that may run on one folder with logs of their own (deb.log,
// deb2.log .. deb9.log); a tenth shares the ninth's log.
constexpr int COPY_SLOTS = 9;

int startArgc = 0;
const char* const* startArgv = nullptr;

// What the user can do about a missing sample data file.
constexpr const char* SAMPLE_DATA_HINT = "qov-content DIR writes the sample data into DIR/data";

std::string Format(const char* format, const std::string& a, const std::string& b = "") {
  char text[768];
  snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

// The timer's resolution in whole milliseconds, at least 1.
int TimerResolutionMs() {
  timespec res;
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return 1;
  long ms = res.tv_sec * 1000 + (res.tv_nsec + 999999) / 1000000;
  return ms < 1 ? 1 : static_cast<int>(ms);
}

// Creates and removes a file; false with errno set when it cannot be made.
bool CanCreateFile(const char* path) {
  FILE* f = OpenFile(path, "wb");
  if (!f) return false;
  fclose(f);
  RemoveFile(path);
  return true;
}

// deb.log and the settings live in the program folder: a run that could not
// keep them there is refused before it starts rather than lose them unseen.
bool LogCanBeWritten(StartupRun& run) {
  FILE* f = OpenFile(DebugLogName(), "a");
  if (f) {
    fclose(f);
    return true;
  }
  int error = errno;
  std::string text = std::string("Cannot write ") + DebugLogName() + " in the program folder " + ProgramFolderPath() +
                     ": " + strerror(error);
  return run.Fail(text.c_str());
}

// Another copy, the desktop size, a fresh deb.log.
bool BeginRun(StartupRun& run) {
  InstallQuitSignals();
  // Copies on one folder each keep a log of their own; the settings files
  // belong to the first, so that neither undoes what the other saves.
  int slot = TakeCopySlot(INSTANCE_LOCK_FILE, COPY_SLOTS);
  run.anotherInstance = slot != 1;
  SettingsOwner = slot == 1;
  SetDebugLogCopy(slot == 0 ? COPY_SLOTS : slot);
  NoteStarted(ReleaseInstanceLock);
  NoteStarted(StopVideo);
  if (DisplayAvailable()) StartVideo();
  GetDesktopSize(&DesktopWidth, &DesktopHeight);

  ClearDebugLog();
  WriteDebugLogf("%s : %s", PRODUCT_ABBREVIATION, VERSION_TEXT);
  if (!LogCanBeWritten(run)) return false;
  if (run.anotherInstance) {
    TellUser((std::string(TX_3a_wrninsta) + ": this copy logs to " + DebugLogName() +
              " and leaves the settings files to the copy that started first")
                 .c_str());
  }
  return true;
}

// The timer, the clock correction table, the settings.
bool ReadSettings(StartupRun&) {
  // The monotonic clock needs no period set; its resolution is logged as the
  // multimedia timer's was.
  WriteDebugLogf("timer resolution %d ms", TimerResolutionMs());
  FillClockAdjustTable();
  SetDefaultPlayerProfile();

  WriteDebugLog("read config");
  ConfigHooks.applyVolumes = ApplySoundVolumes;
  LoadConfig();
  LoadCardConfig();
  LoadInterfaceConfig();
  ResetTexts();
  return true;
}

// The start options.
bool ReadCommandLine(StartupRun& run) {
  WriteDebugLog("get command line");
  if (run.commandLine && *run.commandLine) {
    if (startArgc > 1) {
      ParseStartArguments(startArgc, startArgv);
    } else {
      ParseStartOptions(run.commandLine);
    }
  }
  // The options may have started Karvo.
  NoteStarted(Karvo::Close);
  if (StartKind == START_INVALID) return run.Fail(StartErrorText, StartErrorDetail);
  // A dedicated host has no screen on which the message line would be seen.
  if (StartWarningText[0]) TellUser((std::string(StartWarningText) + ": the game is called " + GameName).c_str());
  if (RunMode >= RUN_NOGFX) {
    // Forced for this run only: the player's own choice is what is saved.
    UserStartWindowed = StartWindowed;
    StartWindowed = 1;
  }
  return true;
}

// The data folder can be written.
bool TestDataFolder(StartupRun& run) {
  if (CanCreateFile("data\\file.fl")) return true;
  int error = errno;
  std::string folder = ProgramFolderPath();
  std::string why = IsDirectory("data")
                        ? Format("Cannot write in %s/data: %s", folder, strerror(error))
                        : Format("There is no data folder in %s; qov-content %s writes the sample data there", folder,
                                 folder);
  return run.Fail("Could not write to data folder - is QOV correctly installed on a hard drive?", why);
}

// The default skins of the helmet and of every car.
bool CheckDefaultSkins(StartupRun& run) {
  char path[64];
  for (int i = -1; i < CAR_MODEL_COUNT; ++i) {
    snprintf(path, sizeof path, "data\\skins\\%s_%s.jpg", i < 0 ? HELMET_CODE : CarCodes[i], "DEFAULT");
    if (!FileExists(path)) {
      char text[128];
      snprintf(text, sizeof text, "%s %s", "Could not open file :", path);
      return run.Fail(text, SAMPLE_DATA_HINT);
    }
  }
  return true;
}

// The graphics layer's pre-initialisation, below RUN_NOGFX.
bool PreinitGraphics(StartupRun& run) {
  if (RunMode >= RUN_NOGFX) return true;
  WriteDebugLog("preinit d3d");
  int result = GfxInit(&CardConfig, VerticalSync);
  if (result == -2) return run.Fail("QOV : Could not detect any suitable screen modes");
  if (result != 0) {
    std::string why;
    if (!VideoStarted()) {
      why = Format("No display (%s): the game and the dedicated host with graphics need one; a dedicated host "
                   "without a window runs without: qov /host=NAME /dedicated=invisible",
                   NoDisplayReason());
    }
    return run.Fail("QOV : Could not pre-initialise D3D - DirectX 8.1 or later is required", why);
  }
  NoteStarted(ShutdownGraphics);
  if (StartWindowed && RefuseWindowedMode()) StartWindowed = 0;
  return true;
}

// The folders the program writes into (the others come with the
// program).
bool MakeDataFolders(StartupRun& run) {
  static const char* const folders[] = {"drv", "spr", "knw", "mpr", "raf", "smx", "settings", "layout", "skins_x", "dds"};
  for (const char* name : folders) {
    char probe[64];
    snprintf(probe, sizeof probe, "data\\%s\\file.fl", name);
    if (CanCreateFile(probe)) continue;
    char folder[64];
    snprintf(folder, sizeof folder, "data\\%s", name);
    if (!MakeDirectory(folder)) {
      return run.Fail("Could not create a data folder - is QOV correctly installed on a hard drive?",
                      Format("Cannot make the folder %s/%s", ProgramFolderPath(), NativePath(folder)));
    }
  }
  return true;
}

// Language files left in the program folder by an installer
// go where the language code reads them (both into data\language); the
// player's profile.
bool SettleFiles(StartupRun&) {
  for (const KnownLanguage& language : KnownLanguages) {
    char name[64];
    snprintf(name, sizeof name, "%s.txt", language.name);
    MoveIntoDataFolder(name, "language");
    snprintf(name, sizeof name, "help_%s.txt", language.name);
    MoveIntoDataFolder(name, "language");
  }
  if (PlayerProfile.name.name[0]) LoadPlayerProfile(true);
  return true;
}

// The display mode, the message table, the main window.
bool OpenMainWindow(StartupRun& run) {
  ChooseDisplayMode(*GetCurrentAdapter());
  if (StartWindowed) LimitWindowedSize();

  InstallMessageHandlers();
  // A host console window is shown only where there is a display; without
  // one its lines go to the terminal alone.
  bool makeWindow = RunMode < RUN_NOGFX || (RunMode == RUN_NOGFX && StartVideo());
  if (!makeWindow) return true;
  if (!CreateMainWindow(run.instance, run.showCommand, RunMode == RUN_NOGFX)) {
    return run.Fail("Could not create window");
  }
  NoteStarted(DestroyMainWindow);
  return true;
}

// Tables, the host console, the ban list, the font.
bool LoadFont(StartupRun& run) {
  Crc32MakeTable();
  InitTextColours();
  SetMessageSoundPlayer(PlaySound);
  if (RunMode >= RUN_NOGFX) InitHostConsole();

  WriteDebugLog("load bans");
  LoadBans();
  InitialiseSkinDownloadLocks();
  ReadMasterServerSetting();
  ReadSkinServiceSetting();

  WriteDebugLog("load font");
  const char* path = "data\\abc\\abc.abc";
  if (!LoadCharacterSet(path)) {
    std::string file = ProgramFolderPath() + "/" + NativePath(path);
    std::string why = FileExists(path) ? Format("The font file %s could not be read", file)
                                       : Format("The font file %s is missing; %s", file, SAMPLE_DATA_HINT);
    return run.Fail("Could not load font", why);
  }
  NoteStarted(FreeCharacterSet);
  BuildArrowTables();
  if (RunMode == RUN_NOGFX) PaintHostConsole();
  return true;
}

// The graphics device, below RUN_NOGFX.
bool StartGraphics(StartupRun& run) {
  if (RunMode >= RUN_NOGFX) return true;
  bool started = InitialiseGraphics();
  // The device lives on the window: it goes first.
  NoteStarted(ShutdownGraphics);
  if (!started) return run.Fail("Could not initialise graphics");
  LogDeviceCaps();
  if (!CreateStandardTextures()) return run.Fail("Could not set up textures");
  return true;
}

// The English file, the translation, the code pages.
bool LoadLanguages(StartupRun&) {
  WriteDebugLog("create english file");
  WriteEnglishFileIfMissing();
  if (CurrentLanguage[0]) {
    WriteDebugLog("load language");
    LoadLanguage(CurrentLanguage);
    NoteStarted(FreeLanguageText);
  }
  SetInterfaceCodePage();
  DetectKeyboardCodePage(0);
  return true;
}

// The tyre curves, the tree shape, smoke, the AI names, the stored chat
// messages.
bool BuildTables(StartupRun&) {
  WriteDebugLog("initialisations");
  BuildTyreSlipCurves();
  TreeObject::InitSharedShape();
  ClearSmoke();
  LoadAiNames("data\\misc\\drv.nam");
  LoadQuickMessages("data\\misc\\fkeys.msg");
  return true;
}

// The driver models, below RUN_NOGFX.
bool LoadHumans(StartupRun& run) {
  if (RunMode >= RUN_NOGFX) return true;
  WriteDebugLog("human system");
  bool loaded = HumanModelSystem::Load();
  NoteStarted(HumanModelSystem::Free);
  if (!loaded) return run.Fail("Could not load humans");
  return true;
}

// The text clip, sound, the sine tables, the helmet.
bool StartSound(StartupRun&) {
  SetTextClipRows(0, DisplayHeight);
  // The saved value stands unless it is out of range.
  if (EdCharSize < 0 || EdCharSize > 3) EdCharSize = 1;
  if (RunMode == RUN_GAME) {
    WriteDebugLog("init sound");
    NoteStarted(ShutdownSound);
    InitSound();
    LoadSounds();
  }

  WriteDebugLog("tables");
  BuildSineTables();
  InitIdentityTransform();

  if (RunMode < RUN_NOGFX) {
    WriteDebugLog("helmet");
    NoteStarted(FreeHelmetModel);
    LoadHelmetModel();
  }
  ClearBackgroundStack();
  return true;
}

FixedVector Metres(double x, double y, double z) {
  return {static_cast<int32_t>(x * FIXED_ONE), static_cast<int32_t>(y * FIXED_ONE), static_cast<int32_t>(z * FIXED_ONE)};
}

// The controllers, the default camera, the light map.
bool StartControllers(StartupRun&) {
  WriteDebugLog("init controllers");
  ResetAxisCalibration();
  NoteStarted(CloseControllers);
  InitControllers();

  FixedCamera::Init(&DefaultCamera, Metres(10, 10, 3), Metres(10, 10, 5), FIXED_ONE, 10, Metres(0.5, -1, 2));
  DefaultCamera.ambientColour = GroundColour;
  DefaultCamera.secondColour = SkyHighColour;
  DefaultCamera.lowSkyColour = SkyLowColour;

  WriteDebugLog("default light map");
  NoteStarted(ReleaseLightTexture);
  CreateFlatLightTexture();
  return true;
}

// The vehicle object models; the fog.
bool LoadVehicleModels(StartupRun& run) {
  WriteDebugLog("load objects");
  NoteStarted(FreeVehicleModels);
  for (int i = 0; i < CAR_FAMILY_COUNT; ++i) {
    char path[64];
    snprintf(path, sizeof path, "data\\veh\\%s.vob", CarFamilyCodes[i]);
    ModelNode* node = new ModelNode();
    node->Clear();
    VehicleModels[i] = node;
    if (!LoadObjectModel(*node, path, 1)) {
      // A file that is there but cannot be read is not a missing one.
      bool there = FileExists(path);
      char text[128];
      snprintf(text, sizeof text, "%s %s", there ? "Corrupted file :" : "Could not open file :", path);
      return run.Fail(text, there ? "" : SAMPLE_DATA_HINT);
    }
  }
  if (RunMode < RUN_NOGFX) {
    GfxSetFogEnable(0);
    GfxSetFogRange(-1, 2.0f, 4096.0f);
  }
  return true;
}

// The entry screen and the warnings of the start.
bool OpenEntry(StartupRun& run) {
  WriteDebugLog("start intro");
  TopScreen = OpenEntryScreen();
  if (RunMode == RUN_GAME) SyncMusicPosition();
  if (StartWarningText[0]) ShowMessage(StartWarningText, &NamedColours[COLOUR_PASTEL_RED], -1);
  if (run.anotherInstance) ShowMessage(TX_3a_wrninsta, &NamedColours[COLOUR_PASTEL_RED], -1);
  if (ScreenOptions & CursorClipBit()) ClipCursorToWindow();
  WriteDebugLog("end of initialisation");
  return true;
}

}  // namespace

void SetStartArguments(int argc, const char* const* argv) {
  startArgc = argc;
  startArgv = argv;
}

const StartupStep STARTUP_STEPS[] = {
    BeginRun,        ReadSettings,    ReadCommandLine, TestDataFolder, CheckDefaultSkins, PreinitGraphics,
    MakeDataFolders, SettleFiles,     OpenMainWindow,  LoadFont,       StartGraphics,     LoadLanguages,
    BuildTables,     LoadHumans,      StartSound,      StartControllers, LoadVehicleModels, OpenEntry,
};
const int STARTUP_STEP_COUNT = static_cast<int>(sizeof STARTUP_STEPS / sizeof STARTUP_STEPS[0]);

}  // namespace qov
