/*
 * Turns the start options into global settings. ParseStartOptions takes one text and
 * ParseStartArguments the split command line, and both drive a Parser: Keyword checks the name and
 * the order, Value trims, Apply checks the range and stores. A cfg option makes the same Parser
 * read a file through ParseText, after which nothing more of the command line is read. The first
 * error sets START_INVALID and ends parsing, but settings stored by earlier options stay changed.
 * FinishParsing comes last and passes on the Karvo port when there was no error.
 */
#include "core/start_options.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/car_tables.h"
#include "core/config.h"
#include "platform/files.h"

namespace qov {

int RunMode = RUN_GAME;
int StartKind = START_NORMAL;
char StartErrorText[128];
char StartErrorDetail[512];
char StartWarningText[64];
// One -1 for each number field, in the order of the struct. A field added without its own -1 would
// start at 0, which for wind or laps counts as a given value.
HostStartSettings HostStart = {{}, -1, -1, -1, -1, -1, -1, -1, -1};
char KarvoPort[8];
void (*KarvoStartHook)() = nullptr;

namespace {

// The values index KEYWORDS, so both lists must keep the same order. Apply also counts on vote,
// select, midrace and mustpit standing next to each other.
enum Keyword {
  KW_CFG, KW_HOST, KW_JOIN, KW_KILL, KW_USEMASTER, KW_PASS, KW_ADMIN, KW_IP, KW_PORT, KW_TRACK, KW_CONFIG,
  KW_REVERSED, KW_WEATHER, KW_CARS, KW_MAXGUESTS, KW_CARSMAX, KW_CARSHOST, KW_CARSGUEST, KW_PPS, KW_QUAL, KW_LAPS,
  KW_WIND, KW_DEDICATED, KW_VOTE, KW_SELECT, KW_MIDRACE, KW_MUSTPIT, KW_RSTMIN, KW_RSTEND, KW_AUTOKICK, KW_START,
  KW_KARVO, KW_WINDOWED, KEYWORD_COUNT
};

const char* const KEYWORDS[KEYWORD_COUNT] = {
    "cfg",      "host",   "join",    "kill",    "usemaster", "pass",   "admin",    "ip",        "port",
    "track",    "config", "reversed", "weather", "cars",     "maxguests", "carsmax", "carshost", "carsguest",
    "pps",      "qual",   "laps",    "wind",    "dedicated", "vote",   "select",   "midrace",   "mustpit",
    "rstmin",   "rstend", "autokick", "start",  "karvo",     "windowed"};

// In these lists the position of a word is the number that gets stored, so reordering one changes
// the meaning of its option. The positions in DEDICATED_WORDS are the RunModeValue numbers:
// "nogfx" is 2, RUN_NOGFX.
const char* const NO_YES[] = {"no", "yes"};
const char* const USEMASTER_WORDS[] = {"no", "yes", "hidden"};
const char* const DEDICATED_WORDS[] = {"no", "yes", "nogfx", "invisible"};
const char* const AUTOKICK_WORDS[] = {"no", "yes", "ban", "spectate"};
const char* const START_WORDS[] = {"fixed", "finish", "reverse", "random"};

constexpr int MAX_WORD = 96;            // keyword and value, terminator included
constexpr long MAX_CONFIG_FILE = 2048;  // bytes
// One bit per car model, from bit 0 up; three models would give (1 << 3) - 1 = 7.
constexpr int ALL_CARS = (1 << CAR_MODEL_COUNT) - 1;

// "a, b and c" of a word list.
std::string WordList(const char* const* words, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    // The last word is joined by "and", the ones between by commas: "no, yes and hidden".
    if (i > 0) list += i + 1 == count ? " and " : ", ";
    list += words[i];
  }
  return list;
}

// Quotes at most 40 characters and stops at a blank or line end, so a long text cannot fill the
// message. It relies on `length`, not on a terminator, because a text may come straight from a
// file buffer.
std::string FirstWordDetail(const char* text, size_t length) {
  size_t end = 0;
  while (end < length && end < 40 && text[end] != ' ' && text[end] != '\r' && text[end] != '\n') end++;
  return "start options begin with /, as in /host=NAME; the first word was " + std::string(text, end);
}

// The 95 is MAX_WORD - 1 written out, and must change with it. The value itself is left out, which
// also keeps an overlong password from being shown.
std::string TooLongDetail(int k) {
  return "the value of /" + std::string(KEYWORDS[k]) + " is longer than 95 characters";
}

std::string CurrentFolder() {
  // With a null buffer getcwd allocates the result itself, so it has to be freed here. It returns
  // null on failure, and then "." stands in for the folder.
  char* folder = getcwd(nullptr, 0);
  std::string name = folder ? folder : ".";
  free(folder);
  return name;
}

// A game port: digits only, 1 .. 65535.
bool IsPortNumber(const char* text) {
  if (!*text) return false;
  // Apply lets at most five characters through to this point, so the sum cannot overflow.
  long port = 0;
  for (const char* c = text; *c; ++c) {
    if (!isdigit(static_cast<unsigned char>(*c))) return false;
    port = port * 10 + (*c - '0');
  }
  return port >= 1 && port <= 65535;
}

// Whether data\wld holds the world file of the track; `known` lists those
// that it holds.
bool IsKnownTrack(const char* track, std::string* known) {
  bool found = false;
  // The loop goes on after a match, since `known` has to list all the tracks for the error
  // message. The four characters cut off each name are ".wld".
  for (const FoundFile& f : FindFiles("data\\wld\\*.wld")) {
    std::string name = f.name.substr(0, f.name.size() - 4);
    if (strcasecmp(name.c_str(), track) == 0) found = true;
    if (!known->empty()) *known += ", ";
    *known += name;
  }
  return found;
}

struct Parser {
  int n = 0;               // parameter counter; messages name n + 1
  bool startSeen = false;  // a start keyword (or karvo) came already
  bool inFile = false;     // parsing a host configuration file
  bool done = false;       // an error or kill ended parsing
  // Held back until FinishParsing, so that an error in a later option keeps the link from
  // starting. 0 counts as no port.
  int karvoPort = 0;
  std::string firstStart;  // the start option that began the options, for messages

  // The first error ends parsing. `text` is the system's own message; the
  // detail says what was given and what is allowed.
  void Fail(const char* text, const std::string& detail = "") {
    // Both texts are cut to their buffers, so a long list of tracks may lose its end.
    snprintf(StartErrorText, sizeof StartErrorText, "%s", text);
    snprintf(StartErrorDetail, sizeof StartErrorDetail, "%s", detail.c_str());
    StartKind = START_INVALID;
    done = true;
  }
  // The format must hold exactly one %d. n counts finished options from 0, so in "/host=A /foo=1"
  // the unknown foo is met with n = 1 and reported as parameter 2.
  void FailParameter(const char* format, const std::string& detail) {
    char text[64];
    snprintf(text, sizeof text, format, n + 1);
    Fail(text, detail);
  }

  // The keyword's index, after the order rule (one start option first,
  // once); -1 when parsing ended here.
  int Keyword(const char* word, size_t length, bool endsText) {
    char keyword[MAX_WORD + 1];
    if (length >= MAX_WORD) {
      FailParameter("Parameter %d is invalid", "an option name is at most 95 characters long");
      return -1;
    }
    // The name is a piece of a longer text with no terminator of its own, so it is copied before
    // the lookup.
    memcpy(keyword, word, length);
    keyword[length] = 0;
    int k = FindNameIndex(keyword, KEYWORDS, KEYWORD_COUNT);
    if (k < 0) {
      FailParameter("Parameter %d is invalid",
                    "/" + std::string(keyword) + " is not a start option; the options are " + WordList(KEYWORDS, KEYWORD_COUNT));
      return -1;
    }
    // The text ended without an equals sign. This comes before the kill test, so kill needs the
    // sign as well.
    if (endsText) {
      FailParameter("Parameter %d is invalid", "/" + std::string(keyword) + " needs an equals sign and a value: /" +
                                                   keyword + "=VALUE");
      return -1;
    }
    // karvo is not in this group, yet it may open the options and then sets startSeen. So "/host=A
    // /karvo=5000" passes, while "/karvo=5000 /host=A" is refused as a second start.
    bool start = k == KW_CFG || k == KW_HOST || k == KW_JOIN || k == KW_KILL;
    if (start && startSeen) {
      Fail("Too many start parameters", "/" + std::string(keyword) + " comes after " + firstStart +
                                            ": one of /cfg, /host, /join, /kill or /karvo begins the options, once");
      return -1;
    }
    if (!start && k != KW_KARVO && !startSeen) {
      Fail("Info parameter before start parameter",
           "/" + std::string(keyword) + " comes before any of /cfg, /host, /join, /kill or /karvo, which begin the "
                                        "options, as in /host=NAME /" + keyword + "=...");
      return -1;
    }
    if (!startSeen) firstStart = "/" + std::string(KEYWORDS[k]);
    startSeen = true;
    // The -1 here is no error: StartKind holds the result, and the value after the equals sign is
    // not read.
    if (k == KW_KILL) {
      StartKind = START_KILL;
      done = true;
      return -1;
    }
    return k;
  }

  // Checks and takes one keyword's raw value (CR and LF already left out,
  // at most MAX_WORD - 2 characters).
  void Value(int k, char* value) {
    // Trims in the caller's buffer. In a single text the value runs up to the next slash, so
    // "/host=My Name /wind=1" delivers "My Name " with the blank before the slash.
    size_t length = strlen(value);
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t')) value[--length] = 0;
    // An empty pass or admin is let through, which is how an option sets no password.
    if (length == 0 && k != KW_PASS && k != KW_ADMIN) {
      FailParameter("Parameter %d contains no info",
                    "/" + std::string(KEYWORDS[k]) + "= is empty: it needs a value");
      return;
    }
    Apply(k, value, length);
  }

  void Apply(int k, const char* value, size_t length);
  void ParseConfigFile(const char* name);
  void ParseText(const char* text, size_t length);
};

// "%d": a number after optional blanks and sign; false when there is none.
bool ParseNumber(const char* text, int* value) {
  while (*text == ' ' || *text == '\t') text++;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') text++;
  if (!isdigit(static_cast<unsigned char>(*text))) return false;
  // Digits stop being added once n is above INT_MAX, so n stays below about 21.5 billion and
  // cannot overflow, however long the number is. The result is then clamped: 99999999999 becomes
  // INT_MAX, which the range check in Apply refuses. Text after the digits is ignored, so "12x"
  // reads as 12.
  long long n = 0;
  for (; isdigit(static_cast<unsigned char>(*text)); text++) {
    if (n <= INT_MAX) n = n * 10 + (*text - '0');
  }
  if (negative) n = -n;
  *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
  return true;
}

// Cuts the value to size - 1 characters and terminates it; callers that must refuse a long value
// check its length first.
void CopyField(char* field, size_t size, const char* value) { snprintf(field, size, "%s", value); }

void SetFlag(int bit, int on) { MpFlags = on ? (MpFlags | bit) : (MpFlags & ~bit); }

std::string Range(int min, int max) { return std::to_string(min) + " .. " + std::to_string(max); }

void Parser::Apply(int k, const char* value, size_t length) {
  const std::string given = "/" + std::string(KEYWORDS[k]) + "=" + value;
  // A number option: its range and its error text.
  auto number = [&](int min, int max, const char* error, int* out) {
    // Read into a local first, so the setting behind `out` keeps its old value when the option is
    // refused.
    int v = 0;
    if (!ParseNumber(value, &v)) {
      Fail(error, given + " is not a number; allowed " + Range(min, max));
      return false;
    }
    if (v < min || v > max) {
      Fail(error, given + "; allowed " + Range(min, max));
      return false;
    }
    *out = v;
    return true;
  };
  auto word = [&](const char* const* words, int count, const char* error, int* out) {
    // Matching ignores case, and what gets stored is the index of the word in its list.
    int v = FindNameIndex(value, words, count);
    if (v < 0) {
      Fail(error, given + "; allowed " + WordList(words, count));
      return false;
    }
    *out = v;
    return true;
  };
  // A text option. A password is never repeated in a message.
  auto text = [&](size_t max, const char* error, char* field, size_t size, bool secret = false) {
    if (length > max) {
      std::string what = secret ? "/" + std::string(KEYWORDS[k]) + "=" : given;
      Fail(error, what + " has " + std::to_string(length) + " characters; at most " + std::to_string(max));
      return false;
    }
    CopyField(field, size, value);
    return true;
  };
  // Relies on Keyword having let the start option come first. After a join, pass and admin both go
  // to ServerPass, so the later one wins; otherwise they set the hosted game's own passwords.
  bool join = StartKind == START_JOIN;
  int v = 0;
  switch (k) {
    case KW_CFG:
      if (length > 31) {
        Fail("Config name is too long", given + " has " + std::to_string(length) + " characters; at most 31");
      } else if (inFile) {
        // A file naming another (or itself) would never end.
        Fail("Too many start parameters", "a host configuration file cannot name another with /cfg");
      } else {
        ParseConfigFile(value);
      }
      return;
    case KW_HOST:
      // The settings below are reset here so that values from before do not carry over into the
      // hosted game. Later options such as pass, dedicated and cars then change them, which works
      // because host must come before them.
      StartKind = START_HOST;
      // A long host name leaves a warning and parsing goes on, whereas a join name over the same
      // length ends it.
      if (length > 31) {
        snprintf(StartWarningText, sizeof StartWarningText, "%s", "Host name truncated to 31 characters");
      }
      CopyField(GameName, sizeof GameName, value);
      GamePass[0] = 0;
      RunMode = RUN_GAME;
      MpRules = ALL_CARS;
      return;
    case KW_JOIN:
      if (!text(31, "Host name is too long", ServerName, sizeof ServerName)) return;
      StartKind = START_JOIN;
      ServerPass[0] = 0;
      AddressName = 1;
      return;
    case KW_USEMASTER:
      word(USEMASTER_WORDS, 3, "Unknown usemaster option", &ConnToMaster);
      return;
    case KW_PASS:
      text(15, "Password is too long", join ? ServerPass : GamePass, sizeof GamePass, true);
      return;
    case KW_ADMIN:
      text(15, "Admin password is too long", join ? ServerPass : GameAdmin, sizeof GameAdmin, true);
      return;
    case KW_IP:
      text(15, "IP address is too long", GameIp, sizeof GameIp);
      return;
    case KW_PORT:
      if (length > 5) {
        // The length is already known to be over the limit, so this call does nothing but produce
        // the error.
        text(5, "Port is too long", GamePort, sizeof GamePort);
        return;
      }
      // A port that cannot be opened would be saved as the game port and
      // fail every later host.
      if (!IsPortNumber(value)) {
        Fail("Port out of bounds", given + "; a port is a number " + Range(1, 65535));
        return;
      }
      CopyField(GamePort, sizeof GamePort, value);
      return;
    case KW_TRACK: {
      if (length > 15) {
        Fail("Track name is too long", given + " has " + std::to_string(length) + " characters; at most 15");
        return;
      }
      std::string known;
      if (!IsKnownTrack(value, &known)) {
        Fail("Unknown track", given + (known.empty() ? "; there are no tracks in data\\wld" : "; the tracks are " + known));
        return;
      }
      // Stored as typed. The track search ignores case, so the code here may differ in case from
      // the file's name.
      CopyField(HostStart.track, sizeof HostStart.track, value);
      CopyField(MapName, sizeof MapName, value);
      return;
    }
    case KW_CONFIG:
      number(1, 15, "Track config out of bounds", &HostStart.config);
      return;
    case KW_REVERSED:
      word(NO_YES, 2, "Unknown reversed option", &HostStart.reversed);
      return;
    case KW_WEATHER:
      // Goes through v because the stored number is one lower: option 1 becomes 0 and 15 becomes
      // 14. A refused number leaves the -1 in place.
      if (number(1, 15, "Track weather out of bounds", &v)) HostStart.weather = v - 1;
      return;
    case KW_CARS:
      // v is written only when the list is valid, so MpRules is not touched by a bad one.
      if (!ParseCarList(value, &v)) {
        Fail("Invalid cars option", given + "; a car list joins car codes (" + WordList(CarCodes, CAR_MODEL_COUNT) +
                                        ") and the groups ALL, ROAD, RACE, TBO, LRF, GTR with + and -, as in ROAD-VZA");
        return;
      }
      MpRules = v;
      return;
    case KW_MAXGUESTS:
      // Stored one higher than the option, so 23 guests give 24; the host status file subtracts
      // the one again when it writes "maxguests".
      if (number(1, 23, "Max guests out of bounds", &v)) MaxGuests = v + 1;
      return;
    case KW_CARSMAX:
      number(1, 20, "Max cars out of bounds", &CarsInRace);
      return;
    case KW_CARSHOST:
      number(0, 3, "Host cars out of bounds", &CarsPerHost);
      return;
    case KW_CARSGUEST:
      number(0, 3, "Guest cars out of bounds", &CarsPerGuest);
      return;
    case KW_PPS:
      number(3, 6, "Packs per sec out of bounds", &PacksPerSec);
      return;
    case KW_QUAL:
      number(0, 60, "Qualifying time out of bounds", &HostStart.qualifyingMinutes);
      return;
    // 100 stays 100, 250 becomes 150 / 10 + 100 = 115 and 1000 becomes 190. The division drops the
    // rest, so 105 is stored as 100. The host status file turns codes above 100 back with code *
    // 10 - 900.
    case KW_LAPS:
      // Up to 100 laps count one by one, above that in tens.
      if (number(0, 1000, "Number of laps out of bounds", &v)) HostStart.raceLength = v <= 100 ? v : (v - 100) / 10 + 100;
      return;
    case KW_WIND:
      number(0, 2, "Wind value out of bounds", &HostStart.wind);
      return;
    case KW_DEDICATED:
      word(DEDICATED_WORDS, 4, "Unknown dedicated option", &RunMode);
      return;
    case KW_VOTE:
    case KW_SELECT:
    case KW_MIDRACE:
    case KW_MUSTPIT: {
      // Both tables are indexed by the distance from KW_VOTE: midrace is 2 further on, so it takes
      // bit 32 and the third message. SetFlag leaves the other bits of MpFlags alone.
      static const int bits[] = {1, 2, 32, 64};
      static const char* const errors[] = {"Unknown vote option", "Unknown select option", "Unknown midrace option",
                                           "Unknown mustpit option"};
      if (word(NO_YES, 2, errors[k - KW_VOTE], &v)) SetFlag(bits[k - KW_VOTE], v);
      return;
    }
    case KW_RSTMIN:
      number(0, 300, "Restart time limit (rstmin) is out of bounds", &HostStart.restartMinSeconds);
      return;
    case KW_RSTEND:
      number(0, 300, "Restart time limit (rstend) is out of bounds", &HostStart.restartEndSeconds);
      return;
    case KW_AUTOKICK:
      word(AUTOKICK_WORDS, 4, "Unknown autokick option", &AutoKick);
      return;
    case KW_START:
      word(START_WORDS, 4, "Unknown start option", &RaceStart);
      return;
    case KW_KARVO:
      number(0, 65535, "Karvo port out of bounds", &karvoPort);
      return;
    case KW_WINDOWED:
      word(NO_YES, 2, "Unknown windowed option", &StartWindowed);
      return;
    // kill does not get here, because Keyword ends parsing for it.
    default:
      return;
  }
}

void Parser::ParseConfigFile(const char* name) {
  FILE* file = OpenFile(name, "rb");
  if (!file) {
    // Apply admits names of up to 31 characters, so the message fits.
    char text[80];
    snprintf(text, sizeof text, "Config file not found : %s", name);
    Fail(text, "the name is read in the program folder " + CurrentFolder());
    return;
  }
  // One byte more than the limit, so that a file that is too long shows itself by filling the
  // buffer. No terminator is added; ParseText works by length.
  char contents[MAX_CONFIG_FILE + 1];
  size_t size = fread(contents, 1, sizeof contents, file);
  fclose(file);
  if (size > static_cast<size_t>(MAX_CONFIG_FILE)) {
    return Fail("Config file is too long", std::string(name) + " holds more than 2048 bytes");
  }
  if (size == 0) return Fail("Config file is empty", std::string(name) + " holds no options");
  if (contents[0] != '/') {
    return Fail("Config file is not valid", std::string(name) + " must begin with an option, as in /host=NAME");
  }
  // The file's text takes the place of the rest of the command line; its
  // first option must be a start option again, and it goes on counting from
  // the cfg option's number.
  startSeen = false;
  // Makes Apply refuse a cfg option inside the file, so this nesting goes one level deep.
  inFile = true;
  ParseText(contents, size);
  // Makes the caller that was reading the command line stop once Value returns, even though the
  // file had no error.
  done = true;
}

void Parser::ParseText(const char* text, size_t length) {
  if (length == 0) return;
  if (text[0] != '/') return Fail("Invalid command line", FirstWordDetail(text, length));
  size_t pos = 1;
  while (!done) {
    // At the top of each round pos stands on the first character of an option name, just past its
    // slash.
    size_t begin = pos;
    while (pos < length && text[pos] != '=' && text[pos] != '/' && pos - begin < MAX_WORD) pos++;
    int k = Keyword(text + begin, pos - begin, pos >= length);
    if (k < 0) return;
    // Keyword has returned -1 if the text ended after the name, so text[pos] is still inside it. A
    // name followed directly by "/" gets an empty value, which Value accepts just for pass and
    // admin.
    if (text[pos] == '=') pos++;
    char value[MAX_WORD];
    size_t count = 0;
    for (; pos < length && text[pos] != '/'; pos++) {
      // Line ends are dropped, so options in a file may stand on lines of their own without the
      // break becoming part of a value.
      if (text[pos] == '\r' || text[pos] == '\n') continue;
      if (count == MAX_WORD - 1) return FailParameter("Parameter %d is too long", TooLongDetail(k));
      value[count++] = text[pos];
    }
    value[count] = 0;
    Value(k, value);
    if (done) return;
    n++;
    if (pos >= length) return;
    pos++;  // the "/" that begins the next option
    // Reached after a value, so a text cannot open with a comment. In "/host=A //note", line end,
    // "/wind=1", pos is now on the second slash of "//"; the loop skips to the line end, then past
    // the slash before "wind". It repeats for several comments in a row.
    while (pos < length && text[pos] == '/') {
      // "//" begins a comment that runs to the line end; the next option
      // begins at the next "/".
      while (pos < length && text[pos] != '\n') pos++;
      while (pos < length && text[pos] != '/') pos++;
      if (pos < length) pos++;
    }
    if (pos >= length) return;
  }
}

// Both entry points call this once parsing has stopped, whether by an error or not. The hook stays
// null until the link installs it; the port text is kept either way.
void FinishParsing(const Parser& parser) {
  if (StartKind == START_INVALID || parser.karvoPort == 0) return;
  snprintf(KarvoPort, sizeof KarvoPort, "%d", parser.karvoPort);
  if (KarvoStartHook) KarvoStartHook();
}

}  // namespace

// Returns the first match, and -1 for a null word.
int FindNameIndex(const char* word, const char* const* words, int count) {
  if (!word) return -1;
  for (int i = 0; i < count; i++) {
    if (strcasecmp(word, words[i]) == 0) return i;
  }
  return -1;
}

int ParseCarList(const char* text, int* carSet) {
  struct Group {
    const char* name;
    int cars;
  };
  static const Group groups[] = {{"ALL", ALL_CARS}, {"ROAD", 1919}, {"RACE", 260096},
                                 {"TBO", 28},       {"LRF", 1600},  {"GTR", 229376}};
  // Words apply from left to right, the first one as an addition. ROAD-TBO gives 1919 & ~28 =
  // 1891, while TBO-ROAD removes all that TBO added and fails as an empty set.
  int set = 0;
  bool remove = false;
  const char* p = text;
  while (true) {
    char word[8];
    size_t length = 0;
    for (; *p && *p != '+' && *p != '-' && *p != ' '; p++) {
      if (length == sizeof word - 1) return 0;
      word[length++] = *p;
    }
    word[length] = 0;
    // Also catches the empty word that a leading, doubled or trailing sign leaves, as in "ROAD+".
    if (length < 3) return 0;
    int cars = 0;
    // Car codes are tried before the group names, so a code would win over a group of the same
    // name.
    int car = FindCarCode(word);
    if (car >= 0) {
      cars = 1 << car;
    } else {
      for (const Group& g : groups) {
        if (strcasecmp(word, g.name) == 0) cars = g.cars;
      }
      if (cars == 0) return 0;
    }
    set = remove ? (set & ~cars) : (set | cars);
    // A blank or the end of the text finishes the list; what follows a blank is not looked at.
    if (*p != '+' && *p != '-') break;
    remove = *p == '-';
    p++;
  }
  if (set == 0) return 0;
  *carSet = set;
  return 1;
}

void ParseStartOptions(const char* text) {
  // Returns before any setting is touched, so StartKind stays START_NORMAL when nothing was given.
  if (!text || !*text) return;
  Parser parser;
  parser.ParseText(text, strlen(text));
  FinishParsing(parser);
}

void ParseStartArguments(int argc, const char* const* argv) {
  // First the arguments are joined into whole options without their leading slash: "/host=My" and
  // "Name" become "host=My Name". Parsing starts after that, so a value is complete when it is
  // checked.
  std::vector<std::string> options;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '/') {
      options.emplace_back(argv[i] + 1);
    } else if (options.empty()) {
      // A temporary Parser is enough, since Fail writes its result to globals.
      Parser().Fail("Invalid command line", FirstWordDetail(argv[i], strlen(argv[i])));
      return;
    } else {
      options.back() += ' ';
      options.back() += argv[i];
    }
  }
  Parser parser;
  for (const std::string& option : options) {
    size_t equals = option.find('=');
    bool hasValue = equals != std::string::npos;
    size_t keywordLength = hasValue ? equals : option.size();
    // A missing equals sign is passed as the end of the text, so Keyword returns -1 for it. The
    // value loop below therefore runs just when `equals` is a real position.
    int k = parser.Keyword(option.c_str(), keywordLength, !hasValue);
    if (k < 0) break;
    char value[MAX_WORD];
    size_t count = 0;
    for (size_t i = equals + 1; i < option.size(); i++) {
      if (option[i] == '\r' || option[i] == '\n') continue;
      if (count == MAX_WORD - 1) {
        parser.FailParameter("Parameter %d is too long", TooLongDetail(k));
        // Leaves the inner loop alone; the test of `done` after it ends the outer one.
        break;
      }
      value[count++] = option[i];
    }
    if (parser.done) break;
    value[count] = 0;
    parser.Value(k, value);
    if (parser.done) break;
    // Counted after the value is taken, so messages from Value and Apply still name the current
    // option.
    parser.n++;
  }
  FinishParsing(parser);
}

}  // namespace qov
