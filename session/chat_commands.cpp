/*
 * Takes a line entered in the game or arriving over a link and treats it as chat or as a slash
 * command. HandleChatLine sends a plain line out as chat; a slash line becomes a Command, is shown
 * with its secrets masked, and goes to RunCommand, which picks a handler by its word. The handlers
 * check argument, rights and the state of race and screens before they change the global choices,
 * queue a packet or call a hook in ScreensAbove. A word without a handler ends in OtherCommand,
 * which passes it to the guest's host, to the host command interpreter or out as chat.
 */
#include "session/chat_commands.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/game_mode.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "controls/keyboard_steering.h"
#include "core/text_fields.h"
#include "graphics/colours.h"
#include "karvo/drumel.h"
#include "karvo/karvo.h"
#include "net/joiner_handshake.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "session/screen_links.h"
#include "session/lesson_run.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr int WORD_SIZE = 16;
constexpr int SETUP_NAME_LIMIT = 15;  // characters of a set-up or colours name
constexpr int PLAYER_NAME_LIMIT = 24;
constexpr int MSO_PACKET_SIZE = 132;
// The numbered standard texts of the refusals.
constexpr int MSG_NEEDS_PARAMETER = 36, MSG_NOT_ENOUGH_PARAMETERS = 38, MSG_UNKNOWN_CAR = 40,
              MSG_PARAMETER_NOT_VALID = 44, MSG_NO_LOAD = 49, MSG_NO_SAVE = 50;

// What one command line is: its word, its argument and where it came from.
struct Command {
  // The whole line, slash and secrets included. It is borrowed from HandleChatLine's caller, so a
  // Command may not outlive that call.
  const char* line;
  char word[WORD_SIZE];
  const char* argument;  // "" when the word ends the line
  int source;
  // Read only for lines with limited rights, where OtherCommand needs it before the host command
  // interpreter may run.
  bool authenticated;
};

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }
// Returns nothing, so a handler can say why and leave in one statement, "return Refuse(...)".
void Refuse(const char* text) { ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1); }

// Goes by the source alone: an authenticated outside line still counts as limited and may not
// write files.
bool LimitedRights(const Command& c) { return c.source == CHAT_FROM_OUTSIDE || c.source == CHAT_FROM_MASTER; }

// Outside lines write no files.
bool MayWriteFiles(const Command& c) {
  if (!LimitedRights(c)) return true;
  Refuse("Not allowed from this link");
  return false;
}

bool NeedsArgument(const Command& c) {
  if (c.argument[0]) return true;
  Refuse(GetMessageTextVar(MSG_NEEDS_PARAMETER));
  return false;
}

// A name that becomes part of a path may not reach outside its folder.
bool PathArgument(const Command& c) {
  // An absent argument is refused first, so that it gets its own message and not the one for a bad
  // name.
  if (!NeedsArgument(c)) return false;
  if (IsRefusedFileName(c.argument)) {
    Refuse(GetMessageTextVar(MSG_PARAMETER_NOT_VALID));
    return false;
  }
  return true;
}

bool LocalPlayerInRace() { return CurrentRace && CurrentRace->HasLocalPlayer(); }

bool Dedicated() { return RunMode != RUN_GAME; }

// A hook may be unset. The null test comes first, and a screen without its hook counts as not
// free.
bool EntryFree() { return ScreensAbove.entryMenuIsFree && ScreensAbove.entryMenuIsFree(); }
bool SetupFree() { return ScreensAbove.raceSetupIsFree && ScreensAbove.raceSetupIsFree(); }

void ShowOwnCarAgain() {
  if (SetupFree() && ScreensAbove.raceSetupShowOwnCar) ScreensAbove.raceSetupShowOwnCar();
}

// The keyboard steering pair in use: the keyboard's with keyboard
// steering on, else the wheel's and mouse's.
float& SpeedReduction() { return ControlType == 0 && SteerKb != 0 ? SpeedSteerReductionKb : SpeedSteerReductionWm; }
// Returns a reference, so the command that assigns to it writes straight into the setting in use
// and leaves the other pair as it was.
float& HalfReduction() { return ControlType == 0 && SteerKb != 0 ? HalfReduceSpeedKb : HalfReduceSpeedWm; }

void SpeedReduce(const Command& c) {
  // Without an argument the value is only shown. "1.5" is stored as 1.00, and a text that is no
  // number reads as 0.
  if (c.argument[0]) SpeedReduction() = std::clamp(static_cast<float>(atof(c.argument)), 0.0f, 1.0f);
  ShowMessageF("speedreduce=%.2f", SpeedReduction());
}

void ReduceHalf(const Command& c) {
  // Held between 10 and 200: "5" becomes 10, and so does a text that is no number, since atof
  // gives 0 for it.
  if (c.argument[0]) HalfReduction() = std::clamp(static_cast<float>(atof(c.argument)), 10.0f, 200.0f);
  ShowMessageF("reducehalf=%.2f", HalfReduction());
}

void LoadKb(const Command& c) {
  if (!PathArgument(c)) return;
  if (!LoadKeyboardSteering(c.argument)) Refuse(GetMessageTextVar(MSG_NO_LOAD));
}

void SaveKb(const Command& c) {
  // Saving asks for the right to write files as well, which LoadKb does without.
  if (!PathArgument(c) || !MayWriteFiles(c)) return;
  if (!SaveKeyboardSteering(c.argument)) Refuse(GetMessageTextVar(MSG_NO_SAVE));
}

void ChooseCar(const Command& c) {
  if (!NeedsArgument(c)) return;
  if (LocalPlayerInRace()) return Refuse(TX_3g_drv_alrd);
  const int car = FindCarCode(c.argument);
  if (car < 0) return Refuse(GetMessageTextVar(MSG_UNKNOWN_CAR));
  // Choosing the same car again stops here, so the set-up and colours already chosen for it are
  // kept.
  if (strcasecmp(SelectedCar, CarNames[car]) == 0) return;
  // One bit for each place in the car table: the car at index 3 is allowed when the mask has bit 8
  // set.
  if (!(AllowedCarsMask & (1u << car))) {
    char text[MESSAGE_TEXT_SIZE];
    snprintf(text, sizeof text, TX_3g_host_dis, CarCodes[car]);
    return Refuse(text);
  }
  CopyStringPadded(SelectedCar, CarNames[car], sizeof SelectedCar);
  // The chosen files belong to the old car by their path, so both choices go back to the first
  // built-in one and the names are cleared.
  SetupIndex = 0;
  ColoursIndex = 0;
  memset(SetupName, 0, sizeof SetupName);
  memset(ColoursName, 0, sizeof ColoursName);
  ShowOwnCarAgain();
}

// The name is tried before the code; -1 means that SelectedCar matches neither.
int SelectedCarTableIndex() {
  const int car = FindCarName(SelectedCar);
  return car >= 0 ? car : FindCarCode(SelectedCar);
}

// The setup and colour commands: a file of the selected car.
bool SettingsFileExists(const Command& c, const char* extension) {
  const int car = SelectedCarTableIndex();
  // An index of -1 would read before the start of CarCodes.
  if (car < 0) return false;
  char path[96];
  snprintf(path, sizeof path, "data\\settings\\%s_%s.%s", CarCodes[car], c.argument, extension);
  return PathExists(path);
}

// The checks that setup and colour share. The length and path checks must pass before
// SettingsFileExists builds a path from the argument.
bool SettingsName(const Command& c) {
  if (!NeedsArgument(c)) return false;
  if (LocalPlayerInRace()) {
    Refuse(TX_3g_drv_alrd);
    return false;
  }
  // Checked before any file is looked for.
  if (strlen(c.argument) > SETUP_NAME_LIMIT) {
    Refuse(TX_3a_namelong);
    return false;
  }
  if (IsRefusedFileName(c.argument)) {
    Refuse(GetMessageTextVar(MSG_PARAMETER_NOT_VALID));
    return false;
  }
  return true;
}

void ChooseSetup(const Command& c) {
  if (!SettingsName(c)) return;
  if (!SettingsFileExists(c, "set")) return Refuse(TX_3g_setup_nf);
  CopyStringPadded(SetupName, c.argument, sizeof SetupName);
  // -1 means "from the file named in SetupName"; CarDataPacket::SetLocal then loads that file
  // instead of a built-in set-up.
  SetupIndex = -1;
  ShowOwnCarAgain();
}

void ChooseColour(const Command& c) {
  if (!SettingsName(c)) return;
  if (!SettingsFileExists(c, "col")) return Refuse(TX_3g_colournf);
  // When the garage's hook answers true the command is done, and the global choice below is left
  // alone.
  if (ScreensAbove.garageSelectSkin && ScreensAbove.garageSelectSkin(c.argument)) return;
  CopyStringPadded(ColoursName, c.argument, sizeof ColoursName);
  ColoursIndex = -1;
  // The choice is also written to the player's record for the car where there is one, so that the
  // record and the global choice agree.
  if (PlayerCarColours* record = FindPlayerCarRecord()) {
    record->coloursIndex = -1;
    CopyStringPadded(record->coloursName, c.argument, sizeof record->coloursName);
  }
  ShowOwnCarAgain();
}

void ChoosePlayer(const Command& c) {
  // Loading a profile needs the right to write files too, because the present profile is saved
  // first.
  if (!PathArgument(c) || !MayWriteFiles(c)) return;
  char path[96];
  snprintf(path, sizeof path, "data\\misc\\%s.ply", c.argument);
  if (strlen(c.argument) >= PLAYER_NAME_LIMIT || !PathExists(path)) return Refuse(TX_3a_plynotfd);
  // Must come before the new name is copied in, while the profile still carries its own name.
  SavePlayerProfile();
  char old[sizeof PlayerProfile.name.name];
  memcpy(old, PlayerProfile.name.name, sizeof old);
  CopyStringPadded(PlayerProfile.name.name, c.argument, sizeof PlayerProfile.name.name);
  if (LoadPlayerProfile(false)) {
    if (CurrentRace) CurrentRace->SendLocalPlayerInfo();
    return;
  }
  // The load failed, so the old name goes back; otherwise the present profile would stay in memory
  // under the name of another.
  memcpy(PlayerProfile.name.name, old, sizeof old);
  ShowMessage2(TX_3a_cnocolon, c.argument, &NamedColours[COLOUR_PASTEL_RED]);
}

void Join(const Command&) {
  if (!CurrentRace) return;
  if (Dedicated()) return Refuse(TX_3g_comnoded);
  if (LocalPlayerInRace()) return Refuse(TX_3g_drv_alrd);
  // With the race setup screen free, joining means starting the race from there; otherwise a
  // request to join the running race is made.
  if (SetupFree() && ScreensAbove.raceSetupStartRace) return ScreensAbove.raceSetupStartRace();
  RequestJoinRace();
}

void Spectate(const Command&) {
  if (!CurrentRace) return;
  if (Dedicated()) return Refuse(TX_3g_comnoded);
  if (!LocalPlayerInRace()) return Refuse(TX_3g_drv_noin);
  // The race setup screen removes the local players itself; only without it does the packet below
  // go out.
  if (SetupFree() && ScreensAbove.raceSetupRemoveLocalPlayers) return ScreensAbove.raceSetupRemoveLocalPlayers();
  const uint8_t packet[4] = {17, 7, 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void Leave(const Command&) {
  if (!CurrentRace) return;
  if (Dedicated()) return Refuse(TX_3g_comnoded);
  if (!(NetworkGame && IsMultiplayerGuest())) return Refuse(TX_3g_comguest);
  // The guest leaves the game, as the race setup's leave does: ending only
  // his own session would leave him racing out of step with the others
  // until the host dropped him for it.
  RequestLeave();
}

void KarvoPortCommand(const Command& c) {
  if (!NeedsArgument(c)) return;
  const long port = strtol(c.argument, nullptr, 10);
  // Both links are shut before the port is judged, so any argument ends the present connection.
  // "0", "70000" or a word then leaves it closed, while 1 to 65535 opens it on the new port.
  Drumel::Close();
  DrumelMode = 0;
  if (port >= 1 && port <= 65535) {
    snprintf(KarvoPort, sizeof KarvoPort, "%ld", port);
    Karvo::Initialise();
  } else {
    Karvo::Close();
  }
}

void Mso(const Command& c) {
  if (!NeedsArgument(c)) return;
  if (Karvo::LinkState() == KS_CLOSED) return Refuse(TX_3g_karvonop);
  uint8_t packet[MSO_PACKET_SIZE] = {'M', 'S', 'O', 0};
  // The first four bytes are the type and a zero, which leaves 128 bytes for the text.
  CopyStringPadded(reinterpret_cast<char*>(packet + 4), c.argument, MSO_PACKET_SIZE - 4);
  Karvo::Send(packet, MSO_PACKET_SIZE);
}

void SinglePlayer(const Command&) {
  if (!EntryFree() || !ScreensAbove.entryMenuOpenRaceSetup) return Refuse(TX_3g_comentry);
  ScreensAbove.entryMenuOpenRaceSetup();
}

// Wants an address, one blank and a port. The entry screen is called only after both parts have
// passed their checks.
void Multiplayer(const Command& c) {
  if (!EntryFree() || !ScreensAbove.entryMenuJoin) return Refuse(TX_3g_comentry);
  if (!NeedsArgument(c)) return;
  char address[16] = {};
  const char* space = strchr(c.argument, ' ');
  const size_t length = space ? static_cast<size_t>(space - c.argument) : strlen(c.argument);
  // At most 15 characters fit the zeroed 16-byte buffer, so the copy below always keeps its
  // terminating zero.
  if (length > 15) return Refuse(GetMessageTextVar(MSG_PARAMETER_NOT_VALID));
  memcpy(address, c.argument, length);
  if (!space || !space[1]) return Refuse(GetMessageTextVar(MSG_NOT_ENOUGH_PARAMETERS));
  const char* port = space + 1;
  const size_t portLength = strlen(port);
  // One to five characters, all digits. The port runs to the end of the line, so "123 4" is
  // refused for its blank.
  bool digits = portLength >= 1 && portLength <= 5;
  for (size_t i = 0; digits && i < portLength; ++i) digits = isdigit(static_cast<unsigned char>(port[i])) != 0;
  if (!IsLocalNetworkAddress(address) || !digits) return Refuse(GetMessageTextVar(MSG_PARAMETER_NOT_VALID));
  ScreensAbove.entryMenuJoin(address, port);
}

// The mode tells the two replay commands apart: 0 for spr, 1 for mpr.
void Replay(const Command& c, int mode) {
  if (!EntryFree() || !ScreensAbove.entryMenuPlayReplay) return Refuse(TX_3g_comentry);
  if (!PathArgument(c)) return;
  ScreensAbove.entryMenuPlayReplay(c.argument, mode);
}

// The setup screen's commands; false (said) when they cannot run now.
bool SetupScreenCommand(const char* action) {
  if (!SetupFree()) {
    Refuse(TX_3g_comsetup);
    return false;
  }
  if (Dedicated()) {
    Refuse(TX_3g_comnoded);
    return false;
  }
  // The action is the text put into the refusal while a guest is joining. A null action skips this
  // check, as clear does.
  if (action && GuestJoining) {
    char text[MESSAGE_TEXT_SIZE];
    snprintf(text, sizeof text, TX_3a_cantjoin, action);
    Refuse(text);
    return false;
  }
  return true;
}

// With a name, adds that driver unless he is unknown or already in the race; without one, takes
// the next name not in use.
void AddAi(const Command& c) {
  if (!SetupScreenCommand(TX_3a_addaidrv)) return;
  int index = -1;
  if (c.argument[0]) {
    for (int i = 0; i < AI_NAME_COUNT; ++i) {
      if (strncasecmp(AiNameTable[i].name, c.argument, AI_NAME_SIZE) == 0) index = i;
    }
    if (index < 0) return Refuse(TX_3g_unknwnai);
    if (CurrentRace && CurrentRace->FindPlayerByName(AiNameTable[index].name)) return Refuse(TX_3g_drv_alrd);
  } else {
    // Holds pointers into the race's player list, not copies, so it is good only while that list
    // stands unchanged.
    const char* used[RACE_MAX_PLAYERS];
    int count = 0;
    for (int i = 0; CurrentRace && i < CurrentRace->playerCount && count < RACE_MAX_PLAYERS; ++i) {
      used[count++] = CurrentRace->players[i].info.name;
    }
    const AiNameRecord* next = NextFreeAiName(used, count);
    // With every name in use the command ends without a message.
    if (!next) return;
    // The record lies inside AiNameTable, so its distance from the start is the index that the
    // screen's hook expects.
    index = static_cast<int>(next - AiNameTable);
  }
  if (ScreensAbove.raceSetupAddAi) ScreensAbove.raceSetupAddAi(index);
}

void Ready(bool ready) {
  if (!SetupScreenCommand(TX_3a_setready)) return;
  const uint8_t packet[4] = {14, static_cast<uint8_t>(ready ? 1 : 0), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

void Clear() {
  if (!SetupScreenCommand(nullptr) || !CurrentRace) return;
  // Queues one packet for each player in the list, with his id in the third byte.
  for (int i = 0; i < CurrentRace->playerCount; ++i) {
    const uint8_t packet[4] = {11, 0, CurrentRace->players[i].info.playerId, 0};
    QueueGamePacket(packet, sizeof packet);
  }
}

// A chat line to every connection, into the recordings and onto the
// message lines.
void SendChat(const char* line) {
  // A long line goes out as two packets, and each part is sent, recorded and shown on its own.
  char parts[2][CHAT_PART_SIZE];
  const int count = SplitChatLine(line, parts);
  for (int k = 0; k < count; ++k) {
    uint8_t packet[CHAT_PACKET_SIZE];
    BuildChatPacket(parts[k], packet);
    SendControlPacket(-1, packet, sizeof packet);
    if (IsMprRecording()) StashControlPacket(NetworkFrame, OwnConnectionId, CHAT_PACKET_SIZE, packet);
    if (IsSprRecording()) WriteSprMessage(parts[k]);
    ShowMessage(parts[k], &NamedColours[COLOUR_LIGHT_GREY], OwnConnectionId);
  }
}

// Every other command: a guest's go to its host as chat; on a host or
// alone, the host command interpreter answers.
void OtherCommand(const Command& c) {
  // A guest's line goes to its host, which needs the password of an
  // admin login as typed.
  if (NetworkGame && IsMultiplayerGuest() && !MultiplayerReplayPlaying) return SendChat(c.line);
  // A line that goes out as chat to everyone never carries a password.
  char masked[MESSAGE_TEXT_SIZE];
  // Made before the rights check because both ways out as chat below need it; only the interpreter
  // gets the line as typed.
  MaskSecretArguments(c.line, masked, sizeof masked);
  // The host's own commands need an authenticated link from outside.
  if (LimitedRights(c) && !c.authenticated) return SendChat(masked);
  char reply[MESSAGE_TEXT_SIZE] = {};
  // 0 means the command was not taken, also when no handler is installed, and the line goes out as
  // chat. 2 means there is a reply to show. Any other result ends here silently.
  const int result = HostCommandHandler ? HostCommandHandler(c.line, c.source == CHAT_FROM_CONSOLE, reply, sizeof reply) : 0;
  if (result == 0) return SendChat(masked);
  if (result == 2) Say(reply);
}

// Ends a race or replay at once unless it is a live network game. There, or with no session
// running, "end" is treated like any word without a handler.
void EndCommand(const Command& c) {
  const bool running = SessionState == SESSION_RACE || SessionState == SESSION_REPLAY;
  const bool live = NetworkGame && !MultiplayerReplayPlaying;
  if (running && !live) {
    LessonEndSession();
    return RequestSessionEnd();
  }
  OtherCommand(c);
}

bool Is(const Command& c, const char* word) { return strcasecmp(c.word, word) == 0; }

// The first matching word wins, whatever its case. A new command must be tested above the last
// line, or it goes to OtherCommand and may end up as chat.
void RunCommand(const Command& c) {
  if (Is(c, "speedreduce")) return SpeedReduce(c);
  if (Is(c, "reducehalf")) return ReduceHalf(c);
  if (Is(c, "loadkb")) return LoadKb(c);
  if (Is(c, "savekb")) return SaveKb(c);
  if (Is(c, "car")) return ChooseCar(c);
  if (Is(c, "setup")) return ChooseSetup(c);
  if (Is(c, "colour")) return ChooseColour(c);
  if (Is(c, "player")) return ChoosePlayer(c);
  if (Is(c, "join")) return Join(c);
  // The own players' spectate takes no argument: with a user name it is
  // the host's command for that user's player.
  if (Is(c, "spectate") && !c.argument[0]) return Spectate(c);
  if (Is(c, "leave")) return Leave(c);
  if (Is(c, "karvo")) return KarvoPortCommand(c);
  if (Is(c, "mso")) return Mso(c);
  if (Is(c, "sp")) return SinglePlayer(c);
  if (Is(c, "mp")) return Multiplayer(c);
  if (Is(c, "spr")) return Replay(c, 0);
  if (Is(c, "mpr")) return Replay(c, 1);
  if (Is(c, "ai")) return AddAi(c);
  if (Is(c, "ready")) return Ready(true);
  if (Is(c, "cancel")) return Ready(false);
  if (Is(c, "clear")) return Clear();
  // HandleChatLine has already shown the line; returning here keeps it from going out as chat.
  if (Is(c, "out")) return;
  if (Is(c, "end")) return EndCommand(c);
  OtherCommand(c);
}

// The word is not terminated at its end, so the length is compared first. That also keeps
// "passing" from matching "pass".
bool IsSecretWord(const char* word, size_t length) {
  static const char* const secrets[] = {"pass", "admin", "password"};
  for (const char* s : secrets) {
    if (strlen(s) == length && strncasecmp(word, s, length) == 0) return true;
  }
  return false;
}

}  // namespace

// Copies the line with the arguments of secret words replaced by three dots. "/admin=abc /pass=x
// y" becomes "/admin=... /pass=...": the blank before "/pass" ends the first argument, while the
// one inside "x y" does not.
void MaskSecretArguments(const char* line, char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  if (!line) return;
  size_t w = 0;
  // Drops what does not fit and keeps one place for the terminating zero written at the end.
  auto put = [&](char ch) {
    if (w + 1 < size) out[w++] = ch;
  };
  const char* p = line;
  while (*p) {
    // A word after a slash: "/pass=x" or "/pass x"; its argument runs to
    // the next blank that begins another slash word, or to the end.
    if (*p == '/' && (p == line || p[-1] == ' ')) {
      const char* word = p + 1;
      const char* end = word;
      while (*end && *end != ' ' && *end != '=') ++end;
      for (const char* q = p; q < end; ++q) put(*q);
      if (IsSecretWord(word, static_cast<size_t>(end - word)) && *end) {
        put(*end);
        const char* arg = end + 1;
        const char* stop = arg;
        while (*stop && !(*stop == ' ' && stop[1] == '/')) ++stop;
        // An empty argument gets no dots, so "/pass=" stays as it is.
        if (stop > arg) {
          put('.'), put('.'), put('.');
        }
        // Goes on at the blank before the next slash word, so that the blank is copied and the
        // word is checked in its turn.
        p = stop;
        continue;
      }
      p = end;
      continue;
    }
    put(*p++);
  }
  out[w] = 0;
}

// Answers the number of parts filled. A line of 63 characters stays whole; one of 70 gives a part
// of 63 and a part of 7. With one part the second is left unwritten.
int SplitChatLine(const char* line, char parts[2][CHAT_PART_SIZE]) {
  const size_t length = strlen(line);
  if (length < 64) {
    CopyStringPadded(parts[0], line, CHAT_PART_SIZE);
    return 1;
  }
  CopyStringPadded(parts[0], line, CHAT_PART_SIZE);
  // The second packet's field holds 63 characters too: the rest of a
  // longer line is cut there.
  CopyStringPadded(parts[1], line + 63, CHAT_PART_SIZE);
  return 2;
}

bool IsLocalNetworkAddress(const char* address) {
  const size_t length = strlen(address);
  // Four single digits with three dots make 7 characters, four groups of three digits make 15.
  return length >= 7 && length <= 15 && IsLanAddress(address);
}

void HandleChatLine(const char* line, int source, int authenticated) {
  if (!line || !line[0]) return;
  if (line[0] != '/') return SendChat(line);
  Command c{};
  c.line = line;
  c.source = source;
  c.authenticated = authenticated != 0;
  const char* after = SplitCommandWord(c.word, line);
  // Steps over the one character that ends the word. At the end of the line it points to the
  // terminating zero, so the argument is never null and the handlers can test its first character.
  c.argument = *after ? after + 1 : after;
  // A "/me" line is chat, so it leaves before the masking and the command log.
  if (strcasecmp(c.word, "me") == 0) return SendChat(line);
  // Every command is logged and told to the outside program, its secrets
  // masked.
  char masked[MESSAGE_TEXT_SIZE];
  MaskSecretArguments(line, masked, sizeof masked);
  if (!LogMessages) WriteDebugLog(masked);
  ShowMessage(masked, &NamedColours[COLOUR_LIGHT_GREY], -2);
  RunCommand(c);
}

}  // namespace qov
