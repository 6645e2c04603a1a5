// The steps after the main loop ends, each logged before it runs.
#include "core/car_tables.h"
#include "core/debug_log.h"
#include "core/display_mode.h"
#include "core/main_window.h"
#include "core/pending_steps.h"
#include "core/startup.h"
#include "graphics/gfx_services.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/window.h"
#include "sound/sound_services.h"

namespace qov {

// The steps run straight through with no early return and no result looked at, so one that reports
// failure does not keep the later ones, the three saves included, from being called. After a hang,
// the last log line shows how far it got: "shutting down" stands for the two file removals and
// Karvo::Close, "EXIT" for the window and video calls.
void Shutdown() {
  WriteDebugLog("shutting down");
  RemoveFile("data\\spr\\temp_spr.spr");
  RemoveFile("data\\mpr\\temp_mpr.mpr");
  Karvo::Close();
  WriteDebugLog("free objects");
  FreeVehicleModels();
  WriteDebugLog("free languages");
  FreeLanguageText();
  WriteDebugLog("free controllers");
  CloseControllers();
  WriteDebugLog("clear light map");
  ReleaseLightTexture();
  WriteDebugLog("close sound");
  ShutdownSound();
  if (TrackIrState == 0) {
    WriteDebugLog("close TrackIR");
    CloseTrackIR();
  }
  WriteDebugLog("free humans");
  HumanModelSystem::Free();
  WriteDebugLog("free font");
  FreeCharacterSet();
  WriteDebugLog("free helmet");
  FreeHelmetModel();
  WriteDebugLog("save bans");
  SaveBans();
  WriteDebugLog("free host list");
  FreeHostList();
  WriteDebugLog("kill graphics");
  // The models, light texture and font are given back above, before the graphics go; window and
  // video follow last.
  ShutdownGraphics();
  WriteDebugLog("save calibrations");
  SaveCalibration();
  WriteDebugLog("free mouse");
  ReleaseCursorClip();
  WriteDebugLog("save config");
  SaveAllSettings();
  WriteDebugLog("EXIT");
  DestroyMainWindow();
  StopVideo();
}

}  // namespace qov
