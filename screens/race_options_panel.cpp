/*
 * Shows the menu of race and replay actions and carries out the one chosen. RaceOptionsRows works
 * out the rows each frame from the race, the connection and the mode, so they change while the
 * menu is open. A press only stores the row's id and closes the panel; PanelFrame then deletes it
 * and hands the id to RunRaceOptionsAction. The ids are all that links these two functions, so a
 * number must mean the same in both.
 */
#include "screens/race_options_panel.h"

#include <cstdio>
#include <cstring>

#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/player_profile.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/options_screen.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int MAX_ROWS = 12;
// Row i stands at -0.72 + 0.12 * i, so the fourth, i = 3, is at -0.36.
constexpr float FIRST_ROW_Y = -0.72f, ROW_STEP = 0.12f;
// The title's row layout.
constexpr int TITLE_LAYOUT = 3;

// The screen has to stay first, because the callbacks cast the Screen pointer they get to the
// whole panel.
struct RaceOptionsPanel {
  Screen screen;
  // The "none" value cannot be 0, which is the id of the resume row.
  int chosen = -1;  // the action of the pressed button, -1 none
  int mode = 0;
};

bool IsGuest() { return NetworkGame && IsMultiplayerGuest(); }

// The host, or a computer with a player of its own on the grid, may ask
// for race actions.
bool MayAskRaceActions() { return !IsGuest() || (CurrentRace && CurrentRace->HasOwnConnectionPlayer()); }

bool NormalMode() { return LessonPhase == 0; }

const RacePlayer* LocalPlayer() { return CurrentRace ? CurrentRace->FindLocalPlayer() : nullptr; }

// The whole field is compared, including what follows a terminating zero, so both plates need the
// same padding.
bool PlateIsProfiles(const RacePlayer& p) {
  return memcmp(p.info.plate, PlayerProfile.name.plate, sizeof p.info.plate) == 0;
}

void NoVote() { ShowInfoMessage(TX_3a_novtnolo); }

// The action waits until the panel is gone, as it may open another screen under the same parent.
void Pressed(Screen* owner, ControlWord, ControlWord id) {
  auto* panel = reinterpret_cast<RaceOptionsPanel*>(owner);
  panel->chosen = id.Int();
  Screen::Close(owner);
}

Screen* PanelFrame(Screen* s) {
  auto* panel = reinterpret_cast<RaceOptionsPanel*>(s);
  if (!CurrentRace) return s;
  if (!s->alive) {
    Screen* parent = s->parent;
    // Copied out first, because the panel is deleted before the action runs.
    const int mode = panel->mode, chosen = panel->chosen;
    delete panel;
    Screen* next = chosen >= 0 ? RunRaceOptionsAction(parent, mode, chosen) : nullptr;
    // A screen opened by the action runs its first frame at once, in the panel's place.
    return next ? Screen::Frame(next) : nullptr;
  }
  if (SessionState == SESSION_NONE) {
    // The race or replay has ended underneath: the options take its place.
    Screen* parent = s->parent;
    delete panel;
    Screen* options = OpenOptionsScreen(parent, 0);
    return options ? Screen::Frame(options) : nullptr;
  }
  Screen::RunChild(s);
  if (s->child || NoRender) return s;
  static const char* const* const titles[3] = {&TX_3a_esc_menu, &TX_3a_repmenig, &TX_3a_repmenld};
  // A mode outside 0..2 gets the title of the race menu.
  SetScreenTitle(*titles[panel->mode >= 0 && panel->mode <= 2 ? panel->mode : 0], TITLE_LAYOUT, 0.3f, 0);
  RaceOptionsRow rows[MAX_ROWS];
  const char* backText = nullptr;
  int backId = 0;
  const int n = RaceOptionsRows(panel->mode, rows, MAX_ROWS, &backText, &backId);
  for (int i = 0; i < n; ++i) AddRowButton(s, rows[i].text, FIRST_ROW_Y + ROW_STEP * static_cast<float>(i), rows[i].id, Pressed);
  AddBackButton(s, backId, Pressed, backText);
  return s;
}

}  // namespace

int RaceOptionsRows(int mode, RaceOptionsRow* rows, int capacity, const char** backText, int* backId) {
  int n = 0;
  auto add = [&](const char* text, int id) {
    // Rows beyond the capacity are dropped without notice, so a new row may need a larger
    // MAX_ROWS.
    if (n < capacity) rows[n++] = {text, id};
  };
  const Race* race = CurrentRace;
  const RacePlayer* local = LocalPlayer();
  const bool guest = IsGuest();
  const bool qualifying = race && race->qualifyingMinutes != 0;
  add(TX_3a_opselect, 1);
  if (mode == RACE_OPTIONS_RACE && NormalMode()) {
    if (local) {
      // The pits are offered only when the local player's plate is the one in the current profile.
      if (PlateIsProfiles(*local)) add(TX_3a_sel_pits, 2);
      add(TX_3a_sel_spec, 7);
    } else {
      add(TX_3a_garagbtn, 2);
      if (race && race->playerCount < RacePlayerLimit) add(TX_3a_sel_join, 8);
    }
  }
  if (!NetworkGame) add(TX_3a_sel_repl, 3);
  if (mode == RACE_OPTIONS_REPLAY_IN_GAME || mode == RACE_OPTIONS_REPLAY_LOADED) add(TX_3a_sel_outp, 9);
  const char* restart = LayoutStartSet ? TX_3a_sel_rstr : nullptr;
  // A host or a single player acts directly, while a guest gets votes. Ending the race is
  // therefore a row for the guest, whose back button leaves instead; for the others the back
  // button itself ends it.
  if (!guest) {
    if (mode == RACE_OPTIONS_REPLAY_LOADED) {
      add(TX_3a_test_drv, 4);
    } else {
      add(restart ? restart : TX_3a_startrac, 4);
      if (qualifying) add(TX_3a_hqualify, 10);
    }
  } else {
    if (mode != RACE_OPTIONS_REPLAY_LOADED) add(restart ? restart : TX_3a_vote_str, 4);
    add(TX_3a_vote_end, 5);
    if (qualifying) add(TX_3a_vote_qua, 10);
  }
  // Id 0 has no case in RunRaceOptionsAction, so choosing it merely closes the panel.
  add(TX_3a_resumegm, 0);
  *backText = guest ? TX_3a_leavebtn : TX_3a_cendrace;
  *backId = guest ? 6 : 5;
  return n;
}

Screen* RunRaceOptionsAction(Screen* parent, int mode, int id) {
  GameSession* session = CurrentSession;
  switch (id) {
    case 1: return OpenOptionsScreen(parent, 0);
    case 2:
      if (GuestJoining && LocalPlayer()) {
        char line[MESSAGE_TEXT_SIZE];
        snprintf(line, sizeof line, TX_3a_cantjoin, TX_3a_cntrpits);
        ShowErrorMessage(line);
      } else {
        StopSpRecording();
        const uint8_t pit[4] = {18, 0, 0, 0};
        QueueGamePacket(pit, sizeof pit);
      }
      return nullptr;
    case 3: {
      if (NetworkGame) return nullptr;
      Screen* before = parent ? parent->child : nullptr;
      WatchReplay();
      return parent && parent->child && parent->child != before ? parent->child : nullptr;
    }
    case 4:
      // Guests see this row even when they have no player in the race, so the right to ask is
      // checked here and refused with a message.
      if (!MayAskRaceActions()) {
        NoVote();
      } else if (mode == RACE_OPTIONS_REPLAY_LOADED) {
        // A test drive needs both a session and a local player; the flag is set before the request
        // is queued.
        if (LocalPlayer() && session) {
          session->testDrive = 1;
          const uint8_t request[4] = {17, 1, 0, 0};
          QueueGamePacket(request, sizeof request);
        } else {
          ShowInfoMessage(TX_3a_notdnord);
        }
      } else {
        RequestStartRace();
      }
      return nullptr;
    case 5:
      if (MayAskRaceActions()) {
        RequestEndRace();
      } else {
        NoVote();
      }
      return nullptr;
    case 6: RequestLeave(); return nullptr;
    case 7: {
      const uint8_t spectate[4] = {17, 7, 0, 0};
      QueueGamePacket(spectate, sizeof spectate);
      return nullptr;
    }
    case 8: RequestJoinRace(); return nullptr;
    case 9: AskLapDataFileName(); return nullptr;
    case 10:
      if (MayAskRaceActions()) {
        RequestQualify();
      } else {
        NoVote();
      }
      return nullptr;
    default: return nullptr;
  }
}

// The caller makes the panel its child; PanelFrame frees it.
Screen* OpenRaceOptionsPanel(Screen* parent, int mode) {
  auto* panel = new RaceOptionsPanel();
  Screen::Init(&panel->screen, parent, PanelFrame, Screen::DefaultEvent, nullptr, 0);
  panel->mode = mode;
  SetFocusScreen(&panel->screen);
  return &panel->screen;
}

}  // namespace qov
