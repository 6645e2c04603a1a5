#include "core/program/startup.h"

#include <cstdio>

#include "core/config.h"
#include "core/debug_log.h"
#include "core/player_profile.h"
#include "core/program/main_loop.h"
#include "core/program/program_links.h"
#include "core/program/startup_steps.h"
#include "core/program/startup_undo.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

const char* const INSTANCE_LOCK_FILE = "data\\qov.lock";
bool SettingsOwner = true;

bool SaveAllSettings() {
  if (!SettingsOwner) {
    WriteDebugLog("settings not saved: the copy that started first on this folder saves them");
    return true;
  }
  // A run mode without graphics ran windowed without the player asking.
  int runValue = StartWindowed;
  if (UserStartWindowed >= 0) StartWindowed = UserStartWindowed;
  bool saved = SaveConfig();
  StartWindowed = runValue;
  // Each file that could not be replaced is kept as it was and named on
  // the message line; the answer is cfg.txt's, whose loss ends the program
  // with a failure.
  const char* failed[4] = {};
  int n = 0;
  if (!saved) failed[n++] = "cfg.txt";
  if (!SaveCardConfig()) failed[n++] = "card_cfg.txt";
  if (!SaveInterfaceConfig()) failed[n++] = INTERFACE_CONFIG_NAME;
  char profile[64];
  snprintf(profile, sizeof profile, "data\\misc\\%s.ply", PlayerProfile.name.name);
  if (!SavePlayerProfile()) failed[n++] = profile;
  for (int i = 0; i < n; ++i) {
    ShowMessage2(TX_3a_nocrtfil, failed[i], &NamedColours[COLOUR_PASTEL_RED]);
  }
  return saved;
}

int WinMain(void* instance, void*, const char* commandLine, int showCommand) {
  StartupRun run;
  run.instance = instance;
  run.commandLine = commandLine;
  run.showCommand = showCommand;
  InstallProgramLinks();
  for (int i = 0; i < STARTUP_STEP_COUNT; ++i) {
    if (STARTUP_STEPS[i](run)) continue;
    // Everything the steps before started goes down before the box is shown,
    // so that no full-screen window hides it.
    UndoAllStarted();
    ErrorBox(run.failure.c_str(), run.detail.c_str());
    return EXIT_STATUS_FAILED;
  }
  RunMainLoop();
  return Shutdown();
}

}  // namespace qov
