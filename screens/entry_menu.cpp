/*
 * Runs the main menu and the replays started from it. Clicks and keys go through EntryMenuAction,
 * which opens child screens and boxes. A replay picked in the file selector or asked for by chat
 * is only noted; UpdateEntryMenu then carries it forward through StepReplay, frame by frame, until
 * a game session runs. While that session exists it receives the events and the menu is not drawn.
 * HostEndRequest, shared with the host code, can hold back the rest of a frame, close the menu or
 * reopen the multiplayer menu.
 */
#include "screens/entry_menu.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "screens/credits_exit.h"
#include "screens/entry_screen.h"
#include "screens/file_selector.h"
#include "screens/skin_download_screen.h"
#include "screens/multiplayer_screens.h"
#include "screens/options_screen.h"
#include "screens/race_setup.h"
#include "screens/screen_services.h"
#include "screens/training_screen.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_files.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "sound/radio.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

EntryMenuScreen* EntryMenu = nullptr;
int HostEndRequest = HOST_END_NONE;
int HostConnectionCeiling = 12;

namespace {

constexpr int ALL_CAR_MODELS = 0x3FFFF;
constexpr uint32_t HOST_RESTART_DELAY_MS = 3000;
// The bit of the Editor Options setting that keeps the replay selector on
// the multiplayer list.
constexpr int MPR_LIST_BIT = 64;
constexpr int PLAYER_OPTIONS_TAB = 4;
constexpr float ROW_STEP = 0.14f;

// Valid only for the menu's own screen, which is the first member of EntryMenuScreen.
EntryMenuScreen* MenuOf(Screen* screen) { return reinterpret_cast<EntryMenuScreen*>(screen); }

// Runs the child; once it has ended the menu takes the focus back.
void RunChildOf(Screen* screen) {
  // Noted before the run, because RunChild may clear child and ChildClosed is due only in the
  // frame where that happens.
  const bool had = screen->child != nullptr;
  Screen::RunChild(screen);
  if (had && !screen->child) Screen::ChildClosed(screen);
}

void OpenMultiplayerMenu(Screen* screen) {
  Screen::SetChild(screen, CreateMultiplayerMenu(screen));
  // Without a multiplayer menu nothing would turn the start back to
  // normal, and the menu would ask again every frame.
  if (!screen->child) StartKind = START_NORMAL;
}

// Only notes the request; StepReplay acts on it during an update. owner must be the menu's own
// screen, and a name longer than 127 characters is cut.
void RequestReplay(Screen* owner, const char* name, int kind) {
  EntryMenuScreen* menu = MenuOf(owner);
  menu->replayKind = kind;
  menu->replayStep = ENTRY_REPLAY_OPEN;
  snprintf(menu->replayName, sizeof menu->replayName, "%s", name);
}

void OnSpReplayChosen(Screen* owner, const char* name, int) { RequestReplay(owner, name, ENTRY_REPLAY_SPR); }
void OnMpReplayChosen(Screen* owner, const char* name, int) { RequestReplay(owner, name, ENTRY_REPLAY_MPR); }

void OpenPlayerOptions(Screen* owner, ControlWord, ControlWord) {
  if (owner->child) return;
  Options = PLAYER_OPTIONS_TAB;
  Screen::SetChild(owner, OpenOptionsScreen(owner, 0));
}

void ConfirmExit(Screen* parent, int, int) { EntryMenuAction(parent, 0, MENU_EXIT_CONFIRMED); }

// An error box of a replay's readers is the menu's child now.
bool ErrorBoxOpen(EntryMenuScreen* menu) { return menu->screen.child != nullptr; }

void StartPlayback(EntryMenuScreen* menu) {
  // Back to idle first, so that the next StepReplay does not create a second session.
  menu->replayStep = ENTRY_REPLAY_IDLE;
  RaceStartMs = GameClockMs;
  if (menu->replayKind == ENTRY_REPLAY_MPR) {
    MessageFilterMode = MprMessageBlock;
    SessionState = SESSION_RACE;
    // The flag is 1 when the recording's race has a step counter other than 0, and 0 when there is
    // no race at all.
    const int resume = CurrentRace && CurrentRace->stepCounter != 0 ? 1 : 0;
    GameSession::Create(&menu->screen, SESSION_KIND_MENU_REPLAY, resume);
  } else {
    RaceKind = CurrentRace && CurrentRace->qualifyingMinutes ? RACE_KIND_QUALIFYING : RACE_KIND_RACE;
    SessionState = SESSION_REPLAY;
    GameSession::Create(&menu->screen, SESSION_KIND_MENU_REPLAY, 0);
  }
  menu->sessionRunning = 1;
}

void ReplayOpened(EntryMenuScreen* menu) {
  if (menu->replayKind == ENTRY_REPLAY_MPR) {
    ReadMprInitialState();
  } else {
    ReadSprRaceSetup(&menu->screen);
  }
  // A child at this point means that the reader failed. The test must come before the skin screen
  // is made the child, which would look the same.
  if (ErrorBoxOpen(menu)) {
    menu->replayStep = ENTRY_REPLAY_IDLE;
  } else if (MissingSkinCount() > 0) {
    Screen::SetChild(&menu->screen, CreateSkinDownloadScreen(&menu->screen));
    menu->replayStep = ENTRY_REPLAY_SKINS;
  } else {
    menu->replayStep = ENTRY_REPLAY_START;
  }
}

// Does one step a call. OPEN goes to LOADING or, when no load is left to do, straight through
// ReplayOpened to SKINS or START; START is acted on in the following call. An error box from a
// reader drops the request back to IDLE.
void StepReplay(EntryMenuScreen* menu) {
  switch (menu->replayStep) {
    case ENTRY_REPLAY_OPEN:
      if (menu->replayKind == ENTRY_REPLAY_MPR) {
        OpenMpReplay(&menu->screen, menu->replayName);
      } else {
        OpenSpReplay(&menu->screen, menu->replayName, 1);
      }
      if (ErrorBoxOpen(menu)) {
        menu->replayStep = ENTRY_REPLAY_IDLE;
      } else if (WorldLoadUnfinished()) {
        menu->replayStep = ENTRY_REPLAY_LOADING;
      } else {
        ReplayOpened(menu);
      }
      return;
    case ENTRY_REPLAY_LOADING:
      StepWorldLoad();
      // The menu keeps its own copy, so that DrawMenu has a text to show even when there is no
      // world.
      snprintf(menu->loadingText, sizeof menu->loadingText, "%s", CurrentWorld ? CurrentWorld->loadingText : "");
      if (!WorldLoadUnfinished()) ReplayOpened(menu);
      return;
    case ENTRY_REPLAY_SKINS:
      // Once the skin screen has ended, playback goes on without counting the missing skins again.
      if (!menu->screen.child) menu->replayStep = ENTRY_REPLAY_START;
      return;
    case ENTRY_REPLAY_START: return StartPlayback(menu);
    default: return;
  }
}

// What a host end request asks of the menu: false ends this frame.
bool HandleHostEnd(EntryMenuScreen* menu) {
  switch (HostEndRequest) {
    case HOST_RESTART:
      ShowMessage("Host will restart in 3 seconds", &NamedColours[COLOUR_PASTEL_CYAN], -1);
      menu->restartDeadline = GameClockMs + HOST_RESTART_DELAY_MS;
      // The pending state keeps later frames from repeating the message and moving the deadline.
      HostEndRequest = HOST_RESTART_PENDING;
      return false;
    case HOST_RESTART_PENDING:
      // The signed difference stays right when the clock wraps: at 0xFFFFFF00 with the deadline at
      // 500 it is -756, so the wait goes on.
      if (static_cast<int32_t>(GameClockMs - menu->restartDeadline) < 0) return false;
      StartKind = START_HOST;
      HostEndRequest = HOST_END_NONE;
      OpenMultiplayerMenu(&menu->screen);
      return false;
    default:
      // From RUN_NOGFX up the menu closes on HOST_END and otherwise just waits; returning false
      // leaves out replays, drawing and the radio.
      if (RunMode >= RUN_NOGFX) {
        if (HostEndRequest == HOST_END) Screen::Close(&menu->screen);
        return false;
      }
      // In the other run modes an ended host closes nothing: the request is cleared and the menu
      // carries on.
      HostEndRequest = HOST_END_NONE;
      return true;
  }
}

void AddMenu(EntryMenuScreen* menu) {
  Screen* s = &menu->screen;
  AddPlayerPanel(s, -0.06f, 0);
  // CurrentRowLayout is global. Layout 1 holds for these rows only, and layout 2 is left behind
  // for what is added next.
  CurrentRowLayout = RowLayouts[1];
  const struct {
    const char* text;
    int id;
  } rows[] = {
      {TX_3g_tr_selct, MENU_TRAINING}, {TX_3a_mpselect, MENU_MULTIPLAYER}, {TX_3a_spselect, MENU_SINGLE_PLAYER},
      {TX_3a_hlselect, MENU_HOT_LAPPING}, {TX_3g_repl_sel, MENU_REPLAYS}, {TX_3a_opselect, MENU_OPTIONS},
  };
  // Six rows 0.14 apart start at -0.06, and the last one at 0.64.
  float y = -0.06f;
  for (const auto& row : rows) {
    AddRowButton(s, row.text, y, row.id, EntryMenuAction);
    y += ROW_STEP;
  }
  CurrentRowLayout = RowLayouts[2];
}

void DrawMenu(EntryMenuScreen* menu) {
  Screen* s = &menu->screen;
  const bool loading = menu->replayStep == ENTRY_REPLAY_LOADING;
  // Mode 3 leaves out the product line at 0.89, where the loading text stands between 0.85 and
  // 0.95.
  DrawLogoAndBanner(0xFFFFFFFFu, loading ? 3 : 4);
  if (loading) {
    AddControl(nullptr, -0.65f, 0.85f, 1.0f, 0.95f, 0, menu->loadingText, 0, 0, ControlStyle::Label,
               &InterfaceColours.titleGrey, nullptr);
  } else {
    AddMenu(menu);
  }
  AddBackButton(loading ? nullptr : s, MENU_EXIT, EntryMenuAction, TX_3a_exit_btn);
}

Screen* CloseEntryMenu(EntryMenuScreen* menu) {
  // Both globals are cleared so that nothing reaches the freed objects through them;
  // EntryMenuIsFree, for one, tests EntryMenu. The parent is read before the delete for the same
  // reason.
  delete CurrentWorld;
  CurrentWorld = nullptr;
  EntryMenu = nullptr;
  Screen* parent = menu->screen.parent;
  delete menu;
  if (RunMode >= RUN_NOGFX) return nullptr;
  return OpenCreditsScreen(parent);
}

}  // namespace

Screen* OpenEntryMenu(Screen* parent) {
  auto* menu = new EntryMenuScreen();
  Screen::Init(&menu->screen, parent, UpdateEntryMenu, EntryMenuEvent, "entry", 0);
  EntryMenu = menu;
  if (!PlayerProfile.name.name[0]) snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "unnamed");
  // CloseEntryScreen reads this to choose the start-up pages, so it is cleared once the menu has
  // been reached.
  FirstTime = 0;
  ResetMultiplayerState(1, 0);
  AllowedCarsMask = ALL_CAR_MODELS;
  HostFlags = 0;
  SetFocusScreen(&menu->screen);
  if (StartKind != START_NORMAL) OpenMultiplayerMenu(&menu->screen);
  return &menu->screen;
}

Screen* UpdateEntryMenu(Screen* screen) {
  EntryMenuScreen* menu = MenuOf(screen);
  if (!screen->alive) return CloseEntryMenu(menu);
  // A client's first registration arrives while the link only listens.
  if (Karvo::LinkState() != KS_CLOSED) Karvo::Poll();
  // Catches a start kind set while the menu already exists; with a child open it waits.
  if (StartKind != START_NORMAL && !screen->child) OpenMultiplayerMenu(screen);
  if (!menu->sessionRunning) RunChildOf(screen);
  // Host requests wait until the menu has no child. False ends the frame before replays and
  // drawing.
  if (!screen->child && !HandleHostEnd(menu)) return screen;
  StepReplay(menu);
  // Tested after StepReplay, which may just have opened an error box or created the session.
  if (!screen->child && !CurrentSession && !NoRender) DrawMenu(menu);
  RadioNextTrack();
  if (menu->sessionRunning) {
    StepWorldLoad();
    if (CurrentSession) GameSession::Frame(CurrentSession);
    // Tested anew, because the frame may have ended the session. Only then is the layout cleared
    // and sessionRunning reset, which lets children run again.
    if (!CurrentSession) {
      if (CurrentWorld) CurrentWorld->ClearLayout();
      menu->sessionRunning = 0;
    }
  }
  return screen;
}

int EntryMenuEvent(Screen* screen, int type, void* data) {
  // A running session takes the events first, so Escape does not bring up the menu's exit question
  // during a replay.
  if (CurrentSession) {
    GameSession::Key(CurrentSession, type, data);
    return type;
  }
  if (type == SCREEN_EVENT_MOUSE) {
    auto* e = static_cast<MouseEvent*>(data);
    if (e->press || e->release) HandleControlMouse(screen, e);
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  switch (*static_cast<int*>(data)) {
    case 27:
    case 'Q':
    case 'X': EntryMenuAction(screen, 0, MENU_EXIT); break;
    case 'H': ShowMessageHistory ^= 1; break;
    case 'T': OpenChatBox(screen, nullptr); break;
    case 111:
    case 191: OpenChatBox(screen, "/"); break;
    default: break;
  }
  return type;
}

void EntryMenuAction(Screen* owner, ControlWord, ControlWord idWord) {
  // Any menu action puts the limit back to 12, dropping a value set elsewhere.
  HostConnectionCeiling = 12;
  switch (idWord.Int()) {
    case MENU_TRAINING: Screen::SetChild(owner, CreateTrainingScreen(owner)); break;
    case MENU_MULTIPLAYER: Screen::SetChild(owner, CreateMultiplayerMenu(owner)); break;
    case MENU_HOT_LAPPING:
      HotlapMode = 1;
      Screen::SetChild(owner, OpenRaceSetupScreen(owner));
      break;
    case MENU_SINGLE_PLAYER: Screen::SetChild(owner, OpenRaceSetupScreen(owner)); break;
    case MENU_REPLAYS:
      OpenFileSelector(owner, OnSpReplayChosen, "data\\spr\\*.spr", TX_3a_tit_sprs, ENTRY_REPLAY_NAME_SIZE, nullptr,
                       OnMpReplayChosen, "data\\mpr\\*.mpr", TX_3a_tit_mprs, FILELIST_NEWEST_FIRST, &EditorOptions,
                       MPR_LIST_BIT);
      break;
    case MENU_OPTIONS: Screen::SetChild(owner, OpenOptionsScreen(owner, 0)); break;
    // Leaving takes two passes: the box calls ConfirmExit, which comes back here with
    // MENU_EXIT_CONFIRMED.
    case MENU_EXIT: OpenYesNoBox(owner, ConfirmExit, TX_3a_exitprog, nullptr, 0, 0, 0); break;
    case MENU_EXIT_CONFIRMED: Screen::Close(owner); break;
    default: break;
  }
}

bool EntryMenuIsFree() { return EntryMenu && !EntryMenu->screen.child && !CurrentSession; }

void EntryMenuRequestReplay(const char* name, int kind) {
  // A free menu may still be loading a replay's track, with neither child nor session; a new
  // request would overwrite its kind, name and step.
  if (!EntryMenuIsFree() || EntryMenu->replayStep != ENTRY_REPLAY_IDLE) return;
  // The name comes from a chat line, typed or sent by the outside program:
  // it must fit a replay's file name, and loses what could lead out of
  // the replay folder.
  if (!name || strlen(name) >= static_cast<size_t>(REPLAY_NAME_LIMIT)) {
    ShowErrorMessage(TX_3a_namelong);
    return;
  }
  char clean[REPLAY_NAME_LIMIT];
  snprintf(clean, sizeof clean, "%s", name);
  CleanReplayName(clean);
  // The cleaning can leave nothing of the name, and then nothing is played.
  if (!clean[0]) return;
  // A kind other than ENTRY_REPLAY_MPR counts as ENTRY_REPLAY_SPR.
  RequestReplay(&EntryMenu->screen, clean, kind == ENTRY_REPLAY_MPR ? ENTRY_REPLAY_MPR : ENTRY_REPLAY_SPR);
}

void EntryMenuOpenRaceSetup() {
  if (!EntryMenuIsFree()) return;
  Screen::SetChild(&EntryMenu->screen, OpenRaceSetupScreen(&EntryMenu->screen));
}

void AddPlayerPanel(Screen* owner, float y, int highlighted) {
  Colour* box = highlighted ? &InterfaceColours.bigText : &InterfaceColours.textUnselected;
  Colour* text = highlighted ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
  // Only this button has an owner and an action; the two labels placed over it have neither.
  AddControl(owner, -0.85f, y, -0.1f, y + 0.4f, 0, "", 0, 0, ControlStyle::PressButton, box, OpenPlayerOptions);
  // Static, so the texts outlive this call; the next call overwrites both.
  static char nameLine[64];
  static char credits[32];
  snprintf(nameLine, sizeof nameLine, "%s : %s", TX_3a_playrbtn, NameForText(PlayerProfile.name.name));
  FormatCountText(credits, sizeof credits, PlayerProfile.credits);
  AddControl(nullptr, -0.83f, y + 0.02f, -0.12f, y + 0.08f, 0, nameLine, 0, 0, ControlStyle::Label, text, nullptr);
  AddControl(nullptr, -0.83f, y + 0.14f, -0.12f, y + 0.20f, 0, credits, 0, 0, ControlStyle::Label, text, nullptr);
}

}  // namespace qov
