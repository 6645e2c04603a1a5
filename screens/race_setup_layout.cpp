// The race setup screen's controls, laid out afresh every frame, and the
// callbacks of its buttons. A button queues the game packet of its change;
// the packet's handler makes it, on every computer alike.
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "core/config.h"
#include "core/input_state.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/join_client.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int HOST_FLAG_GUEST_TRACKS = 2;
// These values leave this file: they come back as the last argument of ConfirmKickOrBan, and a
// guest sends them as byte 1 of MPT_VOTE, so renumbering them changes the packet.
constexpr int KICK_ONLY = 1, KICK_BAN = 2;
constexpr float TRACK_LINE = 0.08f;
const char LEFT_ARROW[] = "\x8b";
const char RIGHT_ARROW[] = "\x9b";

// The cast holds because `screen` is the first member of RaceSetupScreen, so both share one
// address; it must stay first.
RaceSetupScreen* SetupOf(Screen* screen) { return reinterpret_cast<RaceSetupScreen*>(screen); }

Colour* Unselected() { return &InterfaceColours.textUnselected; }
Colour* TitleGrey() { return &InterfaceColours.titleGrey; }

// Plain right-aligned text with neither owner nor callback. `raw` is passed for stored names
// (driver, car, track), while texts from the text table go through AddControl.
void Label(float x1, float y1, float x2, float y2, const char* text, bool raw = false) {
  (raw ? AddControlRaw : AddControl)(nullptr, x1, y1, x2, y2, 0, text, 0, 0, ControlStyle::RightLabel, TitleGrey(),
                                     nullptr);
}

bool LocalUserReady() { return UserIsReady(OwnConnectionId); }

bool IsGuest() { return MultiplayerGameOn && !IsMultiplayerHost(); }

// The host and single player always pass; a guest needs the bit in HostFlags. It decides both the
// track button and whether the settings get arrows.
bool GuestMaySelectTracks() { return !IsGuest() || (HostFlags & HOST_FLAG_GUEST_TRACKS) != 0; }

bool RaceRunning() { return RaceKind != RACE_KIND_NONE; }

RacePlayer* LocalPlayer() { return CurrentRace ? CurrentRace->FindLocalPlayer() : nullptr; }

// ---- Callbacks ----

void SkillButton(Screen*, ControlWord, ControlWord id) {
  // Unlike the other arrows this one writes its value at once and queues no packet. The level
  // stays within 0..SKILL_LEVEL_MAX and reaches the race in TakeSetupIntoRace, when the race
  // starts.
  if (id.Int() == 0 && SkillLevel > 0) --SkillLevel;
  if (id.Int() == 1 && SkillLevel < SKILL_LEVEL_MAX) ++SkillLevel;
}

// The new value of an arrow: `step` up or down, or nothing at a limit.
bool Stepped(int& value, ControlWord press, ControlWord id, int limit, bool bigRightStep) {
  // Only settings with `bigRightStep` jump by 10, and only on a press with the PRESS_RIGHT bit.
  // Qualifying at 55 minutes goes to 65 and is cut to 60; at 3 minutes a jump down gives -7 and is
  // cut to 0.
  const int step = bigRightStep && (press.Int() & PRESS_RIGHT) ? 10 : 1;
  int next = id.Int() == 1 ? value + step : value - step;
  if (next < 0) next = 0;
  if (next > limit) next = limit;
  // At a limit the value stays as it was and the callers return early, so no packet goes out for a
  // press that changes nothing.
  if (next == value) return false;
  value = next;
  return true;
}

void QualifyingButton(Screen*, ControlWord press, ControlWord id) {
  // The step is made on a copy; the setting itself waits for the packet. Two presses before the
  // packet is played therefore ask for the same value, not for two steps.
  int minutes = SetupQualifyingMinutes;
  if (!Stepped(minutes, press, id, QUALIFYING_MAX, true)) return;
  const uint8_t packet[4] = {PACKET_QUALIFY_TIME, static_cast<uint8_t>(minutes), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void LapsButton(Screen*, ControlWord press, ControlWord id) {
  if (LayoutHasStartPosition()) return ShowInfoMessage(TX_3a_ac_fixlp);
  int length = SetupRaceLength;
  if (!Stepped(length, press, id, RACE_LENGTH_MAX, true)) return;
  // The length goes low byte first in bytes 2 and 3. With RACE_LENGTH_MAX at 238 the high byte is
  // 0.
  const uint8_t packet[4] = {MPT_LAPS, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  QueueGamePacket(packet, sizeof packet);
}

// The same range as the wind packet's handler: no, low or high wind.
void WindButton(Screen*, ControlWord press, ControlWord id) {
  int wind = SetupWind;
  // Wind has just the values 0 to 2, so the big step is off and either kind of press moves it by
  // one.
  if (!Stepped(wind, press, id, WIND_MAX, false)) return;
  const uint8_t packet[4] = {PACKET_WIND, static_cast<uint8_t>(wind), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void SelectGridPlayer(Screen*, ControlWord, ControlWord index) {
  Race* race = CurrentRace;
  // The index is the grid row from when the control was laid out, and the grid may have shrunk
  // since, so it is checked again.
  if (!race || index.Int() < 0 || index.Int() >= race->playerCount) return;
  race->selectedPlayer = index.Int();
  // DrawScreen counts this down; when it runs out on a row that is not a local player, it asks for
  // the preview to be rebuilt. The selected row is also the partner of a position swap.
  race->selectionTimer = PREVIEW_COUNTDOWN_MS;
}

// Refusals of the race buttons that every one of them shares.
bool RefuseRaceChange() {
  Race* race = CurrentRace;
  // A layout with its own start position takes a single driver: an empty grid passes, but from the
  // first player on both joining and swapping are refused. This is tested before the running race,
  // so its message wins.
  if (LayoutHasStartPosition() && race && race->playerCount > 0) {
    ShowInfoMessage(TX_3a_ac_onest);
    return true;
  }
  if (RaceRunning()) {
    ShowInfoMessage(TX_3a_araceinp);
    return true;
  }
  return false;
}

void AddAiDriverButton(Screen* owner, ControlWord, ControlWord) {
  Race* race = CurrentRace;
  if (!race || RefuseRaceChange()) return;
  if (!SelectedCar[0]) return ShowInfoMessage(TX_3a_nocarsel);
  if (CheckActionAllowed(TX_3a_addaidrv)) return;
  // A full grid ends the request without a message.
  if (race->playerCount == HostConnectionCeiling) return;
  // This call also moves AiNameIndex to a name nobody on the grid has, so it must come before the
  // table is read below. It answers 0 when there is no such name.
  if (!NextFreeAiName()) return;
  const char* name = AiNameTable[AiNameIndex].name;
  for (int i = 0; i < race->playerCount; ++i) {
    const RacePlayer& p = race->players[i];
    // One user's AI drivers must differ in name, because RunFrameStream finds the AI index for a
    // driver's car data by looking up that name. The compare is bounded by PLAYER_NAME_SIZE.
    if (p.info.connection == OwnConnectionId && strncmp(p.info.name, name, PLAYER_NAME_SIZE) == 0) {
      ShowMessageBox(owner, TX_3a_nosamenm);
      return;
    }
  }
  SendAiJoinRequest(AiNameIndex);
}

void SetReadyButton(Screen*, ControlWord, ControlWord id) {
  if (CheckActionAllowed(TX_3a_setready)) return;
  // Ready and GO pass id 1, Cancel passes 0. The button never starts the race itself: a changed
  // ready byte leads to StartRaceFromRaceSetup, which goes on only when the user of every grid
  // player is ready.
  const uint8_t packet[4] = {PACKET_READY, static_cast<uint8_t>(id.Int() ? 1 : 0), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

// The host's answer to its own kick or ban question. The user is found
// again by the id it had when asked: the table may have changed while
// the box was open, and a name can be empty or held by another user in
// other letters.
void ConfirmKickOrBan(Screen* screen, int ucid, int kind) {
  RaceSetupScreen* s = SetupOf(screen);
  const int u = FindUserByUCID(ucid);
  // Row 0 is refused here as in KickOrBan, and so is a row past the end of the table.
  if (u < 1 || u >= UserTableCount) return;
  // Should the id belong to somebody else by now, the name kept when the question was asked no
  // longer matches and nobody is removed.
  if (strncmp(UserTable[u].userName, s->pendingKickUser, sizeof s->pendingKickUser) != 0) return;
  // A user without a name cannot go on the ban list, but is still removed below.
  if (kind == KICK_BAN && UserTable[u].userName[0]) {
    BanName(UserTable[u].userName, 0);
    ShowInfoMessage(TX_3a_banun12h);
    // The master hears of the ban of this user, not of whoever comes
    // first under the name in other letters.
    SendPlayerIdToMaster(u, LSP_BANNED);
  }
  // This only marks the row. The table is not reordered here, so `u` stays valid to the end.
  UserTable[u].remove = 1;
}

void KickOrBan(Screen* screen, int user, int kind) {
  if (user < 1 || user >= UserTableCount) return;
  if (!IsMultiplayerHost()) {
    // A guest cannot remove anyone: the press becomes a vote sent to the host, without a question
    // first.
    const uint8_t vote[8] = {MPT_VOTE, static_cast<uint8_t>(kind), static_cast<uint8_t>(user), 0, 0, 0, 0, 0};
    SendToHost(vote, sizeof vote);
    return;
  }
  RaceSetupScreen* s = SetupOf(screen);
  // The whole field is copied, not just up to the terminator, so userName must be at least as long
  // as pendingKickUser.
  memcpy(s->pendingKickUser, UserTable[user].userName, sizeof s->pendingKickUser);
  snprintf(s->question, sizeof s->question, "%s %s^8? (%s^8)", kind == KICK_BAN ? TX_3a_ban_plyr : TX_3a_kickplyr,
           UserTable[user].driverName, UserTable[user].userName);
  // The box hands the user's id and the kind back to ConfirmKickOrBan. The id is passed instead of
  // the row, since rows can move while the box is open.
  OpenYesNoBox(screen, ConfirmKickOrBan, s->question, kind == KICK_BAN ? TX_3a_usrban12 : TX_3a_plydisco,
               UserTable[user].ucid, kind, 0);
  // Without this flag UpdateRaceSetupScreen would stop drawing the lobby while the box is its
  // child; it clears the flag when the box closes.
  s->popupOpen = 1;
}

}  // namespace

void KickButton(Screen* screen, ControlWord, ControlWord user) { KickOrBan(screen, user.Int(), KICK_ONLY); }
void BanButton(Screen* screen, ControlWord, ControlWord user) { KickOrBan(screen, user.Int(), KICK_BAN); }

void HostOptionsButton(Screen* screen, ControlWord, ControlWord) {
  // popupOpen stays unset, so the lobby is not drawn while the host options are open.
  Screen::SetChild(screen, CreateHostOptionsScreen(screen));
}

namespace {

// ---- Blocks of the layout ----

void AddTrackBlock(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  const TrackWorld* world = CurrentWorld;
  float y = 0.68f;
  // Lines are stacked upwards from 0.68, so the calls below run from the bottom line to the top
  // one. With all four, weather stands at 0.68, reversed at 0.60, configuration at 0.52 and the
  // track name at 0.44; a missing line lets those above it move down.
  auto line = [&y](const char* text, bool raw) {
    Label(-1.0f, y, 0.625f, y + TRACK_LINE, text, raw);
    y -= TRACK_LINE;
  };
  if (world) {
    if (world->lightSchemeCount > 1) {
      snprintf(s->weatherText, sizeof s->weatherText, "%s", world->GetLightScheme().name);
      line(s->weatherText, true);
    }
    if (world->reversed) {
      snprintf(s->reversedText, sizeof s->reversedText, "[%s]", TX_3a_reversed);
      line(s->reversedText, false);
    }
    if (world->configCount > 0) {
      snprintf(s->configurationText, sizeof s->configurationText, "%s", world->GetConfigName());
      line(s->configurationText, true);
    }
    snprintf(s->trackText, sizeof s->trackText, "%s", MapName);
    line(s->trackText, true);
  } else {
    line(TX_3a_notr_brk, false);
  }
  const char* button = TX_3a_trackbtn;
  if (world && world->IsLoading()) {
    button = TX_3a_load_brk;
  } else if (world && world->loadStage > 16) {
    button = TX_3a_gene_brk;
  }
  // A user who is ready must cancel that before changing the track.
  if (!LocalUserReady() && GuestMaySelectTracks()) AddRowButton(screen, button, 0.66f, SETUP_TRACK, RaceSetupAction);
}

void AddSkillBlock(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  Label(-0.95f, -0.72f, -0.45f, -0.66f, TX_3a_skillhdr);
  // Id 0 is the left arrow and id 1 the right one, as SkillButton and Stepped expect.
  AddControlRaw(screen, -0.95f, -0.66f, -0.89f, -0.60f, 0, LEFT_ARROW, 0, 0, ControlStyle::Button, Unselected(),
                SkillButton);
  AddControl(nullptr, -0.89f, -0.66f, -0.51f, -0.60f, 0, AiSkillLabel(SkillLevel), 0, 0, ControlStyle::Button,
             Unselected(), nullptr);
  AddControlRaw(screen, -0.51f, -0.66f, -0.45f, -0.60f, 1, RIGHT_ARROW, 0, 0, ControlStyle::Button, Unselected(),
                SkillButton);
}

void AddRaceBlock(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  Race* race = CurrentRace;
  if (!race || RunMode >= RUN_NOGFX || IsChangingTrack()) return;
  const int row = race->selectedPlayer;
  const bool selectedLocal = row >= 0 && row < race->playerCount && race->players[row].info.kind == PLAYER_LOCAL;
  const bool join = !selectedLocal && !RaceRunning();
  const TrackPath* path = CurrentWorld ? CurrentWorld->currentPath : nullptr;
  // AI drivers are offered only on a path marked for driving, and never in a hot lap.
  const bool addAi = !HotlapMode && path && (path->pathFlags & PATH_DRIVING);
  if (!join && !addAi) return;
  Label(-0.95f, -0.54f, -0.45f, -0.48f, TX_3a_race_hdr);
  float y = -0.48f;
  if (addAi) {
    AddControl(screen, -0.95f, y, -0.45f, y + 0.06f, 1, TX_3a_addaidrv, 0, 0, ControlStyle::Button, Unselected(),
               AddAiDriverButton);
    y += 0.06f;
  }
  // The id tells JoinOrSwapPosition what to do: 1 swaps, 0 joins. The button stands at -0.48, or
  // at -0.42 below the AI button.
  if (race->HasLocalPlayer()) {
    AddControl(screen, -0.95f, y, -0.45f, y + 0.06f, 1, TX_3a_swap_pos, 0, 0, ControlStyle::Button,
               &InterfaceColours.bigText, JoinOrSwapPosition);
  } else {
    AddControl(screen, -0.95f, y, -0.45f, y + 0.06f, 0, TX_3a_joinrace, 0, 0, ControlStyle::Button, Unselected(),
               JoinOrSwapPosition);
  }
}

void AddGrid(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  Race* race = CurrentRace;
  Label(-0.95f, -0.30f, -0.45f, -0.24f, TX_3a_starthdr);
  if (!race) return;
  const int n = race->playerCount;
  // Up to 16 rows keep the height 0.06; beyond that they share the same 0.96, so 24 players get
  // 0.04 each and the list never grows past 0.72.
  const float height = n > 16 ? 0.96f / static_cast<float>(n) : 0.06f;
  for (int i = 0; i < n; ++i) {
    const RacePlayer& p = race->players[i];
    const float y = -0.24f + height * static_cast<float>(i);
    Colour* colour = i == race->selectedPlayer ? &InterfaceColours.textSelected : Unselected();
    // kindTexts and nameTexts have 24 rows each, so the grid must not hold more players than that.
    snprintf(s->kindTexts[i], sizeof s->kindTexts[i], "%s", PlayerKindName(p.info.kind));
    memcpy(s->nameTexts[i], p.info.name, PLAYER_NAME_SIZE);
    // The terminator is set by hand so that a name filling its whole field still ends. A row of
    // nameTexts therefore needs PLAYER_NAME_SIZE + 1 bytes.
    s->nameTexts[i][PLAYER_NAME_SIZE] = 0;
    AddControl(screen, -0.95f, y, -0.90f, y + height, i, "-", 0, 0, ControlStyle::Button, Unselected(),
               RemoveGridPlayer);
    AddControl(screen, -0.90f, y, -0.75f, y + height, i, s->kindTexts[i], 0, 0, ControlStyle::Button, colour,
               SelectGridPlayer);
    AddControlRaw(screen, -0.75f, y, -0.45f, y + height, i, s->nameTexts[i], 0, 0, ControlStyle::Button, colour,
                  SelectGridPlayer);
  }
}

void AddConnections(RaceSetupScreen* s) {
  const int n = UserTableCount;
  // The same rule as in AddGrid, from the same top, so that both lists line up while neither has
  // more than 16 rows.
  const float height = n > 16 ? 0.96f / static_cast<float>(n) : 0.06f;
  AddConnectionsPanel(&s->screen, {-0.4f, -0.24f, height, true}, true, false, false);
}

// The race settings: the texts alone once the local user is ready (or for
// one who may not change them), else with their arrows.
void AddSettings(RaceSetupScreen* s, bool anyReady) {
  Screen* screen = &s->screen;
  FormatRaceLength(s->lengthText, sizeof s->lengthText, SetupRaceLength);
  snprintf(s->windText, sizeof s->windText, "%s", WindText(SetupWind));
  FormatQualifyingTime(s->qualifyingText, sizeof s->qualifyingText, SetupQualifyingMinutes);
  const TrackPath* path = CurrentWorld ? CurrentWorld->currentPath : nullptr;
  // Qualifying is offered only for a race with a length, on a closed driving path, and without a
  // layout that sets its own start position.
  const bool qualifying = SetupRaceLength != 0 && path && (path->pathFlags & PATH_DRIVING) &&
                          (path->pathFlags & PATH_CLOSED) && !LayoutHasStartPosition();
  Colour* waiting = anyReady ? &WaitingColour : &InterfaceColours.buttonGreen;
  auto texts = [&] {
    AddControl(nullptr, 0.4f, 0.83f, 0.6f, 0.89f, 0, s->lengthText, 0, 0, ControlStyle::Button, Unselected(), nullptr);
    AddControl(nullptr, 0.4f, 0.89f, 0.6f, 0.95f, 0, s->windText, 0, 0, ControlStyle::Button, Unselected(), nullptr);
    if (qualifying) {
      AddControl(nullptr, 0.15f, 0.89f, 0.35f, 0.95f, 0, s->qualifyingText, 0, 0, ControlStyle::Button, Unselected(),
                 nullptr);
    }
  };
  // The cases are tried in this order: a ready user gets only Cancel, then a hot lap or a guest
  // without track rights gets Ready without arrows, and whoever is left gets arrows and GO.
  if (LocalUserReady()) {
    texts();
    AddControl(screen, 0.65f, 0.83f, 1.0f, 1.0f, 0, TX_3a_cancelbt, 0, 0, ControlStyle::CornerButton,
               &InterfaceColours.buttonRed, SetReadyButton);
    return;
  }
  if (HotlapMode || !GuestMaySelectTracks()) {
    texts();
    AddControl(screen, 0.65f, 0.83f, 1.0f, 1.0f, 1, TX_3a_readybtn, 0, 0, ControlStyle::CornerButton, waiting,
               SetReadyButton);
    return;
  }
  auto arrows = [&](float x1, float x2, float x3, float x4, float y, const char* text, ControlCallback callback) {
    AddControlRaw(screen, x1, y, x2, y + 0.06f, 0, LEFT_ARROW, 0, 0, ControlStyle::PressButton, Unselected(),
                  callback);
    AddControl(nullptr, x2, y, x3, y + 0.06f, 0, text, 0, 0, ControlStyle::Button, Unselected(), nullptr);
    AddControlRaw(screen, x3, y, x4, y + 0.06f, 1, RIGHT_ARROW, 0, 0, ControlStyle::PressButton, Unselected(),
                  callback);
  };
  arrows(0.3f, 0.4f, 0.6f, 0.7f, 0.83f, s->lengthText, LapsButton);
  arrows(0.3f, 0.4f, 0.6f, 0.7f, 0.89f, s->windText, WindButton);
  // The text moves left from 0.15 to -0.05 to make room for its arrows, the right one ending at
  // 0.25, just before the wind's left arrow at 0.3.
  if (qualifying) arrows(-0.15f, -0.05f, 0.15f, 0.25f, 0.89f, s->qualifyingText, QualifyingButton);
  const Race* race = CurrentRace;
  // CannotStart skips its driver check from RUN_NOGFX on, so GO tests for a driver itself.
  if (race && race->playerCount > 0 && CurrentWorld && CurrentWorld->configCount > 0) {
    AddControl(screen, 0.75f, 0.83f, 1.0f, 1.0f, 1, TX_3a_capitlgo, 0, 0, ControlStyle::CornerButton, waiting,
               SetReadyButton);
  }
}

// The big box that says why the race cannot start yet, or null.
const char* CannotStart(RaceSetupScreen* s) {
  const TrackWorld* world = CurrentWorld;
  const Race* race = CurrentRace;
  // The first reason that applies is shown, and this test must come first because the next one
  // reads the world.
  if (!world) return TX_3a_no_track;
  if (world->IsLoading()) {
    snprintf(s->loadingText, sizeof s->loadingText, "%s", world->loadingText);
    return s->loadingText;
  }
  if (RunMode < RUN_NOGFX && (!race || race->playerCount == 0)) return TX_3a_nodriver;
  if (RunMode < RUN_NOGFX && !CarListReady) return TX_3a_carerror;
  if (RaceRunning()) return TX_3a_raceinpr;
  return nullptr;
}

}  // namespace

void AddRaceSetupControls(RaceSetupScreen* s) {
  Screen* screen = &s->screen;
  if (IsMultiplayerHost()) {
    snprintf(s->title, sizeof s->title, "%s", GameName);
  } else if (IsGuest()) {
    // The name the host gave while we joined; joined by address, the host
    // name setting is empty.
    snprintf(s->title, sizeof s->title, "%s", JoinClient.hostGameName[0] ? JoinClient.hostGameName : ServerName);
  } else {
    snprintf(s->title, sizeof s->title, "%s", HotlapMode ? TX_3a_tit_hotl : TX_3a_tit_sply);
  }
  SetScreenTitle(s->title, 4, 0.15f, MultiplayerGameOn);
  // Being ready takes away the player, garage, track and back buttons, so the user has to cancel
  // before changing these or leaving.
  const bool ready = LocalUserReady();
  snprintf(s->driverText, sizeof s->driverText, "%s", UserTable[OwnConnectionId].driverName);
  Label(-1.0f, -0.93f, 0.625f, -0.85f, s->driverText, true);
  if (!ready) AddRowButton(screen, TX_3a_playrbtn, -0.95f, SETUP_PLAYER, RaceSetupAction);
  Label(-1.0f, -0.175f, 0.625f, -0.095f, s->previewName, true);
  if (!ready && RunMode < RUN_NOGFX) AddRowButton(screen, TX_3a_garagbtn, -0.195f, SETUP_GARAGE, RaceSetupAction);
  AddTrackBlock(s);
  if (!HotlapMode) AddSkillBlock(s);
  AddRaceBlock(s);
  AddGrid(s);
  if (MultiplayerGameOn) AddConnections(s);
  if (!ready) {
    if (MultiplayerGameOn) {
      AddBackButton(IsChangingTrack() ? nullptr : screen, SETUP_LEAVE_ONLINE, RaceSetupAction,
                    IsMultiplayerHost() ? TX_3a_endgmbtn : TX_3a_leavebtn);
    } else {
      AddBackButton(IsChangingTrack() ? nullptr : screen, SETUP_BACK, RaceSetupAction, nullptr);
    }
  }
  // The reason replaces the whole settings block: while it shows there are no settings, no arrows
  // and no ready button.
  if (const char* why = CannotStart(s)) {
    AddControl(nullptr, 0.4f, 0.83f, 1.0f, 1.0f, 0, why, 0, 0, ControlStyle::CornerButton, &InterfaceColours.buttonRed,
               nullptr);
    return;
  }
  bool anyReady = false;
  for (int i = 0; i < UserTableCount; ++i) anyReady = anyReady || UserIsReady(i);
  AddSettings(s, anyReady);
}

void JoinOrSwapPosition(Screen*, ControlWord, ControlWord id) {
  Race* race = CurrentRace;
  if (!race || RefuseRaceChange()) return;
  // The checks are made here and not only in the layout, because RaceSetupJoinRace calls this
  // directly with id 0.
  if (id.Int() == 1) {
    if (CheckActionAllowed(TX_3a_swap_pos)) return;
    const RacePlayer* local = LocalPlayer();
    const int row = race->selectedPlayer;
    if (!local || row < 0 || row >= race->playerCount) return;
    // Byte 1 tells a swap (1) from a removal (0) in the same packet type. Players are named by
    // playerId, not by row, as rows may shift before the packet is played.
    const uint8_t packet[4] = {PACKET_REMOVE_PLAYER, 1, local->info.playerId, race->players[row].info.playerId};
    QueueGamePacket(packet, sizeof packet);
    return;
  }
  if (!SelectedCar[0]) return ShowInfoMessage(TX_3a_nocarsel);
  // The host may have taken the chosen car off its list since it was
  // chosen: it would refuse the join and drop the connection.
  if (MultiplayerGameOn && !ChosenCarAllowed()) {
    char line[96];
    snprintf(line, sizeof line, TX_3g_host_dis, SelectedCar);
    return ShowInfoMessage(line);
  }
  if (CheckActionAllowed(TX_3a_joinrace)) return;
  SendJoinRequest();
}

void RemoveGridPlayer(Screen*, ControlWord, ControlWord index) {
  Race* race = CurrentRace;
  if (!race || index.Int() < 0 || index.Int() >= race->playerCount) return;
  if (RaceRunning()) return ShowInfoMessage(TX_3a_araceinp);
  if (GuestJoining) return ShowCantWhilePlayerConnecting(TX_3a_remvplyr);
  const uint8_t packet[4] = {PACKET_REMOVE_PLAYER, 0, race->players[index.Int()].info.playerId, 0};
  // The player leaves the grid only when the packet is played, so RaceSetupRemoveLocalPlayers can
  // call this for row after row without the rows moving under its loop.
  QueueGamePacket(packet, sizeof packet);
}

}  // namespace qov
