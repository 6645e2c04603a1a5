// Start options: words of a slash, a keyword, an equals sign and a value,
// on the command line or in a host configuration file named by the cfg
// option. They make the program host or join a game, run as a dedicated
// host, or pre-set the host's game options, before any window exists.
#pragma once
#include <string>
#include <vector>

namespace qov {

enum RunModeValue { RUN_GAME = 0, RUN_DEDICATED = 1, RUN_NOGFX = 2, RUN_INVISIBLE = 3 };
enum StartKindValue { START_INVALID = 0, START_NORMAL = 1, START_HOST = 2, START_JOIN = 3, START_KILL = 4 };

// Graphics run only below RUN_NOGFX, sound only at RUN_GAME.
extern int RunMode;
extern int StartKind;
// The message of the first invalid option (START_INVALID): the system's own
// text, and what was given and what is allowed (empty when nothing more can
// be said).
extern char StartErrorText[128];
extern char StartErrorDetail[512];
// A warning that start-up shows as a message line in pastel red once the
// interface runs ("Host name truncated to 31 characters"); empty for none.
extern char StartWarningText[64];

// The host's game options that only the start options set; a game hosted
// by the options takes them over as it starts (its track selection and race
// settings), and the host's commands change the restart limits. -1 (or an
// empty track) where no option gave one.
struct HostStartSettings {
  char track[16];         // track code
  int config;             // track configuration number 1..15
  int reversed;           // 0 or 1
  int weather;            // 0..14 (the option's value - 1)
  int qualifyingMinutes;  // 0..60
  int raceLength;         // race length code: 0..100 laps, 101..190 ten laps each above 100
  int wind;               // 0..2
  int restartMinSeconds;  // restart time limit after a race start, 0..300 s
  int restartEndSeconds;  // restart time limit after a race end, 0..300 s
};
extern HostStartSettings HostStart;

// The Karvo port text ("%d") given by the karvo option; empty for none.
extern char KarvoPort[8];
// Starts the outside-program link once the options gave a Karvo port; the
// link installs it.
extern void (*KarvoStartHook)();

// Parses an option text (a single command line, or a host configuration
// file's contents, where "/" ends every value and "//" begins a comment).
// Leaves StartKind and StartErrorText for start-up. An empty text does
// nothing.
void ParseStartOptions(const char* text);
// The command line as the system passes it: each argument that begins with
// "/" is one option, so a value may hold a "/" (a path); an argument without
// one continues the value before it, after a blank.
void ParseStartArguments(int argc, const char* const* argv);

// Position of the word in a list of `count` words, compared without regard
// to case, or -1.
int FindNameIndex(const char* word, const char* const* words, int count);

// A car list: car codes and the group words ALL, ROAD, RACE, TBO, LRF and
// GTR, joined by "+" (add) or "-" (remove) and ended by a blank or the end of
// the text. Returns 1 and the car set (bit i = car model i), or 0 for a word
// shorter than 3 or longer than 7 characters, an unknown word or an empty
// set.
int ParseCarList(const char* text, int* carSet);

// What the host status files tell outside tools. The multiplayer code fills
// it through HostStatusProvider.
struct HostStatus {
  bool replayPlaying = false;   // a multiplayer replay plays: no status file is touched
  bool isHost = false;          // this program hosts; otherwise it is a guest
  bool multiplayerOn = false;
  bool raceRunning = false;     // a race runs (not the race setup)
  std::string joinedGame;       // guest: the name of the game joined
  std::string track;            // current track text: two letters, configuration, R when reversed
  int qualifyingMinutes = 0;
  int raceLength = 0;           // race length code
  std::vector<std::string> connectionUsers;  // the user name of each connection
};
extern void (*HostStatusProvider)(HostStatus* status);

// Rewrites host<Game Port>.txt (host) or guest.txt (guest) from the
// provider's state; RemoveHostStatusFile deletes it. Neither does anything
// while a multiplayer replay plays or without a provider.
void WriteHostStatusFile();
void RemoveHostStatusFile();
// The same for a given state.
void WriteHostStatusFileFor(const HostStatus& status);
void RemoveHostStatusFileFor(const HostStatus& status);

}  // namespace qov
