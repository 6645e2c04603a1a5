/*
 * Connects the lower layers to the code above them, so that graphics, screens, controls and the
 * interface can call upwards without including it. InstallProgramLinks stores functions in hooks
 * and in the GfxAbove, ScreensAbove, ScreenAbove and ControlsAbove tables, and calls the
 * installers of modules that set their own links. The small functions before it adapt an existing
 * call to what a hook passes, or add the check that the call needs.
 */
#include "core/program/program_links.h"

#include "ai/ai.h"
#include "controls/control_functions.h"
#include "controls/controls_links.h"
#include "core/data_file.h"
#include "core/program/main_window.h"
#include "core/program/startup.h"
#include "graphics/colours.h"
#include "graphics/graphics_links.h"
#include "karvo/karvo.h"
#include "core/start_options.h"
#include "platform/events.h"
#include "screens/karvo_answers.h"
#include "screens/garage.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_view.h"
#include "screens/screen_links.h"
#include "screens/screen_services.h"
#include "screens/race_setup.h"
#include "session/car_answers.h"
#include "session/chat_commands.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_spr.h"
#include "session/screen_links.h"
#include "session/world_answers.h"
#include "sound/effects.h"
#include "ui/font_device.h"
#include "ui/font_raster.h"
#include "ui/interface_sound.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/plate_text.h"
#include "ui/popups.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Goes straight to the handler, past the pump and the message table, and no release follows. The
// modifiers held at that moment still count: with Shift held it acts as the shifted key.
void PressFunctionKey(int virtualKey) { OnKeyDown(nullptr, WM_KEYDOWN, static_cast<WParam>(virtualKey), 0); }

void BuildFontTextures() {
  ClearFontTextures();
  CreateFontTextures();
}

void SaveSettingsNow() { SaveAllSettings(); }

void SendPlayerInfoAgain() {
  // The controls may ask for this outside a session, when there is no race to send from.
  if (CurrentSession && CurrentRace) CurrentRace->SendLocalPlayerInfo();
}

void StopSprRecording() {
  if (IsSprRecording()) CloseSpReplay();
}

void ShowGraphicsRefusal(const char* text) { ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1); }

void ShowGraphicsMessage(const char* text, int red, int green, int blue) {
  // Static so that the address given to ShowMessage stays valid after the return. Each call
  // overwrites the one colour.
  static Colour colour;
  MakeColour(colour, red, green, blue);
  ShowMessage(text, &colour, -1);
}

}  // namespace

void InstallProgramLinks() {
  SetDataFileMessageHook(DataFileMessageBox);
  SetInterfaceSoundPlayer(PlaySound);
  SetFunctionKeyHandler(PressFunctionKey);
  GfxAbove.deviceStarted = InstallDeviceFontLinks;
  GfxAbove.deviceEnding = RemoveDeviceFontLinks;
  GfxAbove.buildFontTextures = BuildFontTextures;
  GfxAbove.showRefusal = ShowGraphicsRefusal;
  GfxAbove.reloadWorldGraphics = ReloadWorldGraphics;
  GfxAbove.showMessage = ShowGraphicsMessage;
  InstallPlateText();
  SetPathKnowledgeLoader(LoadPathKnowledge);
  InstallWorldRaceAnswers();
  InstallCarRaceAnswers();
  InstallSessionNetLinks();
  SetHelpScreenOpener(OpenHelpScreen);
  InstallRaceViewLinks();
  InstallKarvoAnswers();
  // Only stores the call; Initialise runs when the hook is called.
  KarvoStartHook = [] { Karvo::Initialise(); };
  ScreensAbove.garageSelectSkin = GarageSelectSkin;
  ScreensAbove.closeGarage = CloseGarage;
  ScreensAbove.clearGarageOpenFlag = ClearGarageOpenFlag;
  ScreensAbove.drawConnectionsPanel = DrawConnectionsPanel;
  InstallChatCommandAnswers();
  SetChatLineHandler(HandleChatLine);
  ScreenAbove.saveAllSettings = SaveAllSettings;
  ScreenAbove.resetAfterDisplayChange = ResetAfterDisplayChange;
  InstallRaceSetupLinks();
  ControlsAbove.saveAllSettings = SaveSettingsNow;
  ControlsAbove.sendLocalPlayerInfo = SendPlayerInfoAgain;
  ControlsAbove.stopReplayRecording = StopSprRecording;
  ControlsAbove.startHeadTracking = StartTrackIr;
}

}  // namespace qov
