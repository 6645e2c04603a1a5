// The host command interpreter (see session/host_commands.h). Commands are
// tried in a fixed order; a failed command changes nothing.
#include "session/host_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/file_list.h"
#include "core/game_mode.h"
#include "core/little_endian.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/host_console.h"
#include "net/host_settings.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/track_table.h"
#include "screens/entry_menu.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/screen_links.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/layout_messages.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

// Written by Fail and emptied at the start of each HostCommand call, so it is non-empty only when
// the last command failed. The chat entry points copy it into their reply.
char HostCommandError[64] = {};
// Set by "rcm" and kept until the next "rcm"; "rcm_all" and "rcm_ply" send it as often as wanted.
// While it is empty, sending clears the message instead.
char RaceControlText[64] = {};

namespace {

// The numbers matter: CheckLayoutChangeAllowed and IsValidUserName return plain 0 for "go on" and
// FAILED for "refused", so their callers test for non-zero.
enum Result { NOT_COMMAND = 0, DONE = 1, FAILED = 2 };

// One parsed command line. Both pointers refer to buffers of the HostCommand caller chain, so a
// Call must not outlive the run of its command.
struct Call {
  const char* word;
  const char* parameter;  // after the separator, "" for none
  int user;
  int level;  // 2 the host, 1 an admin guest, 0 none
};

// Stores the reason, cut to 63 characters, and returns FAILED so that a handler can refuse with a
// single return statement.
int Fail(const char* text) {
  snprintf(HostCommandError, sizeof HostCommandError, "%s", text);
  return FAILED;
}

bool Has(const Call& c) { return c.parameter[0] != 0; }
bool InSetup() { return SessionState == SESSION_NONE; }

// Builds a game packet from its leading bytes and fills the rest with zeros up to `size`; a list
// longer than `size` sets the length itself. Each value is cut to 8 bits, so callers clamp first,
// and neither the list nor `size` may exceed the 72 bytes of the buffer.
void Queue(std::initializer_list<int> bytes, size_t size) {
  uint8_t p[72] = {};
  size_t n = 0;
  for (int b : bytes) p[n++] = static_cast<uint8_t>(b);
  QueueGamePacket(p, size < n ? n : size);
}

// A whole number of the parameter; false when it is not one.
bool Number(const char* text, int& value) {
  // Digits may be followed by a blank and more text: "12 x" gives 12, while "12x" and "x" are
  // refused.
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if (end == text || (*end && *end != ' ')) return false;
  // Held within +-100000 so that callers can add small offsets, such as n + 1 for "maxguests",
  // without overflowing an int.
  value = v < -100000 ? -100000 : v > 100000 ? 100000 : static_cast<int>(v);
  return true;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// "DQ1", "dq2r": a track code, a configuration digit, optional reversed.
bool ParseTrack(const char* text, char world[4], int& configuration, int& reversed) {
  const size_t n = strlen(text);
  // The length is tested first, so the characters read after it exist. "dq2r" gives world "DQ2",
  // configuration 2 and reversed 1; the digit stays in the world name, the "r" does not. The
  // outputs are written only once every test has passed.
  if (n < 3 || n > 4 || !isalpha(static_cast<unsigned char>(text[0])) ||
      !isalpha(static_cast<unsigned char>(text[1])) || text[2] < '1' || text[2] > '9') {
    return false;
  }
  if (n == 4 && text[3] != 'r' && text[3] != 'R') return false;
  if (FindTrackCode(text) < 0) return false;
  world[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  world[1] = static_cast<char>(toupper(static_cast<unsigned char>(text[1])));
  world[2] = text[2];
  world[3] = 0;
  configuration = text[2] - '0';
  reversed = n == 4;
  return true;
}

// The track name starts at byte 4 and takes the remaining 32 bytes, terminator included. Unlike
// the packets of Queue, this one goes through SendToHost.
void SendTrackPacket(const char* world, int configuration, int reversed, int scheme) {
  uint8_t p[36] = {MPT_TRACK, static_cast<uint8_t>(configuration), static_cast<uint8_t>(reversed),
                   static_cast<uint8_t>(scheme)};
  snprintf(reinterpret_cast<char*>(p + 4), 32, "%s", world);
  SendToHost(p, sizeof p);
}

// Returns 0 when the layout may be changed, else FAILED with the reason stored. Besides the setup
// screen it requires that no guest is joining, no track is changing or loading and no layout
// records still wait to be sent.
int CheckLayoutChangeAllowed() {
  if (SessionState != SESSION_NONE) return Fail("Command for setup screen only");
  if (GuestJoining) return Fail(GetMessageText(2));
  if (ChangingTrack || TrackLoading || LayoutRecordsToSend() > 0) return Fail(GetMessageText(1));
  return 0;
}

// Despite the name, 0 means the name is acceptable and FAILED that it is not. Only the length is
// tested, 3 to 23 characters.
int IsValidUserName(const char* name) {
  const size_t n = strlen(name);
  if (n < 3 || n > 23) return Fail("User name is not valid");
  return 0;
}

// The race player of the user whose user name matches: the one he drives
// himself, before the AI drivers he added; one of those when he drives none.
RacePlayer* PlayerOfUserName(const char* name) {
  Race* race = CurrentRace;
  if (!race) return nullptr;
  for (int u = 0; u < UserTableCount; ++u) {
    if (strcasecmp(UserTable[u].userName, name) != 0) continue;
    RacePlayer* ai = nullptr;
    for (int i = 0; i < race->playerCount; ++i) {
      RacePlayer& p = race->players[i];
      if (p.info.connection != u) continue;
      // A player the user drives himself wins at once, wherever he stands in the list; the first
      // other one is only remembered as the fallback.
      if (p.info.kind <= PLAYER_REMOTE) return &p;
      if (!ai) ai = &p;
    }
    // A matching user without any race player does not end the search: a later table entry may
    // have the same name.
    if (ai) return ai;
  }
  return nullptr;
}

void RemoveEveryGuest() {
  // Starts at 1 because entry 0 is this program. The loop only marks the guests for removal.
  for (int u = 1; u < UserTableCount; ++u) UserTable[u].remove = 1;
}

// `bit` is a mask, not a bit number: "mustpit" passes 64. Anything but "yes" or "no" leaves
// MpFlags as it was and reports no change.
int SetFlag(const Call& c, int bit) {
  if (!strcasecmp(c.parameter, "no")) {
    MpFlags &= ~bit;
  } else if (!strcasecmp(c.parameter, "yes")) {
    MpFlags |= bit;
  } else {
    return Fail("Parameter is not valid");
  }
  HostFlagsChanged();
  return DONE;
}

int Layouts(const Call& c) {
  char track[32];
  if (Has(c)) {
    // The parameter becomes part of a file pattern, so it is held to track length and to letters,
    // digits, '_' and '-'; a '/' or '*' would change which files are matched.
    if (strlen(c.parameter) < 3 || strlen(c.parameter) > 4 || !IsSafeNameParameter(c.parameter)) {
      return Fail("Unknown track parameter");
    }
    snprintf(track, sizeof track, "%s", c.parameter);
  } else {
    snprintf(track, sizeof track, "%s", MapName);
  }
  char pattern[64];
  snprintf(pattern, sizeof pattern, "data/layout/%s_*.lyt", track);
  FileList files;
  files.Build(pattern, FILELIST_BY_NAME, 64, nullptr, false);
  if (files.Count() == 0) return Fail("No layouts found for this track");
  char line[64] = ":";
  // The length of the track and its underscore, skipped in each file name: "DQ1_club.lyt" is
  // listed as "club".
  const size_t prefix = strlen(track) + 1;
  for (int i = 0; i < files.Count(); ++i) {
    char name[64];
    const char* file = files.entries[static_cast<size_t>(i)].name;
    snprintf(name, sizeof name, "%s", file + (strlen(file) > prefix ? prefix : 0));
    CutAtLastDot(name);
    // The 2 allows for the ", " before the name, and 63 characters plus the terminator fill the
    // line. With 50 characters in it, a name of 11 still fits; one of 12 sends the line and starts
    // a new one.
    if (strlen(line) + strlen(name) + 2 > 63) {
      ReplyToUser(c.user, line);
      snprintf(line, sizeof line, ":");
    }
    // line[1] is zero while the line holds only its ":", so the first name gets a blank and later
    // ones a comma, as in ": club, oval".
    strncat(line, line[1] ? ", " : " ", sizeof line - strlen(line) - 1);
    strncat(line, name, sizeof line - strlen(line) - 1);
  }
  ReplyToUser(c.user, line);
  return DONE;
}

int Autocross(const Call& c) {
  if (!Has(c)) return Fail("This command needs a parameter");
  if (!IsSafeNameParameter(c.parameter)) return Fail("Could not open layout");
  if (CheckLayoutChangeAllowed()) return FAILED;
  char name[64], path[96];
  // With MapName "DQ1", "/autox club" reads data/layout/DQ1_club.lyt.
  snprintf(name, sizeof name, "%s_%s", MapName, c.parameter);
  snprintf(path, sizeof path, "data/layout/%s.lyt", name);
  // Opened only to see that the file exists, before any player is taken out or any ready mark is
  // cleared; a mistyped name therefore costs the players nothing.
  FILE* f = fopen(path, "rb");
  if (!f) return Fail("Could not open layout");
  fclose(f);
  if (Race* race = CurrentRace) {
    for (int i = 0; i < race->playerCount; ++i) Queue({MPT_REMOVE_PLAYER, 0, race->players[i].info.playerId}, 4);
  }
  for (int i = 0; i < UserTableCount; ++i) UserTable[i].ready = 0;
  if (!LoadLayout(name, 1)) return Fail("Could not open layout");
  SendLayoutChunk();
  return DONE;
}

int Ban(const Call& c) {
  if (!MultiplayerGameOn) return Fail("Unknown command");
  char name[64];
  snprintf(name, sizeof name, "%s", c.parameter);
  // The last blank separates name and days, since a user name may itself contain blanks: "some
  // name 12" bans "some name" for 12 days.
  char* blank = strrchr(name, ' ');
  const char* digits = blank ? blank + 1 : "";
  const size_t n = strlen(digits);
  // One to five digits and nothing else, so atoi below cannot overflow; 99999 then becomes 999
  // days. Without a blank `digits` is empty and the command is refused, so `blank` is not null
  // further down.
  bool number = n >= 1 && n <= 5;
  for (size_t i = 0; number && i < n; ++i) number = isdigit(static_cast<unsigned char>(digits[i])) != 0;
  if (!number) return Fail("This command needs 2 parameters");
  const int days = Clamp(atoi(digits), 0, 999);
  while (blank > name && blank[-1] == ' ') --blank;
  *blank = 0;
  if (IsValidUserName(name)) return FAILED;
  BanNameAndKick(name, 1, days);
  ReportBanToMaster(name);
  return DONE;
}

// Handles the commands that take a user name. The name is resolved to a player id, and the packets
// carry that id.
int PlayerCommand(const Call& c) {
  if (!CurrentRace || !MultiplayerGameOn) return Fail("Unknown command");
  if (IsValidUserName(c.parameter)) return FAILED;
  RacePlayer* player = PlayerOfUserName(c.parameter);
  if (!player) return Fail("Parameter is not valid");
  const int id = player->info.playerId;
  const char* w = c.word;
  if (!strcasecmp(w, "spectate")) {
    Queue({MPT_RACE_REQUEST, 9, id, 1}, 4);
  } else if (!strcasecmp(w, "pitlane")) {
    Queue({MPT_RACE_REQUEST, 9, id, 0}, 4);
    uint8_t p[PLAYER_INFO_PACKET_SIZE];
    BuildPlayerInfoPacket(player->info, p);
    // Changes the packet's copy only; player->info keeps its value here.
    p[4 + 33] = 0;
    QueueGamePacket(p, sizeof p);
  } else if (!strcasecmp(w, "rcm_ply")) {
    SendRaceControlMessage(id);
  } else if (!strcasecmp(w, "rcc_ply")) {
    ClearRaceControlMessage(id);
  } else {
    // The final 6 stands for "p_45", the one word left: Run passes no others here. A new player
    // command needs its own branch above, or it would be sent as this penalty.
    const int kind = !strcasecmp(w, "p_dt") ? 1 : !strcasecmp(w, "p_sg") ? 3 : !strcasecmp(w, "p_30") ? 5 : 6;
    Queue({MPT_PENALTY, id, kind, 0}, 4);
  }
  return DONE;
}

// The position in `words` is the value stored, so the order of a list is part of its meaning:
// "random" sets RaceStart to 3, the number SendGridOrder takes for a random grid. `out` is
// untouched on failure.
int Word(const Call& c, const char* const* words, int count, int& out) {
  const int i = FindNameIndex(c.parameter, words, count);
  if (i < 0) return Fail("Parameter is not valid");
  out = i;
  return DONE;
}

// Kept by hand, apart from the tables in Run, so a new command must be added here to be listed.
// The longest line has 63 characters, the same limit that Layouts keeps for its replies.
const char* const HELP[4] = {
    ": restart end names exit track weather wind qual laps hours pps",
    ": maxguests carsmax carshost carsguest spectate kick ban unban",
    ": vote select midrace mustpit cars start autox axlist axclear",
    ": rstmin rstend autokick pass msg w ws",
};

bool Is(const Call& c, const char* word) { return strcasecmp(c.word, word) == 0; }

// The sender's car in the car table, -1 when he has none.
int CarIndexOfUser(int user) {
  // A user who has only AI drivers in the race counts as having no car.
  const Race* race = CurrentRace;
  for (int i = 0; race && i < race->playerCount; ++i) {
    const RacePlayer& p = race->players[i];
    if (p.info.connection == user && p.info.kind <= PLAYER_REMOTE && p.car) return FindCarCode(p.car->carCode);
  }
  return -1;
}

// "m", "find", "w", "ws": statistics queries relayed to the online
// service through the master link, on behalf of a user with a master id.
int Statistics(const Call& c) {
  if (!Has(c)) return Fail("This command needs a parameter");
  // Without a master link or a master id the query is dropped and still counts as done, so the
  // sender sees no error. The range test must come before UserTable is indexed.
  if (!CanReportToMaster() || c.user < 0 || c.user >= UserTableCount || UserTable[c.user].masterId == 0) return DONE;
  const uint32_t id = UserTable[c.user].masterId;
  char text[64];
  if (Is(c, "m")) {
    snprintf(text, sizeof text, "%s", c.parameter);
    SendMasterQuery(id, text);
    return DONE;
  }
  if (Is(c, "find")) {
    snprintf(text, sizeof text, "%s %s", c.word, c.parameter);
    SendMasterQuery(id, text);
    return DONE;
  }
  if (Is(c, "w")) {
    const SessionValues v = CurrentSessionValues();
    // Only the two letters of the track are looked up; configuration and direction travel as
    // separate values, with 1 in place of a configuration that is not set.
    const char family[3] = {v.track[0], v.track[1], 0};
    snprintf(text, sizeof text, "%s", c.parameter);
    SendStatisticsQuery(c.user, FindTrackCode(family), v.configuration > 0 ? v.configuration : 1, v.reversed,
                        CarIndexOfUser(c.user), text);
    return DONE;
  }
  // "ws TRACK CAR TEXT"
  char track[8] = {}, car[8] = {};
  const char* rest = c.parameter;
  const char* blank = strchr(rest, ' ');
  if (!blank) return Fail("Not enough parameters");
  const size_t n = static_cast<size_t>(blank - rest);
  // At most 7 characters are copied into the zeroed 8-byte array, which leaves it terminated; the
  // car code below relies on the same.
  if (n >= sizeof track) return Fail("Unknown track parameter");
  memcpy(track, rest, n);
  char world[4];
  int configuration = 0, reversed = 0;
  if (!ParseTrack(track, world, configuration, reversed)) return Fail("Unknown track parameter");
  rest = blank + 1;
  blank = strchr(rest, ' ');
  // Text must follow the blank after the car, so "ws" with a track and a car alone is refused.
  if (!blank || !blank[1]) return Fail("Not enough parameters");
  const size_t m = static_cast<size_t>(blank - rest);
  if (m >= sizeof car) return Fail("Unknown car parameter");
  memcpy(car, rest, m);
  const int carIndex = m == 3 ? FindCarCode(car) : -1;
  if (carIndex < 0) return Fail("Unknown car parameter");
  snprintf(text, sizeof text, "%s", blank + 1);
  SendStatisticsQuery(c.user, FindTrackCode(world), configuration, reversed, carIndex, text);
  return DONE;
}

// Tries the commands in order of the rights they need: first those open to everyone, then the
// setup commands, then those for admins. A word's place in this order decides who may use it.
int Run(const Call& c) {
  // Handed back to the caller before any check of rights, with no error stored.
  if (Is(c, "me")) return NOT_COMMAND;
  if (Is(c, "m") || Is(c, "find") || Is(c, "w") || Is(c, "ws")) return Statistics(c);
  if (Is(c, "axlist")) return Layouts(c);
  // Bit 2 of MpFlags is the one the "select" command switches: while it is set, guests without
  // admin rights may use the setup commands too.
  const bool select = c.level > 0 || (MpFlags & 2);
  const char* const setupCommands[] = {"autox", "axclear", "track", "weather", "qual", "laps", "hours", "wind"};
  for (const char* w : setupCommands) {
    if (!Is(c, w)) continue;
    if (!select) return Fail("You do not have admin rights");
    if (Is(c, "autox")) return Autocross(c);
    if (Is(c, "axclear")) {
      if (CheckLayoutChangeAllowed()) return FAILED;
      SendLayoutClear();
      UpdateNetwork();
      return DONE;
    }
    if (!Has(c)) return Fail("This command needs a parameter");
    if (Is(c, "track")) {
      char world[4];
      int configuration = 0, reversed = 0;
      if (!ParseTrack(c.parameter, world, configuration, reversed)) return Fail("Unknown track parameter");
      // The weather is carried over only when the named track is the one already loaded; another
      // track starts with 0.
      const bool loaded = CurrentWorld && !strcasecmp(MapName, world);
      SendTrackPacket(world, configuration, reversed, loaded ? TrackSelection.weather : 0);
      return DONE;
    }
    int n = 0;
    if (!Number(c.parameter, n)) return Fail("Parameter is not valid");
    if (Is(c, "laps")) {
      if (n < 0 || n > 1000) return Fail("Parameter is not valid");
      // Lap counts travel in one byte: up to 100 as they are, above that in steps of ten. 250
      // becomes (250 - 100) / 10 + 100 = 115, and so does 255; 1000 becomes 190, the highest lap
      // code.
      const int code = n > 100 ? (n - 100) / 10 + 100 : n;
      if (InSetup()) Queue({MPT_LAPS, 0, Clamp(code, 0, 190), 0}, 4);
      return DONE;
    }
    if (Is(c, "hours")) {
      if (n < 1 || n > 48) return Fail("Parameter is not valid");
      // Hours continue after the lap codes: 1 hour is 191 and 48 hours are 238. Outside the setup
      // screen a valid number is accepted without effect.
      if (InSetup()) Queue({MPT_LAPS, 0, n + 190, 0}, 4);
      return DONE;
    }
    if (!InSetup()) return DONE;
    if (Is(c, "weather")) {
      if (!CurrentWorld || ChangingTrack || TrackLoading) return DONE;
      // Users count weathers from 1, the packet from 0: 3 sends 2, while 0 and negative numbers
      // send 0 and anything above 15 sends 14. The rest of the current track selection is sent
      // along unchanged.
      SendTrackPacket(MapName, TrackSelection.configuration, TrackSelection.reversed, n < 1 ? 0 : Clamp(n - 1, 0, 14));
    } else if (Is(c, "qual")) {
      Queue({MPT_QUALIFY_TIME, Clamp(n, 0, 60), 0, 0}, 4);
    } else {
      Queue({MPT_WIND, Clamp(n, 0, 2), 0, 0}, 4);
    }
    return DONE;
  }
  // Everything below needs admin rights, and "exit" the host itself.
  const char* const adminCommands[] = {
      "restart", "qualify", "end",    "names",   "reinit",  "exit",    "help",     "?",       "maxguests", "carsmax",
      "carshost", "carsguest", "pps", "rcm",     "rcm_all", "rcc_all", "ban",      "kick",    "spectate",  "pitlane",
      "rcm_ply",  "rcc_ply",  "p_dt", "p_sg",    "p_30",    "p_45",    "unban",    "pass",    "vote",      "select",
      "midrace",  "mustpit",  "rstmin", "rstend", "autokick", "start", "cars",     "msg"};
  // A command handled below must also stand in adminCommands, or it is refused here. An admin
  // guest who types "exit" gets the same answer as for a word that does not exist.
  bool known = false;
  for (const char* w : adminCommands) known |= Is(c, w);
  if (!known || (Is(c, "exit") && c.level < 2)) return Fail("Unknown command");
  if (c.level == 0) return Fail("You do not have admin rights");
  // DONE says only that the request was made; the request functions can still refuse it, and
  // nothing of that comes back here.
  if (Is(c, "restart")) return RequestStartRace(), DONE;
  if (Is(c, "qualify")) return RequestQualify(), DONE;
  if (Is(c, "end")) return RequestEndRace(), DONE;
  if (Is(c, "names")) {
    HostConsole.names ^= 1;
    HostConsole.usersChanged = 1;
    return DONE;
  }
  if (Is(c, "reinit")) {
    if (!MultiplayerGameOn || MultiplayerReplayPlaying) return Fail("Unknown command");
    // The same removal marks as for "exit"; the two commands differ in the end request,
    // HOST_RESTART here and HOST_END there.
    RemoveEveryGuest();
    HostEndRequest = HOST_RESTART;
    return DONE;
  }
  if (Is(c, "exit")) {
    RemoveEveryGuest();
    HostEndRequest = HOST_END;
    return DONE;
  }
  if (Is(c, "help") || Is(c, "?")) {
    for (const char* line : HELP) ReplyToUser(c.user, line);
    return DONE;
  }
  if (Is(c, "rcm")) {
    // Refused rather than cut when it does not fit the 64 bytes with its terminator. An empty
    // parameter is allowed and empties the stored text.
    if (strlen(c.parameter) > 63) return Fail("Parameter is not valid");
    snprintf(RaceControlText, sizeof RaceControlText, "%s", c.parameter);
    return DONE;
  }
  if (Is(c, "rcm_all")) return SendRaceControlMessage(0), DONE;
  if (Is(c, "rcc_all")) return ClearRaceControlMessage(0), DONE;
  if (Is(c, "pass")) {
    // As with "rcm", a missing parameter is valid here and leaves GamePass empty, which is why
    // this stands above the general parameter test.
    if (strlen(c.parameter) > 15) return Fail("Parameter is not valid");
    snprintf(GamePass, sizeof GamePass, "%s", c.parameter);
    ReportPasswordFlags();
    // Tools that start guests read the password from the status file.
    if (MultiplayerGameOn) WriteHostStatusFile();
    return DONE;
  }
  if (!Has(c)) return Fail("This command needs a parameter");
  if (Is(c, "ban")) return Ban(c);
  if (Is(c, "kick") || Is(c, "unban")) {
    if (!MultiplayerGameOn) return Fail("Unknown command");
    if (IsValidUserName(c.parameter)) return FAILED;
    if (Is(c, "kick")) {
      // The same call as in Ban, but with both the ban argument and the days at 0.
      BanNameAndKick(c.parameter, 0, 0);
    } else {
      UnbanName(c.parameter);
    }
    return DONE;
  }
  const char* const playerCommands[] = {"spectate", "pitlane", "rcm_ply", "rcc_ply", "p_dt", "p_sg", "p_30", "p_45"};
  for (const char* w : playerCommands) {
    if (Is(c, w)) return PlayerCommand(c);
  }
  if (Is(c, "vote")) return SetFlag(c, 1);
  if (Is(c, "select")) return SetFlag(c, 2);
  if (Is(c, "midrace")) return SetFlag(c, 32);
  if (Is(c, "mustpit")) return SetFlag(c, 64);
  if (Is(c, "autokick")) {
    static const char* const words[] = {"no", "yes", "ban", "spectate"};
    return Word(c, words, 4, AutoKick);
  }
  if (Is(c, "start")) {
    static const char* const words[] = {"fixed", "finish", "reverse", "random"};
    return Word(c, words, 4, RaceStart);
  }
  if (Is(c, "cars")) {
    int set = 0;
    if (!ParseCarList(c.parameter, &set)) return Fail("Parameter is not valid");
    // ParseCarList's set has one bit per car; the mask drops bits at or above CAR_MODEL_COUNT.
    MpRules = set & ((1 << CAR_MODEL_COUNT) - 1);
    HostCarsChanged();
    return DONE;
  }
  if (Is(c, "msg")) {
    if (strlen(c.parameter) >= 64) return Fail("Parameter is not valid");
    ShowMessage(c.parameter, &NamedColours[COLOUR_PASTEL_YELLOW], -1);
    PlayMessageSample(SAMPLE_SYS_MESSAGE);
    for (int i = 0; i < CountConnections(); ++i) SendSystemMessage(i, c.parameter, 0);
    return DONE;
  }
  int n = 0;
  if (!Number(c.parameter, n)) return Fail("Parameter is not valid");
  if (Is(c, "maxguests")) {
    // Stored one higher than the number typed: 11 gives 12, and negative numbers give the minimum
    // of 1. The settings from here on are clamped to their range instead of refused, unlike "laps"
    // and "hours".
    MaxGuests = Clamp(n + 1, 1, MAX_CONNECTIONS);
    if (MultiplayerGameOn) WriteHostStatusFile();
  }
  if (Is(c, "carsmax")) CarsInRace = Clamp(n, 1, 24);
  if (Is(c, "carshost")) CarsPerHost = Clamp(n, 0, 3);
  if (Is(c, "carsguest")) CarsPerGuest = Clamp(n, 0, 3);
  if (Is(c, "pps")) PacksPerSec = Clamp(n, 3, 6);
  if (Is(c, "rstmin")) HostStart.restartMinSeconds = Clamp(n, 0, 300);
  if (Is(c, "rstend")) HostStart.restartEndSeconds = Clamp(n, 0, 300);
  return DONE;
}

// The entry installed as HostCommandFunction. It keeps the sender's own user number, so his rights
// apply, and writes `reply` only on failure.
int FromChat(const char* line, int user, char* reply, size_t size) {
  const int r = HostCommand(line, user);
  if (r == FAILED) snprintf(reply, size, "%s", HostCommandError);
  return r;
}

}  // namespace

// Runs the line as user 0 and so with the host's rights; the unnamed argument has no influence.
// The error is translated for the reply, which FromChat does not do.
int HostCommandFromChatLine(const char* line, int, char* reply, size_t size) {
  const int r = HostCommand(line, 0);
  if (r == FAILED) {
    int found = 0;
    snprintf(reply, size, "%s", TranslateMessage(HostCommandError, &found));
  }
  return r;
}

// Null and empty text are refused along with every character except letters, digits, '_' and '-'.
// With no '.', '/' or '%' let through, the text can be put into a layout file name without leaving
// its folder.
bool IsSafeNameParameter(const char* text) {
  if (!text || !text[0]) return false;
  for (const char* p = text; *p; ++p) {
    // isalnum is undefined for negative values, which a plain char can hold for characters above
    // 127.
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (!isalnum(ch) && ch != '_' && ch != '-') return false;
  }
  return true;
}

int HostCommand(const char* line, int user) {
  HostCommandError[0] = 0;
  if (!line || line[0] != '/') return Fail("Unknown command");
  char word[16];
  const char* rest = SplitCommandWord(word, line);
  // Exactly one separator is skipped, so "/laps 5" and "/laps=5" both give "5"; a further blank
  // stays part of the parameter.
  if (*rest == ' ' || *rest == '=') ++rest;
  // Only user 0 reaches level 2. The range test guards the table access, and a number outside the
  // table ends up with level 0.
  Call c{word, rest, user, user == 0 ? 2 : (user > 0 && user < UserTableCount && UserTable[user].admin ? 1 : 0)};
  return Run(c);
}

// Player id 0, as "rcm_all" passes it, addresses everyone. The packet is 4 leading bytes and the
// 64 of the text.
void SendRaceControlMessage(int playerId) {
  if (!RaceControlText[0]) return ClearRaceControlMessage(playerId);
  uint8_t p[68] = {MPT_RACE_CONTROL_MESSAGE, static_cast<uint8_t>(playerId)};
  snprintf(reinterpret_cast<char*>(p + 4), 64, "%s", RaceControlText);
  QueueGamePacket(p, sizeof p);
}

// Travels as a race request with code 10 rather than as an empty message; again id 0 is for
// everyone.
void ClearRaceControlMessage(int playerId) {
  const uint8_t p[4] = {MPT_RACE_REQUEST, 10, static_cast<uint8_t>(playerId), 0};
  QueueGamePacket(p, sizeof p);
}

// Links the interpreter to the code that calls through HostCommandFunction.
void InstallHostCommands() {
  HostCommandFunction = FromChat;
}

}  // namespace qov
