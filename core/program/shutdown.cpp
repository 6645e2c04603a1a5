// The steps after the main loop ends, each logged before it runs.
#include "controls/controllers.h"
#include "controls/head_tracking.h"
#include "core/car_tables.h"
#include "core/debug_log.h"
#include "core/program/display_mode.h"
#include "core/program/main_window.h"
#include "core/program/startup.h"
#include "core/program/startup_steps.h"
#include "core/program/startup_undo.h"
#include "graphics/gfx_services.h"
#include "graphics/light_texture.h"
#include "graphics/vehicle_models.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "screens/garage.h"
#include "sound/sound_services.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "world/human_model_system.h"

namespace qov {

namespace {

// Settings that cannot be saved are the one loss the user would not notice
// until the next start: say so, and end with a failure status.
int SaveSettingsAtEnd() {
  WriteDebugLog("save config");
  if (SaveAllSettings()) return EXIT_STATUS_CLEAN;
  std::string text = "Could not save cfg.txt in the program folder " + ProgramFolderPath() +
                     ": the settings of this run are lost";
  ShowPlatformMessageBox(MESSAGE_BOX_ERROR, "", text.c_str(), MainWindowHandle);
  return EXIT_STATUS_FAILED;
}

}  // namespace

int Shutdown() {
  WriteDebugLog("shutting down");
  if (SettingsOwner) {
    RemoveFile("data\\spr\\temp_spr.spr");
    RemoveFile("data\\mpr\\temp_mpr.mpr");
  }
  // A host or guest whose program ends without leaving the game (a closed
  // window, a signal) ends its multiplayer here: its status file must not
  // tell outside tools of a game that is gone.
  if (MultiplayerGameOn) SetMultiplayerOn(0);
  FinishStarted(Karvo::Close);
  WriteDebugLog("free objects");
  FinishStarted(FreeVehicleModels);
  WriteDebugLog("free languages");
  FinishStarted(FreeLanguageText);
  WriteDebugLog("free controllers");
  FinishStarted(CloseControllers);
  WriteDebugLog("clear light map");
  FinishStarted(ReleaseLightTexture);
  WriteDebugLog("close sound");
  FinishStarted(ShutdownSound);
  if (TrackIrState == 0) {
    WriteDebugLog("close TrackIR");
    CloseTrackIR();
  }
  WriteDebugLog("free humans");
  FinishStarted(HumanModelSystem::Free);
  WriteDebugLog("free font");
  FinishStarted(FreeCharacterSet);
  WriteDebugLog("free helmet");
  FinishStarted(FreeHelmetModel);
  WriteDebugLog("save bans");
  SaveBans();
  WriteDebugLog("free host list");
  FreeHostList();
  WriteDebugLog("kill graphics");
  FinishStarted(ShutdownGraphics);
  WriteDebugLog("save calibrations");
  SaveCalibration();
  WriteDebugLog("free mouse");
  ReleaseCursorClip();
  // Set-up edits are kept when the garage is left; a window closed over
  // it must not lose them.
  SaveGarageAtExit();
  int status = SaveSettingsAtEnd();
  WriteDebugLog("EXIT");
  // The window, the video subsystem, the instance lock, and whatever a
  // start-up step started that the steps above do not name.
  UndoAllStarted();
  return status;
}

}  // namespace qov
